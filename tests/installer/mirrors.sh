#!/usr/bin/env bash
# /MIRROR in a real silent installer: a first address that refuses, answers 503, or breaks off
# mid-body (the mirror resumes the part when it holds the same version, and sends all of its own
# otherwise); every address failing, named by the last one; a /MIRROR before any pair. Each
# case: the result, nothing left on the stack, the file.
set -euo pipefail
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$HERE/prelude.sh"
WORK="$1"
rm -rf "$WORK/files"
mkdir -p "$WORK/files" "$WORK/bodies"
test_display "$WORK"
uses_server
DLLDIR="$(dirname "${CORVANE_DLL:?}")"
CLOSED="http://127.0.0.1:$(closed_port)"
W() { winpath "$WORK/files/$1"; }
RUN="$$-$RANDOM"
SIZE=300000 CUT=100000
# The first address breaks off at CUT on every attempt: once it has taken CUT bytes, an attempt
# makes no progress there, and with /RETRIES 1 the download goes on at the mirror.
CUT_FIRST="/RETRIES 1 \"$SERVER/resume/$SIZE?every=$CUT&id=first"

# NAME|COMMAND|RESULT|FILE CHECK: "SIZE OFFSET" the server's pattern from OFFSET, or "absent";
# then optionally ";TAG STATUS BYTES": the mirror's answer as the server sent it.
CASES=(
  "refused|Corvane::Download \"$CLOSED/f.bin\" \"$(W refused.bin)\" /MIRROR \"$SERVER/bytes/$SIZE\" /END|OK|$SIZE 0"
  "first-503|Corvane::Download \"$SERVER/status/503\" \"$(W first-503.bin)\" /MIRROR \"$SERVER/bytes/$SIZE\" /END|OK|$SIZE 0"
  "same-version|Corvane::Download $CUT_FIRST-same-$RUN\" \"$(W same-version.bin)\" /MIRROR \"$SERVER/resume/$SIZE?id=same-$RUN&tag=same-$RUN\" /END|OK|$SIZE 0;same-$RUN 206 $((SIZE - CUT))"
  "other-version|Corvane::Download $CUT_FIRST-other-$RUN\" \"$(W other-version.bin)\" /MIRROR \"$SERVER/resume/$SIZE?id=other-$RUN&version=1&tag=other-$RUN\" /END|OK|$SIZE 7;other-$RUN 200 $SIZE"
  "all-failing|Corvane::Download \"$CLOSED/f.bin\" \"$(W all-failing.bin)\" /MIRROR \"$SERVER/status/404\" /MIRROR \"http://user:secret@${SERVER#http://}/status/503\" /END|HTTP 503 ($SERVER/status/503)|absent"
  "mirror-first|Corvane::Download /MIRROR \"$SERVER/bytes/10\" \"$SERVER/bytes/10\" \"$(W mirror-first.bin)\" /END|Bad arguments: /MIRROR before any URL and FILE|absent"
)

# file_ok NAME CHECK: the file and the mirror's answer are as CHECK says.
file_ok() {
  local name="$1" file check="${2%%;*}" sent="" tag status bytes record
  [ "$check" = "$2" ] || sent="${2#*;}"
  if [ "$check" = absent ]; then
    [ ! -e "$WORK/files/$name.bin" ] && [ -z "$(ls "$WORK/files" | grep -F "$name.bin.")" ] || return 1
  else
    pattern_ok "$WORK/files/$name.bin" ${check} || return 1
  fi
  [ -n "$sent" ] || return 0
  read -r tag status bytes <<<"$sent"
  record="$(curl -sf "$SERVER/sent/$tag")" || return 1
  grep -q "^bytes $bytes\$" <<<"$record" && grep -q "^HTTP/1.1 $status " <<<"$record"
}

cases="$WORK/cases.nsh"
: >"$cases"
for row in "${CASES[@]}"; do
  IFS='|' read -r name call _ <<<"$row"
  nsis_case "$name" "$call" >>"$cases"
done
results="$(INSTALLER_TIMEOUT=600 "$HERE/run-installer.sh" "$HERE/get.nsi" "$WORK/mirrors" DLLDIR="$DLLDIR" \
  CASES="$cases" BODIES="$(winpath "$WORK/bodies")" SILENT=1)" || { report mirrors no "$results"; exit 1; }
for row in "${CASES[@]}"; do
  IFS='|' read -r name call expected check <<<"$row"
  got="$(grep -a "^$name " <<<"$results" | head -n 1 | sed "s/^$name //" | tr -d '\r')"
  # Download pushes one item: the marker comes next, and nothing of the command is left below.
  if [ "$got" = "$expected|" ] && file_ok "$name" "$check"; then
    report "$name" yes "$got"
  else
    report "$name" no "expected '$expected|' and file $check, got '$got'"
  fi
done
exit "$failed"
