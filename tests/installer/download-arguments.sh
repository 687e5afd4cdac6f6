#!/usr/bin/env bash
# HTTPDownload's arguments in a real installer: a null URL or path gives 0 at once, an empty one
# gives 0 after the window closed by itself; neither leaves a file.
set -euo pipefail
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$HERE/prelude.sh"
WORK="$1"
mkdir -p "$WORK"
test_display "$WORK"

CASES=(
  "null-url NULL_URL TARGET=@"
  "null-path URL=http://127.0.0.1:1/ NULL_TARGET"
  "null-both NULL_URL NULL_TARGET"
  "empty-url URL= TARGET=@"
  "empty-path URL=http://127.0.0.1:1/ TARGET="
)
for case in "${CASES[@]}"; do
  read -r name defines <<<"$case"
  target="$WORK/$name.file"
  rm -f "$target"
  if ! result="$("$HERE/run-installer.sh" "$HERE/download.nsi" "$WORK/$name" \
                  ${defines//@/$(winpath "$target")})"; then
    echo "$name: $result"; failed=1
  elif [ "$result" != 0 ]; then
    echo "$name: expected 0, got '$result'"; failed=1
  elif [ -e "$target" ]; then
    echo "$name: left a file"; failed=1
  else
    echo "$name: 0, no file"
  fi
done
exit "$failed"
