#!/usr/bin/env bash
# Hostile servers against HTTPDownload in one real installer: each call returns 0 and leaves no
# file (not even the one that was there before), or returns 1 with the exact bytes of the resource.
set -euo pipefail
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$HERE/prelude.sh"
WORK="$1"
mkdir -p "$WORK"
test_display "$WORK"
uses_server
# What the server sent is recorded under these tags (for the cases that rely on it).
TAG="faults-$CORVANE_TARGET-$$"
# sent TAG: the server's record of its answer to the request tagged so.
sent() {
  python3 -c 'import sys, urllib.request; sys.stdout.write(urllib.request.urlopen(sys.argv[1], timeout=60).read().decode("latin-1"))' \
    "$SERVER/sent/$1"
}

# PATH EXPECTED SIZE OFFSET NAME: EXPECTED is 0 or 1; a 1 must come with SIZE bytes of the pattern
# from OFFSET. PATH is on the HTTP listener unless it is a whole address. The head of /cut/1000
# has 81 bytes (status line 17, Content-Type up to 57, Content-Length up to 79); its chunked body
# is one chunk of 1007 bytes, then the last chunk.
SCENARIOS=(
  "/bytes/1000 1 1000 0 an honest answer"
  "/cut/1000?head=0 0 0 0 cut before the first byte"
  "/cut/1000?head=5 0 0 0 cut inside the status line"
  "/cut/1000?head=17 0 0 0 cut after the status line"
  "/cut/1000?head=30 0 0 0 cut inside a header line"
  "/cut/1000?head=57 0 0 0 cut before the length line"
  "/cut/1000?head=79 0 0 0 cut before the blank line"
  "/cut/1000?body=0 0 0 0 cut before the first body byte"
  "/cut/1000?body=500 0 0 0 cut mid-body"
  "/cut/1000?body=999 0 0 0 cut before the last byte"
  "/cut/1000?body=0&mode=chunked 0 0 0 chunked cut before the first chunk"
  "/cut/1000?body=505&mode=chunked 0 0 0 chunked cut mid-chunk"
  "/cut/1000?body=1009&mode=chunked 0 0 0 chunked cut inside the last chunk"
  "/drop/1000/500 0 0 0 length larger than the body"
  "/drop/100/200 1 100 0 length smaller than the body"
  "/length/100?value=-1 0 0 0 negative length"
  "/length/100?value=abc 0 0 0 non-numeric length"
  "/length/100?value=9223372036854775808 0 0 0 length 2^63"
  "/length/100?value=99999999999999999999 0 0 0 length of 20 digits"
  "/badrange/100?value=bytes%20500-599/1000&from=500 0 0 0 206 with a middle part to a plain request"
  "/badrange/100?value=bytes%200-99/1000 0 0 0 206 with the first part to a plain request"
  "/badrange/100?value=bytes%200-99/abc 0 0 0 206 with a non-numeric total"
  "/badrange/100?value=garbage 0 0 0 206 with garbage"
  "/rawstatus/100?line=ICY%20200%20OK 0 0 0 status line of another protocol"
  "/rawstatus/100?line=%01%02%FF%FE 0 0 0 status line of binary bytes"
  "/rawstatus/100?line=HTTP/1.1%20abc%20OK 0 0 0 status code not a number"
  "/bigheader/1048576 0 0 0 header line of 1 MiB"
  "/manyheaders/10000 1 100 0 10,000 header lines"
  "/loop 0 0 0 redirect loop"
  "/redirect/51?to=/bytes/10 0 0 0 redirect chain one longer than the limit"
  "/redirect/1?to=gopherx://127.0.0.1/ 0 0 0 redirect to an unknown scheme"
  "/redirect/1?to=file:///etc/passwd 0 0 0 redirect to a file"
  "/badchunk/1000?kind=hex 0 0 0 chunk size not hexadecimal"
  "/badchunk/1000?kind=huge 0 0 0 chunk size of 20 digits"
  "/badchunk/1000?kind=negative 0 0 0 negative chunk size"
  "/badchunk/1000?kind=nocrlf 0 0 0 chunk without its line end"
  "/badchunk/1000?kind=cut 0 0 0 chunk shorter than its size"
  "/badchunk/1000?kind=noend 0 0 0 chunks without the last chunk"
  "/gzip/100000 1 100000 0 gzip body"
  "/gzip/100000?coding=deflate 1 100000 0 deflate body"
  "/gzip/100000?corrupt=1 0 0 0 broken gzip body"
  "/trickle/2000 1 2000 0 body one byte at a time"
  "/status/300?body=100 0 0 0 final 300 without Location"
  "/status/304 0 0 0 final 304 to a plain request"
  "/rawstatus/100?line=HTTP/1.1%20101%20Switching%20Protocols 0 0 0 final 101 nobody asked for"
  "/bytes/30000?names=lower&tag=$TAG-lower 1 30000 0 length header in lower case"
  "/pause/100000/18?tag=$TAG-pause 1 100000 0 18 s of silence mid-body"
  "$(tls trusted /bytes/300000) 1 300000 0 HTTPS with a trusted certificate"
  "/redirect/1?to=$(escaped "$(tls trusted /bytes/1000)") 1 1000 0 HTTP to HTTPS"
  "/redirect/1?to=$(escaped "$(tls trusted "/redirect/1?to=$(escaped "$SERVER/bytes/1000")")") 0 0 0 HTTP to HTTPS and back"
  "$(tls trusted "/redirect/1?to=$(escaped "$SERVER/bytes/1000")") 0 0 0 HTTPS to HTTP"
  "$(tls selfsigned /bytes/1000) 0 0 0 HTTPS with a self-signed certificate"
  "$(tls unknownroot /bytes/1000) 0 0 0 HTTPS with a certificate of an unknown root"
  "$(tls expired /bytes/1000) 0 0 0 HTTPS with an expired certificate"
  "$(tls othername /bytes/1000) 0 0 0 HTTPS with a certificate for another name"
  "$(tls trusted /bytes/1000 127.0.0.1) 0 0 0 HTTPS to an address the certificate does not name"
  "/redirect/1?to=$(escaped "$(tls selfsigned /bytes/1000)") 0 0 0 HTTP to HTTPS with a self-signed certificate"
  "$(tls trusted "/redirect/1?to=$(escaped "$SERVER/redirect/1?to=$(escaped "$(tls expired /bytes/1000)")")") 0 0 0 HTTPS to HTTP to HTTPS with an expired certificate"
  "$(tls nosan /bytes/1000) 0 0 0 HTTPS with the host in the common name only"
  "$(tls md5 /bytes/1000) 0 0 0 HTTPS with an MD5-signed certificate"
  "$(tls revocationdropped /bytes/1000) 1 1000 0 HTTPS whose revocation servers drop every packet"
  "$(tls revocationmute /bytes/1000) 1 1000 0 HTTPS whose revocation server never answers"
  "http://127.0.0.1:$(silent_port unanswered)/bytes/100 0 0 0 a host that never answers (60 s)"
)

mkdir -p "$WORK/targets"
: >"$WORK/list.txt"
for i in "${!SCENARIOS[@]}"; do
  read -r path _ <<<"${SCENARIOS[$i]}"
  [[ "$path" == *://* ]] || path="$SERVER$path"
  echo "$path" >>"$WORK/list.txt"
  echo "an older file" >"$WORK/targets/$i.bin"
done
failed=0
if ! outcome="$(INSTALLER_TIMEOUT=900 "$HERE/run-installer.sh" "$HERE/downloads-list.nsi" "$WORK/installer" \
                 LIST="$(winpath "$WORK/list.txt")" TARGETDIR="$(winpath "$WORK/targets")")"; then
  echo "FAILED: $outcome"
  failed=1
fi
for i in "${!SCENARIOS[@]}"; do
  read -r path expected size offset name <<<"${SCENARIOS[$i]}"
  target="$WORK/targets/$i.bin"
  result="$(awk -v n="$i" '$1 == n { print $2 }' "$WORK/installer/result.txt" 2>/dev/null | tr -d '\r')"
  outcome="result '${result:-none}'"
  ok=no
  if [ "$result" = 0 ]; then
    if [ -e "$target" ]; then outcome="0, file left"; else outcome="0, no file"; fi
    [[ "$expected" = 0 && ! -e "$target" ]] && ok=yes
  elif [ "$result" = 1 ]; then
    if pattern_ok "$target" "$size" "$offset"; then outcome="1, $size exact bytes"; else outcome="1, wrong file"; fi
    [[ "$expected" = 1 && "$outcome" == *exact* ]] && ok=yes
  fi
  if [ "$ok" = yes ]; then
    echo "$name ($path): $outcome"
  else
    echo "$name ($path): FAILED: $outcome, expected $expected"
    failed=1
  fi
done
# The fixtures did what these cases rely on: a lower-case name, a silence of 18 s.
if ! sent "$TAG-lower" | grep -q $'^content-length: 30000\r$'; then
  echo "FAILED: the server did not send the length header in lower case"
  failed=1
fi
if ! sent "$TAG-pause" | awk '$1 == "gap" { exit !($2 >= 18) }'; then
  echo "FAILED: the server's pause was shorter than 18 s"
  failed=1
fi
[ "$failed" = 0 ] || tail -n 20 "$WORK/installer/wine.log" 2>/dev/null || true
exit "$failed"
