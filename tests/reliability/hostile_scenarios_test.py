#!/usr/bin/env python3
"""Checks that the scenario server's hostile answers are the bytes they claim to be.

usage: hostile_scenarios_test.py
The running server's port is read from the file named by CORVANE_SERVER_FILE.
"""

import gzip
import os
import socket
import unittest

HOST = "127.0.0.1"
HEAD_1000 = (b"HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n"
             b"Content-Length: 1000\r\n\r\n")


def pattern(count, offset=0):
    return bytes((offset + i) % 251 for i in range(count))


def exchange(path):
    """The raw answer to one GET, up to the server's close."""
    with open(os.environ["CORVANE_SERVER_FILE"]) as f:
        port = int(f.read().strip())
    with socket.create_connection((HOST, port), timeout=60) as sock:
        sock.sendall(b"GET %s HTTP/1.1\r\nHost: t\r\nConnection: close\r\n\r\n" % path.encode("latin-1"))
        data = b""
        while True:
            piece = sock.recv(65536)
            if not piece:
                return data
            data += piece


class Cuts(unittest.TestCase):
    def test_cut_points_are_where_the_table_says(self):
        self.assertEqual(81, len(HEAD_1000))
        for cut in (0, 5, 17, 30, 57, 79):
            with self.subTest(head=cut):
                self.assertEqual(HEAD_1000[:cut], exchange("/cut/1000?head=%d" % cut))
        for cut in (0, 500, 999):
            with self.subTest(body=cut):
                self.assertEqual(HEAD_1000 + pattern(cut), exchange("/cut/1000?body=%d" % cut))

    def test_chunked_cut_counts_the_encoded_body(self):
        raw = exchange("/cut/1000?body=1007&mode=chunked")
        head, _, body = raw.partition(b"\r\n\r\n")
        self.assertIn(b"Transfer-Encoding: chunked", head)
        self.assertEqual(b"3e8\r\n" + pattern(1000) + b"\r\n", body)


class RawLines(unittest.TestCase):
    def test_values_are_sent_unchanged(self):
        cases = [
            ("/length/10?value=99999999999999999999", b"\r\nContent-Length: 99999999999999999999\r\n"),
            ("/badrange/10?value=bytes%20500-599/1000&from=500", b"\r\nContent-Range: bytes 500-599/1000\r\n"),
            ("/rawstatus/10?line=%01%02%FF%FE", b"\x01\x02\xff\xfe\r\n"),
        ]
        for path, line in cases:
            with self.subTest(path=path):
                raw = exchange(path)
                self.assertIn(line, raw.partition(b"\r\n\r\n")[0] + b"\r\n")
        self.assertTrue(exchange("/badrange/10?value=x&from=500").endswith(pattern(10, 500)))

    def test_big_and_many_header_lines(self):
        head = exchange("/bigheader/1048576").partition(b"\r\n\r\n")[0]
        self.assertIn(b"X-Big: " + b"b" * 1048576 + b"\r\n", head)
        head = exchange("/manyheaders/10000").partition(b"\r\n\r\n")[0]
        self.assertEqual(10000, head.count(b"\r\nX-Line-"))


class Bodies(unittest.TestCase):
    def test_broken_chunks_carry_the_pattern(self):
        cases = [("hex", b"zz\r\n"), ("huge", b"ffffffffffffffffffff\r\n"), ("negative", b"-5\r\n"),
                 ("nocrlf", b"64\r\n"), ("cut", b"6e\r\n"), ("noend", b"64\r\n")]
        for kind, start in cases:
            with self.subTest(kind=kind):
                body = exchange("/badchunk/100?kind=%s" % kind).partition(b"\r\n\r\n")[2]
                self.assertTrue(body.startswith(start + pattern(100)), body[:30])
                self.assertEqual(kind == "nocrlf", body.endswith(b"\r\n0\r\n\r\n"))

    def test_gzip_body_decodes_to_the_pattern_unless_corrupt(self):
        self.assertEqual(pattern(100000), gzip.decompress(exchange("/gzip/100000").partition(b"\r\n\r\n")[2]))
        with self.assertRaises(Exception):
            gzip.decompress(exchange("/gzip/100000?corrupt=1").partition(b"\r\n\r\n")[2])

    def test_loop_points_at_itself(self):
        self.assertIn(b"\r\nLocation: /loop\r\n", exchange("/loop"))

    def test_trickle_sends_the_pattern(self):
        self.assertTrue(exchange("/trickle/300?delay=0").endswith(b"\r\n\r\n" + pattern(300)))


if __name__ == "__main__":
    unittest.main()
