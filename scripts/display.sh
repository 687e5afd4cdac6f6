# A private virtual X display for windows shown by tests (sourced).
start_display() {
  local n
  for n in $(seq 90 140); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
    Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    CORVANE_XVFB_PID=$!
    export DISPLAY=":$n"
    local i
    for i in $(seq 50); do [ -e "/tmp/.X11-unix/X$n" ] && return 0; sleep 0.1; done
    kill "$CORVANE_XVFB_PID" 2>/dev/null || true
  done
  echo "display: no virtual X display could be started" >&2
  return 1
}

# end_wine PREFIX...: ends every wine program of these prefixes. A prefix's desktop stays on the
# display of the program that started it, so a prefix that moves to another display, or whose
# display is about to go, starts afresh.
end_wine() {
  local prefix
  for prefix in "$@"; do WINEPREFIX="$prefix" wineserver -k >/dev/null 2>&1 || true; done
}

stop_display() {
  [ -n "${CORVANE_XVFB_PID:-}" ] && kill "$CORVANE_XVFB_PID" 2>/dev/null || true
}
