#!/usr/bin/env bash
# The error window in a real installer, answered the way a user would: "Try Again" gives 1;
# "Cancel", the title bar's close box, a window manager's close request and Alt+F4 give 0; Escape
# does nothing.
set -euo pipefail
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$HERE/prelude.sh"
WORK="$1"
mkdir -p "$WORK"
test_display "$WORK"

try_again() { click "$1" 236 198; }
cancel() { click "$1" 296 198; }
close_button() { close_box "$1"; }
window_manager_close() { python3 "$HERE/x11-close.py" "$1"; }
alt_f4() { key "$1" alt+F4; }
# Escape first: had it ended the window, the result would be 0, not Try Again's 1.
escape_then_try_again() { key "$1" Escape; try_again "$1"; }
screenshot_then_cancel() { screenshot "$1" "$WORK/error-window"; cancel "$1"; }

CASES=(
  "try_again 1"
  "cancel 0"
  "close_button 0"
  "window_manager_close 0"
  "alt_f4 0"
  "escape_then_try_again 1"
  "screenshot_then_cancel 0"
)
for case in "${CASES[@]}"; do
  read -r action expected <<<"$case"
  start_installer "$HERE/error-window.nsi" "$WORK/$action"
  window="$(wait_window)" || true
  [ -n "$window" ] || { echo "$action: no window"; failed=1; continue; }
  answer "$window" "$action"
  finish_installer "$WORK/$action"
  if [ "$RESULT" = "$expected" ]; then
    echo "$action: $RESULT"
  else
    echo "$action: expected $expected, got '$RESULT'"; failed=1
  fi
done
exit "$failed"
