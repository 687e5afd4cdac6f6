#!/usr/bin/env bash
# A 256 MiB download through HTTPDownload in a real installer under wine64, against a plain
# libcurl transfer of the same URL under wine64, and the time from the last byte served to
# HTTPDownload's return.
set -euo pipefail
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
ROOT="$HERE/../.."
source "$ROOT/scripts/env.sh"
source "$ROOT/scripts/display.sh"

BUILD="$ROOT/build/win64"
PORT="$(cat "${CORVANE_SERVER_FILE:?run through ./run bench}")"
URL="http://127.0.0.1:$PORT/timed/268435456"
work="$(mktemp -d)"
trap 'stop_display; rm -rf "$work"' EXIT
[ -n "${DISPLAY:-}" ] && xdotool getdisplaygeometry >/dev/null 2>&1 || start_display

read -r plain bytes < <("$ROOT/scripts/wine-run" "$BUILD/bench/plain_download.exe" "$URL")

makensis -V2 -DOUTFILE="$work/bench.exe" -DDLL="$BUILD/plugin/Corvane.dll" -DURL="$URL" \
  -DTARGET="$(winpath "$work/download.bin")" -DRESULT="$(winpath "$work/result.txt")" \
  "$HERE/download.nsi" >/dev/null
"$WINE" "$work/bench.exe" >/dev/null 2>&1
read -r result millis <"$work/result.txt" || true
returned="$(stat -c %.6Y "$work/result.txt")"
last="$(curl -s "http://127.0.0.1:$PORT/lastbyte")"
size="$(stat -c %s "$work/download.bin" 2>/dev/null || echo 0)"

python3 - "$plain" "$bytes" "$result" "$millis" "$size" "$last" "$returned" <<'PY'
import sys
plain, plain_bytes, result, millis, size, last, returned = sys.argv[1:]
plain, millis = float(plain), int(millis)
mib = 268435456 / 1048576
print("end-to-end: HTTPDownload returned %s, %s bytes on disk, %.2f s (%.1f MiB/s)"
      % (result, size, millis / 1000, mib / (millis / 1000)))
print("end-to-end: plain libcurl under wine64 %.2f s (%.1f MiB/s), %s bytes" % (plain, mib / plain, plain_bytes))
print("end-to-end: ratio HTTPDownload / plain = %.2f" % (millis / 1000 / plain))
print("end-to-end: last byte served to HTTPDownload's return: %.3f s" % (float(returned) - float(last)))
PY
