#!/usr/bin/env bash
# Runs every benchmark natively and under wine, against the scenario server, and ends with one
# table of every figure against its goal, also written to dist/bench/summary.md. A benchmark
# that fails prints no figure of its own; the run goes on and ends with status 1.
set -euo pipefail
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$HERE/env.sh"
source "$HERE/display.sh"
cd "$CORVANE_ROOT"

state="$(mktemp -d)"
python3 scripts/scenario_server.py start --state-dir "$state"
# The benchmarks' wine programs run in the checkout's own prefixes, which end with the run.
trap 'end_wine "$WINE64_PREFIX" "$WINE32_PREFIX"; python3 scripts/scenario_server.py stop --state-dir "$state"; rm -rf "$state"' EXIT
export CORVANE_SERVER_FILE="$state/port"
mkdir -p dist/bench
log=dist/bench/log.txt
: >"$log"
failed=()

# run NAME COMMAND...: shows the output and keeps it for the summary.
run() {
  local name="$1"
  shift
  echo "== $name" | tee -a "$log"
  local status=0
  "$@" 2>&1 | tee -a "$log" || status=$?
  if [ "$status" != 0 ]; then
    echo "== $name FAILED (status $status)" | tee -a "$log"
    failed+=("$name")
  fi
}

for b in build/native-release/bench/bench_*; do
  [ -x "$b" ] || continue
  run "native $(basename "$b")" "$b"
done
for b in build/win64/bench/bench_*.exe; do
  [ -f "$b" ] || continue
  run "wine64 $(basename "$b" .exe)" "$HERE/wine-run" "$b"
done
# Under 32-bit wine every instruction is emulated: the engine's cost per data event shows most there.
if [ -f build/win32/bench/bench_engine.exe ]; then
  run "wine32 bench_engine" "$HERE/wine-run" build/win32/bench/bench_engine.exe
fi
for s in bench/*/*.sh; do
  [ -x "$s" ] || continue
  run "$(basename "$s" .sh)" "$s"
done

python3 "$HERE/bench_summary.py" "$log" "${failed[@]}" >dist/bench/summary.md
echo
cat dist/bench/summary.md
[ "${#failed[@]}" = 0 ]
