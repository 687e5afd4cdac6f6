#!/usr/bin/env bash
# Runs every test of every flavour and prints one closing line with the counts of each part, so
# that a part that did not run shows.
set -uo pipefail
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$HERE/env.sh"
cd "$CORVANE_ROOT"

LOGS=build/test-logs
mkdir -p "$LOGS"
rm -f "$LOGS"/*.log
SUMMARY=()

# record PART PASSED FAILED
record() {
  SUMMARY+=("$1 $2 passed $3 failed")
  passed=$((passed + $2)); failed=$((failed + $3))
}
passed=0 failed=0

# ctest's closing count; a log without one (ctest did not run, or found no test) is a failure.
count() { # part, log file
  local line
  line="$(grep -E '[0-9]+% tests passed, [0-9]+ tests failed out of [0-9]+' "$2" | tail -1)"
  if [ -z "$line" ]; then record "$1" 0 1; return; fi
  local total bad
  total="$(sed -E 's/.* out of ([0-9]+).*/\1/' <<<"$line")"
  bad="$(sed -E 's/.*tests passed, ([0-9]+) tests failed.*/\1/' <<<"$line")"
  [ "$total" -gt 0 ] || { record "$1" 0 1; return; }
  record "$1" $((total - bad)) "$bad"
}

run_ctest() { # flavour
  # The wine server is kept alive across the many short test programs.
  case "$1" in
    win64) WINEPREFIX="$WINE64_PREFIX" wineserver -p 60 </dev/null >/dev/null 2>&1 ;;
    win32) WINEPREFIX="$WINE32_PREFIX" wineserver -p 60 </dev/null >/dev/null 2>&1 ;;
  esac
  ctest --test-dir "build/$1" -j "$JOBS" --output-on-failure >"$LOGS/$1.log" 2>&1
}

report_ctest() { # flavour
  local log="$LOGS/$1.log"
  echo "== test $1"
  if grep -qE ' 0 tests failed out of [1-9]' "$log"; then
    grep -E 'tests passed' "$log"
  else
    grep -vE '^[[:space:]]+Start ' "$log" | tail -n 80
  fi
  count "$1" "$log"
}

check_dlls() {
  echo "== check DLLs"
  if "$HERE/check-dll.sh" dist/x86-unicode/Corvane.dll i386 && \
     "$HERE/check-dll.sh" dist/x86-ansi/Corvane.dll i386 && \
     "$HERE/check-dll.sh" dist/amd64-unicode/Corvane.dll x86-64; then
    record dll-check 3 0
  else
    record dll-check 0 1
  fi
}

# Each fuzz target over its saved corpus, so that a fixed crash stays fixed, then briefly on.
run_fuzz() {
  echo "== fuzz"
  local log="$LOGS/fuzz.log" status=0
  if ! "$CORVANE_ROOT/run" build fuzz >"$log" 2>&1; then
    tail -n 30 "$log"
    record fuzz 0 1
    return
  fi
  "$HERE/fuzz.sh" --regress >>"$log" 2>&1 || status=$?
  grep -E '^fuzz ' "$log"
  local ok bad
  ok="$(grep -cE '^fuzz .*: ok' "$log")"
  bad="$(grep -cE '^fuzz .*: FAILED' "$log")"
  # fuzz.sh runs every target of the build and fails when one did; a failure with no line for
  # it still counts.
  [ "$status" != 0 ] && [ "$bad" = 0 ] && bad=1
  [ "$ok" = 0 ] && [ "$bad" = 0 ] && bad=1
  record fuzz "$ok" "$bad"
}

# The release zip of the DLLs just tested, unpacked afresh, with its example installer run for
# the three targets.
run_package() {
  echo "== package"
  local log="$LOGS/package.log" zip
  if zip="$("$HERE/package.sh" 2>"$log")" \
     && "$CORVANE_ROOT/tests/package/package-test.sh" "$zip" build/package/test >>"$log" 2>&1; then
    grep -E '^package example' "$log"
    record package 1 0
  else
    tail -n 30 "$log"
    record package 0 1
  fi
}

for f in native native-tsan; do run_ctest "$f"; report_ctest "$f"; done
# The 32-bit suites, slower under emulation, run next to the 64-bit ones: their own wine prefix
# and their own display.
(
  source "$HERE/display.sh"
  start_display && trap 'end_wine "$WINE32_PREFIX"; stop_display' EXIT && run_ctest win32
) &
win32=$!
run_ctest win64
report_ctest win64
wait "$win32"
report_ctest win32
run_fuzz
check_dlls
run_package
line=""
for part in "${SUMMARY[@]}"; do line+="$part; "; done
echo "${line}total ${passed} passed, ${failed} failed"
[ "$failed" = 0 ]
