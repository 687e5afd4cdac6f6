# A private virtual X display for windows shown by tests (sourced).
# Xvfb picks a free display number itself (-displayfd) and holds it by its lock file, so two runs
# that start at once never share a display.
start_display() {
  local fd_file
  fd_file="$(mktemp "${TMPDIR:-/tmp}/corvane-display.XXXXXX")"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$fd_file" >/dev/null 2>&1 &
  CORVANE_XVFB_PID=$!
  local i
  for i in $(seq 100); do
    [ -s "$fd_file" ] && break
    kill -0 "$CORVANE_XVFB_PID" 2>/dev/null || break
    sleep 0.1
  done
  if [ ! -s "$fd_file" ]; then
    rm -f "$fd_file"
    kill "$CORVANE_XVFB_PID" 2>/dev/null || true
    echo "display: no virtual X display could be started" >&2
    return 1
  fi
  export DISPLAY=":$(tr -dc 0-9 <"$fd_file")"
  rm -f "$fd_file"
}

# end_wine PREFIX...: ends every wine program of these prefixes, which are the checkout's own
# (never a template, never another checkout's). A prefix's desktop stays on the display of the
# program that started it, so a prefix that moves to another display, or whose display is about
# to go, starts afresh.
end_wine() {
  local prefix
  for prefix in "$@"; do
    case "$prefix" in
      "$CORVANE_ROOT"/build/*) ;;
      *) echo "end_wine: $prefix is not this checkout's prefix" >&2; return 2 ;;
    esac
    [ -d "$prefix" ] || continue
    WINEPREFIX="$prefix" wineserver -k >/dev/null 2>&1 || true
  done
}

stop_display() {
  [ -n "${CORVANE_XVFB_PID:-}" ] && kill "$CORVANE_XVFB_PID" 2>/dev/null || true
}
