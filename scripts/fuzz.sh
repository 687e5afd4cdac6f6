#!/usr/bin/env bash
# Runs every libFuzzer target of the fuzz build (./run build fuzz), one line per target.
#   scripts/fuzz.sh [SECONDS]            fuzz each target for SECONDS (default 60), starting from
#                                        its saved corpus fuzz/corpus/TARGET
#   scripts/fuzz.sh --regress [SECONDS]  run each target over its saved corpus, then fuzz it for
#                                        SECONDS (default 10)
# New inputs go to BUILD/corpus/TARGET and crashing inputs to BUILD/crashes/TARGET, where BUILD
# is $CORVANE_FUZZ_BUILD or build/fuzz; the saved corpus is only read. A crash fixed for good
# belongs in the saved corpus. Exits non-zero when any target failed.
set -uo pipefail
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$HERE/env.sh"
cd "$CORVANE_ROOT"

BUILD="${CORVANE_FUZZ_BUILD:-build/fuzz}"
# Every target the build defines.
mapfile -t TARGETS < <(cat "$BUILD/fuzz/targets.txt" 2>/dev/null)
if [ "${#TARGETS[@]}" = 0 ]; then
  echo "fuzz: FAILED, $BUILD defines no fuzz target (./run build fuzz)"
  exit 1
fi

regress=0
if [ "${1:-}" = --regress ]; then regress=1; shift; fi
seconds="${1:-$([ "$regress" = 1 ] && echo 10 || echo 60)}"
case "$seconds" in ''|*[!0-9]*) echo "usage: $0 [--regress] [SECONDS]" >&2; exit 2 ;; esac

run_target() { # target
  local target="$1" exe="$BUILD/fuzz/$1" saved="fuzz/corpus/$1"
  local work="$BUILD/corpus/$1" crashes="$BUILD/crashes/$1" log="$BUILD/$1.log"
  if [ ! -x "$exe" ]; then
    echo "fuzz $target: FAILED, $exe is not built (./run build fuzz)"
    return 1
  fi
  mkdir -p "$work" "$crashes" "$saved"
  : >"$log"
  if [ "$regress" = 1 ] && [ -n "$(ls -A "$saved")" ]; then
    if ! "$exe" "$saved"/* >>"$log" 2>&1; then
      echo "fuzz $target: FAILED on the saved corpus (see $log)"
      return 1
    fi
  fi
  # New inputs go to the first corpus directory.
  if ! "$exe" -max_total_time="$seconds" -timeout=30 -artifact_prefix="$crashes/" -print_final_stats=1 \
      "$work" "$saved" >>"$log" 2>&1; then
    echo "fuzz $target: FAILED, crashing input in $crashes (see $log)"
    return 1
  fi
  local runs
  runs="$(sed -nE 's/^stat::number_of_executed_units: *([0-9]+).*/\1/p' "$log" | tail -1)"
  if [ "${runs:-0}" = 0 ]; then
    echo "fuzz $target: FAILED, it reported no run (see $log)"
    return 1
  fi
  echo "fuzz $target: ok, $runs runs in ${seconds} s, $(ls "$saved" | wc -l) saved inputs"
}

status=0
for target in "${TARGETS[@]}"; do
  run_target "$target" || status=1
done
exit "$status"
