#!/usr/bin/env bash
# version.sh WORKDIR VERSION: NSIS's GetDLLVersion on the plug-in gives the build's version.
set -euo pipefail
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
result="$("$HERE/run-installer.sh" "$HERE/version.nsi" "$1")"
[ "$result" = "$2.0" ] || { echo "GetDLLVersion gave '$result', expected '$2.0'"; exit 1; }
echo "installer GetDLLVersion: $result"
