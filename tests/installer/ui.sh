# Helpers for installer tests that show the plug-in's windows (sourced). The wine prefix has one
# desktop, which routes input to its foreground window, so these tests take turns through the
# ctest lock "wine_windows".
source "$HERE/../../scripts/env.sh"
TITLE="Pellucor Installation"
# The dialogs' base units under the test prefixes' "MS Shell Dlg" 8: dialog units to pixels.
BASE_X=6 BASE_Y=12
# No window manager runs and the prefixes' windows are unmanaged: wine draws the frame and the
# title bar inside the X window, so the client area starts this far into it.
CLIENT_X=3 CLIENT_Y=22
# The close box of that title bar: its centre, from the window's right edge and top.
CLOSE_FROM_RIGHT=14 CLOSE_FROM_TOP=12

# test_display WORKDIR: the display of the test run, or a virtual one of the test's own when it
# runs alone. Every wine program of a prefix must use one display: the prefix's desktop lives on
# the display of the program that started it, and a window made on another display either gets
# no driver or refers to X windows that display does not have.
test_display() {
  [ -n "${DISPLAY:-}" ] && xdotool getdisplaygeometry >/dev/null 2>&1 && return 0
  source "$HERE/../../scripts/display.sh"
  end_wine "$WINE64_PREFIX" "$WINE32_PREFIX"
  local fd_file="$1/display.fd"
  rm -f "$fd_file"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$fd_file" >/dev/null 2>&1 &
  UI_XVFB_PID=$!
  local i
  for i in $(seq 100); do [ -s "$fd_file" ] && break; sleep 0.1; done
  [ -s "$fd_file" ] || { echo "ui: no virtual display" >&2; exit 1; }
  export DISPLAY=":$(tr -dc 0-9 <"$fd_file")"
  trap 'end_wine "$WINE64_PREFIX" "$WINE32_PREFIX"; kill $UI_XVFB_PID 2>/dev/null || true' EXIT
}

# start_installer NSI WORKDIR [NAME=VALUE...]: runs the installer in the background.
start_installer() {
  local nsi="$1" work="$2"; shift 2
  "$HERE/run-installer.sh" "$nsi" "$work" "$@" >"$work.out" 2>&1 &
  INSTALLER_PID=$!
}

# finish_installer WORKDIR: waits for the background installer and sets RESULT to its result.
finish_installer() {
  RESULT=""
  wait "$INSTALLER_PID" || { cat "$1.out" >&2; return 0; }
  RESULT="$(tail -n 1 "$1.out")"
}

# answer WINDOW ACTION: does the action, and again while the installer still runs after ten
# seconds, up to three times: input that reaches a window still settling after a cold start of
# the wine server can be lost, and a user would simply click again.
answer() {
  local window="$1" action="$2" attempt i
  for attempt in 1 2 3; do
    "$action" "$window" 2>/dev/null || true
    for i in $(seq 100); do kill -0 "$INSTALLER_PID" 2>/dev/null || return 0; sleep 0.1; done
  done
}

# wait_window: prints the id of the plug-in's window once it is mapped, within two minutes. A
# search that meets a window being destroyed fails; the next one does not.
wait_window() {
  local i window
  for i in $(seq 600); do
    window="$(xdotool search --onlyvisible --name "^$TITLE\$" 2>/dev/null | head -n 1)" || true
    [ -n "$window" ] && { echo "$window"; return 0; }
    sleep 0.2
  done
  return 1
}

# click WINDOW X Y: clicks at a point given in dialog units of the client area.
click() {
  xdotool mousemove --window "$1" $((CLIENT_X + $2 * BASE_X / 4)) $((CLIENT_Y + $3 * BASE_Y / 8)) click 1
}

# close_box WINDOW: clicks the close box of the window's title bar.
close_box() {
  local width
  width="$(xdotool getwindowgeometry "$1" | sed -nE 's/.*Geometry: ([0-9]+)x.*/\1/p')"
  xdotool mousemove --window "$1" $((width - CLOSE_FROM_RIGHT)) "$CLOSE_FROM_TOP" click 1
}

# key WINDOW KEYS...: types keys into the window (the pointer gives the focus without a manager).
key() {
  local window="$1"; shift
  xdotool mousemove --window "$window" 10 10 key "$@"
}

# screenshot WINDOW NAME: saves NAME.png (the window) and NAME-screen.png (the whole display),
# once the window had time to paint.
# import waits for a click when the window is gone, so it gets a time limit.
screenshot() {
  sleep 1
  timeout 20 import -window root "$2-screen.png"
  timeout 20 import -window "$1" "$2.png"
}

# window_texts TITLE: what the visible window captioned exactly TITLE shows, read inside the
# target's wine prefix: "caption TITLE", then a line "<id> <class> <text>" per control, a
# progress bar's with " pos=<pos> range=<low>-<high>" and a hidden control's with " hidden" at
# the end (line breaks in a text as \r and \n). Fails (status 1) when there is no such window.
# Through a file: a wine program may leave service processes holding the pipe it was given.
window_texts() {
  local out status=0
  out="$(mktemp "${TMPDIR:-/tmp}/window-texts.XXXXXX")"
  (wine_for "${CORVANE_TARGET:-amd64-unicode}" && WINEPREFIX="$WINEPREFIX" \
     "$WINE" "${CORVANE_WINDOW_TEXTS:?CORVANE_WINDOW_TEXTS must name window_texts.exe}" "$1" \
     >"$out" 2>"$out.err") || status=$?
  cat "$out"
  cat "$out.err" >&2
  rm -f "$out" "$out.err"
  return "$status"
}

# visible_windows: the captions of the visible top-level windows of the target's wine prefix, one
# a line.
visible_windows() {
  window_texts --list
}
