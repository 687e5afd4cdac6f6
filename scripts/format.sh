#!/usr/bin/env bash
# format.sh [--check]: applies the tree's one style (.clang-format) to every C++ file git knows,
# or with --check lists the files out of it and fails.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
mapfile -t files < <(git ls-files '*.cpp' '*.h')
if [ "${1:-}" != --check ]; then
  clang-format -i --style=file "${files[@]}"
  exit 0
fi
# One run over every file; each place out of format is reported as FILE:LINE:COLUMN: error.
mapfile -t bad < <(clang-format --style=file --dry-run --Werror "${files[@]}" 2>&1 |
  sed -nE 's/^([^:]+):[0-9]+:[0-9]+: error.*/\1/p' | sort -u)
[ ${#bad[@]} -eq 0 ] && exit 0
printf 'out of format: %s\n' "${bad[@]}"
echo "fix with: ./run format"
exit 1
