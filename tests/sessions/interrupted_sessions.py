#!/usr/bin/env python3
"""Sessions that do not end with EXIT: stopped by Ctrl-C, and ended by the
end of input at a terminal.

- Ctrl-C (SIGINT) in the middle of a session: the side listing holds every
  cell table written before the signal (records reach the file as they are
  made), and the user log every line.
- Ctrl-D at the prompt of a terminal: the program writes a line end behind
  the prompt, so that the shell's prompt starts a line of its own, and ends
  with status 0.

Usage: interrupted_sessions.py PROGRAM DATA_DIR
"""
import os
import pty
import shutil
import signal
import subprocess
import sys
import tempfile
import time

PROMPT_END = b":Quillmarker>"
WAIT = 60.0  # seconds to wait for the program's answer before failing


def read_until(fd, *wanted):
    """Reads FD until the texts WANTED have appeared in that order; returns
    what was read."""
    got = b""
    deadline = time.monotonic() + WAIT

    def seen():
        at = 0
        for w in wanted:
            at = got.find(w, at)
            if at < 0:
                return False
            at += len(w)
        return True

    while not seen():
        if time.monotonic() > deadline:
            raise AssertionError("no %r in %r" % (wanted, got[-400:]))
        try:
            chunk = os.read(fd, 4096)
        except OSError:  # a pty whose other end has closed
            break
        if not chunk:
            raise AssertionError("output ended without %r: %r" % (wanted, got[-400:]))
        got += chunk
    return got


def ctrl_c_keeps_the_side_listing(prog, data, work):
    run = os.path.join(work, "kill")
    os.mkdir(run)
    shutil.copy(os.path.join(data, "cif", "rutile.cif"), run)
    out_r, out_w = os.pipe()
    p = subprocess.Popen([prog], cwd=run, stdin=subprocess.PIPE, stdout=out_w, stderr=subprocess.DEVNULL)
    os.close(out_w)
    p.stdin.write(b"READ CIF\nrutile\nCALC BONDS\n1.8,2.1\n")
    p.stdin.flush()
    # The report, then the prompt that waits for the next line.
    read_until(out_r, b"BOND CALCULATION COMPLETE", PROMPT_END)
    p.send_signal(signal.SIGINT)
    p.wait(WAIT)
    os.close(out_r)
    listing = open(os.path.join(run, "quillmarker.lis")).read()
    assert " real cell" in listing and " reciprocal space:" in listing, "side listing: %r" % listing
    log = open(os.path.join(run, "rutile.LOG")).read()
    assert "1.8,2.1" in log, "user log: %r" % log


def ctrl_d_at_a_terminal_ends_the_line(prog, work):
    run = os.path.join(work, "eof")
    os.mkdir(run)
    pid, fd = pty.fork()
    if pid == 0:
        os.chdir(run)
        os.execv(prog, [prog])
    read_until(fd, PROMPT_END)
    os.write(fd, b"\x04")  # Ctrl-D at the start of a line: the end of input
    rest = b""
    while True:
        try:
            chunk = os.read(fd, 4096)
        except OSError:
            break
        if not chunk:
            break
        rest += chunk
    _, status = os.waitpid(pid, 0)
    os.close(fd)
    assert os.WIFEXITED(status) and os.WEXITSTATUS(status) == 0, "status %r" % status
    # The terminal echoes Ctrl-D as nothing or as "^D" (and backspaces).
    rest = rest.replace(b"^D", b"").replace(b"\x08", b"")
    assert rest == b"\r\n", "after the prompt: %r" % rest


def main():
    prog, data = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    work = tempfile.mkdtemp()
    try:
        ctrl_c_keeps_the_side_listing(prog, data, work)
        ctrl_d_at_a_terminal_ends_the_line(prog, work)
    finally:
        shutil.rmtree(work)


if __name__ == "__main__":
    main()
