#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Holds many connections to a server, each of which sends half a request and then nothing, as a
slow client or an attacker would, and reports how many the server has closed as time goes on.

    slow-clients.py HOST PORT [--count 1500] [--source 127.0.0.1] [--hold 30]

Run it against a server of your own on loopback only. Meanwhile, time a normal request by hand:
    time curl -sS -m 20 http://HOST:PORT/healthz
"""
import argparse
import errno
import resource
import selectors
import socket
import time


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("host")
    parser.add_argument("port", type=int)
    parser.add_argument("--count", type=int, default=1500)
    parser.add_argument("--source", default=None, help="local address to connect from")
    parser.add_argument("--hold", type=float, default=30.0, help="seconds to keep watching")
    args = parser.parse_args()

    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    want = min(hard, args.count + 64)
    if soft < want:
        resource.setrlimit(resource.RLIMIT_NOFILE, (want, hard))

    half = b"GET /phb.php HTTP/1.1\r\nHost: " + args.host.encode() + b"\r\nUser-Agent: slow"
    sel = selectors.DefaultSelector()
    start = time.monotonic()
    # All connects at once, without waiting: those the server does not accept wait in its backlog
    # or keep retrying, and send their half request as soon as they get through.
    for _ in range(args.count):
        s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        s.setblocking(False)
        if args.source:
            s.bind((args.source, 0))
        rc = s.connect_ex((args.host, args.port))
        if rc not in (0, errno.EINPROGRESS):
            s.close()
            continue
        sel.register(s, selectors.EVENT_WRITE, "connecting")

    connected = closed = failed = 0
    deadline = start + args.hold
    next_report = time.monotonic() + 1
    while time.monotonic() < deadline:
        for key, _ in sel.select(timeout=0.2):
            s = key.fileobj
            if key.data == "connecting":
                if s.getsockopt(socket.SOL_SOCKET, socket.SO_ERROR) != 0:
                    sel.unregister(s)
                    s.close()
                    failed += 1
                    continue
                try:
                    s.send(half)
                except OSError:
                    pass
                connected += 1
                sel.modify(s, selectors.EVENT_READ, "open")
                continue
            try:
                data = s.recv(65536)
            except OSError:
                data = b""
            if not data:  # closed by the server (after an answer or not)
                sel.unregister(s)
                s.close()
                closed += 1
        if time.monotonic() >= next_report:
            print(f"{time.monotonic() - start:5.1f} s: {connected} connected, {connected - closed} "
                  f"of them still open, {closed} closed by the server, {failed} refused", flush=True)
            next_report += 1
    print(f"after {time.monotonic() - start:.1f} s: {connected} connected, {closed} closed by the "
          f"server, {failed} refused", flush=True)


if __name__ == "__main__":
    main()
