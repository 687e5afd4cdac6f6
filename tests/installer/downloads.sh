#!/usr/bin/env bash
# HTTPDownload in a real installer against the scenario server: complete bodies give 1 and the
# exact bytes; every failure gives 0 and leaves no file, not even one that was there before; the
# progress window cannot be closed while it downloads.
set -euo pipefail
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$HERE/prelude.sh"
WORK="$1"
mkdir -p "$WORK"
test_display "$WORK"
uses_server
CLOSED="http://127.0.0.1:$(closed_port)"


# download NAME URL TARGET [NAME=VALUE...]: runs the download installer, sets RESULT (an installer
# that did not end well gives no result but what went wrong).
download() {
  local name="$1" url="$2" target="$3"; shift 3
  if ! RESULT="$("$HERE/run-installer.sh" "$HERE/download.nsi" "$WORK/$name" URL="$url" \
                  TARGET="$(winpath "$target")" "$@")"; then
    RESULT="none: $RESULT"
  fi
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

# A server that stops sending after 1000 bytes: HTTPDownload gives up once less than a byte per
# second has come for a minute, with 0 and no file. Meanwhile another installer receives 2 KB/s
# for longer than that minute and completes. The silence outlasts the installer's time limit,
# so only the stall limit can end the stalled download.
echo "an older file" >"$WORK/stalled.bin"
INSTALLER_TIMEOUT=240 "$HERE/run-installer.sh" "$HERE/download.nsi" "$WORK/stalled" \
  URL="$SERVER/stall/600?length=100000&body=1000" TARGET="$(winpath "$WORK/stalled.bin")" \
  >"$WORK/stalled.out" 2>&1 &
stalled_pid=$!
download crawling "$SERVER/slow/143360/2048" "$WORK/crawling.bin"
if [ "$RESULT" = 1 ] && pattern_ok "$WORK/crawling.bin" 143360; then
  report crawling yes "1 after 70 s at 2 KB/s"
else
  report crawling no "result '$RESULT'"
fi
wait "$stalled_pid" || true
RESULT="$(tail -n 1 "$WORK/stalled.out")"
if [ "$RESULT" = 0 ] && [ ! -e "$WORK/stalled.bin" ]; then
  report stalled yes "0, no file"
else
  report stalled no "result '$RESULT', file $([ -e "$WORK/stalled.bin" ] && echo left || echo gone)"
fi

# bar_percent PNG: how far the progress bar of a window screenshot is filled, in percent of its
# width: the longest row of the bar's fill colour, from its first to its last such pixel, below
# the banner (whose drop is blue too).
bar_percent() {
  local size
  size="$(identify -format '%w %h' "$1")"
  convert "$1" rgb:- | python3 -c '
import sys
width, height = map(int, sys.argv[1:3])
data = sys.stdin.buffer.read()
widest = 0
for y in range(height // 3, height):
    row = data[3 * width * y:3 * width * (y + 1)]
    xs = [x for x in range(width) if row[3 * x + 2] > 200 and row[3 * x + 2] - row[3 * x] > 120]
    if xs:
        widest = max(widest, xs[-1] - xs[0] + 1)
print(widest * 100 // int(sys.argv[3]))
' $size 420
}

# The bar follows the bytes also when the length header's name is in lower case: a screenshot
# taken when the file on disk is past 40 % shows the bar filled as far as the file has grown.
# The plug-in writes in pieces of 1 MiB, so the bar may run up to one piece (7 %) ahead of the disk.
size=16000000
target="$WORK/lower-case-length.bin"
rm -f "$target"
started=$SECONDS
start_installer "$HERE/download.nsi" "$WORK/lower-case-length" URL="$SERVER/slow/$size/1600000?names=lower" \
  TARGET="$(winpath "$target")"
window="$(wait_window)" || true
on_disk() { echo $(($(stat -c %s "$target" 2>/dev/null || echo 0) * 100 / size)); }
for i in $(seq 300); do [ "$(on_disk)" -ge 40 ] && break; sleep 0.1; done
before="$(on_disk)"
[ -n "$window" ] && timeout 20 import -window "$window" "$WORK/lower-case-length.png" 2>/dev/null || true
after="$(on_disk)"
shown="$(bar_percent "$WORK/lower-case-length.png" 2>/dev/null || echo none)"
finish_installer "$WORK/lower-case-length"
if [ "$RESULT" = 1 ] && pattern_ok "$target" "$size" && [ "$shown" != none ] &&
   [ "$shown" -ge $((before - 10)) ] && [ "$shown" -le $((after + 9)) ]; then
  report lower-case-length yes "bar at $shown % with $before-$after % on disk, then 1"
else
  report lower-case-length no "bar at '$shown' % with $before-$after % on disk, result '$RESULT',\
 window '${window:-never seen}', installer ended after $((SECONDS - started)) s"
fi

# A slow download, meanwhile the user tries every way to close the window; it ends once they are
# done.
size=3000000
start_installer "$HERE/download.nsi" "$WORK/unclosable" URL="$(held unclosable $size 20000)" \
  TARGET="$(winpath "$WORK/unclosable.bin")"
window="$(wait_window)" || true
if [ -n "$window" ]; then
  # An action that meets no window fails the case below, not the script here.
  python3 "$HERE/x11-close.py" "$window" || true
  close_box "$window" || true
  key "$window" alt+F4 || true
  key "$window" Escape || true
  screenshot "$window" "$WORK/progress-window" || true
  still_open="$(xdotool search --onlyvisible --name "^$TITLE\$" | head -n 1)" || true
fi
release unclosable
finish_installer "$WORK/unclosable"
if [ -n "$window" ] && [ -n "$still_open" ] && [ "$RESULT" = 1 ] && pattern_ok "$WORK/unclosable.bin" "$size"; then
  report unclosable yes "stayed open, then 1"
else
  report unclosable no "window '${window:-}', open after closing '${still_open:-}', result '$RESULT'"
fi
exit "$failed"
