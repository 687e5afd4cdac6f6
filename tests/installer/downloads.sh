#!/usr/bin/env bash
# HTTPDownload in a real installer against the scenario server: complete bodies give 1 and the
# exact bytes; every failure gives 0 and leaves no file, not even one that was there before; the
# progress window cannot be closed while it downloads.
set -euo pipefail
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$HERE/ui.sh"
WORK="$1"
mkdir -p "$WORK"
private_display "$WORK"
SERVER="http://127.0.0.1:$(cat "${CORVANE_SERVER_FILE:?the scenario server is not running}")"
CLOSED="http://127.0.0.1:$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"

# pattern_ok FILE SIZE: the file holds exactly SIZE bytes of the server's pattern.
pattern_ok() {
  python3 - "$1" "$2" <<'PY'
import sys
data = open(sys.argv[1], "rb").read()
size = int(sys.argv[2])
sys.exit(0 if len(data) == size and data == bytes(i % 251 for i in range(size)) else 1)
PY
}

failed=0
report() { # name ok message
  if [ "$2" = yes ]; then echo "$1: $3"; else echo "$1: FAILED: $3"; failed=1; fi
}

# download NAME URL TARGET [NAME=VALUE...]: runs the download installer, sets RESULT.
download() {
  local name="$1" url="$2" target="$3"; shift 3
  RESULT="$("$HERE/run-installer.sh" "$HERE/download.nsi" "$WORK/$name" URL="$url" \
             TARGET="$(winpath "$target")" "$@" || true)"
}

SUCCESSES=(
  "small /bytes/100 100"
  "several-mib /bytes/6291456 6291456"
  "no-length /bytes/300000?mode=close 300000"
  "chunked /bytes/300000?mode=chunked 300000"
  "redirected /redirect/2?to=/bytes/5000 5000"
  "empty-body /bytes/0 0"
)
for case in "${SUCCESSES[@]}"; do
  read -r name path size <<<"$case"
  target="$WORK/$name.bin"
  echo "an older file" >"$target"
  download "$name" "$SERVER$path" "$target"
  if [ "$RESULT" = 1 ] && pattern_ok "$target" "$size"; then
    report "$name" yes "1, $size exact bytes"
  else
    report "$name" no "result '$RESULT', file $(stat -c %s "$target" 2>/dev/null || echo missing)"
  fi
done

FAILURES=(
  "not-found $SERVER/status/404?body=100"
  "server-error $SERVER/status/500?body=100"
  "refused $CLOSED/bytes/100"
  "dropped $SERVER/drop/1000000/400000"
  "bad-address http://bad host/"
)
for case in "${FAILURES[@]}"; do
  read -r name url <<<"$case"
  target="$WORK/$name.bin"
  echo "an older file" >"$target"
  download "$name" "$url" "$target"
  if [ "$RESULT" = 0 ] && [ ! -e "$target" ]; then
    report "$name" yes "0, no file"
  else
    report "$name" no "result '$RESULT', file $([ -e "$target" ] && echo left || echo gone)"
  fi
done

# The target cannot be created: the download must end by itself, as a failure.
download missing-directory "$SERVER/bytes/100000" "$WORK/missing/target.bin"
if [ "$RESULT" = 0 ] && [ ! -e "$WORK/missing" ]; then
  report missing-directory yes "0"
else
  report missing-directory no "result '$RESULT'"
fi

# Two downloads in one installer: the second starts from fresh transfer objects.
download twice "$SERVER/bytes/70000" "$WORK/twice.bin" TWICE
if [ "$RESULT" = "1 1" ] && pattern_ok "$WORK/twice.bin" 70000; then
  report twice yes "1 1"
else
  report twice no "results '$RESULT'"
fi

# A slow download, meanwhile the user tries every way to close the window.
size=3000000
start_installer "$HERE/download.nsi" "$WORK/unclosable" URL="$SERVER/slow/$size/400000" \
  TARGET="$(winpath "$WORK/unclosable.bin")"
window="$(wait_window)" || true
if [ -n "$window" ]; then
  python3 "$HERE/x11-close.py" "$window"
  key "$window" alt+F4
  key "$window" Escape
  screenshot "$window" "$WORK/progress-window"
  still_open="$(xdotool search --onlyvisible --name "^$TITLE\$" | head -n 1)" || true
fi
finish_installer "$WORK/unclosable"
if [ -n "$window" ] && [ -n "$still_open" ] && [ "$RESULT" = 1 ] && pattern_ok "$WORK/unclosable.bin" "$size"; then
  report unclosable yes "stayed open, then 1"
else
  report unclosable no "window '${window:-}', open after closing '${still_open:-}', result '$RESULT'"
fi
exit "$failed"
