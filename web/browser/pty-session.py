#!/usr/bin/env python3
"""Runs a program on a pseudo-terminal and types at it as a person would.

    pty-session.py PROGRAM < SCRIPT

SCRIPT is JSON: a list of [text, keys] steps. Each step waits until `text` has appeared
on the screen after what the previous step waited for (carriage returns left out), then
types `keys`. Once the steps are done it reads until the program ends, and prints JSON:
{"screen": everything the terminal received, "status": the exit status}. The terminal
keeps a new pseudo-terminal's settings: canonical input with echo, CR LF on output.
"""
import json
import os
import pty
import select
import sys
import time


def main():
    program = sys.argv[1]
    steps = json.load(sys.stdin)
    pid, master = pty.fork()
    if pid == 0:
        os.execv(program, [program])
    received = b""
    seen = 0

    def read_some(timeout):
        nonlocal received
        ready, _, _ = select.select([master], [], [], timeout)
        if not ready:
            return False
        try:
            chunk = os.read(master, 4096)
        except OSError:  # the program has ended and the terminal is gone
            return False
        received += chunk
        return bool(chunk)

    for text, keys in steps:
        wanted = text.encode()
        deadline = time.monotonic() + 10
        while (at := received.replace(b"\r", b"").find(wanted, seen)) < 0:
            left = deadline - time.monotonic()
            if left <= 0 or not read_some(left):
                sys.exit(f"never saw {text!r}")
        seen = at + len(wanted)
        os.write(master, keys.encode())
    while read_some(10):
        pass
    _, raw = os.waitpid(pid, 0)
    status = os.waitstatus_to_exitcode(raw)
    json.dump({"screen": received.decode("latin-1"), "status": status}, sys.stdout)


main()
