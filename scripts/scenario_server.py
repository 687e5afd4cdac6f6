#!/usr/bin/env python3
"""HTTP scenario server for the tests (Python 3 standard library only).

  scenario_server.py start --state-dir DIR [--tls-dir CERTS]
                                             start in the background, write DIR/port and DIR/pid
  scenario_server.py stop  --state-dir DIR   end it (succeeds when it is already gone)

It listens on 127.0.0.1 only, on a free port, and ends by itself after 20 minutes
without requests. The request path picks a scenario; every scenario ends by itself.
With --tls-dir it also serves the same scenarios over HTTPS, one port for each kind of
certificate that test_certificates.py makes in CERTS; DIR/tls-ports lists "KIND PORT" lines.

Two more ports answer nothing at all; DIR/silent-ports lists them as "KIND PORT" lines:
  unanswered                a listener whose backlog is full: connecting there is neither
                            accepted nor refused, the SYN is dropped
  mute                      accepts, reads and discards whatever comes, never sends a byte
                            (a TLS handshake or a request there waits for ever)

A proxy to this server's own listeners (targets 127.0.0.1, localhost and names under corvane.test,
all taken as 127.0.0.1; anything else is answered 403 and never looked up) listens on more ports, listed in DIR/proxy-ports as "KIND PORT" lines: `http`
speaks plain HTTP to the client, `https` TLS with the `trusted` certificate, `basic` plain HTTP
that answers 407 (Basic) to every request without the credentials corvane:proxy-secret,
`https-basic` and `untrusted-basic` the same over TLS with the `trusted` and the `selfsigned`
certificate. `closed`
is a port that refuses every connection. The proxy forwards a request in absolute form (one per
connection) and tunnels a CONNECT. PROXY_ADMITS decides whether a request may pass (to answer 407
for proxy authentication, for instance). /forwarded?token=T answers how many requests the proxies
passed on whose request line holds T (the body is the count and a line end).

  /bytes/N                  N bytes with Content-Length (byte i is i % 251)
  /bytes/N?mode=close       no Content-Length, the connection closes after the body
  /bytes/N?mode=chunked     chunked body (chunk=SIZE sets the chunk size)
  /status/CODE?body=N       status CODE with N body bytes (default: a short text)
  /redirect/K?to=TARGET     K hops of 302, then TARGET (default /bytes/100); code=C answers C
                            (301, 303, 307, 308) instead of 302
  /text?hex=HEX             the bytes HEX (repeat=N: N times) as text/plain; type=TYPE sends
                            Content-Type: TYPE instead
  /range/N                  honours Range: bytes=a-b, a-, -b (206, or 416 when unsatisfiable)
  /norange/N                ignores Range (200 with the whole body)
  /drop/N/M                 announces N bytes, sends M, then closes
  /stall/S                  headers announcing 100 bytes, then S seconds of silence, then close
                            (length=N announces N bytes, body=K sends the first K of them first)
  /slow/N/RATE              N bytes at RATE bytes per second (until=ID: the rest at once as soon
                            as /release/ID was asked, so a test acting on a client's window holds
                            the transfer open for as long as its actions take)
  /release/ID               ends the slow pace of /slow/...?until=ID, before or during it
  /pause/N/S?at=K           N bytes with Content-Length: the first K (default N/2), S seconds of
                            silence, then the rest
  /header?line=Name:%20v    each `line` is added as a raw response header line; body "ok"
  /resume/N?id=ID           N bytes with an ETag, honouring Range with If-Range; the attempts of
                            one ID are counted, and attempt i (0-based) ends its body early:
                            cut=K0,K1,...  at absolute offset Ki (attempts past the list: whole)
                            every=K        at absolute offset K on every attempt (nothing, once
                                           an answer starts at K)
                            stall=S        at the cut, S seconds of silence instead of a close
                            range=no       ignore Range (200 with the whole body every time)
                            etag=change    attempt i serves version i: ETag "vi" and the pattern
                                           shifted by 7*i bytes (byte j is (j + 7i) % 251)
                            etag=none      no ETag, a fixed Last-Modified instead
                            version=K      every attempt serves version K (as etag=change's
                                           attempt K), so two ids can hold different versions
  /late/N?ms=MS&group=G     N bytes with Content-Length after MS milliseconds (default 1000); the
                            answers of group G are counted while they wait and send (status=CODE:
                            answers CODE instead of 200)
  /crowd/G                  "PEAK CONNECTIONS": the most answers of group G under way at once, and
                            how many connections brought its requests
  /attempts/ID              how many answers /resume gave for ID (the body is the count)
  /pauses/ID                for each answer of ID after the first, the milliseconds from the end
                            of the answer before it to its request's arrival, one a line
  /echo                     the body is the raw request: request line, header lines, blank line, body
  /pac?proxy=ADDRESS:PORT   a proxy configuration script: names under corvane.test through that
                            proxy, everything else direct
  /pac?spin=1               a proxy configuration script that never returns

Any scenario that writes its head through `reply.head` takes names=lower, names=upper or
names=mixed: its header names are sent in that case (content-length, CONTENT-LENGTH,
cOnTeNt-LeNgTh). /status and /redirect answers carry a Server line whose value holds "HTTP/".

What was sent, for tests that depend on a scenario's behaviour: a request whose query has
tag=NAME is recorded, and /sent/NAME answers (404 when no such answer has ended within 10 s) with
  bytes B        the bytes of the answer after its head
  seconds T      from the first byte of the head to the last byte sent
  gap G          the longest time between two sends after the head
followed by a blank line and the head exactly as it was sent.

Hostile answers (each ends by closing the connection unless told otherwise):
  /cut/N?head=K             the first K bytes of the head of /bytes/N, then close
  /cut/N?body=K             the whole head, then the first K bytes of the body (mode=chunked: of
                            its chunked encoding), then close
  /length/N?value=TEXT      Content-Length: TEXT (sent raw), then N bytes
  /badrange/N?value=TEXT    206 with Content-Range: TEXT (raw) and N bytes from offset `from`
                            (default 0; kept open)
  /rawstatus/N?line=TEXT    TEXT (raw) as the status line, Content-Length: N, then N bytes
  /bigheader/SIZE           one header line of SIZE bytes, then 100 bytes (kept open)
  /manyheaders/COUNT        COUNT extra header lines, then 100 bytes (kept open)
  /loop                     302 to itself, forever
  /badchunk/N?kind=K        chunked body of N bytes broken as K: hex, huge, nocrlf, cut, noend, negative
  /gzip/N                   N bytes sent with Content-Encoding: gzip (coding=deflate: a zlib stream
                            as Content-Encoding: deflate; corrupt=1: broken deflate data)
  /trickle/N?delay=MS       N bytes, each sent on its own, MS milliseconds apart (default 1)
  /crl/ANY                  the test root's revocation list (with --tls-dir)
  /seen?token=T             how many other connections, on any listener, received T: in their
                            bytes, or in a Basic credential (the body is the count and a line end)

A new scenario is a function `scenario(request, reply)` that answers through `reply`
(or writes anything to `reply.sock`) and returns KEEP or CLOSE, plus an entry in
SCENARIOS under the first path segment.
"""

import argparse
import base64
import collections
import itertools
import gzip
import os
import re
import secrets
import select
import signal
import socket
import ssl
import subprocess
import sys
import threading
import time
import zlib
from http import HTTPStatus
from urllib.parse import parse_qsl, quote, urlsplit

HOST = "127.0.0.1"
# Each client connection's number, for counting connections.
CONNECTION_SERIALS = itertools.count(1)
IDLE_EXIT_SECONDS = 20 * 60
SCENARIO_LIMIT_SECONDS = 15 * 60
SOCKET_TIMEOUT_SECONDS = 120
HOUSEKEEPING_SECONDS = 5
MAX_HEAD_BYTES = 256 * 1024
MAX_BODY_BYTES = 64 * 1024 * 1024
# Making the certificates takes a while on a busy machine.
START_TIMEOUT_SECONDS = 90
TLS_HANDSHAKE_SECONDS = 30
STOP_TIMEOUT_SECONDS = 10

PATTERN_PERIOD = 251
SLICE_BYTES = 4 * 1024 * 1024
PATTERN = memoryview(bytes(range(PATTERN_PERIOD)) * (SLICE_BYTES // PATTERN_PERIOD + 2))

KEEP = True
CLOSE = False


class BadRequest(Exception):
    def __init__(self, status, text):
        super().__init__(text)
        self.status = status


class Request:
    def __init__(self, method, target, version, headers, raw):
        self.method = method
        self.target = target
        self.version = version
        self.headers = headers
        self.raw = raw
        # What the connection the request came on received (a Record), once read off one.
        self.record = None
        parts = urlsplit(target)
        self.segments = [s for s in parts.path.split("/") if s]
        self.query = parse_qsl(parts.query, keep_blank_values=True, encoding="latin-1")

    def retarget(self, target):
        request = Request(self.method, target, self.version, self.headers, self.raw)
        request.record = self.record
        return request

    def header(self, name):
        return find_header(self.headers, name)

    def keep_alive(self):
        connection = (self.header("Connection") or "").lower()
        if self.version == "HTTP/1.0":
            return "keep-alive" in connection
        return "close" not in connection

    def int_arg(self, index):
        if index + 1 >= len(self.segments):
            raise BadRequest(400, "missing path argument %d" % (index + 1))
        return parse_count(self.segments[index + 1])

    def query_values(self, name):
        return [v for n, v in self.query if n == name]

    def query_value(self, name, default=None):
        values = self.query_values(name)
        return values[-1] if values else default

    def int_query(self, name, default):
        value = self.query_value(name)
        return default if value is None else parse_count(value)


def find_header(headers, name):
    values = [v for n, v in headers if n.lower() == name.lower()]
    return values[-1] if values else None


def parse_count(text):
    if not re.fullmatch(r"[0-9]+", text):
        raise BadRequest(400, "not a count: %r" % text)
    return int(text)


class SentRecord:
    """Whatever a scenario sends through it reaches the socket and is counted and timed."""

    def __init__(self, sock):
        self.wrapped = sock
        self.head = b""
        self.head_done = False
        self.bytes = 0
        self.started = None
        self.last = None
        self.gap = 0.0

    def __getattr__(self, name):
        return getattr(self.wrapped, name)

    def sendall(self, data):
        self.wrapped.sendall(data)
        now = time.monotonic()
        if self.started is None:
            self.started = now
        if not self.head_done:
            self.head += bytes(data)
            end = self.head.find(b"\r\n\r\n")
            if end >= 0 or len(self.head) > MAX_HEAD_BYTES:
                self.head_done = True
                if end >= 0:
                    self.bytes += len(self.head) - end - 4
                    self.head = self.head[:end + 4]
        else:
            self.gap = max(self.gap, now - self.last)
            self.bytes += len(data)
        self.last = now

    def text(self):
        seconds = (self.last - self.started) if self.started is not None else 0.0
        return b"bytes %d\nseconds %.3f\ngap %.3f\n\n" % (self.bytes, seconds, self.gap) + self.head


# Tag -> the text of its record; the oldest go first beyond the limit.
SENT_RECORDS = {}
SENT_RECORDS_CHANGED = threading.Condition()
MAX_SENT_RECORDS = 10000
# A client can ask for the record as soon as it has the last byte, a moment before the answer's
# thread has filed it.
SENT_WAIT_SECONDS = 10


def keep_record(request, reply):
    tag = request.query_value("tag")
    if tag is None:
        return
    with SENT_RECORDS_CHANGED:
        SENT_RECORDS.pop(tag, None)
        SENT_RECORDS[tag] = reply.sock.text()
        while len(SENT_RECORDS) > MAX_SENT_RECORDS:
            SENT_RECORDS.pop(next(iter(SENT_RECORDS)))
        SENT_RECORDS_CHANGED.notify_all()


def scenario_sent(request, reply):
    tag = request.segments[1] if len(request.segments) > 1 else ""
    with SENT_RECORDS_CHANGED:
        SENT_RECORDS_CHANGED.wait_for(lambda: tag in SENT_RECORDS, SENT_WAIT_SECONDS)
        text = SENT_RECORDS.get(tag)
    if text is None:
        return reply.simple(404, b"nothing sent for %s\n" % tag.encode("latin-1"))
    return reply.simple(200, text)


class Reply:
    """Writes one response; the body is left out for HEAD requests."""

    def __init__(self, sock, request):
        self.sock = SentRecord(sock)
        self.head_only = request.method == "HEAD"
        self.names = NAME_CASES.get(request.query_value("names", ""), lambda name: name)

    def head(self, status, lines=()):
        reason = status_reason(status)
        lines = [self.names(name) + colon + value for name, colon, value in (l.partition(":") for l in lines)]
        text = "HTTP/1.1 %d %s\r\n" % (status, reason) + "".join(l + "\r\n" for l in lines) + "\r\n"
        self.sock.sendall(text.encode("latin-1"))

    def body(self, data):
        if not self.head_only:
            self.sock.sendall(data)

    def pattern(self, count, offset=0):
        if self.head_only:
            return
        while count > 0:
            size = min(count, SLICE_BYTES)
            start = offset % PATTERN_PERIOD
            self.sock.sendall(PATTERN[start:start + size])
            count -= size
            offset += size

    def chunked_pattern(self, count, chunk):
        if self.head_only:
            return
        offset = 0
        while offset < count:
            size = min(chunk, count - offset)
            self.sock.sendall(b"%x\r\n" % size)
            self.pattern(size, offset)
            self.sock.sendall(b"\r\n")
            offset += size
        self.sock.sendall(b"0\r\n\r\n")

    def simple(self, status, data, lines=(), content_type="text/plain"):
        self.head(status, ["Content-Type: " + content_type, "Content-Length: %d" % len(data)] + list(lines))
        self.body(data)
        return KEEP


NAME_CASES = {
    "lower": str.lower,
    "upper": str.upper,
    "mixed": lambda name: "".join(c.lower() if i % 2 else c.upper() for i, c in enumerate(name.lower())),
}

# What Python's own HTTP server sends: a header value holding "HTTP/".
SERVER_LINE = "Server: BaseHTTP/0.6 Python/3.11.7"


def status_reason(status):
    try:
        return HTTPStatus(status).phrase
    except ValueError:
        return "Status"


OCTETS = "Content-Type: application/octet-stream"


def scenario_bytes(request, reply):
    count = request.int_arg(0)
    mode = request.query_value("mode", "length")
    if mode == "length":
        reply.head(200, [OCTETS, "Content-Length: %d" % count])
        reply.pattern(count)
        return KEEP
    if mode == "close":
        reply.head(200, [OCTETS, "Connection: close"])
        reply.pattern(count)
        return CLOSE
    if mode == "chunked":
        chunk = request.int_query("chunk", 64 * 1024)
        if chunk == 0:
            raise BadRequest(400, "chunk must be positive")
        reply.head(200, [OCTETS, "Transfer-Encoding: chunked"])
        reply.chunked_pattern(count, chunk)
        return KEEP
    raise BadRequest(400, "unknown mode %r" % mode)


def scenario_status(request, reply):
    code = request.int_arg(0)
    if not 200 <= code <= 599:
        raise BadRequest(400, "status must be 200 to 599")
    if code in (204, 304):
        reply.head(code, [SERVER_LINE])
        return KEEP
    if request.query_value("body") is None:
        return reply.simple(code, b"status %d\n" % code, [SERVER_LINE])
    count = request.int_query("body", 0)
    reply.head(code, [SERVER_LINE, OCTETS, "Content-Length: %d" % count])
    reply.pattern(count)
    return KEEP


def scenario_redirect(request, reply):
    hops = request.int_arg(0)
    target = request.query_value("to", "/bytes/100")
    if hops == 0:
        return dispatch(request.retarget(target), reply)
    code = request.int_query("code", 302)
    if code not in (301, 302, 303, 307, 308):
        raise BadRequest(400, "code must be a redirect status")
    location = target if hops == 1 else "/redirect/%d?to=%s&code=%d" % (hops - 1, quote(target, safe=""), code)
    return reply.simple(code, b"redirect\n", [SERVER_LINE, "Location: " + location])


UNSATISFIABLE = "unsatisfiable"
RANGE_HEADER = re.compile(r"\s*bytes\s*=\s*(\d*)\s*-\s*(\d*)\s*")


def parse_range(header, size):
    """(first, last) of a single byte range, UNSATISFIABLE, or None to ignore the header."""
    match = RANGE_HEADER.fullmatch(header or "")
    if not match or match.group(1) == match.group(2) == "":
        return None
    if match.group(1) == "":
        suffix = int(match.group(2))
        if suffix == 0 or size == 0:
            return UNSATISFIABLE
        return max(0, size - suffix), size - 1
    first = int(match.group(1))
    if match.group(2) and int(match.group(2)) < first:
        return None
    if first >= size:
        return UNSATISFIABLE
    last = int(match.group(2)) if match.group(2) else size - 1
    return first, min(last, size - 1)


def scenario_range(request, reply):
    size = request.int_arg(0)
    span = parse_range(request.header("Range"), size)
    if span is None:
        reply.head(200, [OCTETS, "Accept-Ranges: bytes", "Content-Length: %d" % size])
        reply.pattern(size)
        return KEEP
    if span == UNSATISFIABLE:
        reply.head(416, ["Content-Range: bytes */%d" % size, "Content-Length: 0"])
        return KEEP
    first, last = span
    reply.head(206, [OCTETS, "Accept-Ranges: bytes", "Content-Range: bytes %d-%d/%d" % (first, last, size),
                     "Content-Length: %d" % (last - first + 1)])
    reply.pattern(last - first + 1, first)
    return KEEP


def scenario_norange(request, reply):
    size = request.int_arg(0)
    reply.head(200, [OCTETS, "Content-Length: %d" % size])
    reply.pattern(size)
    return KEEP


def scenario_drop(request, reply):
    announced, sent = request.int_arg(0), request.int_arg(1)
    reply.head(200, [OCTETS, "Content-Length: %d" % announced])
    reply.pattern(sent)
    return CLOSE


def wait_for_peer_close(sock, seconds):
    deadline = time.monotonic() + seconds
    while True:
        left = deadline - time.monotonic()
        if left <= 0:
            return
        readable, _, _ = select.select([sock], [], [], left)
        if readable and not sock.recv(65536):
            return


def check_duration(seconds):
    if seconds > SCENARIO_LIMIT_SECONDS:
        raise BadRequest(400, "longer than %d seconds" % SCENARIO_LIMIT_SECONDS)


def scenario_stall(request, reply):
    seconds = request.int_arg(0)
    check_duration(seconds)
    length = request.int_query("length", 100)
    sent = min(request.int_query("body", 0), length)
    reply.head(200, [OCTETS, "Content-Length: %d" % length])
    reply.pattern(sent)
    wait_for_peer_close(reply.sock, seconds)
    return CLOSE


def scenario_slow(request, reply):
    count, rate = request.int_arg(0), request.int_arg(1)
    if rate == 0:
        raise BadRequest(400, "rate must be positive")
    check_duration(count / rate)
    reply.head(200, [OCTETS, "Content-Length: %d" % count])
    if reply.head_only:
        return KEEP
    piece = max(1, min(rate // 20, 64 * 1024))
    start = time.monotonic()
    sent = 0
    until = request.query_value("until")
    while sent < count:
        if until is not None and released(until):
            reply.pattern(count - sent, sent)
            break
        size = min(piece, count - sent)
        reply.pattern(size, sent)
        sent += size
        time.sleep(max(0.0, start + sent / rate - time.monotonic()))
    return KEEP


def scenario_pause(request, reply):
    count, seconds = request.int_arg(0), request.int_arg(1)
    check_duration(seconds)
    at = min(request.int_query("at", count // 2), count)
    reply.head(200, [OCTETS, "Content-Length: %d" % count])
    if reply.head_only:
        return KEEP
    reply.pattern(at)
    time.sleep(seconds)
    reply.pattern(count - at, at)
    return KEEP


RELEASED = set()
RELEASE_LOCK = threading.Lock()


def released(key):
    with RELEASE_LOCK:
        return key in RELEASED


def scenario_release(request, reply):
    with RELEASE_LOCK:
        RELEASED.add(request.segments[1] if len(request.segments) > 1 else "")
    return reply.simple(200, b"released\n")


RESUME_ATTEMPTS = collections.Counter()
# ID -> (arrival, end) of each of its answers, in monotonic seconds.
RESUME_TIMES = collections.defaultdict(list)
RESUME_LOCK = threading.Lock()
RESUME_DATE = "Wed, 01 Dec 2021 10:00:00 GMT"


def resume_plan(request, attempt):
    """The absolute offset where this attempt's body ends early, or None."""
    if request.query_value("every") is not None:
        return request.int_query("every", 0)
    cuts = [parse_count(c) for c in request.query_value("cut", "").split(",") if c]
    return cuts[attempt] if attempt < len(cuts) else None


def scenario_resume(request, reply):
    arrived = time.monotonic()
    try:
        return answer_resume(request, reply)
    finally:
        with RESUME_LOCK:
            RESUME_TIMES[request.query_value("id", "")].append((arrived, time.monotonic()))


def answer_resume(request, reply):
    size = request.int_arg(0)
    key = request.query_value("id", "")
    with RESUME_LOCK:
        attempt = RESUME_ATTEMPTS[key]
        RESUME_ATTEMPTS[key] += 1
    kind = request.query_value("etag", "fixed")
    version = attempt if kind == "change" else request.int_query("version", 0)
    validator = RESUME_DATE if kind == "none" else '"v%d"' % version
    lines = [OCTETS, "Last-Modified: " + RESUME_DATE] if kind == "none" else [OCTETS, "ETag: " + validator]
    span = None
    if request.query_value("range") != "no" and request.header("If-Range") in (None, validator):
        span = parse_range(request.header("Range"), size)
    if span == UNSATISFIABLE:
        reply.head(416, ["Content-Range: bytes */%d" % size, "Content-Length: 0"])
        return KEEP
    first, last = span if span else (0, size - 1)
    if span:
        reply.head(206, lines + ["Content-Range: bytes %d-%d/%d" % (first, last, size),
                                 "Content-Length: %d" % (last - first + 1)])
    else:
        reply.head(200, lines + ["Content-Length: %d" % size])
    cut = resume_plan(request, attempt)
    end = last + 1 if cut is None else max(first, min(cut, last + 1))
    reply.pattern(end - first, first + 7 * version)
    if end == last + 1:
        return KEEP
    stall = request.int_query("stall", 0)
    check_duration(stall)
    wait_for_peer_close(reply.sock, stall)
    return CLOSE


def scenario_attempts(request, reply):
    with RESUME_LOCK:
        count = RESUME_ATTEMPTS[request.segments[1] if len(request.segments) > 1 else ""]
    return reply.simple(200, b"%d\n" % count)


def scenario_text(request, reply):
    try:
        data = bytes.fromhex(request.query_value("hex", ""))
    except ValueError:
        raise BadRequest(400, "hex must be hex digits")
    data *= request.int_query("repeat", 1)
    if len(data) > MAX_BODY_BYTES:
        raise BadRequest(400, "at most %d bytes" % MAX_BODY_BYTES)
    return reply.simple(200, data, content_type=request.query_value("type", "text/plain"))


def scenario_pauses(request, reply):
    with RESUME_LOCK:
        times = list(RESUME_TIMES.get(request.segments[1] if len(request.segments) > 1 else "", []))
    pauses = [round((arrived - ended) * 1000) for (_, ended), (arrived, _) in zip(times, times[1:])]
    return reply.simple(200, b"".join(b"%d\n" % p for p in pauses))


def scenario_header(request, reply):
    return reply.simple(200, b"ok", request.query_values("line"))


def scenario_pac(request, reply):
    if request.query_value("spin") == "1":
        script = b'function FindProxyForURL(url, host) {\n  while (true) {}\n}\n'
        return reply.simple(200, script, content_type="application/x-ns-proxy-autoconfig")
    proxy = request.query_value("proxy", "")
    if not re.fullmatch(r"[0-9.]+:[0-9]+", proxy):
        raise BadRequest(400, "proxy=ADDRESS:PORT is missing")
    script = ('function FindProxyForURL(url, host) {\n'
              '  return shExpMatch(host, "*.corvane.test") ? "PROXY %s" : "DIRECT";\n}\n' % proxy)
    return reply.simple(200, script.encode("ascii"), content_type="application/x-ns-proxy-autoconfig")


def scenario_echo(request, reply):
    return reply.simple(200, request.raw, content_type="application/octet-stream")


MAX_HOSTILE_BYTES = SLICE_BYTES


def hostile_size(request, index=0):
    count = request.int_arg(index)
    if count > MAX_HOSTILE_BYTES:
        raise BadRequest(400, "at most %d bytes" % MAX_HOSTILE_BYTES)
    return count


def pattern_bytes(count, offset=0):
    start = offset % PATTERN_PERIOD
    return bytes(PATTERN[start:start + count])


def raw_head(status_line, lines):
    return (status_line + "\r\n" + "".join(l + "\r\n" for l in lines) + "\r\n").encode("latin-1")


def chunked_bytes(data, chunk=1000):
    pieces = [b"%x\r\n%s\r\n" % (len(data[i:i + chunk]), data[i:i + chunk]) for i in range(0, len(data), chunk)]
    return b"".join(pieces) + b"0\r\n\r\n"


def scenario_cut(request, reply):
    count = hostile_size(request)
    chunked = request.query_value("mode", "length") == "chunked"
    framing = "Transfer-Encoding: chunked" if chunked else "Content-Length: %d" % count
    head = raw_head("HTTP/1.1 200 OK", [OCTETS, framing])
    body = chunked_bytes(pattern_bytes(count)) if chunked else pattern_bytes(count)
    if request.query_value("head") is not None:
        cut = request.int_query("head", 0)
        if cut >= len(head):
            raise BadRequest(400, "the head has %d bytes" % len(head))
        reply.sock.sendall(head[:cut])
        return CLOSE
    cut = request.int_query("body", 0)
    if cut >= len(body):
        raise BadRequest(400, "the body has %d bytes" % len(body))
    reply.sock.sendall(head + body[:cut])
    return CLOSE


def scenario_length(request, reply):
    count = hostile_size(request)
    value = request.query_value("value", "")
    reply.sock.sendall(raw_head("HTTP/1.1 200 OK", [OCTETS, "Content-Length: " + value]))
    reply.pattern(count)
    return CLOSE


def scenario_badrange(request, reply):
    count = hostile_size(request)
    value = request.query_value("value", "")
    reply.sock.sendall(raw_head("HTTP/1.1 206 Partial Content",
                                [OCTETS, "Content-Range: " + value, "Content-Length: %d" % count]))
    reply.pattern(count, request.int_query("from", 0))
    return KEEP


def scenario_rawstatus(request, reply):
    count = hostile_size(request)
    line = request.query_value("line", "")
    reply.sock.sendall(raw_head(line, [OCTETS, "Content-Length: %d" % count]))
    reply.pattern(count)
    return CLOSE


def scenario_bigheader(request, reply):
    size = hostile_size(request)
    reply.head(200, [OCTETS, "X-Big: " + "b" * size, "Content-Length: 100"])
    reply.pattern(100)
    return KEEP


def scenario_manyheaders(request, reply):
    count = hostile_size(request)
    reply.head(200, [OCTETS] + ["X-Line-%d: %d" % (i, i) for i in range(count)] + ["Content-Length: 100"])
    reply.pattern(100)
    return KEEP


def scenario_loop(request, reply):
    return reply.simple(302, b"loop\n", ["Location: /loop"])


BROKEN_CHUNKS = {
    "hex": lambda data: b"zz\r\n" + data,
    "huge": lambda data: b"ffffffffffffffffffff\r\n" + data,
    "negative": lambda data: b"-5\r\n" + data,
    "nocrlf": lambda data: b"%x\r\n%sXX%x\r\n%s\r\n0\r\n\r\n" % (len(data), data, len(data), data),
    "cut": lambda data: b"%x\r\n%s" % (len(data) + 10, data),
    "noend": lambda data: b"%x\r\n%s\r\n" % (len(data), data),
}


def scenario_badchunk(request, reply):
    count = hostile_size(request)
    broken = BROKEN_CHUNKS.get(request.query_value("kind", ""))
    if broken is None:
        raise BadRequest(400, "kind is one of " + ", ".join(sorted(BROKEN_CHUNKS)))
    reply.sock.sendall(raw_head("HTTP/1.1 200 OK", [OCTETS, "Transfer-Encoding: chunked"]))
    reply.body(broken(pattern_bytes(count)))
    return CLOSE


CODINGS = {"gzip": gzip.compress, "deflate": zlib.compress}


def scenario_gzip(request, reply):
    coding = request.query_value("coding", "gzip")
    if coding not in CODINGS:
        raise BadRequest(400, "coding is one of " + ", ".join(sorted(CODINGS)))
    data = CODINGS[coding](pattern_bytes(hostile_size(request)))
    if request.int_query("corrupt", 0):
        middle = len(data) // 2
        data = data[:10] + bytes(b ^ 0x5A for b in data[10:middle]) + data[middle:]
    reply.head(200, [OCTETS, "Content-Encoding: " + coding, "Content-Length: %d" % len(data)])
    reply.body(data)
    return KEEP


def scenario_trickle(request, reply):
    count = hostile_size(request)
    delay = request.int_query("delay", 1) / 1000.0
    check_duration(count * delay)
    reply.head(200, [OCTETS, "Content-Length: %d" % count])
    if reply.head_only:
        return KEEP
    for i in range(count):
        reply.sock.sendall(PATTERN[i % PATTERN_PERIOD:i % PATTERN_PERIOD + 1])
        time.sleep(delay)
    return KEEP


# Group -> [under way, most at once, connections seen], for /late and /crowd.
CROWDS = collections.defaultdict(lambda: [0, 0, set()])
CROWDS_LOCK = threading.Lock()


def scenario_late(request, reply):
    count = request.int_arg(0)
    milliseconds = request.int_query("ms", 1000)
    check_duration(milliseconds / 1000)
    group = request.query_value("group", "")
    with CROWDS_LOCK:
        crowd = CROWDS[group]
        crowd[0] += 1
        crowd[1] = max(crowd[1], crowd[0])
        crowd[2].add(request.connection)
    try:
        time.sleep(milliseconds / 1000)
        reply.head(request.int_query("status", 200), [OCTETS, "Content-Length: %d" % count])
        reply.pattern(count)
    finally:
        with CROWDS_LOCK:
            crowd[0] -= 1
    return KEEP


def scenario_crowd(request, reply):
    group = request.segments[1] if len(request.segments) > 1 else ""
    with CROWDS_LOCK:
        crowd = CROWDS[group]
        text = b"%d %d\n" % (crowd[1], len(crowd[2]))
    return reply.simple(200, text)


# When the last /timed body was handed to the kernel, for benchmarks of what follows it.
LAST_BYTE_SENT = [0.0]


def scenario_timed(request, reply):
    count = request.int_arg(0)
    reply.head(200, [OCTETS, "Content-Length: %d" % count])
    reply.pattern(count)
    LAST_BYTE_SENT[0] = time.time()
    return KEEP


def scenario_lastbyte(request, reply):
    return reply.simple(200, b"%.6f\n" % LAST_BYTE_SENT[0])


# Where the certificates of the HTTPS listeners lie, when there are any.
TLS_DIR = [None]


def scenario_crl(request, reply):
    if TLS_DIR[0] is None:
        raise BadRequest(404, "no certificates")
    with open(os.path.join(TLS_DIR[0], "revoked.crl"), "rb") as f:
        return reply.simple(200, f.read(), content_type="application/pkix-crl")


# What the latest connections received, each up to RECORDED_BYTES, for /seen.
RECORDED_CONNECTIONS = 4096
RECORDED_BYTES = 64 * 1024
RECORDS = collections.deque(maxlen=RECORDED_CONNECTIONS)
RECORDS_LOCK = threading.Lock()
BASIC_CREDENTIAL = re.compile(rb"Authorization:\s*Basic\s+([A-Za-z0-9+/=]+)", re.IGNORECASE)


class Record:
    def __init__(self):
        self.data = bytearray()
        with RECORDS_LOCK:
            RECORDS.append(self)

    def add(self, data):
        self.data += data[:RECORDED_BYTES - len(self.data)]

    def holds(self, token):
        data = bytes(self.data)
        credentials = [base64.b64decode(c + b"==", validate=False) for c in BASIC_CREDENTIAL.findall(data)]
        return any(token in text for text in [data] + credentials)


def scenario_forwarded(request, reply):
    token = request.query_value("token", "")
    if not token:
        raise BadRequest(400, "token is missing")
    with FORWARDED_LOCK:
        count = sum(1 for line in FORWARDED if token in line)
    return reply.simple(200, b"%d\n" % count)


def scenario_seen(request, reply):
    token = request.query_value("token", "").encode("latin-1")
    if not token:
        raise BadRequest(400, "token is missing")
    with RECORDS_LOCK:
        records = [r for r in RECORDS if r is not request.record]
    count = sum(1 for r in records if r.holds(token))
    return reply.simple(200, b"%d\n" % count)


SCENARIOS = {
    "seen": scenario_seen,
    "forwarded": scenario_forwarded,
    "pac": scenario_pac,
    "crl": scenario_crl,
    "bytes": scenario_bytes,
    "timed": scenario_timed,
    "late": scenario_late,
    "crowd": scenario_crowd,
    "lastbyte": scenario_lastbyte,
    "status": scenario_status,
    "redirect": scenario_redirect,
    "range": scenario_range,
    "norange": scenario_norange,
    "drop": scenario_drop,
    "stall": scenario_stall,
    "slow": scenario_slow,
    "release": scenario_release,
    "pause": scenario_pause,
    "sent": scenario_sent,
    "header": scenario_header,
    "text": scenario_text,
    "resume": scenario_resume,
    "attempts": scenario_attempts,
    "pauses": scenario_pauses,
    "echo": scenario_echo,
    "cut": scenario_cut,
    "length": scenario_length,
    "badrange": scenario_badrange,
    "rawstatus": scenario_rawstatus,
    "bigheader": scenario_bigheader,
    "manyheaders": scenario_manyheaders,
    "loop": scenario_loop,
    "badchunk": scenario_badchunk,
    "gzip": scenario_gzip,
    "trickle": scenario_trickle,
}


def dispatch(request, reply):
    name = request.segments[0] if request.segments else ""
    scenario = SCENARIOS.get(name)
    if scenario is None:
        return reply.simple(404, b"no scenario %r\n" % name.encode("latin-1"))
    return scenario(request, reply)


class Connection:
    """Reads requests off one client socket, keeping whatever arrived after each one."""

    def __init__(self, sock):
        self.serial = next(CONNECTION_SERIALS)
        self.sock = sock
        self.buffer = b""
        self.record = Record()

    def fill(self):
        data = self.sock.recv(256 * 1024)
        if not data:
            raise EOFError
        self.record.add(data)
        self.buffer += data

    def take(self, count):
        while len(self.buffer) < count:
            self.fill()
        data, self.buffer = self.buffer[:count], self.buffer[count:]
        return data

    def take_line(self):
        while b"\r\n" not in self.buffer:
            if len(self.buffer) > MAX_HEAD_BYTES:
                raise BadRequest(400, "line too long")
            self.fill()
        end = self.buffer.index(b"\r\n") + 2
        return self.take(end)

    def read_head(self):
        while b"\r\n\r\n" not in self.buffer:
            if len(self.buffer) > MAX_HEAD_BYTES:
                raise BadRequest(431, "request head too large")
            self.fill()
        return self.take(self.buffer.index(b"\r\n\r\n") + 4)

    def read_chunked_body(self):
        raw = b""
        while True:
            line = self.take_line()
            raw += line
            size_text = line.split(b";")[0].strip()
            if not re.fullmatch(rb"[0-9a-fA-F]+", size_text):
                raise BadRequest(400, "bad chunk size")
            size = int(size_text, 16)
            if len(raw) + size > MAX_BODY_BYTES:
                raise BadRequest(413, "request body too large")
            if size == 0:
                break
            raw += self.take(size + 2)
        while True:
            trailer = self.take_line()
            raw += trailer
            if trailer == b"\r\n":
                return raw

    def read_body(self, headers):
        expects_body = (find_header(headers, "Transfer-Encoding") or "").lower() == "chunked"
        length = find_header(headers, "Content-Length")
        if not expects_body and length is None:
            return b""
        if "100-continue" in (find_header(headers, "Expect") or "").lower() and not self.buffer:
            self.sock.sendall(b"HTTP/1.1 100 Continue\r\n\r\n")
        if expects_body:
            return self.read_chunked_body()
        count = parse_count(length.strip())
        if count > MAX_BODY_BYTES:
            raise BadRequest(413, "request body too large")
        return self.take(count)

    def read_request(self):
        head = self.read_head()
        lines = head.decode("latin-1").split("\r\n")[:-2]
        parts = lines[0].split(" ")
        if len(parts) != 3 or not parts[2].startswith("HTTP/"):
            raise BadRequest(400, "bad request line")
        headers = []
        for line in lines[1:]:
            name, colon, value = line.partition(":")
            if not colon:
                raise BadRequest(400, "bad header line")
            headers.append((name.strip(), value.strip()))
        request = Request(parts[0], parts[1], parts[2], headers, head + self.read_body(headers))
        request.record = self.record
        return request


def open_listener():
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.bind((HOST, 0))
    listener.listen(1024)
    listener.settimeout(HOUSEKEEPING_SECONDS)
    return listener


def open_unanswered_listener():
    """A listener that never accepts, with its backlog filled by connections of its own: the
    kernel drops every further SYN, so a client waits as it would for a host that is gone.
    Returns the listener and the sockets that fill it, which must stay open."""
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.bind((HOST, 0))
    listener.listen(0)
    fillers = []
    for _ in range(2):
        filler = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        filler.setblocking(False)
        try:
            filler.connect(listener.getsockname())
        except BlockingIOError:
            pass
        fillers.append(filler)
    return listener, fillers


PROXY_TARGETS = ("127.0.0.1", "localhost")
RELAY_BYTES = 64 * 1024


def proxy_admits_all(request, connection):
    """Whether the proxy lets the request pass; when not, it has answered the client itself."""
    return True


PROXY_ADMITS = [proxy_admits_all]
PROXY_USER = b"corvane:proxy-secret"
# The request lines the proxies passed on.
FORWARDED = []
FORWARDED_LOCK = threading.Lock()


def proxy_admits_basic(request, connection):
    """Admits only a request with the Basic credentials PROXY_USER; answers 407 to any other."""
    expected = "Basic " + base64.b64encode(PROXY_USER).decode("ascii")
    if request.header("Proxy-Authorization") == expected:
        return True
    connection.sock.sendall(b"HTTP/1.1 407 Proxy Authentication Required\r\n"
                            b"Proxy-Authenticate: Basic realm=\"corvane\"\r\n"
                            b"Content-Length: 0\r\nConnection: close\r\n\r\n")
    return False


def relay(one, other):
    """Copies bytes both ways until either side closes or the scenario limit passes."""
    deadline = time.monotonic() + SCENARIO_LIMIT_SECONDS
    while time.monotonic() < deadline:
        readable, _, _ = select.select([one, other], [], [], HOUSEKEEPING_SECONDS)
        for source in readable:
            data = source.recv(RELAY_BYTES)
            if not data:
                return
            (other if source is one else one).sendall(data)


def proxy_target(text, default_port):
    """(host, port) of an authority on this machine; BadRequest(403) for any other."""
    host, _, port = text.rpartition(":") if re.fullmatch(r".*:[0-9]+", text) else (text, "", "")
    host = host.strip("[]")
    if host.lower() not in PROXY_TARGETS and not host.lower().endswith(".corvane.test"):
        raise BadRequest(403, "this proxy reaches only its own machine")
    return HOST, int(port) if port else default_port


def proxy_one(connection, admits):
    request = connection.read_request()
    if not admits(request, connection) or not PROXY_ADMITS[0](request, connection):
        return
    with FORWARDED_LOCK:
        FORWARDED.append("%s %s" % (request.method, request.target))
    if request.method == "CONNECT":
        with socket.create_connection(proxy_target(request.target, 443), timeout=SOCKET_TIMEOUT_SECONDS) as origin:
            connection.sock.sendall(b"HTTP/1.1 200 Connection established\r\n\r\n")
            if connection.buffer:
                origin.sendall(connection.buffer)
            relay(connection.sock, origin)
        return
    parts = urlsplit(request.target)
    if parts.scheme != "http":
        raise BadRequest(400, "not a request in absolute form")
    path = (parts.path or "/") + ("?" + parts.query if parts.query else "")
    headers = [(n, v) for n, v in request.headers
               if not n.lower().startswith("proxy-") and n.lower() != "connection"] + [("Connection", "close")]
    head, _, body = request.raw.partition(b"\r\n\r\n")
    text = "%s %s %s\r\n" % (request.method, path, request.version) + "".join("%s: %s\r\n" % h for h in headers)
    with socket.create_connection(proxy_target(parts.netloc, 80), timeout=SOCKET_TIMEOUT_SECONDS) as origin:
        origin.sendall(text.encode("latin-1") + b"\r\n" + body)
        relay(connection.sock, origin)


def serve_proxy(sock, context=None, admits=proxy_admits_all):
    if context is not None:
        sock = Server.secure(sock, context)
        if sock is None:
            return
    with sock:
        sock.settimeout(SOCKET_TIMEOUT_SECONDS)
        connection = Connection(sock)
        try:
            proxy_one(connection, admits)
        except BadRequest as error:
            refuse(sock, error)
        except (OSError, EOFError):
            pass


def swallow(sock, context=None):
    """Reads and discards until the peer closes or the scenario limit passes; sends nothing."""
    with sock:
        try:
            wait_for_peer_close(sock, SCENARIO_LIMIT_SECONDS)
        except OSError:
            pass


class Server:
    def __init__(self, state_dir, tls_dir):
        self.state_dir = state_dir
        self.last_request = time.monotonic()
        self.listener = open_listener()
        self.port = self.listener.getsockname()[1]
        self.tls_listeners = {}
        self.unanswered = open_unanswered_listener()
        self.mute = open_listener()
        self.proxies = {"http": (open_listener(), None), "basic": (open_listener(), None)}
        # Bound but not listening: every connection to it is refused.
        self.closed = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.closed.bind((HOST, 0))
        if tls_dir:
            self.open_tls_listeners(tls_dir)

    def open_tls_listeners(self, tls_dir):
        sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
        import test_certificates
        TLS_DIR[0] = tls_dir
        # A new address for each new list: wine keeps the lists it has fetched.
        crl_url = "http://%s:%d/crl/%s" % (HOST, self.port, secrets.token_hex(8))
        # Three addresses on the port that drops packets: a client that waits for each in turn
        # waits three times as long.
        dropped = ["http://%s:%d/%d.crl" % (HOST, self.unanswered[0].getsockname()[1], i) for i in range(3)]
        mute = ["http://%s:%d/revoked.crl" % (HOST, self.mute.getsockname()[1])]
        certificates = test_certificates.make(tls_dir, crl_url, {"dropped": dropped, "mute": mute})
        for kind, (certificate, key) in certificates.items():
            context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
            # Weak digests and short keys are served too: the client is the one that refuses them.
            context.set_ciphers("DEFAULT:@SECLEVEL=0")
            context.load_cert_chain(certificate, key)
            self.tls_listeners[kind] = (open_listener(), context)
        self.proxies["https"] = (open_listener(), self.tls_listeners["trusted"][1])
        self.proxies["https-basic"] = (open_listener(), self.tls_listeners["trusted"][1])
        self.proxies["untrusted-basic"] = (open_listener(), self.tls_listeners["selfsigned"][1])

    def publish(self):
        ports = "".join("%s %d\n" % (kind, listener.getsockname()[1])
                        for kind, (listener, _) in self.tls_listeners.items())
        write_file_atomically(os.path.join(self.state_dir, "tls-ports"), ports)
        silent = "unanswered %d\nmute %d\n" % (self.unanswered[0].getsockname()[1], self.mute.getsockname()[1])
        write_file_atomically(os.path.join(self.state_dir, "silent-ports"), silent)
        proxies = "".join("%s %d\n" % (kind, listener.getsockname()[1]) for kind, (listener, _) in self.proxies.items())
        proxies += "closed %d\n" % self.closed.getsockname()[1]
        write_file_atomically(os.path.join(self.state_dir, "proxy-ports"), proxies)
        write_file_atomically(os.path.join(self.state_dir, "pid"), "%d\n" % os.getpid())
        write_file_atomically(os.path.join(self.state_dir, "port"), "%d\n" % self.port)

    def still_wanted(self):
        if time.monotonic() - self.last_request > IDLE_EXIT_SECONDS:
            return False
        return read_int(os.path.join(self.state_dir, "pid")) == os.getpid()

    def run(self):
        for listener, context in self.tls_listeners.values():
            threading.Thread(target=self.accept_all, args=(listener, context), daemon=True).start()
        threading.Thread(target=self.accept_all, args=(self.mute, None, swallow), daemon=True).start()
        for kind, (listener, context) in self.proxies.items():
            admits = proxy_admits_basic if kind.endswith("basic") else proxy_admits_all
            serve = lambda sock, context, admits=admits: serve_proxy(sock, context, admits)
            threading.Thread(target=self.accept_all, args=(listener, context, serve), daemon=True).start()
        self.accept_all(self.listener, None)
        if read_int(os.path.join(self.state_dir, "pid")) == os.getpid():
            remove_state(self.state_dir)

    def accept_all(self, listener, context, serve=None):
        while self.still_wanted():
            try:
                client, _ = listener.accept()
            except socket.timeout:
                continue
            threading.Thread(target=serve or self.serve_client, args=(client, context), daemon=True).start()

    def serve_client(self, sock, context=None):
        if context is not None:
            sock = self.secure(sock, context)
            if sock is None:
                return
        with sock:
            sock.settimeout(SOCKET_TIMEOUT_SECONDS)
            sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
            connection = Connection(sock)
            try:
                while self.serve_one(connection):
                    pass
            except (OSError, EOFError):
                pass

    @staticmethod
    def secure(sock, context):
        """The TLS side of a client socket, or None when the client refused the handshake."""
        try:
            sock.settimeout(TLS_HANDSHAKE_SECONDS)
            return context.wrap_socket(sock, server_side=True)
        except (OSError, ValueError):
            sock.close()
            return None

    def serve_one(self, connection):
        try:
            request = connection.read_request()
        except BadRequest as error:
            refuse(connection.sock, error)
            return False
        request.connection = connection.serial
        self.last_request = time.monotonic()
        reply = Reply(connection.sock, request)
        try:
            keep = dispatch(request, reply)
        except BadRequest as error:
            refuse(connection.sock, error)
            return False
        finally:
            keep_record(request, reply)
        return keep and request.keep_alive()


def refuse(sock, error):
    text = (str(error) + "\n").encode("latin-1", "replace")
    head = "HTTP/1.1 %d %s\r\nContent-Type: text/plain\r\nContent-Length: %d\r\nConnection: close\r\n\r\n" % (
        error.status, status_reason(error.status), len(text))
    sock.sendall(head.encode("latin-1") + text)


def write_file_atomically(path, text):
    temporary = path + ".tmp"
    with open(temporary, "w") as f:
        f.write(text)
    os.replace(temporary, path)


def read_int(path):
    try:
        with open(path) as f:
            return int(f.read().strip())
    except (OSError, ValueError):
        return None


def remove_state(state_dir):
    for name in ("port", "pid", "tls-ports", "silent-ports", "proxy-ports"):
        try:
            os.remove(os.path.join(state_dir, name))
        except FileNotFoundError:
            pass


def serving_pid(state_dir):
    """The pid of the live server of state_dir, or None."""
    pid = read_int(os.path.join(state_dir, "pid"))
    if pid is None:
        return None
    try:
        with open("/proc/%d/cmdline" % pid, "rb") as f:
            args = f.read().split(b"\0")
    except OSError:
        return None
    if b"serve" not in args or os.fsencode(state_dir) not in args:
        return None
    return pid


def command_stop(state_dir, tls_dir=None):
    pid = serving_pid(state_dir)
    if pid is not None:
        os.kill(pid, signal.SIGTERM)
        deadline = time.monotonic() + STOP_TIMEOUT_SECONDS
        while serving_pid(state_dir) == pid and time.monotonic() < deadline:
            time.sleep(0.05)
        if serving_pid(state_dir) == pid:
            os.kill(pid, signal.SIGKILL)
    remove_state(state_dir)
    return 0


def answers(port):
    try:
        with socket.create_connection((HOST, port), timeout=5) as sock:
            sock.sendall(b"GET /bytes/1 HTTP/1.1\r\nHost: test\r\nConnection: close\r\n\r\n")
            return sock.recv(64).startswith(b"HTTP/1.1 200")
    except OSError:
        return False


def command_start(state_dir, tls_dir):
    os.makedirs(state_dir, exist_ok=True)
    command_stop(state_dir)
    error_path = os.path.join(state_dir, "server.err")
    tls_args = ["--tls-dir", tls_dir] if tls_dir else []
    with open(error_path, "wb") as errors:
        process = subprocess.Popen(
            [sys.executable, os.path.abspath(__file__), "serve", "--state-dir", state_dir] + tls_args,
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=errors,
            cwd="/", start_new_session=True, close_fds=True)
    deadline = time.monotonic() + START_TIMEOUT_SECONDS
    while time.monotonic() < deadline:
        if process.poll() is not None:
            break
        port = read_int(os.path.join(state_dir, "port"))
        if port is not None and answers(port):
            print("scenario server: pid %d, http://%s:%d/" % (process.pid, HOST, port))
            return 0
        time.sleep(0.05)
    if process.poll() is None:
        process.kill()
    with open(error_path, "rb") as errors:
        sys.stderr.write(errors.read().decode("utf-8", "replace"))
    sys.stderr.write("scenario server did not start\n")
    return 1


def command_serve(state_dir, tls_dir):
    server = Server(state_dir, tls_dir)
    server.publish()
    server.run()
    return 0


def main():
    parser = argparse.ArgumentParser(description="HTTP scenario server for the tests")
    parser.add_argument("command", choices=["start", "stop", "serve"])
    parser.add_argument("--state-dir", required=True)
    parser.add_argument("--tls-dir")
    args = parser.parse_args()
    state_dir = os.path.abspath(args.state_dir)
    tls_dir = os.path.abspath(args.tls_dir) if args.tls_dir else None
    commands = {"start": command_start, "stop": command_stop, "serve": command_serve}
    return commands[args.command](state_dir, tls_dir)


if __name__ == "__main__":
    sys.exit(main())
