#!/usr/bin/env bash
# test-all.sh [--build "FLAVOUR..."] [-R REGEX] PART...: runs the tests of the parts named
# (flavours, fuzz, package) and prints one closing line with the counts of each part, so that a
# part that did not run shows. --build: sets up and builds the flavours named first, each
# flavour's tests starting as soon as its own build is done (./run test); without it they were
# built beforehand. -R picks a flavour's tests by name, as ctest's -R does.
set -uo pipefail
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$HERE/env.sh"
cd "$CORVANE_ROOT"
source "$HERE/build.sh"

BUILDS=()
if [ "${1:-}" = --build ]; then read -ra BUILDS <<<"$2"; shift 2; fi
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
  # The wine servers are kept alive across the many short test programs.
  local prefix
  for prefix in $(flavour_prefixes "$1"); do
    WINEPREFIX="$prefix" wineserver -p 60 </dev/null >/dev/null 2>&1
  done
  ctest --test-dir "build/$1" -j "$TEST_JOBS" --output-on-failure "${REGEX[@]}" >"$LOGS/$1.log" 2>&1
  local status=$?
  echo "== tested $1 ($(since_start))"
  return "$status"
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
  echo "== fuzzed ($(since_start))"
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
  [ "$bad" = 0 ] || grep -qE '^fuzz ' "$log" || tail -n 40 "$log"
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

# since_start: how long this run has been going, for the times of its steps.
since_start() { echo "at $((SECONDS / 60)) min $((SECONDS % 60)) s"; }

# Each flavour's tests side by side: as many as cores, four at least, since they mostly wait on
# servers, timers and wine (on two cores, four at a time halve the 32-bit suites' time).
TEST_JOBS=$((JOBS > 4 ? JOBS : 4))

# building FLAVOUR: whether this run builds it.
building() { case " ${BUILDS[*]} " in *" $1 "*) return 0 ;; esac; return 1; }
# The native builds' jobs: their share of the cores, two at least (yielding, they never hold
# back the others, and the last of them would otherwise run alone on one core).
BUILD_JOBS=$(build_share $((${#BUILDS[@]} > 0 ? ${#BUILDS[@]} : 1)))
[ "$BUILD_JOBS" -ge 2 ] || BUILD_JOBS=2

# build_first FLAVOUR NICENESS JOBS: the flavour's build, when this run builds it, at that
# niceness; the output goes to build/logs/build-FLAVOUR.log. A failed build is the failure of its
# part.
build_first() {
  building "$1" || return 0
  echo "== build $1 (-j $3; build/logs/build-$1.log)"
  local started=$SECONDS
  if ( renice -n "$2" -p "$BASHPID" >/dev/null; build_flavour "$1" "$3" ) \
       >"build/logs/build-$1.log" 2>&1; then
    echo "== built $1 in $((SECONDS - started)) s ($(since_start))"
    return 0
  fi
  echo "== build $1 FAILED"
  { echo "build of $1 failed (build/logs/build-$1.log):"; tail -n 40 "build/logs/build-$1.log"; } \
    >"$LOGS/$1.log"
  return 1
}

# flavour_prefixes FLAVOUR: the wine prefixes of a Windows flavour's tests, of both desks.
flavour_prefixes() {
  case "$1" in
    win64) echo "$WINE64_PREFIX" "$WINE64_PREFIX-b" ;;
    win32) echo "$WINE32_PREFIX" "$WINE32_PREFIX-b" ;;
  esac
}

# test_windows FLAVOUR: its tests, if named. The 32-bit suites get a display of their own, and
# each Windows flavour's desk b one more.
test_windows() {
  named "$1" || return 0
  (
    source "$HERE/display.sh"
    local outer="${DISPLAY:-}" desk_b_xvfb
    start_display || exit 1
    export CORVANE_DESK_B_DISPLAY="$DISPLAY"
    desk_b_xvfb="$CORVANE_XVFB_PID"
    trap "end_wine $(flavour_prefixes "$1"); stop_display; kill $desk_b_xvfb 2>/dev/null" EXIT
    if [ "$1" = win32 ]; then start_display || exit 1; else DISPLAY="$outer"; fi
    run_ctest "$1"
  )
}

# The parts share no state (each flavour its own build, server, wine prefix and display), and
# much of their time is spent waiting on servers, timers and wine: they run side by side, and are
# reported in the order of the list. Each flavour's tests start when its own build is done. The
# Windows flavours' tests are the longest (the installers under wine, 32-bit ones under qemu the
# longest of all): their set-up goes first, then win32's build with every core, then win64's,
# yielding to win32's tests. The native and fuzz builds take only what the others leave idle.
mkdir -p build/logs
pids=()
WINDOWS=()
for f in win32 win64; do { named "$f" || building "$f"; } && WINDOWS+=("$f"); done
if [ ${#WINDOWS[@]} -gt 0 ]; then
  (
    # The prefixes are made while the first build runs. As before a run's display: the set-up's
    # wine programs see none.
    set_up=0
    if [ ${#BUILDS[@]} -gt 0 ]; then
      if ! "$HERE/setup.sh" --builds "${WINDOWS[@]}"; then
        for f in "${WINDOWS[@]}"; do echo "set-up of the Windows flavours failed" >"$LOGS/$f.log"; done
        exit 1
      fi
      echo "== set up the Windows builds ($(since_start))"
      env -u DISPLAY "$HERE/setup.sh" "${WINDOWS[@]}" &
      set_up=$!
    fi
    # One build after the other; each flavour's tests go on beside the next build, once the
    # prefixes are there.
    for f in "${WINDOWS[@]}"; do
      niceness=0
      [ "$f" = win32 ] || niceness=5
      build_first "$f" "$niceness" "$JOBS" || continue
      if [ "$set_up" != 0 ]; then
        if ! wait "$set_up"; then
          for g in "${WINDOWS[@]}"; do echo "set-up of the wine prefixes failed" >"$LOGS/$g.log"; done
          exit 1
        fi
        set_up=0
        echo "== set up the wine prefixes ($(since_start))"
      fi
      test_windows "$f" &
    done
    wait
  ) &
  pids+=($!)
fi
for f in native native-tsan; do
  { named "$f" || building "$f"; } || continue
  ( build_first "$f" 19 "$BUILD_JOBS" && { ! named "$f" || run_ctest "$f"; } ) &
  pids+=($!)
done
if named fuzz || building fuzz; then
  (
    if build_first fuzz 19 "$BUILD_JOBS"; then
      ! named fuzz || run_fuzz
    else
      echo 1 >"$LOGS/fuzz.status"
    fi
  ) &
  pids+=($!)
fi
for pid in "${pids[@]}"; do wait "$pid"; done
[ ${#BUILDS[@]} -eq 0 ] || publish_dlls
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
