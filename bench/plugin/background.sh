#!/usr/bin/env bash
# For each Windows target built: a 64 MiB background download started before a 3 s installer step
# and waited for after it, against the later of the step's end and the same download alone in the
# same installer (the median of three rounds); and what four background downloads at once add to
# the installer's peak heap over one. A run whose downloads did not all end OK prints no figure and
# fails.
set -euo pipefail
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$HERE/prelude.sh"
BIG_SIZE=67108864
MEDIUM_SIZE=33554432
ROUNDS=3

measure() { # flavour nsis-target where
  local flavour="$1" target="$2" where="$3"
  local dll="$ROOT/build/$flavour/plugin/Corvane.dll" plain="$ROOT/build/$flavour/bench/plain" dir="$work/$target"
  [ -f "$dll" ] || fail "build/$flavour has no plug-in"
  [ -f "$plain/MemoryProbe.dll" ] || fail "build/$flavour has no gauge"
  mkdir -p "$dir"
  wine_for "$target"
  export WINEPREFIX
  makensis -V2 -DOUTFILE="$dir/bench.exe" -DNSIS_TARGET="$target" -DDLLDIR="$(dirname "$dll")" -DPLAINDIR="$plain" -DROUNDS=$ROUNDS \
    -DWARMUP="$SERVER/bytes/1000" -DBIG="$SERVER/bytes/$BIG_SIZE" -DMEDIUM="$SERVER/bytes/$MEDIUM_SIZE" \
    -DFILE1="$(winpath "$dir/1.bin")" -DFILE2="$(winpath "$dir/2.bin")" -DFILE3="$(winpath "$dir/3.bin")" \
    -DFILE4="$(winpath "$dir/4.bin")" -DRESULT="$(winpath "$dir/result.txt")" "$HERE/background.nsi" >/dev/null
  local status=0
  timeout 900 "$WINE" "$dir/bench.exe" >/dev/null 2>&1 || status=$?
  [ "$status" = 0 ] || fail "$where: the installer ended with status $status"
  [ -s "$dir/result.txt" ] || fail "$where: the installer wrote no result"
  local heap1 heap4 set1 set4 results
  read -r heap1 heap4 set1 set4 results < <(tail -n 1 "$dir/result.txt" | tr -d '\r') || true
  [ "$results" = OK,OK,OK,OK,OK, ] || fail "$where: the memory round's downloads ended '$results'"
  [ "$(head -n "$ROUNDS" "$dir/result.txt" | tr -d '\r' | awk '$4 != "OK,OK"' | wc -l)" = 0 ] ||
    fail "$where: a timed download did not end OK"
  for f in 1 2 3 4; do
    [ "$(stat -c %s "$dir/$f.bin")" = "$MEDIUM_SIZE" ] || fail "$where: file $f is not whole"
  done
  rm -f "$dir"/*.bin
  python3 - "$where" "$dir/result.txt" "$ROUNDS" "$heap1" "$heap4" "$set1" "$set4" <<'PY'
import sys
where, rounds = sys.argv[1], int(sys.argv[3])
heap1, heap4, set1, set4 = (int(v) / 1048576 for v in sys.argv[4:8])
# Each round: how long after the later of the step's end and the download's own time Wait returned.
rows = sorted(([int(v) for v in line.split()[:3]] for line in list(open(sys.argv[2]))[:rounds]),
              key=lambda r: r[2] - max(r[0], r[1]))
alone, step, waited = rows[len(rows) // 2]
print("[figure] %s background-wait-over-later = %d (lower is better): ms from the later of the 3 s step's end "
      "(%d ms) and the 64 MiB download's own time alone (%d ms) to Wait's return (%d ms after the start); "
      "median of %d rounds" % (where, waited - max(alone, step), step, alone, waited, rounds))
print("[figure] %s background-four-over-one = %.1f (lower is better): MiB four 32 MiB background downloads at "
      "once add to the installer's peak heap in use over one (%.1f MiB against %.1f; peak working set %.1f "
      "against %.1f MiB)" % (where, heap4 - heap1, heap4, heap1, set4, set1))
PY
}

own_display
measure win64 amd64-unicode wine64
if [ -f "$ROOT/build/win32/plugin/Corvane.dll" ]; then
  measure win32 x86-unicode wine32
fi
