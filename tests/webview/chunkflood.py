#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
# A server that answers one GET with a chunked body whose chunks carry one byte each and an
# extension of the given size, as fast as the client reads, until the client hangs up; then it says
# how many bytes it sent. With httpget_probe, it shows what such a server costs the panel.
#
# Usage: chunkflood.py [extension-bytes [port]]   (default 61440, 8099; 0 for none)
import socket
import sys
import time

ext = int(sys.argv[1]) if len(sys.argv) > 1 else 60 * 1024
port = int(sys.argv[2]) if len(sys.argv) > 2 else 8099
# Chunk lines of "1" and `ext` bytes of extension (none below 4): ";e=eee..."
piece = b"1" + (b";e=" + b"e" * (ext - 3) if ext >= 4 else b"") + b"\r\nx\r\n"
burst = piece * max(1, (1 << 20) // len(piece))

server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
server.bind(("127.0.0.1", port))
server.listen(1)
print(f"listening on 127.0.0.1:{port}, chunk lines of {len(piece) - 5} bytes", flush=True)
conn, _ = server.accept()
conn.settimeout(30)
request = b""
while b"\r\n\r\n" not in request and len(request) < 65536:
    data = conn.recv(4096)
    if not data:
        break
    request += data
sent = 0
start = time.monotonic()
try:
    sent += conn.send(b"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n")
    while time.monotonic() - start < 30:
        sent += conn.send(burst)
except OSError:
    pass
print(f"sent {sent} bytes ({sent / 1e6:.1f} MB) in {time.monotonic() - start:.2f} s", flush=True)
