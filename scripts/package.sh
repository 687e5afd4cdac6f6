#!/usr/bin/env bash
# Writes dist/Corvane-VERSION.zip from the built DLLs, laid out the way NSIS users install
# plug-ins, with a SHA256SUMS of every file in it.
set -euo pipefail
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$HERE/env.sh"
cd "$CORVANE_ROOT"

version="$(sed -n 's/^project(Corvane VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)"
[ -n "$version" ] || { echo "package: no version in CMakeLists.txt" >&2; exit 1; }
stage="build/package/Corvane-$version"
rm -rf "$stage" && mkdir -p "$stage"

for target in x86-unicode x86-ansi amd64-unicode; do
  [ -f "dist/$target/Corvane.dll" ] || { echo "package: dist/$target/Corvane.dll is missing" >&2; exit 1; }
  install -D -m 644 "dist/$target/Corvane.dll" "$stage/Plugins/$target/Corvane.dll"
done
install -D -m 644 examples/download.nsi "$stage/Examples/Corvane/download.nsi"
install -D -m 644 examples/download-page.nsi "$stage/Examples/Corvane/download-page.nsi"
install -D -m 644 examples/background.nsi "$stage/Examples/Corvane/background.nsi"
mkdir -p "$stage/Docs/Corvane"
# The package's README takes the usage section of the project's README in place of its marker.
python3 - README.md docs/PACKAGE.md "$stage/Docs/Corvane/README.md" <<'PY'
import re, sys
readme = open(sys.argv[1], encoding="utf-8").read()
package = open(sys.argv[2], encoding="utf-8").read()
usage = re.search(r"<!-- usage:.*?-->\n(.*?)<!-- usage end -->", readme, re.S).group(1)
open(sys.argv[3], "w", encoding="utf-8").write(package.replace("<!-- usage -->", "## Using it\n\n" + usage))
PY
mkdir -p "$stage/Licenses"
cp dist/licenses/*.txt "$stage/Licenses/"
cp LICENSE "$stage/Licenses/Corvane.txt"
(cd "$stage" && find . -type f ! -name SHA256SUMS | sed 's|^\./||' | LC_ALL=C sort | xargs sha256sum >SHA256SUMS)

zip="dist/Corvane-$version.zip"
rm -f "$zip"
(cd "$stage" && python3 -m zipfile -c "$CORVANE_ROOT/$zip" Plugins Examples Docs Licenses SHA256SUMS)
echo "$zip"
