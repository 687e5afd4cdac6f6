#!/usr/bin/env bash
# The installer loads the plug-in and gets 0 from HTTPDownload with null arguments.
set -euo pipefail
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
result="$("$HERE/run-installer.sh" "$HERE/smoke.nsi" "$1")" || { echo "$result"; exit 1; }
[ "$result" = 0 ] || { echo "expected 0, got '$result'"; exit 1; }
echo "installer smoke: HTTPDownload(null, null) = $result"
