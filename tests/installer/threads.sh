#!/usr/bin/env bash
# threads.sh WORKDIR [CALL...]: no thread of the plug-in outlives a call. For each form of call
# (default: system; see threads.nsi), the installer counts its own threads before the first
# HTTPDownload, after each call (a download, a broken one, a download that leaves the plug-in
# unloaded) and once the plug-in is gone; every count equals the first.
set -euo pipefail
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$HERE/prelude.sh"
WORK="$1"
shift
mkdir -p "$WORK"
test_display "$WORK"
uses_server

# count_threads CALL: 0 when every count equals the first.
count_threads() {
  local call="$1" result baseline first second third module results
  mkdir -p "$WORK/$call"
  result="$("$HERE/run-installer.sh" "$HERE/threads.nsi" "$WORK/$call/installer" CALL="$call" \
             DLLDIR="$(dirname "$CORVANE_DLL")" URL="$SERVER/bytes/200000" BROKEN_URL="$SERVER/drop/1000000/400000" \
             TARGET="$(winpath "$WORK/$call/target.bin")")" \
    || { echo "threads ($call): FAILED: $result"; return 1; }
  read -r baseline first second third module results <<<"$result"
  if [ "$results" = 101 ] && [ "$module" = u ] && [ "$first" = "$baseline" ] && [ "$second" = "$baseline" ] \
     && [ "$third" = "$baseline" ]; then
    echo "threads ($call): $baseline before the first call, after each of three calls and after the unload"
    return 0
  fi
  [ "$module" = u ] && module="unloaded" || module="still loaded"
  echo "threads ($call): FAILED: $baseline threads before the first call, then $first, $second, $third after" \
       "the calls; plug-in $module at the end; results '$results' (expected 101)"
  return 1
}

failed=0
for call in "${@:-system}"; do
  count_threads "$call" || failed=1
done
exit "$failed"
