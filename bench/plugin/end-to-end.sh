#!/usr/bin/env bash
# For each Windows target built: a 256 MiB download through HTTPDownload in a real installer
# against a plain libcurl download of the same URL to a file under the same wine, and the time
# from the last byte served to HTTPDownload's return, next to the same time for the plain
# download. A run that did not get the whole body, on either side, prints no figure and fails.
set -euo pipefail
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
ROOT="$(cd "$HERE/../.." && pwd)"
source "$ROOT/scripts/env.sh"
source "$ROOT/scripts/display.sh"

SIZE=268435456
PORT="$(cat "${CORVANE_SERVER_FILE:?run through ./run bench}")"
URL="http://127.0.0.1:$PORT/timed/$SIZE"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
if [ -z "${DISPLAY:-}" ] || ! xdotool getdisplaygeometry >/dev/null 2>&1; then
  start_display
  end_wine "$WINE64_PREFIX" "$WINE32_PREFIX"
  trap 'end_wine "$WINE64_PREFIX" "$WINE32_PREFIX"; stop_display; rm -rf "$work"' EXIT
fi

fail() {
  echo "end-to-end: $*" >&2
  exit 1
}

size_of() {
  stat -c %s "$1" 2>/dev/null || echo 0
}

measure() { # flavour nsis-target where
  local flavour="$1" target="$2" where="$3"
  local build="$ROOT/build/$flavour" dir="$work/$target"
  [ -f "$build/plugin/Corvane.dll" ] || fail "build/$flavour has no plug-in"
  mkdir -p "$dir"
  wine_for "$target"
  export WINEPREFIX

  local out plain bytes plain_done plain_last
  out="$("$ROOT/scripts/wine-run" "$build/bench/plain_download.exe" "$URL" "$(winpath "$dir/plain.bin")")" ||
    fail "$where: the plain libcurl download failed"
  read -r plain bytes plain_done <<<"${out//$'\r'/}"
  plain_last="$(curl -sf "http://127.0.0.1:$PORT/lastbyte")"
  [ "$bytes" = "$SIZE" ] && [ "$(size_of "$dir/plain.bin")" = "$SIZE" ] ||
    fail "$where: the plain libcurl download got $bytes bytes, its file $(size_of "$dir/plain.bin")"

  makensis -V2 -DOUTFILE="$dir/bench.exe" -DNSIS_TARGET="$target" -DDLL="$build/plugin/Corvane.dll" \
    -DURL="$URL" -DTARGET="$(winpath "$dir/download.bin")" -DRESULT="$(winpath "$dir/result.txt")" \
    "$HERE/download.nsi" >/dev/null
  local status=0
  timeout 900 "$WINE" "$dir/bench.exe" >/dev/null 2>&1 || status=$?
  [ "$status" = 0 ] || fail "$where: the installer ended with status $status"
  local result millis returned last
  [ -s "$dir/result.txt" ] || fail "$where: the installer wrote no result"
  # The result has no line end, so read reports the end of the file.
  read -r result millis <"$dir/result.txt" || true
  returned="$(stat -c %.6Y "$dir/result.txt")"
  last="$(curl -sf "http://127.0.0.1:$PORT/lastbyte")"
  [ "$result" = 1 ] || fail "$where: HTTPDownload returned $result"
  [ "$(size_of "$dir/download.bin")" = "$SIZE" ] || fail "$where: HTTPDownload left $(size_of "$dir/download.bin") bytes"
  cmp -s "$dir/plain.bin" "$dir/download.bin" || fail "$where: HTTPDownload's file differs from the plain download's"
  rm -f "$dir/plain.bin" "$dir/download.bin"

  python3 - "$where" "$plain" "$millis" "$last" "$returned" "$plain_last" "$plain_done" <<'PY'
import sys
where, plain, millis, last, returned, plain_last, plain_done = sys.argv[1:]
plain, seconds = float(plain), int(millis) / 1000
mib = 268435456 / 1048576
print("[figure] %s httpdownload-vs-plain = %.3f (lower is better): 256 MiB through HTTPDownload in an "
      "installer (%.2f s, %.1f MiB/s) / plain libcurl to a file (%.2f s, %.1f MiB/s), time ratio"
      % (where, seconds / plain, seconds, mib / seconds, plain, mib / plain))
print("[figure] %s last-byte-to-return = %.0f (lower is better): milliseconds from the last byte served "
      "to HTTPDownload's return" % (where, (float(returned) - float(last)) * 1000))
print("[figure] %s plain-last-byte-to-return = %.0f (lower is better): milliseconds from the last byte "
      "served to the plain libcurl download's end (file closed, handle cleaned up)"
      % (where, (float(plain_done) - float(plain_last)) * 1000))
PY
}

measure win64 amd64-unicode wine64
if [ -f "$ROOT/build/win32/plugin/Corvane.dll" ]; then
  measure win32 x86-unicode wine32
fi
