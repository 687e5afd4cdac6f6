#!/usr/bin/env bash
# What a Download must not touch, show or send, in a silent installer: whatever stands at the
# part file's name (a plain file, a hard link, a symbolic link) for a good and a failed call;
# credentials of an address in a result; the script's request lines after a redirect to another
# host; a value equal to the end marker. Each case: the result, the script's stack below it, the
# files.
set -euo pipefail
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$HERE/prelude.sh"
WORK="$1"
rm -rf "$WORK/files"
mkdir -p "$WORK/files"
FILES="$WORK/files"
PORT="$(cat "${CORVANE_SERVER_FILE:?the scenario server is not running}")"
SERVER="http://127.0.0.1:$PORT"
DLLDIR="$(dirname "${CORVANE_DLL:?}")"
W() { winpath "$FILES/$1"; }
digest() { python3 -c 'import hashlib, sys; print(hashlib.sha256(bytes(i % 251 for i in range(int(sys.argv[1])))).hexdigest())' "$1"; }

# A file of someone else's beside each target, and at the part file's name a plain file, a hard
# link to that file or a symbolic link to it.
PART_CASES=()
for kind in plain hard symbolic; do
  for outcome in good failed; do
    name="$kind-$outcome"
    echo theirs >"$FILES/$name.other"
    case "$kind" in
      plain) echo theirs >"$FILES/$name.bin.corvane-part" ;;
      hard) ln "$FILES/$name.other" "$FILES/$name.bin.corvane-part" ;;
      symbolic) ln -s "$name.other" "$FILES/$name.bin.corvane-part" ;;
    esac
    if [ "$outcome" = good ]; then
      PART_CASES+=("$name|Corvane::Download \"$SERVER/bytes/3000\" \"$(W "$name.bin")\" /END|OK|marker,")
    else
      PART_CASES+=("$name|Corvane::Download /SHA256 $(digest 2999) \"$SERVER/bytes/3000\" \"$(W "$name.bin")\" /END|Checksum mismatch|marker,")
    fi
  done
done

CREDENTIALS="http://alice:S3cret@127.0.0.1:$PORT"
OTHER_HOST_ECHO="$SERVER/redirect/1?to=$(escaped "http://localhost:$PORT/echo")"
SAME_HOST_ECHO="$SERVER/redirect/1?to=$(escaped "$SERVER/echo")"
CASES=(
  "${PART_CASES[@]}"
  "credentials-second-fails|Corvane::Download /PARALLEL 1 \"$SERVER/bytes/10\" \"$(W c-first.bin)\" \"$CREDENTIALS/status/500\" \"$(W c-second.bin)\" /END|HTTP 500 ($SERVER/status/500)|marker,"
  "credentials-no-file|Corvane::Download \"$CREDENTIALS/bytes/10\" /END|Bad arguments: no FILE after $SERVER/bytes/10|marker,"
  "credentials-empty-file|Corvane::Download \"$CREDENTIALS/bytes/10\" \"\" /END|Bad arguments: empty FILE for $SERVER/bytes/10|marker,"
  "header-other-host|Corvane::Download /HEADER \"X-Api-Key: k1\" /USERAGENT Setup/3 \"$OTHER_HOST_ECHO\" \"$(W h-other.bin)\" /END|OK|marker,"
  "header-same-host|Corvane::Download /HEADER \"X-Api-Key: k1\" \"$SAME_HOST_ECHO\" \"$(W h-same.bin)\" /END|OK|marker,"
  "end-as-value|Corvane::Download /SILENT /TEXT \"/END\" \"$SERVER/bytes/20\" \"$(W e-value.bin)\" /END|OK|marker,"
  "end-as-value-no-end|Corvane::Download /CAPTION /END \"$SERVER/bytes/20\" \"$(W e-no-end.bin)\"|Bad arguments: no /END|/CAPTION,/END,$SERVER/bytes/20,$(W e-no-end.bin),marker,"
)

# others_untouched NAME KIND: the other file as it was, and the part file's name still the same thing.
others_untouched() {
  local name="$1" kind="$2" part="$FILES/$1.bin.corvane-part"
  [ "$(cat "$FILES/$name.other" 2>/dev/null)" = theirs ] || return 1
  case "$kind" in
    plain) [ -f "$part" ] && [ ! -L "$part" ] && [ "$(cat "$part")" = theirs ] ;;
    hard) [ "$(stat -c %i "$part")" = "$(stat -c %i "$FILES/$name.other")" ] ;;
    symbolic) [ "$(readlink "$part")" = "$name.other" ] ;;
  esac || return 1
  # No part file of the call's own is left.
  [ -z "$(find "$FILES" -name "$name.bin.corvane-part?*")" ]
}
# files_ok CASE: the files the case leaves, as it should leave them.
files_ok() {
  case "$1" in
    *-good) others_untouched "$1" "${1%-good}" && pattern_ok "$FILES/$1.bin" 3000 0 ;;
    *-failed) others_untouched "$1" "${1%-failed}" && [ ! -e "$FILES/$1.bin" ] ;;
    credentials-second-fails) pattern_ok "$FILES/c-first.bin" 10 0 && [ ! -e "$FILES/c-second.bin" ] ;;
    header-other-host) grep -qa '^User-Agent: Setup/3' "$FILES/h-other.bin" && ! grep -qai '^X-Api-Key' "$FILES/h-other.bin" ;;
    header-same-host) grep -qa '^X-Api-Key: k1' "$FILES/h-same.bin" ;;
    end-as-value) pattern_ok "$FILES/e-value.bin" 20 0 ;;
    end-as-value-no-end) [ ! -e "$FILES/e-no-end.bin" ] ;;
    *) true ;;
  esac
}

cases="$WORK/cases.nsh"
: >"$cases"
for row in "${CASES[@]}"; do
  IFS='|' read -r name call _ <<<"$row"
  nsis_case "$name" "$call" >>"$cases"
done
results="$("$HERE/run-installer.sh" "$HERE/commands.nsi" "$WORK/installer" DLLDIR="$DLLDIR" CASES="$cases" SILENT=1)" ||
  { echo "installer: $results"; exit 1; }
failed=0
for row in "${CASES[@]}"; do
  IFS='|' read -r name _ result stack <<<"$row"
  expected="$result|$stack|unloaded"
  got="$(grep -a "^$name " <<<"$results" | head -n 1 | sed "s/^$name //" | tr -d '\r')"
  if [ "$got" = "$expected" ] && files_ok "$name"; then
    echo "$name: $got"
  else
    echo "$name: FAILED: expected '$expected', got '$got'"; failed=1
  fi
done
exit "$failed"
