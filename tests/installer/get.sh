#!/usr/bin/env bash
# Corvane::Get in real installers: the answer's text decoded exactly (UTF-8 with and without a
# byte order mark, invalid bytes, UTF-16 by its mark or its charset, a charset of the answer's or
# the script's), failures with an
# empty body, and exactly two items pushed in every case; /POST and /POSTFILE echoed back by the
# server, redirects after a post, a broken post not sent again. QUICK (x86-ansi) runs a few.
set -euo pipefail
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$HERE/prelude.sh"
WORK="$1"
mkdir -p "$WORK/bodies"
[ "${CORVANE_TARGET:-}" = x86-ansi ] && QUICK=1
test_display "$WORK"
SERVER="http://127.0.0.1:$(cat "${CORVANE_SERVER_FILE:?the scenario server is not running}")"
DLLDIR="$(dirname "${CORVANE_DLL:?}")"
W() { winpath "$WORK/$1"; }
hex() { printf '%s' "$1" | od -An -tx1 -v | tr -d ' \n'; }
text() { echo "$SERVER/text?hex=$1${2:+&$2}"; }
RUN="$$-$RANDOM"
printf 'name=post&file=caf\xc3\xa9' >"$WORK/form.txt"

# NAME|COMMAND|RESULT|STACK|BODY: STACK as get.nsi writes it ("marker,": exactly two items
# pushed); BODY the text expected (Python string syntax), or ~REGEX a line of it matches, or
# attempts:ID=N the server's count of answers for ID.
CASES=(
  "plain|Corvane::Get \"$(text "$(hex 'version=2.4.1')")\" /END|OK|marker,|'version=2.4.1'"
  "utf8|Corvane::Get \"$(text "$(hex 'Grüße €')")\" /END|OK|marker,|'Grüße €'"
  "not-found|Corvane::Get \"$SERVER/status/404\" /END|HTTP 404|marker,|''"
)
[ -n "${QUICK:-}" ] || CASES+=(
  "bom|Corvane::Get \"$(text "efbbbf$(hex 'Grüße')")\" /END|OK|marker,|'Grüße'"
  "invalid-bytes|Corvane::Get \"$(text 61ff62c3)\" /END|OK|marker,|'a\\ufffdb\\ufffd'"
  "latin1|Corvane::Get \"$(text 4772fcdf65 'type=text/plain;%20charset=iso-8859-1')\" /END|OK|marker,|'Grüße'"
  "utf16-mark|Corvane::Get \"$(text fffe47007200fc00df006500)\" /END|OK|marker,|'Grüße'"
  "utf16be|Corvane::Get \"$(text 0047007200fc00df0065 'type=text/plain;charset=utf-16be')\" /END|OK|marker,|'Grüße'"
  "script-charset|Corvane::Get /CHARSET windows-1252 \"$(text 80 'type=text/plain;charset=utf-8')\" /END|OK|marker,|'€'"
  "longest|Corvane::Get \"$(text 61 repeat=1023)\" /END|OK|marker,|'a' * 1023"
  "one-too-long|Corvane::Get \"$(text 61 repeat=1024)\" /END|Too large|marker,|''"
  "far-too-long|Corvane::Get \"$SERVER/bytes/5000000\" /END|Too large|marker,|''"
  "with-nul|Corvane::Get \"$(text 610062)\" /END|Not text|marker,|''"
  "redirected|Corvane::Get \"$SERVER/redirect/2?to=$(escaped "/text?hex=$(hex 'there')")\" /END|OK|marker,|'there'"
  "refused|Corvane::Get /RETRIES 2 \"http://127.0.0.1:1/\" /END|Connection refused|marker,|''"
  "started-over|Corvane::Get \"$SERVER/resume/400?id=over-$RUN&cut=200\" /END|Not text|marker,|attempts:over-$RUN=2"
  "post|Corvane::Get /POST \"a=1&b=%C3%A9\" \"$SERVER/echo\" /END|OK|marker,|~^POST /echo HTTP/1.1\\r\\n.*Content-Type: application/x-www-form-urlencoded\\r\\n[^\\0]*\\r\\na=1&b=%C3%A9\$"
  "post-type|Corvane::Get /HEADER \"Content-Type: application/json\" /POST \"{}\" \"$SERVER/echo\" /END|OK|marker,|~^POST [^\\0]*Content-Type: application/json\\r\\n(?![^\\0]*x-www-form)[^\\0]*\\r\\n\\r\\n\\{\\}\$"
  "post-empty|Corvane::Get /POST \"\" \"$SERVER/echo\" /END|OK|marker,|~^POST [^\\0]*Content-Length: 0\\r\\n"
  "postfile|Corvane::Get /POSTFILE \"$(W form.txt)\" \"$SERVER/echo\" /END|OK|marker,|~^POST [^\\0]*\\r\\n\\r\\nname=post&file=café\$"
  "post-303|Corvane::Get /POST \"x=1\" \"$SERVER/redirect/1?to=/echo&code=303\" /END|OK|marker,|~^GET /echo HTTP/1.1\\r\\n(?![^\\0]*x=1)"
  "post-307|Corvane::Get /POST \"x=1\" \"$SERVER/redirect/1?to=/echo&code=307\" /END|OK|marker,|~^POST /echo HTTP/1.1\\r\\n[^\\0]*\\r\\n\\r\\nx=1\$"
  "download-post|Corvane::Download /POST \"k=v\" \"$SERVER/echo\" \"$(W posted.txt)\" /END|OK|BODY|file:posted.txt~^POST /echo [^\\0]*\\r\\n\\r\\nk=v\$"
  "post-broken|Corvane::Download /POST \"k=v\" \"$SERVER/resume/300000?id=post-$RUN&cut=100000\" \"$(W post-broken.bin)\" /END|Connection broken|BODY|attempts:post-$RUN=1"
  "bad-no-end|Corvane::Get \"$SERVER/echo\"|Bad arguments: no /END|$SERVER/echo,marker,|''"
  "bad-no-url|Corvane::Get /SILENT /END|Bad arguments: no URL|marker,|''"
  "bad-digest|Corvane::Get /SHA256 00 \"$SERVER/echo\" /END|Bad arguments: unknown option /SHA256|marker,|''"
  "bad-charset|Corvane::Get /CHARSET klingon \"$SERVER/echo\" /END|Bad arguments: unknown /CHARSET klingon|marker,|''"
  "bad-post-both|Corvane::Get /POST a /POSTFILE \"$(W form.txt)\" \"$SERVER/echo\" /END|Bad arguments: /POST and /POSTFILE together|marker,|''"
  "bad-postfile|Corvane::Get /POSTFILE \"$(W missing.txt)\" \"$SERVER/echo\" /END|Bad arguments: cannot read /POSTFILE $(W missing.txt)|marker,|''"
  "bad-download-postfile|Corvane::Download /POSTFILE \"$(W missing.txt)\" \"$SERVER/echo\" \"$(W never.txt)\" /END|Bad arguments: cannot read /POSTFILE $(W missing.txt)|BODY|file:never.txt=absent"
)
# In an installer with its own window, Get shows its popup.
WINDOW_CASES=(
  "w-popup|Corvane::Get /CAPTION Asking \"$(text "$(hex 'shown')")\" /END|OK|marker,|'shown'"
)

failed=0
report() { # name ok message
  if [ "$2" = yes ]; then echo "$1: $3"; else echo "$1: FAILED: $3"; failed=1; fi
}

# body_ok NAME EXPECTED: the body the installer wrote for NAME is as EXPECTED says.
body_ok() {
  local name="$1" expected="$2"
  if [ "${expected#attempts:}" != "$expected" ]; then
    local id="${expected#attempts:}"
    [ "$(curl -sf "$SERVER/attempts/${id%=*}")" = "${id##*=}" ]
    return
  fi
  python3 - "$WORK/bodies/$name.txt" "$expected" "$WORK" "${CORVANE_TARGET:-}" <<'PY'
import os, re, sys
path, expected, work, target = sys.argv[1:5]
if expected.startswith("file:"):
    wanted = expected[5:]
    if wanted.endswith("=absent"):
        sys.exit(0 if not os.path.exists(os.path.join(work, wanted[:-7])) else 1)
    name, regex = wanted.split("~", 1)
    data = open(os.path.join(work, name), "rb").read().decode("utf-8", "replace")
    sys.exit(0 if re.search(regex, data, re.S) else 1)
raw = open(path, "rb").read()
body = raw.decode("cp1252") if target == "x86-ansi" else raw.decode("utf-16-le")
if expected.startswith("~"):
    sys.exit(0 if re.search(expected[1:], body, re.S) else 1)
want = eval(expected)
if target == "x86-ansi":
    want = want.encode("cp1252", "replace").decode("cp1252")
if body != want:
    print("body %r, expected %r" % (body[:200], want[:200]), file=sys.stderr)
sys.exit(0 if body == want else 1)
PY
}

# run_cases NAME DEFINE CASE...: one installer runs every case, then each is checked.
run_cases() {
  local name="$1" define="$2"; shift 2
  local cases="$WORK/$name-cases.nsh" row case_name call expected stack body got
  : >"$cases"
  for row in "$@"; do
    IFS='|' read -r case_name call _ <<<"$row"
    nsis_case "$case_name" "$call" >>"$cases"
  done
  rm -f "$WORK"/bodies/*.txt "$WORK"/posted.txt "$WORK"/post-broken.bin
  local results
  results="$(INSTALLER_TIMEOUT=600 "$HERE/run-installer.sh" "$HERE/get.nsi" "$WORK/$name" DLLDIR="$DLLDIR" \
    CASES="$cases" BODIES="$(W bodies)" $define)" || { report "$name" no "$results"; return; }
  for row in "$@"; do
    IFS='|' read -r case_name call expected stack body <<<"$row"
    got="$(grep -a "^$case_name " <<<"$results" | head -n 1 | sed "s/^$case_name //" | tr -d '\r')"
    # Download pushes one item: the marker is then the second and the stack below it is empty.
    [ "$stack" = BODY ] && stack=""
    if [ "$got" = "$expected|$stack" ] && body_ok "$case_name" "$body"; then
      report "$case_name" yes "$got"
    else
      report "$case_name" no "expected '$expected|$stack' and body $body, got '$got'"
    fi
  done
}

run_cases silent SILENT=1 "${CASES[@]}"
run_cases windowed "" "${WINDOW_CASES[@]}"
exit "$failed"
