#!/usr/bin/env bash
# package-test.sh ZIP WORKDIR: unpacks the package into a fresh folder, checks its sums, and builds
# and runs its example installer from that folder alone for the three targets (x86-unicode and
# x86-ansi in the 32-bit prefix): the download returns 1 with the exact bytes.
set -euo pipefail
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$HERE/../installer/prelude.sh"
zip="$(realpath "$1")" work="$(realpath -m "$2")"
rm -rf "$work" && mkdir -p "$work/unpacked"
(cd "$work/unpacked" && python3 -m zipfile -e "$zip" .)
cd "$work/unpacked"
sha256sum --quiet -c SHA256SUMS
for f in Examples/Corvane/download-page.nsi Plugins/x86-unicode/Corvane.dll Plugins/x86-ansi/Corvane.dll Plugins/amd64-unicode/Corvane.dll \
         Examples/Corvane/download.nsi Examples/Corvane/background.nsi \
         Docs/Corvane/README.md Licenses/Corvane.txt Licenses/curl.txt Licenses/boost.txt Licenses/zlib.txt \
         Licenses/mingw-w64-runtime.txt Licenses/gcc-runtime.txt; do
  [ -s "$f" ] || { echo "package: $f is missing"; exit 1; }
done
# Licence texts, not a distribution's whole copyright lists.
! grep -l '^Format: .*copyright-format' Licenses/*.txt || { echo "package: a copyright list in Licenses"; exit 1; }

# The checkout's prefixes start afresh on the package's own display, and end with it.
end_wine "$WINE64_PREFIX" "$WINE32_PREFIX"
start_display
python3 "$CORVANE_ROOT/scripts/scenario_server.py" start --state-dir "$work/server" >/dev/null
trap 'end_wine "$WINE64_PREFIX" "$WINE32_PREFIX"; stop_display; python3 "$CORVANE_ROOT/scripts/scenario_server.py" stop --state-dir "$work/server" >/dev/null 2>&1 || true' EXIT
url="http://127.0.0.1:$(cat "$work/server/port")/bytes/300000"

run_example() { # NSIS target
  local arch="$1" out="$work/$1"
  wine_for "$arch"
  mkdir -p "$out"
  (cd Examples/Corvane && makensis -V2 -DARCH="$arch" -DURL="$url" -DTARGET="$(winpath "$out/file.bin")" \
    -DRESULT="$(winpath "$out/result.txt")" -DOUTFILE="$out/installer.exe" download.nsi >"$out/makensis.log")
  WINEPREFIX="$WINEPREFIX" timeout 600 "$WINE" "$out/installer.exe" /S >"$out/wine.log" 2>&1
  [ "$(cat "$out/result.txt" 2>/dev/null)" = OK ] || { echo "$arch: the download did not end OK"; exit 1; }
  pattern_ok "$out/file.bin" 300000 0 || { echo "$arch: the file is not the resource"; exit 1; }
  echo "package example $arch: OK, 300000 exact bytes"
}
run_example amd64-unicode
run_example x86-unicode
run_example x86-ansi
# The Modern UI example with the download on its page, run silently: the file arrives.
wine_for amd64-unicode
(cd Examples/Corvane && makensis -V2 -DARCH=amd64-unicode -DURL="$url" -DTARGET="$(winpath "$work/page.bin")" \
  -DOUTFILE="$work/page-installer.exe" download-page.nsi >"$work/page-makensis.log")
WINEPREFIX="$WINEPREFIX" timeout 600 "$WINE" "$work/page-installer.exe" /S >"$work/page-wine.log" 2>&1
pattern_ok "$work/page.bin" 300000 0 || { echo "page example: the file is not the resource"; exit 1; }
echo "package example page: 300000 exact bytes"
# The Modern UI example that downloads in the background from .onInit, run silently: the file arrives.
(cd Examples/Corvane && makensis -V2 -DARCH=amd64-unicode -DURL="$url" -DTARGET="$(winpath "$work/background.bin")" \
  -DOUTFILE="$work/background-installer.exe" background.nsi >"$work/background-makensis.log")
WINEPREFIX="$WINEPREFIX" timeout 600 "$WINE" "$work/background-installer.exe" /S >"$work/background-wine.log" 2>&1
pattern_ok "$work/background.bin" 300000 0 || { echo "background example: the file is not the resource"; exit 1; }
echo "package example background: 300000 exact bytes"
