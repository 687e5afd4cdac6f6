#!/usr/bin/env bash
# run-installer.sh SCRIPT.nsi WORKDIR [NAME=VALUE...]
# Builds an amd64-unicode installer with makensis and runs it under wine64. DLL, OUTFILE and
# RESULT are defined for the script (RESULT as a Windows path); prints the result file.
set -euo pipefail
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$HERE/../../scripts/env.sh"
nsi="$1" work="$2"; shift 2
mkdir -p "$work"
rm -f "$work/result.txt"
defines=(-DOUTFILE="$work/installer.exe" -DRESULT="$(winpath "$work/result.txt")"
         -DDLL="${CORVANE_DLL:?CORVANE_DLL must name the plug-in}")
for d in "$@"; do defines+=("-D$d"); done
makensis -V2 "${defines[@]}" "$nsi" >"$work/makensis.log"
timeout "${INSTALLER_TIMEOUT:-300}" "$WINE" "$work/installer.exe" >"$work/wine.log" 2>&1 || true
[ -f "$work/result.txt" ] || { echo "installer wrote no result"; exit 1; }
cat "$work/result.txt"
