# The one prelude of the installer tests (sourced by each, with HERE set to this folder): the
# project's settings, the scenario server's addresses, the server's byte pattern, case reports, and
# the helpers of the tests that show the plug-in's windows. The wine prefix has one desktop, which
# routes input to its foreground window, so window tests take turns through the ctest lock
# "wine_windows".
source "$HERE/../../scripts/env.sh"
source "$HERE/../../scripts/display.sh"

## The scenario server

# uses_server: SERVER, the scenario server's plain HTTP address, and STATE, its state folder.
uses_server() {
  STATE="$(dirname "${CORVANE_SERVER_FILE:?the scenario server is not running}")"
  SERVER="http://127.0.0.1:$(cat "$CORVANE_SERVER_FILE")"
}

# listed LIST KIND: the port the server's list (tls-ports, silent-ports, proxy-ports) gives KIND.
listed() {
  awk -v kind="$2" '$1 == kind { print $2 }' "$(dirname "${CORVANE_SERVER_FILE:?}")/$1"
}

# tls KIND PATH [HOST]: the address of PATH on the HTTPS listener with that kind of certificate.
tls() {
  local port
  port="$(listed tls-ports "$1")"
  echo "https://${3:-localhost}:${port:?no HTTPS listener for $1}$2"
}

# silent_port KIND: the port of the server's listener that answers nothing in that way.
silent_port() {
  local port
  port="$(listed silent-ports "$1")"
  echo "${port:?no silent port $1}"
}

# held NAME SIZE RATE: SIZE bytes at RATE bytes per second, the rest at once after release NAME. A
# test that acts on a window during a download holds it open this way for as long as its actions
# take on a busy machine, and no longer.
held() { echo "$SERVER/slow/$2/$3?until=${CORVANE_TARGET:-}-$$-$1"; }
release() { curl -s "$SERVER/release/${CORVANE_TARGET:-}-$$-$1" >/dev/null || true; }

# A port nothing listens on: one the system just handed out and took back.
closed_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# The form of an address that a redirect's query carries.
escaped() { python3 -c 'import sys, urllib.parse; print(urllib.parse.quote(sys.argv[1], safe=""))' "$1"; }

# pattern_ok FILE SIZE [OFFSET]: the file holds exactly SIZE bytes of the scenario server's pattern
# (byte i is i % 251), starting OFFSET (default 0) bytes into it.
pattern_ok() {
  python3 - "$1" "$2" "${3:-0}" <<'PY'
import sys
try:
    data = open(sys.argv[1], "rb").read()
except OSError:
    sys.exit(1)
size, offset = int(sys.argv[2]), int(sys.argv[3])
sys.exit(0 if data == bytes((offset + i) % 251 for i in range(size)) else 1)
PY
}

## Results

failed=0
# report NAME yes|no MESSAGE: one line per case; a "no" fails the test at its end.
report() {
  if [ "$2" = yes ]; then echo "$1: $3"; else echo "$1: FAILED: $3"; failed=1; fi
}

# nsis_case NAME CALL: one case of an installer's cases include: its name, the call, and the
# report of what the call left on the stack.
nsis_case() { printf '!insertmacro Case %s\n%s\n!insertmacro Report\n' "$1" "$2"; }

## Windows

TITLE="Pellucor Installation"
# The dialogs' base units under the test prefixes' "MS Shell Dlg" 8: dialog units to pixels.
BASE_X=6 BASE_Y=12
# No window manager runs and the prefixes' windows are unmanaged: wine draws the frame and the
# title bar inside the X window, so the client area starts this far into it.
CLIENT_X=3 CLIENT_Y=22
# The close box of that title bar: its centre, from the window's right edge and top.
CLOSE_FROM_RIGHT=14 CLOSE_FROM_TOP=12
# How long a window may take to show once its installer's process runs in a ready prefix: far
# beyond what a loaded 2-core machine takes (seconds), so that only a window that never comes fails.
WINDOW_WAIT="${CORVANE_WINDOW_WAIT:-240}"

# test_display WORKDIR: the display of the test run, or a virtual one of the test's own when it
# runs alone; then the target's prefix made ready on it (its server and desktop started), so that
# a window's wait does not include a cold start. Every wine program of a prefix must use one
# display: the prefix's desktop lives on the display of the program that started it, and a window
# made on another display either gets no driver or refers to X windows that display does not have.
# Desk b's prefix has its own display (see env.sh).
test_display() {
  [ "${CORVANE_DESK:-}" != b ] || export DISPLAY="${CORVANE_DESK_B_DISPLAY:-}"
  if [ -z "${DISPLAY:-}" ] || ! xdotool getdisplaygeometry >/dev/null 2>&1; then
    end_wine "$WINE64_PREFIX" "$WINE32_PREFIX"
    start_display || exit 1
    trap 'end_wine "$WINE64_PREFIX" "$WINE32_PREFIX"; stop_display' EXIT
  fi
  visible_windows >/dev/null 2>&1 || true
}

# start_installer NSI WORKDIR [NAME=VALUE...]: runs the installer in the background.
start_installer() {
  local nsi="$1" work="$2"; shift 2
  INSTALLER_WORK="$work"
  rm -f "$work/running"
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

# find_window TITLE: the id of a visible window captioned exactly TITLE, if there is one. A search
# that meets a window being destroyed fails; the next one does not.
find_window() {
  xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1 || true
}

# wait_window [TITLE]: prints the id of the visible window captioned exactly TITLE (default: the
# plug-in's own) of the installer start_installer started. The bound counts from when the
# installer's process runs, not from when makensis began building it; an installer that ended
# without showing it ends the wait at once.
wait_window() {
  local title="${1:-$TITLE}" window deadline
  until [ -e "$INSTALLER_WORK/running" ]; do
    kill -0 "$INSTALLER_PID" 2>/dev/null || return 1
    sleep 0.2
  done
  deadline=$((SECONDS + WINDOW_WAIT))
  while [ "$SECONDS" -lt "$deadline" ]; do
    window="$(find_window "$title")"
    [ -n "$window" ] && { echo "$window"; return 0; }
    kill -0 "$INSTALLER_PID" 2>/dev/null || return 1
    sleep 0.2
  done
  echo "no window '$title' within $WINDOW_WAIT s of the installer's start" >&2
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
