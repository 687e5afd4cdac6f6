#!/usr/bin/env bash
# Runs every test of every built flavour and prints one closing line with the totals.
set -uo pipefail
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$HERE/env.sh"
cd "$CORVANE_ROOT"

passed=0 failed=0
LOGS=build/test-logs
mkdir -p "$LOGS"

count() { # log file
  local line
  line="$(grep -E 'tests passed, [0-9]+ tests failed out of [0-9]+' "$1" | tail -1)"
  if [ -z "$line" ]; then failed=$((failed + 1)); return; fi
  local total bad
  total="$(sed -E 's/.* out of ([0-9]+).*/\1/' <<<"$line")"
  bad="$(sed -E 's/.*tests passed, ([0-9]+) tests failed.*/\1/' <<<"$line")"
  passed=$((passed + total - bad)); failed=$((failed + bad))
}

run_ctest() { # flavour
  local log="$LOGS/$1.log"
  echo "== test $1"
  # The wine server is kept alive across the many short test programs.
  [ "$1" = win64 ] && wineserver -p 60 </dev/null >/dev/null 2>&1
  ctest --test-dir "build/$1" -j "$JOBS" --output-on-failure >"$log" 2>&1
  if grep -qE ' 0 tests failed out of' "$log"; then
    grep -E 'tests passed' "$log"
  else
    grep -vE '^[[:space:]]+Start ' "$log" | tail -n 80
  fi
  count "$log"
}

check_dlls() {
  echo "== check DLLs"
  local log="$LOGS/dll-check.log"
  if "$HERE/check-dll.sh" dist/x86-unicode/Corvane.dll i386 && \
     "$HERE/check-dll.sh" dist/amd64-unicode/Corvane.dll x86-64; then
    passed=$((passed + 2))
  else
    failed=$((failed + 1))
  fi
}

# Each fuzz target over its saved corpus, so that a fixed crash stays fixed, then briefly on.
run_fuzz() {
  echo "== fuzz"
  local log="$LOGS/fuzz.log"
  if ! "$CORVANE_ROOT/run" build fuzz >"$log" 2>&1; then
    tail -n 30 "$log"
    failed=$((failed + 1))
    return
  fi
  "$HERE/fuzz.sh" --regress >>"$log" 2>&1
  grep -E '^fuzz ' "$log"
  passed=$((passed + $(grep -cE '^fuzz .*: ok' "$log")))
  failed=$((failed + $(grep -cE '^fuzz .*: FAILED' "$log")))
}

for f in native native-tsan win64; do run_ctest "$f"; done
run_fuzz
check_dlls
echo "${passed} passed, ${failed} failed"
[ "$failed" = 0 ]
