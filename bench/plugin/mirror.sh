#!/usr/bin/env bash
# For each Windows target built: what a first address that cannot serve costs a Download with a
# mirror, against the same download without one in the same installer (the quickest of seven
# interleaved rounds each: what other work on the machine adds only ever lengthens a run):
# one whose server refuses connections, in ms, and one that answers 503, against what one more
# request costs (a second pair of one byte in the same command). Every download goes /NOPROXY:
# the search for a proxy configuration script costs a download the same with or without mirrors
# (a search that found none is not repeated), and its noise under wine (hundreds of ms) would
# drown the figure. A run where any download did not end OK prints no figure and fails.
set -euo pipefail
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$HERE/prelude.sh"
BODY=1048576

measure() { # flavour nsis-target where
  local flavour="$1" target="$2" where="$3"
  local dll="$ROOT/build/$flavour/plugin/Corvane.dll" dir="$work/$target" closed
  [ -f "$dll" ] || fail "build/$flavour has no plug-in"
  mkdir -p "$dir"
  closed="$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"
  wine_for "$target"
  export WINEPREFIX
  makensis -V2 -DOUTFILE="$dir/bench.exe" -DNSIS_TARGET="$target" -DDLLDIR="$(dirname "$dll")" \
    -DGOOD="$SERVER/bytes/$BODY" -DREFUSED="http://127.0.0.1:$closed/f.bin" \
    -DUNAVAILABLE="$SERVER/status/503" -DFILE="$(winpath "$dir/file.bin")" \
    -DTINY="$SERVER/bytes/1" -DFILE2="$(winpath "$dir/tiny.bin")" \
    -DRESULT="$(winpath "$dir/result.txt")" -DOPTIONS=/NOPROXY "$HERE/mirror.nsi" >/dev/null
  local status=0
  timeout 600 "$WINE" "$dir/bench.exe" >/dev/null 2>&1 || status=$?
  [ "$status" = 0 ] || fail "$where: the installer ended with status $status"
  [ -s "$dir/result.txt" ] || fail "$where: the installer wrote no result"
  [ "$(stat -c %s "$dir/file.bin")" = "$BODY" ] || fail "$where: the file is not the whole body"
  python3 - "$where" "$dir/result.txt" <<'PY' || fail "$where: a download did not end OK"
import sys
where, path = sys.argv[1], sys.argv[2]
times = {}
for line in open(path, encoding="latin-1"):
    name, result, ms = line.split()
    if result != "OK":
        sys.exit(1)
    times.setdefault(name, []).append(int(ms))
direct = min(times["direct"])
refused = min(times["refused"]) - direct
unavailable = min(times["unavailable"]) - direct
request = min(times["request"]) - direct
print("[figure] %s mirror-refused-extra = %d (lower is better): ms that a first address whose server refuses "
      "connections adds to a 1 MiB Download with a mirror (%d ms) over the same Download straight (%d ms)"
      % (where, refused, refused + direct, direct))
print("[figure] %s mirror-503-vs-request = %.2f (lower is better): what a first address that answers 503 adds "
      "to it (%d ms) / what a second pair of one byte adds (%d ms)" % (where, unavailable / max(request, 1),
                                                                       unavailable, request))
PY
  rm -f "$dir/file.bin" "$dir/tiny.bin"
}

own_display
measure win64 amd64-unicode wine64
if [ -f "$ROOT/build/win32/plugin/Corvane.dll" ]; then
  measure win32 x86-unicode wine32
fi
