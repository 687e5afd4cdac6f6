#!/usr/bin/env bash
# The plug-in commands in real installers, a silent one and one with its own window: each
# command's result, the script's own stack item below it still in place, the module unloaded
# after the call, and the files exact or absent. QUICK runs one case per command.
# commands.sh WORKDIR [ONLY]: ONLY past-4gib runs the row past 4 GiB alone, in a silent installer
# of its own (minutes of transfer that show no window, so they need no turn at the desktop);
# others runs every row but that one; none runs all.
set -euo pipefail
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$HERE/prelude.sh"
WORK="$1" ONLY="${2:-}"
mkdir -p "$WORK"
# The ANSI build shares the core with the Unicode ones: its installers prove the strings' way in
# and out.
[ "${CORVANE_TARGET:-}" = x86-ansi ] && QUICK=1
test_display "$WORK"
uses_server
DLLDIR="$(dirname "${CORVANE_DLL:?}")"
W() { winpath "$WORK/$1"; }
CLOSED_PORT="$(closed_port)"

# NAME|COMMAND LINE|EXPECTED LINE|FILES: FILES are NAME=SIZE (the server's pattern), NAME=absent,
# NAME~REGEX (a line of the file matches), NAME!REGEX (none does) or crowd:GROUP=N (at least N
# answers of /late's GROUP were under way at once).
SILENT_CASES=(
  "http-ok|Corvane::HTTPDownload \"$SERVER/bytes/70000\" \"$(W s-http-ok.bin)\"|1|marker,|unloaded|s-http-ok.bin=70000"
  "error-window|Corvane::ShowErrorWindow|0|marker,|unloaded|"
  "download-ok|Corvane::Download \"$SERVER/bytes/100000\" \"$(W s-ok.bin)\" /END|OK|marker,|unloaded|s-ok.bin=100000"
)
[ -n "${QUICK:-}" ] || SILENT_CASES+=(
  "http-404|Corvane::HTTPDownload \"$SERVER/status/404?body=10\" \"$(W s-http-404.bin)\"|0|marker,|unloaded|s-http-404.bin=absent"
  "download-404|Corvane::Download \"$SERVER/status/404?body=10\" \"$(W s-404.bin)\" /END|HTTP 404|marker,|unloaded|s-404.bin=absent"
  "download-500|Corvane::Download \"$SERVER/status/500?body=10\" \"$(W s-500.bin)\" /END|HTTP 500|marker,|unloaded|s-500.bin=absent"
  "download-empty|Corvane::Download \"$SERVER/bytes/0\" \"$(W s-empty.bin)\" /END|OK|marker,|unloaded|s-empty.bin=0"
  "download-pairs|Corvane::Download /silent \"$SERVER/bytes/3000\" \"$(W s-pair1.bin)\" \"$SERVER/bytes/4000\" \"$(W s-pair2.bin)\" /end|OK|marker,|unloaded|s-pair1.bin=3000 s-pair2.bin=4000"
  "download-second-fails|Corvane::Download /PARALLEL 1 \"$SERVER/bytes/3000\" \"$(W s-first.bin)\" \"$SERVER/status/404\" \"$(W s-second.bin)\" \"$SERVER/bytes/10\" \"$(W s-third.bin)\" /END|HTTP 404 ($SERVER/status/404)|marker,|unloaded|s-first.bin=3000 s-second.bin=absent s-third.bin=absent"
  "download-https|Corvane::Download \"$(tls trusted /bytes/20000)\" \"$(W s-https.bin)\" /END|OK|marker,|unloaded|s-https.bin=20000"
  "download-untrusted|Corvane::Download \"$(tls selfsigned /bytes/10)\" \"$(W s-untrusted.bin)\" /END|Certificate refused: untrusted|marker,|unloaded|s-untrusted.bin=absent"
  "download-expired|Corvane::Download \"$(tls expired /bytes/10)\" \"$(W s-expired.bin)\" /END|Certificate refused: expired|marker,|unloaded|s-expired.bin=absent"
  "download-revoked|Corvane::Download \"$(tls revoked /bytes/10)\" \"$(W s-revoked.bin)\" /END|Certificate refused: revoked|marker,|unloaded|s-revoked.bin=absent"
  "download-other-name|Corvane::Download \"$(tls othername /bytes/10)\" \"$(W s-other-name.bin)\" /END|Certificate refused: name mismatch|marker,|unloaded|s-other-name.bin=absent"
  "download-insecure-redirect|Corvane::Download \"$(tls trusted "/redirect/1?to=$(escaped "$SERVER/bytes/10")")\" \"$(W s-insecure.bin)\" /END|Insecure redirect|marker,|unloaded|s-insecure.bin=absent"
  "download-broken|Corvane::Download \"$SERVER/drop/1000000/400000\" \"$(W s-broken.bin)\" /END|Connection broken|marker,|unloaded|s-broken.bin=absent"
  "download-refused|Corvane::Download \"http://127.0.0.1:$CLOSED_PORT/bytes/10\" \"$(W s-refused.bin)\" /END|Connection refused|marker,|unloaded|s-refused.bin=absent"
  "download-request-lines|Corvane::Download /USERAGENT Setup/2 /REFERER https://example.test/ /HEADER X-One:1 /HEADER X-Two:2 \"$SERVER/echo\" \"$(W s-echo.bin)\" /END|OK|marker,|unloaded|s-echo.bin~^User-Agent:[[:space:]]Setup/2 s-echo.bin~^Referer:[[:space:]]https://example.test/ s-echo.bin~^X-One:1 s-echo.bin~^X-Two:2"
  "download-user-agent|Corvane::Download \"$SERVER/echo\" \"$(W s-agent.bin)\" /END|OK|marker,|unloaded|s-agent.bin~^User-Agent:[[:space:]]Corvane/[0-9]+[.][0-9]+"
  "http-no-user-agent|Corvane::HTTPDownload \"$SERVER/echo\" \"$(W s-http-echo.bin)\"|1|marker,|unloaded|s-http-echo.bin!^User-Agent:"
  "download-stall-limit|Corvane::Download /TIMEOUT 2 \"$SERVER/stall/30?length=1000\" \"$(W s-stall-limit.bin)\" /END|Timed out|marker,|unloaded|s-stall-limit.bin=absent"
  "download-connect-limit|Corvane::Download /CONNECTTIMEOUT 1 \"http://127.0.0.1:$(silent_port unanswered)/bytes/10\" \"$(W s-connect.bin)\" /END|Timed out|marker,|unloaded|s-connect.bin=absent"
  "bad-seconds|Corvane::Download /TIMEOUT 0 \"$SERVER/bytes/10\" \"$(W s-seconds.bin)\" /END|Bad arguments: /TIMEOUT needs seconds, 1 to 86400|marker,|unloaded|s-seconds.bin=absent"
  "download-cannot-write|Corvane::Download \"$SERVER/bytes/100\" \"$(W missing/s.bin)\" /END|Cannot write file|marker,|unloaded|"
  "bad-no-end|Corvane::Download \"$SERVER/bytes/10\" \"$(W s-no-end.bin)\"|Bad arguments: no /END|$SERVER/bytes/10,$(W s-no-end.bin),marker,|unloaded|s-no-end.bin=absent"
  "bad-no-file|Corvane::Download \"$SERVER/bytes/10\" /END|Bad arguments: no FILE after $SERVER/bytes/10|marker,|unloaded|"
  "bad-no-pair|Corvane::Download /TEXT hello /END|Bad arguments: no URL and FILE|marker,|unloaded|"
  "bad-option|Corvane::Download /BOGUS \"$SERVER/bytes/10\" \"$(W s-bogus.bin)\" /END|Bad arguments: unknown option /BOGUS|marker,|unloaded|s-bogus.bin=absent"
  "bad-value|Corvane::Download \"$SERVER/bytes/10\" \"$(W s-value.bin)\" /CAPTION /END|Bad arguments: no /END|$SERVER/bytes/10,$(W s-value.bin),/CAPTION,/END,marker,|unloaded|s-value.bin=absent"
  "bad-empty-url|Corvane::Download \"\" \"$(W s-empty.bin)\" /END|Bad arguments: empty URL|marker,|unloaded|"
)

# Broken, stalled and changed downloads: each ID counts its own attempts on the server, so every
# run of the test needs new ones.
RUN="$$-$RANDOM"
resume() { echo "$SERVER/resume/$1?id=$2-$RUN&$3"; }
# digest ALGORITHM SIZE [OFFSET]: of the server's pattern from OFFSET (a changed version's shift).
digest() { python3 -c 'import hashlib, sys; print(hashlib.new(sys.argv[1], bytes((i + int(sys.argv[3])) % 251 for i in range(int(sys.argv[2])))).hexdigest())' "$1" "$2" "${3:-0}"; }
[ -n "${QUICK:-}" ] || SILENT_CASES+=(
  "resume-cut-once|Corvane::Download \"$(resume 300000 once cut=100000)\" \"$(W s-once.bin)\" /END|OK|marker,|unloaded|s-once.bin=300000 attempts:once=2"
  "resume-cut-several|Corvane::Download \"$(resume 300000 several cut=50000,120000,120001,299999)\" \"$(W s-several.bin)\" /END|OK|marker,|unloaded|s-several.bin=300000 attempts:several=5"
  "resume-cut-every|Corvane::Download /RETRIES 2 \"$(resume 300000 every every=100000)\" \"$(W s-every.bin)\" /END|Connection broken|marker,|unloaded|s-every.bin=absent attempts:every=3"
  "resume-progress-resets|Corvane::Download /RETRIES 2 \"$(resume 300000 resets cut=0,100000,100000)\" \"$(W s-resets.bin)\" /END|OK|marker,|unloaded|s-resets.bin=300000 attempts:resets=4"
  "resume-pauses|Corvane::Download /RETRIES 4 \"$(resume 1000 pauses cut=0,0,0)\" \"$(W s-pauses.bin)\" /END|OK|marker,|unloaded|s-pauses.bin=1000 attempts:pauses=4 pauses:pauses=250,500,1000"
  "resume-no-retries|Corvane::Download /retries 0 \"$(resume 300000 none cut=100000)\" \"$(W s-none.bin)\" /END|Connection broken|marker,|unloaded|s-none.bin=absent attempts:none=1"
  "resume-range-ignored|Corvane::Download \"$(resume 300000 norange "range=no&cut=100000,150000")\" \"$(W s-norange.bin)\" /END|OK|marker,|unloaded|s-norange.bin=300000 attempts:norange=3"
  "resume-etag-changed|Corvane::Download \"$(resume 300000 changed "etag=change&cut=100000")\" \"$(W s-changed.bin)\" /END|OK|marker,|unloaded|s-changed.bin=300000@7 attempts:changed=2"
  "resume-last-modified|Corvane::Download \"$(resume 300000 date "etag=none&cut=100000")\" \"$(W s-date.bin)\" /END|OK|marker,|unloaded|s-date.bin=300000 attempts:date=2"
  "resume-stall|Corvane::Download /TIMEOUT 2 \"$(resume 300000 stall "stall=60&cut=100000")\" \"$(W s-stall.bin)\" /END|OK|marker,|unloaded|s-stall.bin=300000 attempts:stall=2"
  "resume-refused|Corvane::Download /RETRIES 2 \"http://127.0.0.1:1/bytes/10\" \"$(W s-refused.bin)\" /END|Connection refused|marker,|unloaded|s-refused.bin=absent"
  "sha256-fresh|Corvane::Download /SHA256 $(digest sha256 100000 | tr a-f A-F) \"$SERVER/bytes/100000\" \"$(W s-sha256.bin)\" /END|OK|marker,|unloaded|s-sha256.bin=100000"
  "sha256-fresh-wrong|Corvane::Download /SHA256 $(digest sha256 100001) \"$SERVER/bytes/100000\" \"$(W s-sha256-wrong.bin)\" /END|Checksum mismatch|marker,|unloaded|s-sha256-wrong.bin=absent"
  "sha1-resumed|Corvane::Download /SHA1 $(digest sha1 300000) \"$(resume 300000 sha1 cut=100000)\" \"$(W s-sha1.bin)\" /END|OK|marker,|unloaded|s-sha1.bin=300000 attempts:sha1=2"
  "md5-resumed-wrong|Corvane::Download /MD5 $(digest md5 299999) \"$(resume 300000 md5 cut=100000)\" \"$(W s-md5.bin)\" /END|Checksum mismatch|marker,|unloaded|s-md5.bin=absent attempts:md5=2"
  "sha256-changed|Corvane::Download /SHA256 $(digest sha256 300000 7) \"$(resume 300000 sha256c "etag=change&cut=100000")\" \"$(W s-sha256c.bin)\" /END|OK|marker,|unloaded|s-sha256c.bin=300000@7 attempts:sha256c=2"
  "md5-restarted|Corvane::Download /MD5 $(digest md5 300000) \"$(resume 300000 md5r "range=no&cut=100000")\" \"$(W s-md5r.bin)\" /END|OK|marker,|unloaded|s-md5r.bin=300000 attempts:md5r=2"
  "bad-digest-length|Corvane::Download /SHA256 $(digest sha1 10) \"$SERVER/bytes/10\" \"$(W s-digest.bin)\" /END|Bad arguments: /SHA256 needs 64 hex digits|marker,|unloaded|s-digest.bin=absent"
  "bad-digest-digit|Corvane::Download /MD5 $(digest md5 10 | sed 's/^./g/') \"$SERVER/bytes/10\" \"$(W s-digit.bin)\" /END|Bad arguments: /MD5 needs 32 hex digits|marker,|unloaded|"
  "bad-retries|Corvane::Download /RETRIES -1 \"$SERVER/bytes/10\" \"$(W s-retries.bin)\" /END|Bad arguments: /RETRIES needs a number up to 1000|marker,|unloaded|"
)
# Side by side: six answers each a second late are all under way at once (the server counts them),
# and each file is exact. A failure stops the pairs under way, whose files and part files go, while
# the pair completed before it stays and the pair not yet started never starts (two at once: the
# first pair and then the failing one, beside the slow one).
late() { echo "$SERVER/late/$1?group=$2-$RUN&${3:-}"; }
six=""
six_files=""
for i in 1 2 3 4 5 6; do
  six+=" \"$(late $((30000 + i * 1000)) six)\" \"$(W s-six$i.bin)\""
  six_files+=" s-six$i.bin=$((30000 + i * 1000))"
done
FAILING="$(late 10 fail "ms=1500&status=404")"
[ -n "${QUICK:-}" ] || SILENT_CASES+=(
  "parallel-six|Corvane::Download /PARALLEL 6$six /END|OK|marker,|unloaded|$six_files crowd:six=3"
  "parallel-failure|Corvane::Download /PARALLEL 2 \"$SERVER/bytes/20000\" \"$(W s-before.bin)\" \"$SERVER/slow/3000000/100000\" \"$(W s-cut.bin)\" \"$FAILING\" \"$(W s-failing.bin)\" \"$SERVER/bytes/1000\" \"$(W s-after.bin)\" /END|HTTP 404 ($FAILING)|marker,|unloaded|s-before.bin=20000 s-cut.bin=absent s-failing.bin=absent s-after.bin=absent"
  "bad-parallel-0|Corvane::Download /PARALLEL 0 \"$SERVER/bytes/10\" \"$(W s-p0.bin)\" /END|Bad arguments: /PARALLEL needs a number from 1 to 16|marker,|unloaded|s-p0.bin=absent"
  "bad-parallel-17|Corvane::Download /PARALLEL 17 \"$SERVER/bytes/10\" \"$(W s-p17.bin)\" /END|Bad arguments: /PARALLEL needs a number from 1 to 16|marker,|unloaded|s-p17.bin=absent"
  "bad-parallel-word|Corvane::Download /PARALLEL four \"$SERVER/bytes/10\" \"$(W s-pw.bin)\" /END|Bad arguments: /PARALLEL needs a number from 1 to 16|marker,|unloaded|s-pw.bin=absent"
  "bad-file-twice|Corvane::Download \"$SERVER/bytes/10\" \"$(W s-twice.bin)\" \"$SERVER/bytes/20\" \"$(winpath "$WORK")\\.\\S-TWICE.BIN\" /END|Bad arguments: FILE twice: $(winpath "$WORK")\\.\\S-TWICE.BIN|marker,|unloaded|s-twice.bin=absent"
)
# Past 4 GiB: a cut 100 bytes after the 4 GiB mark, then the rest from there (the file is checked
# at its start, around the mark and at its end, then deleted).
BIG=$((4 * 1024 * 1024 * 1024 + 10000)) BIG_CUT=$((4 * 1024 * 1024 * 1024 + 100))
BIG_CASES=(
  "resume-past-4gib|Corvane::Download \"$(resume $BIG big cut=$BIG_CUT)\" \"$(W s-big.bin)\" /END|OK|marker,|unloaded|s-big.bin=$BIG attempts:big=2"
)
[ -n "${QUICK:-}" ] || [ "$ONLY" = others ] || [ "$ONLY" = past-4gib ] || SILENT_CASES+=("${BIG_CASES[@]}")
# A file system of 256 KiB of its own fills up under a download of 1 MB; mounting it needs root.
# It is unmounted after the silent installer (a mount left by a broken run is used again).
FULL="$WORK/full"
mkdir -p "$FULL"
if [ "$ONLY" = past-4gib ]; then :
elif [ -z "${QUICK:-}" ] && { mountpoint -q "$FULL" || mount -t tmpfs -o size=256k corvane-full "$FULL" 2>/dev/null; }; then
  SILENT_CASES+=(
    "disk-full|Corvane::Download \"$SERVER/bytes/1000000\" \"$(W full/s-full.bin)\" /END|Disk full|marker,|unloaded|full/s-full.bin=absent"
  )
elif [ -z "${QUICK:-}" ]; then
  echo "disk-full: NOT RUN: no small file system could be mounted here"
fi

# Each case once more in an installer with its own window, where the commands show theirs.
WINDOW_CASES=(
  "w-http-ok|Corvane::HTTPDownload \"$SERVER/bytes/70000\" \"$(W w-http-ok.bin)\"|1|marker,|unloaded|w-http-ok.bin=70000"
  "w-download-popup|Corvane::Download /CAPTION \"Fetching\" \"$SERVER/bytes/300000\" \"$(W w-popup.bin)\" /END|OK|marker,|unloaded|w-popup.bin=300000"
)
[ -n "${QUICK:-}" ] || WINDOW_CASES+=(
  "w-download-page|Corvane::Download /PAGE \"$SERVER/bytes/300000\" \"$(W w-page.bin)\" /END|OK|marker,|unloaded|w-page.bin=300000"
  "w-download-silent|Corvane::Download /SILENT \"$SERVER/bytes/5000\" \"$(W w-silent.bin)\" /END|OK|marker,|unloaded|w-silent.bin=5000"
  "w-bad-banner|Corvane::Download /BANNERIMAGE \"$(W missing.bmp)\" \"$SERVER/bytes/1000\" \"$(W w-banner.bin)\" /END|Bad arguments: cannot read /BANNERIMAGE $(W missing.bmp)|marker,|unloaded|w-banner.bin=absent"
  "w-download-404|Corvane::Download /NOCANCEL /NOBANNERIMAGE \"$SERVER/status/404\" \"$(W w-404.bin)\" /END|HTTP 404|marker,|unloaded|w-404.bin=absent"
)


# sampled_pattern_ok FILE SIZE: a file too large to read whole has SIZE bytes and the pattern in 64 KiB
# at its start, around every 4 GiB mark and at its end; it is deleted afterwards.
sampled_pattern_ok() {
  python3 - "$1" "$2" <<'PY'
import os, sys
path, size = sys.argv[1], int(sys.argv[2])
mark, span = 1 << 32, 65536
try:
    ok = os.path.getsize(path) == size
    with open(path, "rb") as f:
        for start in [0, size - span] + [max(0, m - span // 2) for m in range(mark, size, mark)]:
            f.seek(start)
            data = f.read(span)
            ok = ok and len(data) == min(span, size - start)
            ok = ok and data == bytes((start + i) % 251 for i in range(len(data)))
except OSError:
    ok = False
if os.path.exists(path):
    os.remove(path)
sys.exit(0 if ok else 1)
PY
}

# pauses_at_least GOT WANTED: GOT's lines are as many as WANTED's comma-separated numbers, each at
# least its number.
pauses_at_least() {
  python3 -c 'import sys; got, wanted = sys.argv[1].split(), sys.argv[2].split(",")
sys.exit(0 if len(got) == len(wanted) and all(int(g) >= int(w) for g, w in zip(got, wanted)) else 1)' "$1" "$2"
}

# files_ok FILES: every file is the server's pattern of its size (from OFFSET with SIZE@OFFSET), or
# absent; no temporary file is left beside it. attempts:ID=N: the server answered N attempts of ID.
# pauses:ID=MS,...: before each attempt of ID after the first, at least that many milliseconds
# passed on the server since the attempt before it ended.
files_ok() {
  local entry name size
  for entry in $1; do
    name="${entry%%=*}" size="${entry#*=}"
    case "$entry" in
      *~*) grep -qaE "${entry#*~}" "$WORK/${entry%%~*}" 2>/dev/null || return 1; continue ;;
      *!*) [ -f "$WORK/${entry%%!*}" ] && ! grep -qaE "${entry#*!}" "$WORK/${entry%%!*}" || return 1; continue ;;
    esac
    if [ "${name#pauses:}" != "$name" ]; then
      pauses_at_least "$(curl -sf "$SERVER/pauses/${name#pauses:}-$RUN")" "$size" || return 1
      continue
    fi
    if [ "${name#crowd:}" != "$name" ]; then
      local crowd
      read -r crowd _ < <(curl -sf "$SERVER/crowd/${name#crowd:}-$RUN") || return 1
      [ "$crowd" -ge "$size" ] || return 1
      continue
    fi
    if [ "${name#attempts:}" != "$name" ]; then
      [ "$(curl -sf "$SERVER/attempts/${name#attempts:}-$RUN")" = "$size" ] || return 1
      continue
    fi
    [ ! -e "$WORK/$name.corvane-part" ] || return 1
    if [ "$size" = absent ]; then [ ! -e "$WORK/$name" ] || return 1
    elif [ "${size%@*}" -gt 67108864 ]; then sampled_pattern_ok "$WORK/$name" "$size" || return 1
    else pattern_ok "$WORK/$name" "${size%@*}" "$([ "${size#*@}" = "$size" ] && echo 0 || echo "${size#*@}")" || return 1; fi
  done
}

# run_cases NAME DEFINE CASE...: one installer runs every case, then each is checked.
run_cases() {
  local name="$1" define="$2"; shift 2
  local cases="$WORK/$name-cases.nsh" row case_name call expected files
  : >"$cases"
  for row in "$@"; do
    IFS='|' read -r case_name call _ <<<"$row"
    nsis_case "$case_name" "$call" >>"$cases"
  done
  rm -f "$WORK"/s-*.bin* "$WORK"/w-*.bin*
  local results
  # Many rows, one of them past 4 GiB: the installer may take minutes on a busy machine.
  results="$(INSTALLER_TIMEOUT=800 ${RUN_WITH[@]+"${RUN_WITH[@]}"} "$HERE/run-installer.sh" "$HERE/commands.nsi" "$WORK/$name" DLLDIR="$DLLDIR" \
    CASES="$cases" $define)" || { report "$name" no "$results"; return; }
  for row in "$@"; do
    IFS='|' read -r case_name call e1 e2 e3 files <<<"$row"
    expected="$e1|$e2|$e3"
    local got
    got="$(grep -a "^$case_name " <<<"$results" | head -n 1 | sed "s/^$case_name //" | tr -d '\r')"
    if [ "$got" = "$expected" ] && files_ok "$files"; then
      report "$case_name" yes "$got"
    else
      report "$case_name" no "expected '$expected', got '$got', files: $files"
    fi
  done
}

if [ "$ONLY" = past-4gib ]; then
  run_cases silent-big SILENT=1 "${BIG_CASES[@]}"
  exit "$failed"
fi
run_cases silent SILENT=1 "${SILENT_CASES[@]}"
# A silent installer on a machine without a display, where wine says it could not start its
# windows: its commands still run, once. Run again, the second command would meet a server that
# had moved on to another version and push a result the first run did not have.
HEADLESS_CASES=(
  "headless-first|Corvane::Download \"$SERVER/bytes/1000\" \"$(W s-headless-first.bin)\" /END|OK|marker,|unloaded|s-headless-first.bin=1000"
  "headless-sha256-changed|Corvane::Download /SHA256 $(digest sha256 300000 7) \"$(resume 300000 headless "etag=change&cut=100000")\" \"$(W s-headless.bin)\" /END|OK|marker,|unloaded|s-headless.bin=300000@7 attempts:headless=2"
)
# A prefix's desktop takes the display of the program that starts it, and one started without a
# display leaves every window of the programs sharing it without a driver: the installers without
# a display run in a copy of the template of their own, made afresh for them.
if [ -z "${QUICK:-}" ]; then
  case "$(wine_for "${CORVANE_TARGET:-amd64-unicode}" && echo "$WINEPREFIX")" in
    "$WINE32_PREFIX") template="$WINE32_TEMPLATE" ;;
    *) template="$WINE64_TEMPLATE" ;;
  esac
  headless_prefix="$WORK/headless-prefix"
  end_wine "$headless_prefix"
  rm -rf "$headless_prefix"
  cp -a --reflink=auto "$template" "$headless_prefix"
  RUN_WITH=(env -u DISPLAY INSTALLER_PREFIX="$headless_prefix")
  run_cases headless SILENT=1 "${HEADLESS_CASES[@]}"
  RUN_WITH=()
  end_wine "$headless_prefix"
  rm -rf "$headless_prefix"
fi
! mountpoint -q "$FULL" || umount "$FULL"
run_cases windowed "" "${WINDOW_CASES[@]}"
exit "$failed"
