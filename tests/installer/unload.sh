#!/usr/bin/env bash
# The installer frees the plug-in after each HTTPDownload and loads it again for the next: every
# call returns 1 with the exact bytes (0 for the one whose connection breaks midway), the module
# is really gone after each call, and nothing of the previous load (thread, window class, process
# object) trips the next or the unloading.
set -euo pipefail
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$HERE/prelude.sh"
WORK="$1"
mkdir -p "$WORK"
test_display "$WORK"
uses_server

size=200000
RESULT="$("$HERE/run-installer.sh" "$HERE/unload.nsi" "$WORK/installer" URL="$SERVER/bytes/$size" \
           BROKEN_URL="$SERVER/drop/1000000/400000" TARGET="$(winpath "$WORK/target.bin")")" \
  || { echo "unload: FAILED: $RESULT"; exit 1; }
if [ "$RESULT" = "1u 1u 0u 1u " ] && pattern_ok "$WORK/target.bin" "$size" 0; then
  echo "unload: four loads, downloads of $size exact bytes around a broken one, unloaded after each"
  exit 0
fi
echo "unload: FAILED: results '$RESULT' (expected '1u 1u 0u 1u ': results, each with the module unloaded)"
tail -n 20 "$WORK/installer/wine.log" 2>/dev/null || true
exit 1
