#!/usr/bin/env bash
# test-all.sh [-R REGEX] PART...: runs the tests of the parts named (flavours, fuzz, package),
# built beforehand by ./run test, and prints one closing line with the counts of each part, so
# that a part that did not run shows. -R picks a flavour's tests by name, as ctest's -R does.
set -uo pipefail
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$HERE/env.sh"
cd "$CORVANE_ROOT"

REGEX=()
if [ "${1:-}" = -R ]; then REGEX=(-R "$2"); shift 2; fi
PARTS=("$@")
# named PART: whether the run includes that part.
named() { case " ${PARTS[*]} " in *" $1 "*) return 0 ;; esac; return 1; }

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
  ctest --test-dir "build/$1" -j "$JOBS" --output-on-failure "${REGEX[@]}" >"$LOGS/$1.log" 2>&1
}

report_ctest() { # flavour
  local log="$LOGS/$1.log"
  echo "== test $1"
  if grep -qE ' 0 tests failed out of [1-9]' "$log"; then
    grep -E 'tests passed' "$log"
  else
    grep -vE '^[[:space:]]+Start ' "$log" | tail -n 80
  fi
  # Where the time went: the whole run and its slowest tests.
  grep -E 'Total Test time' "$log"
  sed -nE 's/.*Test +#[0-9]+: ([^ ]+) .* ([0-9.]+) sec$/\2 \1/p' "$log" | sort -rn | head -n 5 |
    awk '{ printf "  %7.1f s  %s\n", $1, $2 }'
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
  local status=0
  "$HERE/fuzz.sh" --regress >"$LOGS/fuzz.log" 2>&1 || status=$?
  echo "$status" >"$LOGS/fuzz.status"
}

report_fuzz() {
  echo "== fuzz"
  local log="$LOGS/fuzz.log" status
  status="$(cat "$LOGS/fuzz.status" 2>/dev/null || echo 1)"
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

# The tree's own rules: includes between the plug-in's rooms point down, and every file is in the
# tree's one style.
run_checks() {
  echo "== checks"
  local ok=0 bad=0
  if python3 "$HERE/check-layers.py"; then ok=$((ok + 1)); else bad=$((bad + 1)); fi
  if "$HERE/format.sh" --check; then ok=$((ok + 1)); else bad=$((bad + 1)); fi
  record checks "$ok" "$bad"
}

# The parts share no state (each flavour its own build, server, wine prefix and display), and
# much of their time is spent waiting on servers, timers and wine: they run side by side, and are
# reported in the order of the list. The 32-bit suites get a display of their own.
pids=()
for f in native native-tsan win64; do
  named "$f" || continue
  run_ctest "$f" &
  pids+=($!)
done
if named win32; then
  (
    source "$HERE/display.sh"
    start_display && trap 'end_wine "$WINE32_PREFIX"; stop_display' EXIT && run_ctest win32
  ) &
  pids+=($!)
fi
if named fuzz; then run_fuzz & pids+=($!); fi
for pid in "${pids[@]}"; do wait "$pid"; done
for f in "${CORVANE_FLAVOURS[@]}"; do
  named "$f" && report_ctest "$f"
done
named fuzz && report_fuzz
named checks && run_checks
# The package runs the shipped DLLs in both prefixes on a display of its own, after the suites.
if named package; then check_dlls; run_package; fi
line=""
for part in "${SUMMARY[@]}"; do line+="$part; "; done
echo "${line}total ${passed} passed, ${failed} failed"
[ "$failed" = 0 ]
