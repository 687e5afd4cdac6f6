#!/usr/bin/env bash
# The windows of the plug-in commands, used the way a user would: Cancel by its button, the close
# box and Escape; the script's caption, text, banner and button label on screen; progress on the
# installer's own page; no window at all in a silent install. QUICK runs the first case only.
set -euo pipefail
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$HERE/prelude.sh"
WORK="$1"
mkdir -p "$WORK"
# The ANSI build shares the core with the Unicode ones: its installers prove the strings' way in
# and out.
[ "${CORVANE_TARGET:-}" = x86-ansi ] && QUICK=1
test_display "$WORK"
uses_server
DLLDIR="$(dirname "${CORVANE_DLL:?}")"
# The installer's own window while its InstFiles page runs (NSIS adds the page's subcaption).
INSTALLER_CAPTION="Corvane Commands Setup: Installing"

# start_case NAME COMMAND: runs an installer with its own window that runs the one command.
start_case() {
  nsis_case "$1" "$2" >"$WORK/$1.nsh"
  start_installer "$HERE/commands.nsi" "$WORK/$1" DLLDIR="$DLLDIR" CASES="$WORK/$1.nsh"
}

# result_of NAME: the command's result once the installer has ended.
result_of() {
  finish_installer "$WORK/$1"
  RESULT="$(sed -E "s/^$1 ([^|]*)\\|.*/\\1/" <<<"$RESULT" | tr -d '\r')"
}

# The Cancel button's centre in dialog units.
cancel_button() { click "$1" 296 198; }
close_button() { close_box "$1"; }
escape() { key "$1" Escape; }

# no_files FILE: neither FILE nor its part file is there.
no_files() { [ ! -e "$1" ] && [ ! -e "$1.corvane-part" ]; }
files_left() { ls -d "$1" "$1.corvane-part" 2>/dev/null | tr '\n' ' '; }

cancel_case() { # NAME ACTION
  local name="$1" action="$2" title="Cancel $1"
  rm -f "$WORK/$name.bin"
  start_case "$name" "Corvane::Download /CAPTION \"$title\" \"$(held "$name" 20000000 100000)\" \"$(winpath "$WORK/$name.bin")\" /END"
  local window
  window="$(wait_window "$title")" || true
  [ -n "$window" ] && answer "$window" "$action"
  release "$name"
  result_of "$name"
  if [ "$RESULT" = Cancelled ] && no_files "$WORK/$name.bin"; then
    report "$name" yes "Cancelled, no file"
  else
    report "$name" no "result '$RESULT', window '${window:-never seen}', files left: $(files_left "$WORK/$name.bin")"
  fi
}

cancel_case cancel-button cancel_button
[ -n "${QUICK:-}" ] && exit "$failed"
cancel_case cancel-close-box close_button
cancel_case cancel-escape escape

# The script's caption, text with its placeholders, banner and button label.
python3 - "$WORK/banner.bmp" <<'PY'
import struct, sys
width, height = 497, 58
row = bytes([255, 0, 255]) * width + bytes((4 - width * 3 % 4) % 4)
pixels = row * height
head = struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54)
info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
open(sys.argv[1], "wb").write(head + info + pixels)
PY
name=look
start_case "$name" "Corvane::Download /CAPTION \"Corvane Look\" /TEXT \"Got @RECEIVED@ of @TOTAL@ (@PERCENT@%) for @FILE@ from @URL@\" /BANNERIMAGE \"$(winpath "$WORK/banner.bmp")\" /CANCELTEXT \"Stop it\" \"$(held look 20000000 100000)\" \"$(winpath "$WORK/look.bin")\" /END"
window="$(wait_window "Corvane Look")" || true
texts=""
for i in $(seq 50); do
  texts="$(window_texts "Corvane Look" 2>/dev/null || true)"
  grep -qE '^1003 Static Got [0-9.]+ (bytes|KB|MB) of 19\.1 MB \([0-9]+%\) for look\.bin from http' <<<"$texts" && break
  sleep 0.2
done
[ -n "$window" ] && screenshot "$window" "$WORK/look"
banner="$(convert "$WORK/look.png" -crop 40x20+20+30 +repage -format '%[fx:round(255*mean.r)] %[fx:round(255*mean.g)] %[fx:round(255*mean.b)]' info: 2>/dev/null || true)"
[ -n "$window" ] && answer "$window" cancel_button
release look
result_of "$name"
if grep -qE '^1003 Static Got .* for look\.bin from http' <<<"$texts" && grep -qx '2 Button Stop it' <<<"$texts" \
   && [ "$banner" = "255 0 255" ] && [ "$RESULT" = Cancelled ] && no_files "$WORK/look.bin"; then
  report "$name" yes "caption, text, label and banner shown"
else
  report "$name" no "texts '$texts', banner colour '$banner', result '$RESULT', files left: $(files_left "$WORK/look.bin")"
fi

# Cancel while pairs run side by side: the text counts the files done, both held pairs write their
# part files at once; Cancel leaves nothing of them, while the pair done before stays.
name=cancel-side-by-side title="Side by side"
rm -f "$WORK"/side-*
start_case "$name" "Corvane::Download /CAPTION \"$title\" /TEXT \"@FILESDONE@ of @FILES@ done\" \"$SERVER/bytes/5000\" \"$(winpath "$WORK/side-1.bin")\" \"$(held side-2 20000000 100000)\" \"$(winpath "$WORK/side-2.bin")\" \"$(held side-3 20000000 100000)\" \"$(winpath "$WORK/side-3.bin")\" /END"
window="$(wait_window "$title")" || true
texts="" both=""
for i in $(seq 100); do
  texts="$(window_texts "$title" 2>/dev/null || true)"
  [ -s "$WORK/side-2.bin.corvane-part" ] && [ -s "$WORK/side-3.bin.corvane-part" ] && both=yes
  grep -q '1 of 3 done' <<<"$texts" && [ -n "$both" ] && break
  sleep 0.2
done
[ -n "$window" ] && answer "$window" cancel_button
release side-2
release side-3
result_of "$name"
if grep -q '1 of 3 done' <<<"$texts" && [ -n "$both" ] && [ "$RESULT" = Cancelled ] &&
   pattern_ok "$WORK/side-1.bin" 5000 && no_files "$WORK/side-2.bin" && no_files "$WORK/side-3.bin"; then
  report "$name" yes "'1 of 3 done' with two part files growing, then Cancelled, only the first file left"
else
  report "$name" no "texts '$texts', both part files seen '${both:-no}', result '$RESULT', files left:\
 $(files_left "$WORK/side-1.bin") $(files_left "$WORK/side-2.bin") $(files_left "$WORK/side-3.bin")"
fi

# /NOCANCEL: the popup shows no Cancel button while it downloads.
name=no-cancel
start_case "$name" "Corvane::Download /CAPTION \"No Cancel\" /NOCANCEL \"$(held no-cancel 3000000 600000)\" \"$(winpath "$WORK/no-cancel.bin")\" /END"
wait_window "No Cancel" >/dev/null || true
texts=""
for i in $(seq 50); do
  texts="$(window_texts "No Cancel" 2>/dev/null || true)"
  grep -q '^1003 Static .' <<<"$texts" && break
  sleep 0.2
done
release no-cancel
result_of "$name"
if grep -q '^1003 Static .' <<<"$texts" && ! grep -E '^2 Button ' <<<"$texts" | grep -qv ' hidden$' \
   && [ "$RESULT" = OK ]; then
  report "$name" yes "no Cancel button shown, then OK"
else
  report "$name" no "texts '$texts', result '$RESULT'"
fi

# /PAGE: the installer's status line and bar follow the download, the bar at the percentage the
# line shows in the bar's own range; then the result comes, and the status line reads again what
# it read before (the script reads it right after the command and reports it below the result).
name=page
cat >"$WORK/$name.nsh" <<NSH
!insertmacro Case $name
DetailPrint "Before the page download"
Corvane::Download /PAGE /TEXT "Page @PERCENT@%" "$(held page 6000000 100000)" "$(winpath "$WORK/page.bin")" /END
Pop \$8
FindWindow \$6 "#32770" "" \$HWNDPARENT
GetDlgItem \$6 \$6 1006
System::Call 'user32::GetWindowText(p r6, t .r7, i \${NSIS_MAX_STRLEN})'
Push \$7
Push \$8
!insertmacro Report
NSH
start_installer "$HERE/commands.nsi" "$WORK/$name" DLLDIR="$DLLDIR" CASES="$WORK/$name.nsh"
wait_window "$INSTALLER_CAPTION" >/dev/null || true
seen="" last=""
for i in $(seq 100); do
  texts="$(window_texts "$INSTALLER_CAPTION" 2>/dev/null || true)"
  percent="$(sed -nE 's/^1006 Static Page ([0-9]+)%$/\1/p' <<<"$texts" | head -n 1)"
  read -r pos low high < <(sed -nE 's/^1004 msctls_progress32 .*pos=([0-9]+) range=([0-9]+)-([0-9]+).*/\1 \2 \3/p' \
    <<<"$texts" | head -n 1) || true
  [ -n "$percent" ] && [ -n "${pos:-}" ] && last="Page $percent% at bar $pos of $low-$high"
  [ "${percent:-0}" -gt 0 ] && [ -n "${pos:-}" ] && [ "$pos" -eq $((low + (high - low) * percent / 100)) ] \
    && seen="$last" && break
  sleep 0.2
done
release page
finish_installer "$WORK/$name"
RESULT="$(sed -E "s/^$name //" <<<"$RESULT" | tr -d '\r')"
if [ -n "$seen" ] && [ "$RESULT" = "OK|Before the page download,marker,|unloaded" ] \
   && pattern_ok "$WORK/page.bin" 6000000 0; then
  report "$name" yes "page showed '$seen', then OK and its status line as before"
else
  report "$name" no "page showed '${seen:-nothing matching}' (last read: '${last:-nothing}'), result and status line after '$RESULT'"
fi

# The error window as a command: "Try Again" pushes 1.
name=error-window
start_case "$name" "Corvane::ShowErrorWindow"
window="$(wait_window)" || true
try_again() { click "$1" 236 198; }
[ -n "$window" ] && answer "$window" try_again
result_of "$name"
if [ "$RESULT" = 1 ]; then
  report "$name" yes "Try Again gives 1"
else
  report "$name" no "result '$RESULT', window '${window:-never seen}'"
fi

# /S: the same installer shows no window of its own or of the plug-in while it downloads, and the
# error window answers 0 without a click.
name=unattended
{
  nsis_case download "Corvane::Download \"$SERVER/slow/3000000/1000000\" \"$(winpath "$WORK/unattended.bin")\" /END"
  nsis_case error-window "Corvane::ShowErrorWindow"
} >"$WORK/$name.nsh"
INSTALLER_ARGS=/S start_installer "$HERE/commands.nsi" "$WORK/$name" DLLDIR="$DLLDIR" CASES="$WORK/$name.nsh"
shown=""
while kill -0 "$INSTALLER_PID" 2>/dev/null; do
  shown+="$(visible_windows 2>/dev/null || true)"
  sleep 0.2
done
finish_installer "$WORK/$name"
results="$(tr -d '\r' <"$WORK/$name/result.txt" 2>/dev/null || true)"
if [ -z "$shown" ] && grep -qx 'download OK|marker,|unloaded' <<<"$results" \
   && grep -qx 'error-window 0|marker,|unloaded' <<<"$results" && pattern_ok "$WORK/unattended.bin" 3000000 0; then
  report "$name" yes "no window, OK and 0"
else
  report "$name" no "windows seen '$shown', results '$results'"
fi
exit "$failed"
