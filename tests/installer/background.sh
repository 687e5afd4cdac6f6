#!/usr/bin/env bash
# Background downloads in real installers: IDs at once, Query, Wait (silent, on the InstFiles page,
# in its own window with Cancel), Cancel, unknown IDs and refused arguments, several downloads
# with a foreground one between them; and the installer ending while one runs (its section's end,
# Abort, Quit, its window closed): it exits and leaves nothing of the download. QUICK (x86-ansi)
# runs the silent installer only.
set -euo pipefail
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$HERE/prelude.sh"
WORK="$1"
mkdir -p "$WORK"
[ "${CORVANE_TARGET:-}" = x86-ansi ] && QUICK=1
test_display "$WORK"
uses_server
DLLDIR="$(dirname "${CORVANE_DLL:?}")"
W() { winpath "$WORK/$1"; }
released() { echo "$SERVER/release/${CORVANE_TARGET:-}-$$-$1"; }
# An installer that hangs at its end is caught well before the harness's own limit.
END_LIMIT=30

# files_in DIR: the files left in DIR, one line.
files_in() { (cd "$1" && ls -A | sort | tr '\n' ' '); }

# The silent installer: two downloads side by side with a foreground one between them, Cancel,
# unknown IDs, refused arguments, the stack as it was; then one left running as the section ends.
rm -rf "$WORK/silent" "$WORK/files" && mkdir -p "$WORK/files"
F() { W "files/$1"; }
cat >"$WORK/silent.nsh" <<NSH
!insertmacro Marker
Corvane::Download /BACKGROUND "$(held a 2000000 50000)" "$(F a.bin)" /END
Pop \$1
Corvane::Download /RETRIES 1 /background "$(held b 300000 50000)" "$(F b.bin)" /END
Pop \$2
!insertmacro Line "ids \$1 \$2"
Corvane::Query \$1 "@STATUS@ @FILE@"
Pop \$0
!insertmacro Line "query-a \$0"
Corvane::Query \$2 "@STATUS@ @FILE@ @STATUS@"
Pop \$0
!insertmacro Line "query-b \$0"
Corvane::Download /SILENT "$SERVER/bytes/100000" "$(F fg.bin)" /END
Pop \$0
!insertmacro Line "foreground \$0"
Corvane::Get "$(released a)" /END
Pop \$0
Pop \$0
Corvane::Get "$(released b)" /END
Pop \$0
Pop \$0
Corvane::Wait \$1 /END
Pop \$0
!insertmacro Line "wait-a \$0"
Corvane::Wait /SILENT /CAPTION "Not shown" \$2 /END
Pop \$0
!insertmacro Line "wait-b \$0"
Corvane::Wait \$1 /END
Pop \$0
!insertmacro Line "wait-a-again \$0"
Corvane::Query \$1 "@STATUS@ @FILE@"
Pop \$0
!insertmacro Line "query-a-ended \$0"
Corvane::Download /BACKGROUND "$(held c 2000000 50000)" "$(F c.bin)" /END
Pop \$3
Corvane::Cancel \$3
Pop \$0
!insertmacro Line "cancel \$0"
Corvane::Wait \$3 /END
Pop \$0
!insertmacro Line "wait-cancelled \$0"
Corvane::Query \$3 "@STATUS@"
Pop \$0
!insertmacro Line "query-cancelled \$0"
Corvane::Wait 99 /END
Pop \$0
!insertmacro Line "unknown-wait \$0"
Corvane::Query 99 "@STATUS@"
Pop \$0
!insertmacro Line "unknown-query \$0"
Corvane::Cancel abc
Pop \$0
!insertmacro Line "unknown-cancel \$0"
Corvane::Download /BACKGROUND /PAGE "$SERVER/bytes/10" "$(F bad.bin)" /END
Pop \$0
!insertmacro Line "bad-page \$0"
Corvane::Download /popup /BACKGROUND "$SERVER/bytes/10" "$(F bad.bin)" /END
Pop \$0
!insertmacro Line "bad-popup \$0"
Corvane::Wait /TIMEOUT 5 \$1 /END
Pop \$0
!insertmacro Line "bad-wait-option \$0"
Corvane::Wait /END
Pop \$0
!insertmacro Line "bad-wait-no-id \$0"
Pop \$0
!insertmacro Line "stack \$0"
Corvane::Download /BACKGROUND "$(held d 5000000 20000)" "$(F d.bin)" /END
Pop \$4
!insertmacro Line "left \$4"
NSH
start=$SECONDS
result="$(INSTALLER_TIMEOUT=$END_LIMIT "$HERE/run-installer.sh" "$HERE/background.nsi" "$WORK/silent" \
          SILENT=1 DLLDIR="$DLLDIR" CASES="$WORK/silent.nsh" 2>&1 | tr -d '\r')" || true
took=$((SECONDS - start))
release a; release b; release c; release d
expected="ids 1 2
query-a Running a.bin
query-b Running b.bin Running
foreground OK
wait-a OK
wait-b OK
wait-a-again OK
query-a-ended OK a.bin
cancel OK
wait-cancelled Cancelled
query-cancelled Cancelled
unknown-wait Bad arguments: unknown ID 99
unknown-query Bad arguments: unknown ID 99
unknown-cancel Bad arguments: unknown ID abc
bad-page Bad arguments: /BACKGROUND shows no window, give window options to Wait
bad-popup Bad arguments: /BACKGROUND shows no window, give window options to Wait
bad-wait-option Bad arguments: unknown option /TIMEOUT
bad-wait-no-id Bad arguments: no ID
stack marker
left 4"
if [ "$result" = "$expected" ] && pattern_ok "$WORK/files/a.bin" 2000000 && pattern_ok "$WORK/files/b.bin" 300000 \
   && pattern_ok "$WORK/files/fg.bin" 100000 && [ "$(files_in "$WORK/files")" = "a.bin b.bin fg.bin " ]; then
  report silent yes "results as expected, files exact, the cancelled and the unfinished download left nothing (ran ${took} s)"
else
  report silent no "results: $(diff <(echo "$expected") <(echo "$result") | tr '\n' ' '); files: $(files_in "$WORK/files")"
fi

[ -n "${QUICK:-}" ] && exit "$failed"

# The installer ended by Abort in .onInit or Quit in its section while a download runs.
end_case() { # NAME INIT CASES (the installer ends with status 2)
  local name="$1" start took
  rm -rf "$WORK/$name" "$WORK/$name-files" && mkdir -p "$WORK/$name-files"
  printf '%s\n' "$2" >"$WORK/$name-init.nsh"
  printf '%s\n' "$3" >"$WORK/$name.nsh"
  start=$SECONDS
  result="$(INSTALLER_STATUS=2 INSTALLER_TIMEOUT=$END_LIMIT "$HERE/run-installer.sh" "$HERE/background.nsi" "$WORK/$name" SILENT=1 \
            DLLDIR="$DLLDIR" INIT="$WORK/$name-init.nsh" CASES="$WORK/$name.nsh" 2>&1 | tr -d '\r')" || true
  took=$((SECONDS - start))
  release "$name"
  if [ "$result" = "started 1" ] && [ -z "$(files_in "$WORK/$name-files")" ]; then
    report "$name" yes "ended in ${took} s with the download running, nothing left"
  else
    report "$name" no "result '$result', files left: '$(files_in "$WORK/$name-files")'"
  fi
}
F() { W "abort-files/$1"; }
end_case abort "Corvane::Download /BACKGROUND \"$(held abort 5000000 20000)\" \"$(F e.bin)\" /END
Pop \$0
!insertmacro Line \"started \$0\"
Abort" '!insertmacro Line "section ran"'
F() { W "quit-files/$1"; }
end_case quit "" "Corvane::Download /BACKGROUND \"$(held quit 5000000 20000)\" \"$(F e.bin)\" /END
Pop \$0
!insertmacro Line \"started \$0\"
Quit
!insertmacro Line \"after quit\""

# The user closes the installer's window on its directory page while .onInit's download runs.
name=closed
rm -rf "$WORK/$name" "$WORK/$name-files" && mkdir -p "$WORK/$name-files"
cat >"$WORK/$name-init.nsh" <<NSH
Corvane::Download /BACKGROUND "$(held closed 5000000 20000)" "$(W closed-files/e.bin)" /END
Pop \$0
!insertmacro Line "started \$0"
NSH
echo '!insertmacro Line "section ran"' >"$WORK/$name.nsh"
INSTALLER_STATUS=1 start_installer "$HERE/background.nsi" "$WORK/$name" DLLDIR="$DLLDIR" DIRPAGE=1 INIT="$WORK/$name-init.nsh" \
  CASES="$WORK/$name.nsh"
window="$(wait_window "Corvane Background Setup: Installation Folder")" || true
start=$SECONDS
[ -n "$window" ] && answer "$window" close_box
finish_installer "$WORK/$name"
took=$((SECONDS - start))
release closed
RESULT="$(tr -d '\r' <<<"$RESULT")"
if [ -n "$window" ] && [ "$RESULT" = "started 1" ] && [ "$took" -le "$END_LIMIT" ] \
   && [ -z "$(files_in "$WORK/$name-files")" ]; then
  report "$name" yes "closed by its close box, ended in ${took} s, nothing left"
else
  report "$name" no "window '${window:-never seen}', result '$RESULT', ${took} s, files left '$(files_in "$WORK/$name-files")'"
fi

# Wait /PAGE moves the InstFiles page's bar; then Wait in its own window, cancelled by its button.
name=page
rm -rf "$WORK/$name" "$WORK/$name-files" && mkdir -p "$WORK/$name-files"
cat >"$WORK/$name.nsh" <<NSH
Corvane::Download /BACKGROUND "$(held page 6000000 100000)" "$(W page-files/page.bin)" /END
Pop \$1
Corvane::Wait /PAGE /TEXT "Page @PERCENT@%" \$1 /END
Pop \$0
!insertmacro Line "page \$0"
Corvane::Download /BACKGROUND "$(held popup 6000000 20000)" "$(W page-files/popup.bin)" /END
Pop \$2
Corvane::Wait /CAPTION "Waiting" \$2 /END
Pop \$0
!insertmacro Line "popup \$0"
NSH
start_installer "$HERE/background.nsi" "$WORK/$name" DLLDIR="$DLLDIR" CASES="$WORK/$name.nsh"
wait_window "Corvane Background Setup: Installing" >/dev/null || true
seen=""
for i in $(seq 150); do
  texts="$(window_texts "Corvane Background Setup: Installing" 2>/dev/null || true)"
  percent="$(sed -nE 's/^1006 Static Page ([0-9]+)%$/\1/p' <<<"$texts" | head -n 1)"
  pos="$(sed -nE 's/^1004 msctls_progress32 .*pos=([0-9]+) range.*/\1/p' <<<"$texts" | head -n 1)"
  [ "${percent:-0}" -gt 0 ] && [ "${pos:-0}" -gt 0 ] && seen="Page $percent% at bar $pos" && break
  sleep 0.2
done
release page
window="$(wait_window Waiting)" || true
cancel_button() { click "$1" 296 198; }
[ -n "$window" ] && answer "$window" cancel_button
finish_installer "$WORK/$name"
release popup
RESULT="$(tr -d '\r' <"$WORK/$name/result.txt")"
if [ -n "$seen" ] && [ "$RESULT" = "page OK
popup Cancelled" ] && pattern_ok "$WORK/page-files/page.bin" 6000000 \
   && [ "$(files_in "$WORK/page-files")" = "page.bin " ]; then
  report "$name" yes "page showed '$seen', then OK; Cancel in Wait's window: Cancelled, nothing left"
else
  report "$name" no "page showed '${seen:-nothing}', results '$RESULT', files '$(files_in "$WORK/page-files")'"
fi
exit "$failed"
