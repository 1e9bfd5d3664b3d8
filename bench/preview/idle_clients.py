#!/usr/bin/env python3
"""Holds many idle connections open against a local HTTP server.

idle_clients.py PORT COUNT [SOURCE_ADDRESS]

Every connection sends nothing. One that the server closes is opened again,
so COUNT connections keep pressing on the server until this program gets
SIGTERM or SIGINT. Connects to 127.0.0.1 only; SOURCE_ADDRESS (another
loopback address such as 127.0.0.2) makes the clients look like a different
machine. Prints the number of reconnections when it ends.
"""
import resource
import selectors
import signal
import socket
import sys
import time


def main():
    port = int(sys.argv[1])
    count = int(sys.argv[2])
    source = sys.argv[3] if len(sys.argv) > 3 else None
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))

    stop = False

    def on_stop(*_):
        nonlocal stop
        stop = True

    signal.signal(signal.SIGTERM, on_stop)
    signal.signal(signal.SIGINT, on_stop)

    sel = selectors.DefaultSelector()
    reconnects = 0
    refused = 0

    def open_one():
        nonlocal refused
        s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        if source:
            s.bind((source, 0))
        try:
            s.connect(("127.0.0.1", port))
        except OSError:
            refused += 1
            s.close()
            return False
        s.setblocking(False)
        sel.register(s, selectors.EVENT_READ)
        return True

    opened = 0
    while opened < count and not stop:
        if open_one():
            opened += 1
        else:
            time.sleep(0.01)
    print(f"idle: {opened} connections open", flush=True)

    while not stop:
        for key, _ in sel.select(timeout=0.2):
            s = key.fileobj
            try:
                data = s.recv(4096)
            except OSError:
                data = b""
            if not data:
                sel.unregister(s)
                s.close()
                reconnects += 1
                if not stop:
                    open_one()
    print(f"idle: {reconnects} reconnections, {refused} refused connects", flush=True)


if __name__ == "__main__":
    main()
