#!/usr/bin/env python3
"""Starts the program with a standard output that a shell cannot set up.

    start.py WAY OUT ERR COMMAND [ARG...]

WAY is one of:
  nonblocking-full-pipe  standard output is a pipe in non-blocking mode that
                         is already full when the program starts, and is
                         drained only after a pause
  console                standard input and output are a pseudo-terminal that
                         never types, as in a terminal window

What reached standard output goes to the file OUT (for the pipe, the bytes
after those that filled it, which must have arrived intact; for the console,
what the terminal shows, without its control sequences and carriage returns),
and standard error to the file ERR. The exit status is the program's, or 1
with a message when something else went wrong.
"""

import errno
import fcntl
import os
import re
import select
import subprocess
import sys
import termios
import time

# How long the program is given to end, and how long a quiet terminal is
# read once it has ended.
TIME_LIMIT = 30
QUIET = 1.0


def fail(message):
    print(f"start.py: {message}", file=sys.stderr)
    sys.exit(1)


def read_until_end(fd, stop):
    """Reads fd until it ends, or until `stop()` holds and nothing more comes
    for QUIET seconds."""
    data = bytearray()
    deadline = time.monotonic() + TIME_LIMIT
    while time.monotonic() < deadline:
        ready, _, _ = select.select([fd], [], [], QUIET)
        if not ready:
            if stop():
                break
            continue
        try:
            chunk = os.read(fd, 65536)
        except OSError as error:
            if error.errno == errno.EIO:  # the terminal's last other end closed
                break
            raise
        if not chunk:
            break
        data += chunk
    return bytes(data)


def finish(process, received, out):
    try:
        status = process.wait(timeout=TIME_LIMIT)
    except subprocess.TimeoutExpired:
        process.kill()
        fail(f"the program did not end within {TIME_LIMIT} s")
    with open(out, "wb") as f:
        f.write(received)
    sys.exit(status if status >= 0 else 128 - status)


def nonblocking_full_pipe(command, out, err):
    reader, writer = os.pipe()
    os.set_blocking(writer, False)
    filled = bytearray()
    pattern = bytes(range(256)) * 16
    try:
        while True:
            filled += pattern[: os.write(writer, pattern)]
    except BlockingIOError:
        pass
    with open(err, "wb") as error_file:
        process = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=writer,
                                   stderr=error_file)
    os.close(writer)
    time.sleep(0.5)
    received = read_until_end(reader, lambda: process.poll() is not None)
    if received[: len(filled)] != filled:
        fail(f"the {len(filled)} bytes in the pipe before the program started did not arrive intact")
    finish(process, received[len(filled):], out)


# Control sequences a terminal acts on rather than shows: CSI (ESC [ ... final
# byte), OSC (ESC ] ... BEL or ESC \), and two-byte escapes such as ESC 7.
CONTROL = re.compile(rb"\x1b\[[0-?]*[ -/]*[@-~]|\x1b\][^\x07\x1b]*(?:\x07|\x1b\\)|\x1b[ -/]*[0-~]")


def console(command, out, err):
    controller, terminal = os.openpty()

    def take_terminal():
        fcntl.ioctl(0, termios.TIOCSCTTY, 0)

    with open(err, "wb") as error_file:
        process = subprocess.Popen(command, stdin=terminal, stdout=terminal, stderr=error_file,
                                   start_new_session=True, preexec_fn=take_terminal)
    os.close(terminal)
    shown = read_until_end(controller, lambda: process.poll() is not None)
    finish(process, CONTROL.sub(b"", shown).replace(b"\r", b""), out)


def main():
    if len(sys.argv) < 5:
        fail("usage: start.py WAY OUT ERR COMMAND [ARG...]")
    way, out, err, command = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4:]
    ways = {"nonblocking-full-pipe": nonblocking_full_pipe, "console": console}
    if way not in ways:
        fail(f"no such way: {way}")
    ways[way](command, out, err)


if __name__ == "__main__":
    main()
