#!/usr/bin/env bash
# No thread of the plug-in outlives a call: the installer counts its own threads before the
# first HTTPDownload, after each call (a download, a broken one, a download that unloads the
# plug-in) and once the plug-in is gone; every count equals the first. CALL (default system)
# picks the form of the calls in threads.nsi.
set -euo pipefail
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$HERE/ui.sh"
WORK="$1"
CALL="${2:-system}"
mkdir -p "$WORK/$CALL"
test_display "$WORK"
SERVER="http://127.0.0.1:$(cat "${CORVANE_SERVER_FILE:?the scenario server is not running}")"

RESULT="$("$HERE/run-installer.sh" "$HERE/threads.nsi" "$WORK/$CALL/installer" CALL="$CALL" \
           URL="$SERVER/bytes/200000" BROKEN_URL="$SERVER/drop/1000000/400000" \
           TARGET="$(winpath "$WORK/$CALL/target.bin")")" \
  || { echo "threads ($CALL): FAILED: $RESULT"; exit 1; }
read -r baseline first second third module results <<<"$RESULT"
if [ "$results" = 101 ] && [ "$module" = u ] && [ "$first" = "$baseline" ] && [ "$second" = "$baseline" ] \
   && [ "$third" = "$baseline" ]; then
  echo "threads ($CALL): $baseline threads before the first call, after each of three calls and after the unload"
  exit 0
fi
[ "$module" = u ] && module="unloaded" || module="still loaded"
echo "threads ($CALL): FAILED: threads $baseline before the first call, then $first, $second, $third after the" \
     "calls; plug-in $module at the end; results '$results' (expected 101)"
exit 1
