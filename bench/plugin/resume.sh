#!/usr/bin/env bash
# For each Windows target built: a 256 MiB Download command whose connection is cut half-way and
# resumed, against the same bytes fetched in one piece by the same command in the same installer.
# A run whose files are not both the whole body prints no figure and fails.
set -euo pipefail
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$HERE/prelude.sh"

measure() { # flavour nsis-target where
  local flavour="$1" target="$2" where="$3"
  local dll="$ROOT/build/$flavour/plugin/Corvane.dll" dir="$work/$target" id="bench-$$-$target"
  [ -f "$dll" ] || fail "build/$flavour has no plug-in"
  mkdir -p "$dir"
  wine_for "$target"
  export WINEPREFIX
  makensis -V2 -DOUTFILE="$dir/bench.exe" -DNSIS_TARGET="$target" -DDLLDIR="$(dirname "$dll")" \
    -DWARMUP="$SERVER/bytes/1000" -DDIRECT="$SERVER/resume/$SIZE?id=$id-direct" \
    -DRESUMED="$SERVER/resume/$SIZE?id=$id-cut&cut=$((SIZE / 2))" \
    -DDIRECT_FILE="$(winpath "$dir/direct.bin")" -DRESUMED_FILE="$(winpath "$dir/resumed.bin")" \
    -DRESULT="$(winpath "$dir/result.txt")" "$HERE/resume.nsi" >/dev/null
  local status=0
  timeout 900 "$WINE" "$dir/bench.exe" >/dev/null 2>&1 || status=$?
  [ "$status" = 0 ] || fail "$where: the installer ended with status $status"
  local direct resumed direct_ms resumed_ms
  [ -s "$dir/result.txt" ] || fail "$where: the installer wrote no result"
  read -r direct resumed direct_ms resumed_ms <"$dir/result.txt" || true
  [ "$direct" = OK ] && [ "$resumed" = OK ] || fail "$where: the downloads ended '$direct' and '$resumed'"
  [ "$(curl -sf "$SERVER/attempts/$id-cut")" = 2 ] || fail "$where: the cut download was not resumed once"
  [ "$(stat -c %s "$dir/direct.bin")" = "$SIZE" ] && cmp -s "$dir/direct.bin" "$dir/resumed.bin" ||
    fail "$where: the files differ"
  rm -f "$dir/direct.bin" "$dir/resumed.bin"
  python3 - "$where" "$direct_ms" "$resumed_ms" <<'PY'
import sys
where, direct, resumed = sys.argv[1], int(sys.argv[2]) / 1000, int(sys.argv[3]) / 1000
print("[figure] %s resumed-vs-direct = %.3f (lower is better): 256 MiB through the Download command cut "
      "half-way and resumed (%.2f s) / in one piece (%.2f s), time ratio" % (where, resumed / direct, resumed, direct))
PY
}

own_display
measure win64 amd64-unicode wine64
if [ -f "$ROOT/build/win32/plugin/Corvane.dll" ]; then
  measure win32 x86-unicode wine32
fi
