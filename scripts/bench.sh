#!/usr/bin/env bash
# Runs every benchmark natively and under wine64, against the scenario server.
set -euo pipefail
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$HERE/env.sh"
cd "$CORVANE_ROOT"

state="$(mktemp -d)"
python3 scripts/scenario_server.py start --state-dir "$state"
trap 'python3 scripts/scenario_server.py stop --state-dir "$state"' EXIT
export CORVANE_SERVER_FILE="$state/port"

for b in build/native-release/bench/bench_*; do
  [ -x "$b" ] || continue
  echo "== native $(basename "$b")"
  "$b"
done
for b in build/win64/bench/bench_*.exe; do
  [ -f "$b" ] || continue
  echo "== wine64 $(basename "$b" .exe)"
  "$HERE/wine-run" "$b"
done
for s in bench/*/*.sh; do
  [ -x "$s" ] || continue
  echo "== $(basename "$s" .sh)"
  "$s"
done
