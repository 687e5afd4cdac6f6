#!/usr/bin/env python3
"""Checks the scenario server's answers on the wire.

usage: scenario_server_test.py PATH/TO/scenario_server.py
The running server's port is read from the file named by CORVANE_SERVER_FILE.
"""

import http.client
import os
import socket
import subprocess
import sys
import tempfile
import time
import unittest

SERVER_SCRIPT = None
HOST = "127.0.0.1"
WAIT_SECONDS = 60
# Longer than any slow answer takes beyond its own time on a busy machine, and short of a hang.
HANG_SECONDS = 30


def server_port():
    with open(os.environ["CORVANE_SERVER_FILE"]) as f:
        return int(f.read().strip())


def pattern(count, offset=0):
    period = bytes(range(251))
    start = offset % 251
    repeated = period * ((start + count) // 251 + 1)
    return repeated[start:start + count]


def connect(port=None):
    return socket.create_connection((HOST, port or server_port()), timeout=WAIT_SECONDS)


def read_to_end(sock):
    data = b""
    while True:
        piece = sock.recv(65536)
        if not piece:
            return data
        data += piece


def split_response(raw):
    head, _, body = raw.partition(b"\r\n\r\n")
    lines = head.decode("latin-1").split("\r\n")
    status = int(lines[0].split(" ")[1])
    headers = {}
    for line in lines[1:]:
        name, _, value = line.partition(":")
        headers.setdefault(name.strip().lower(), []).append(value.strip())
    return status, headers, body


def exchange(request):
    """Sends one raw request and returns the whole raw answer up to the server's close."""
    with connect() as sock:
        sock.sendall(request)
        return read_to_end(sock)


def sent(tag):
    """The server's record of its answer to the request tagged so."""
    status, _, body = get("/sent/" + tag)
    if status != 200:
        raise AssertionError("no record of what was sent for " + tag)
    facts, _, head = body.partition(b"\n\n")
    record = {"head": head}
    for line in facts.decode().split("\n"):
        name, _, value = line.partition(" ")
        record[name] = float(value) if name != "bytes" else int(value)
    return record


def get(path, headers=None, method="GET"):
    connection = http.client.HTTPConnection(HOST, server_port(), timeout=WAIT_SECONDS)
    try:
        connection.request(method, path, headers=headers or {})
        response = connection.getresponse()
        return response.status, response, response.read()
    finally:
        connection.close()


class Bodies(unittest.TestCase):
    def test_framings_deliver_the_pattern(self):
        cases = [
            ("/bytes/0", "content-length"),
            ("/bytes/100000", "content-length"),
            ("/bytes/100000?mode=close", "close"),
            ("/bytes/100000?mode=chunked", "chunked"),
            ("/bytes/1000?mode=chunked&chunk=7", "chunked"),
            ("/bytes/0?mode=chunked", "chunked"),
        ]
        for path, framing in cases:
            with self.subTest(path=path):
                status, response, body = get(path)
                self.assertEqual(200, status)
                self.assertEqual(pattern(int(path.split("/")[2].split("?")[0])), body)
                self.assertEqual(framing == "content-length", response.getheader("Content-Length") is not None)
                self.assertEqual(framing == "chunked", response.getheader("Transfer-Encoding") == "chunked")

    def test_large_body_arrives_whole(self):
        size = 256 * 1024 * 1024
        connection = http.client.HTTPConnection(HOST, server_port(), timeout=WAIT_SECONDS)
        connection.request("GET", "/bytes/%d" % size)
        response = connection.getresponse()
        received = 0
        while True:
            piece = response.read(4 * 1024 * 1024)
            if not piece:
                break
            self.assertEqual(pattern(len(piece), received), piece)
            received += len(piece)
        connection.close()
        self.assertEqual(size, received)

    def test_head_sends_headers_only_and_keeps_the_connection(self):
        with connect() as sock:
            sock.sendall(b"HEAD /bytes/5000 HTTP/1.1\r\nHost: t\r\n\r\n"
                         b"GET /bytes/3 HTTP/1.1\r\nHost: t\r\nConnection: close\r\n\r\n")
            raw = read_to_end(sock)
        first, _, second = raw.partition(b"\r\n\r\n")
        self.assertIn(b"Content-Length: 5000", first)
        self.assertTrue(second.startswith(b"HTTP/1.1 200 OK\r\n"), second[:40])
        self.assertTrue(second.endswith(b"\r\n\r\n" + pattern(3)))


class Statuses(unittest.TestCase):
    def test_status_and_body(self):
        cases = [
            ("/status/200?body=10", 200, pattern(10)),
            ("/status/404?body=3000", 404, pattern(3000)),
            ("/status/500?body=0", 500, b""),
            ("/status/503", 503, b"status 503\n"),
            ("/status/599", 599, b"status 599\n"),
            ("/status/204?body=10", 204, b""),
        ]
        for path, code, body in cases:
            with self.subTest(path=path):
                status, _, received = get(path)
                self.assertEqual(code, status)
                self.assertEqual(body, received)

    def test_bad_arguments_are_refused(self):
        cases = [
            ("/nothing/here", 404),
            ("/", 404),
            ("/bytes/abc", 400),
            ("/bytes", 400),
            ("/bytes/10?mode=sideways", 400),
            ("/status/99", 400),
            ("/status/600", 400),
            ("/drop/10", 400),
            ("/slow/10/0", 400),
            ("/stall/100000", 400),
        ]
        for path, code in cases:
            with self.subTest(path=path):
                status, _, _ = get(path)
                self.assertEqual(code, status)

    def test_malformed_request_is_refused(self):
        for request in (b"GARBAGE\r\n\r\n", b"GET /echo HTTP/1.1\r\nno colon here\r\n\r\n"):
            with self.subTest(request=request):
                status, _, _ = split_response(exchange(request))
                self.assertEqual(400, status)


class Redirects(unittest.TestCase):
    def follow(self, path):
        hops = 0
        while True:
            status, response, body = get(path)
            if status != 302:
                return hops, status, body
            hops += 1
            path = response.getheader("Location")
            self.assertLess(hops, 100)

    def test_chain_has_the_asked_hops(self):
        cases = [
            ("/redirect/0?to=/bytes/7", 0, pattern(7)),
            ("/redirect/1?to=/bytes/7", 1, pattern(7)),
            ("/redirect/5?to=/bytes/50%3Fmode%3Dchunked", 5, pattern(50)),
            ("/redirect/2", 2, pattern(100)),
            ("/redirect/2?to=/status/404", 2, b"status 404\n"),
        ]
        for path, hops, body in cases:
            with self.subTest(path=path):
                followed, _, received = self.follow(path)
                self.assertEqual(hops, followed)
                self.assertEqual(body, received)


class Ranges(unittest.TestCase):
    def test_range_answers(self):
        size = 1000
        cases = [
            (None, 200, None, 0, size),
            ("bytes=0-99", 206, "bytes 0-99/1000", 0, 100),
            ("bytes=500-", 206, "bytes 500-999/1000", 500, 500),
            ("bytes=-10", 206, "bytes 990-999/1000", 990, 10),
            ("bytes=-5000", 206, "bytes 0-999/1000", 0, 1000),
            ("bytes=990-5000", 206, "bytes 990-999/1000", 990, 10),
            ("bytes=999-999", 206, "bytes 999-999/1000", 999, 1),
            ("bytes=1000-", 416, "bytes */1000", 0, 0),
            ("bytes=-0", 416, "bytes */1000", 0, 0),
            ("bytes=20-10", 200, None, 0, size),
            ("bytes=0-1,5-6", 200, None, 0, size),
            ("items=0-5", 200, None, 0, size),
        ]
        for header, code, content_range, offset, count in cases:
            with self.subTest(range=header):
                status, response, body = get("/range/%d" % size, {"Range": header} if header else {})
                self.assertEqual(code, status)
                self.assertEqual(content_range, response.getheader("Content-Range"))
                self.assertEqual(pattern(count, offset), body)

    def test_norange_ignores_range(self):
        status, response, body = get("/norange/3000", {"Range": "bytes=100-199"})
        self.assertEqual(200, status)
        self.assertIsNone(response.getheader("Content-Range"))
        self.assertEqual(pattern(3000), body)


class Faults(unittest.TestCase):
    def test_drop_sends_part_then_closes(self):
        for announced, sent in ((1000, 0), (1000, 400), (100000, 99999)):
            with self.subTest(announced=announced, sent=sent):
                status, headers, body = split_response(
                    exchange(b"GET /drop/%d/%d HTTP/1.1\r\nHost: t\r\n\r\n" % (announced, sent)))
                self.assertEqual(200, status)
                self.assertEqual([str(announced)], headers["content-length"])
                self.assertEqual(pattern(sent), body)

    def test_stall_sends_headers_then_closes_by_itself(self):
        status, headers, body = split_response(exchange(b"GET /stall/1 HTTP/1.1\r\nHost: t\r\n\r\n"))
        self.assertEqual(200, status)
        self.assertEqual(["100"], headers["content-length"])
        self.assertEqual(b"", body)

    def test_slow_body_is_complete(self):
        status, _, body = get("/slow/3000/10000")
        self.assertEqual(200, status)
        self.assertEqual(pattern(3000), body)


class Headers(unittest.TestCase):
    def test_extra_lines_are_sent_raw(self):
        raw = exchange(b"GET /header?line=X-One:%20first&line=X-Two:second%20value&line=Odd%20line "
                       b"HTTP/1.1\r\nHost: t\r\nConnection: close\r\n\r\n")
        head, _, body = raw.partition(b"\r\n\r\n")
        lines = head.split(b"\r\n")
        self.assertIn(b"X-One: first", lines)
        self.assertIn(b"X-Two:second value", lines)
        self.assertIn(b"Odd line", lines)
        self.assertEqual(b"ok", body)


class Echo(unittest.TestCase):
    def test_echo_returns_the_raw_request(self):
        cases = [
            b"GET /echo HTTP/1.1\r\nHost: t\r\nX-Custom:  spaced  \r\nConnection: close\r\n\r\n",
            b"POST /echo?a=1 HTTP/1.1\r\nHost: t\r\nContent-Length: 11\r\nConnection: close\r\n\r\nhello\0world",
            b"PUT /echo HTTP/1.1\r\nHost: t\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n"
            b"5\r\nhello\r\n3;ext=1\r\nabc\r\n0\r\nTrailer: x\r\n\r\n",
        ]
        for request in cases:
            with self.subTest(request=request[:20]):
                status, headers, body = split_response(exchange(request))
                self.assertEqual(200, status)
                self.assertEqual([str(len(request))], headers["content-length"])
                self.assertEqual(request, body)

    def test_expect_continue_gets_an_interim_answer(self):
        head = b"POST /echo HTTP/1.1\r\nHost: t\r\nContent-Length: 4\r\nExpect: 100-continue\r\nConnection: close\r\n\r\n"
        with connect() as sock:
            sock.sendall(head)
            self.assertEqual(b"HTTP/1.1 100 Continue\r\n\r\n", sock.recv(25))
            sock.sendall(b"body")
            status, _, body = split_response(read_to_end(sock))
        self.assertEqual(200, status)
        self.assertEqual(head + b"body", body)

    def test_head_echo_announces_the_length_only(self):
        request = b"HEAD /echo HTTP/1.1\r\nHost: t\r\nConnection: close\r\n\r\n"
        status, headers, body = split_response(exchange(request))
        self.assertEqual(200, status)
        self.assertEqual([str(len(request))], headers["content-length"])
        self.assertEqual(b"", body)


class Fixtures(unittest.TestCase):
    """The behaviours other tests rely on without seeing them: the spelling of header names and
    the time the slow answers take."""

    def test_names_send_the_spelling_asked_for(self):
        cases = [
            ("", ["Content-Type", "Content-Length"]),
            ("lower", ["content-type", "content-length"]),
            ("upper", ["CONTENT-TYPE", "CONTENT-LENGTH"]),
            ("mixed", ["CoNtEnT-TyPe", "CoNtEnT-LeNgTh"]),
        ]
        for names, expected in cases:
            with self.subTest(names=names):
                raw = exchange(b"GET /bytes/10?names=%s HTTP/1.1\r\nHost: t\r\nConnection: close\r\n\r\n"
                               % names.encode())
                head = raw.partition(b"\r\n\r\n")[0].decode("latin-1").split("\r\n")
                self.assertEqual(expected, [line.partition(":")[0] for line in head[1:]])

    # A lower bound on the time an answer takes, and a generous upper one that only a hang
    # passes, measured by the client and as the server's record of what it sent.
    def test_slow_answers_take_the_time_asked_for(self):
        cases = [
            ("/trickle/10?delay=300", 10, 2.7),
            ("/slow/3000/1000", 3000, 2.9),
            ("/pause/1000/2?at=400", 1000, 2.0),
        ]
        for index, (path, size, seconds) in enumerate(cases):
            with self.subTest(path=path):
                tag = "fixture-time-%d-%d" % (os.getpid(), index)
                began = time.monotonic()
                status, _, body = get(path + "&tag=" + tag if "?" in path else path + "?tag=" + tag)
                took = time.monotonic() - began
                self.assertEqual(200, status)
                self.assertEqual(pattern(size), body)
                self.assertGreaterEqual(took, seconds)
                self.assertLess(took, seconds + HANG_SECONDS)
                record = sent(tag)
                self.assertEqual(size, record["bytes"])
                self.assertGreaterEqual(record["seconds"], seconds)

    def test_stall_keeps_silent_for_the_time_asked_for(self):
        began = time.monotonic()
        exchange(b"GET /stall/2 HTTP/1.1\r\nHost: t\r\n\r\n")
        took = time.monotonic() - began
        self.assertGreaterEqual(took, 2.0)
        self.assertLess(took, 2.0 + HANG_SECONDS)

    def test_the_record_holds_the_head_as_sent(self):
        tag = "fixture-head-%d" % os.getpid()
        raw = exchange(b"GET /bytes/30?names=upper&tag=%s HTTP/1.1\r\nHost: t\r\nConnection: close\r\n\r\n"
                       % tag.encode())
        record = sent(tag)
        self.assertEqual(raw.partition(b"\r\n\r\n")[0] + b"\r\n\r\n", record["head"])
        self.assertEqual(30, record["bytes"])


class Concurrency(unittest.TestCase):
    def test_two_hundred_connections_are_served_at_once(self):
        # Every connection is open with a half-sent request before any is finished, and
        # they are finished last first: a server that handled them one by one would wait.
        count = 200
        sockets = [connect() for _ in range(count)]
        try:
            for index, sock in enumerate(sockets):
                sock.sendall(b"GET /bytes/%d HTTP/1.1\r\nHost: t\r\n" % (1000 + index))
            for index in reversed(range(count)):
                sockets[index].sendall(b"Connection: close\r\n\r\n")
                status, _, body = split_response(read_to_end(sockets[index]))
                self.assertEqual(200, status)
                self.assertEqual(pattern(1000 + index), body)
        finally:
            for sock in sockets:
                sock.close()


class Lifecycle(unittest.TestCase):
    def run_command(self, command, state_dir):
        return subprocess.run([sys.executable, SERVER_SCRIPT, command, "--state-dir", state_dir],
                              stdout=subprocess.DEVNULL, timeout=WAIT_SECONDS).returncode

    def test_start_serves_and_stop_ends_it(self):
        with tempfile.TemporaryDirectory() as state_dir:
            self.assertEqual(0, self.run_command("start", state_dir))
            with open(os.path.join(state_dir, "port")) as f:
                port = int(f.read())
            with connect(port) as sock:
                sock.sendall(b"GET /bytes/4 HTTP/1.1\r\nHost: t\r\nConnection: close\r\n\r\n")
                self.assertTrue(read_to_end(sock).endswith(pattern(4)))
            self.assertEqual(0, self.run_command("stop", state_dir))
            self.assertFalse(os.path.exists(os.path.join(state_dir, "port")))
            with self.assertRaises(ConnectionRefusedError):
                connect(port).close()
            self.assertEqual(0, self.run_command("stop", state_dir))


if __name__ == "__main__":
    SERVER_SCRIPT = sys.argv.pop(1)
    unittest.main(verbosity=2)
