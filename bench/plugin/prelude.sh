# The one prelude of the plug-in benchmarks (sourced by each, with HERE set to this folder): the
# project's settings, the scenario server of ./run bench, the body size, a work folder removed at
# the end, failures, and a display of the benchmark's own when none is there.
ROOT="$(cd "$HERE/../.." && pwd)"
source "$ROOT/scripts/env.sh"
source "$ROOT/scripts/display.sh"
BENCH="$(basename "$0" .sh)"
SIZE=268435456
STATE="$(dirname "${CORVANE_SERVER_FILE:?run through ./run bench}")"
PORT="$(cat "$CORVANE_SERVER_FILE")"
SERVER="http://127.0.0.1:$PORT"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# fail MESSAGE: the benchmark prints no figure and fails, saying why.
fail() {
  echo "$BENCH: $*" >&2
  exit 1
}

# own_display: a virtual display of the benchmark's own when there is none, with the checkout's
# prefixes started afresh on it and ended with it.
own_display() {
  [ -n "${DISPLAY:-}" ] && xdotool getdisplaygeometry >/dev/null 2>&1 && return 0
  start_display
  end_wine "$WINE64_PREFIX" "$WINE32_PREFIX"
  trap 'end_wine "$WINE64_PREFIX" "$WINE32_PREFIX"; stop_display; rm -rf "$work"' EXIT
}
