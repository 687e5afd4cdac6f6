#!/usr/bin/env bash
# run-installer.sh SCRIPT.nsi WORKDIR [NAME=VALUE...]
# INSTALLER_ARGS: the installer's own command line (e.g. /S). INSTALLER_STATUS: the exit status the
# installer is to end with (default 0; an Abort ends it with 2, the user's cancel with 1).
# Builds an installer for CORVANE_TARGET (amd64-unicode unless set) with makensis and runs it
# under the matching wine. ARCH, DLL, OUTFILE and RESULT are defined for the script (RESULT as a
# Windows path); prints the result file. Fails, saying why, when the installer exits with a status
# other than 0, crashes, or outlives INSTALLER_TIMEOUT seconds (default 300), whatever its result.
set -euo pipefail
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$HERE/prelude.sh"
target="${CORVANE_TARGET:-amd64-unicode}"
wine_for "$target"
# INSTALLER_PREFIX: another prefix of the target's kind, for a run that must not share the
# checkout's.
WINEPREFIX="${INSTALLER_PREFIX:-$WINEPREFIX}"
nsi="$1" work="$2"; shift 2
mkdir -p "$work"
rm -f "$work/result.txt" "$work/running"
defines=(-DARCH="$target" -DOUTFILE="$work/installer.exe" -DRESULT="$(winpath "$work/result.txt")"
         -DDLL="${CORVANE_DLL:?CORVANE_DLL must name the plug-in}")
for d in "$@"; do defines+=("-D$d"); done
makensis -V2 "${defines[@]}" "$nsi" >"$work/makensis.log"
limit="${INSTALLER_TIMEOUT:-300}"
# wine's own errors go to wine.log, so that a run that went wrong leaves a trace.
export WINEDEBUG="-all,err+all"
run() {
  status=0
  # From here the installer's process runs: a window test's wait for its window counts from now.
  touch "$work/running"
  timeout -k 10 "$limit" "$WINE" "$work/installer.exe" ${INSTALLER_ARGS:-} >"$work/wine.log" 2>&1 || status=$?
}
# wine failing to start a process of the prefix (its shared memory mapped elsewhere, the desktop
# process or the display driver not started) is a fault of the test machine, and a run that got
# no further than that goes again, twice at most. One that got to its section (it made the result file) ran
# its commands, and a second run would meet servers and files the first had changed: its result
# stands.
wine_not_started() {
  [ ! -f "$work/result.txt" ] &&
    grep -qE 'virtual_alloc_first_teb|failed to start explorer|nodrv_CreateWindow' "$work/wine.log"
}
run
for attempt in 1 2; do
  wine_not_started || break
  mv "$work/wine.log" "$work/wine-not-started-$attempt.log"
  rm -f "$work/result.txt" "$work/running"
  run
done
fail() { echo "installer $1 (see $work/wine.log)"; tail -n 20 "$work/wine.log" >&2; exit 1; }
[ "$status" = 124 ] || [ "$status" = 137 ] && fail "still ran after $limit s"
[ "$status" = "${INSTALLER_STATUS:-0}" ] || fail "ended with status $status"
grep -qE '^wine: Unhandled|^Unhandled exception' "$work/wine.log" && fail "crashed"
[ -f "$work/result.txt" ] || fail "wrote no result"
cat "$work/result.txt"
