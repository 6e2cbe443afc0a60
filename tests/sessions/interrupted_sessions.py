#!/usr/bin/env python3
"""Sessions that do not end with EXIT: stopped by Ctrl-C, and ended by the
end of input at a terminal.

- Ctrl-C (SIGINT) in the middle of a session: the side listing holds every
  cell table written before the signal (records reach the file as they are
  made), and the user log every line.
- Ctrl-C at a terminal while CALC BONDS prints its report over a long
  series: the user log holds every line the terminal showed, up to the last
  row shown (whole, or as far as the terminal got), and the program ends as
  SIGINT ends it; SIGTERM likewise.
- Ctrl-D at the prompt of a terminal: the program writes a line end behind
  the prompt, so that the shell's prompt starts a line of its own, and ends
  with status 0.

Where no terminal (pty) can be opened, as in a container without /dev/pts,
the sessions that need one are skipped (exit status 77) after the others ran.

Usage: interrupted_sessions.py PROGRAM DATA_DIR
"""
import os
import pty
import shutil
import signal
import subprocess
import sys
import tempfile
import termios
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


SERIES_BLOCKS = 500  # albite 500 times: a bond report of some 600 KB
SHOWN_BEFORE_STOP = 200 * 1024  # report bytes the terminal shows before the signal
WINDOW = b"1.5,1.9"


def albite_series(data, path):
    """Writes SERIES_BLOCKS copies of albite.cif, each a data block of its own."""
    text = open(os.path.join(data, "cif", "albite.cif")).read()
    body = text[text.index("data_global") + len("data_global"):]
    with open(path, "w") as f:
        for k in range(SERIES_BLOCKS):
            f.write("data_albite_%03d" % (k + 1) + body + "\n")


def start_at_a_terminal(prog, run):
    """The program on a pty in RUN; returns (pid, master fd). The terminal
    keeps the output it holds when Ctrl-C comes (NOFLSH) and echoes Ctrl-C
    as itself (no ECHOCTL), so that what is read from it is every byte the
    program wrote to it, and the one byte of the echo."""
    pid, fd = pty.fork()
    if pid == 0:
        os.chdir(run)
        attrs = termios.tcgetattr(0)
        attrs[3] = (attrs[3] | termios.NOFLSH) & ~termios.ECHOCTL
        termios.tcsetattr(0, termios.TCSANOW, attrs)
        os.execv(prog, [prog])
    return pid, fd


def read_to_end(fd):
    got = b""
    while True:
        try:
            chunk = os.read(fd, 65536)
        except OSError:
            break
        if not chunk:
            break
        got += chunk
    return got


def stop_in_a_long_report_keeps_the_shown_lines(prog, data, work, how):
    run = os.path.join(work, "report_" + how)
    os.mkdir(run)
    albite_series(data, os.path.join(run, "series.cif"))
    pid, fd = start_at_a_terminal(prog, run)
    read_until(fd, PROMPT_END)
    os.write(fd, b"READ CIF\n")
    read_until(fd, b"Enter name of data file: ")
    os.write(fd, b"series\n")
    read_until(fd, b"CURRENT REFERENCE DATA BLOCK IS:", PROMPT_END)
    os.write(fd, b"CALC BONDS\n")
    read_until(fd, b"<0.01,2.00>:")
    os.write(fd, WINDOW + b"\n")
    shown = read_until(fd, WINDOW + b"\r\n", b"BONDS FROM CENTRAL ATOM")
    while len(shown) - shown.index(WINDOW + b"\r\n") < SHOWN_BEFORE_STOP:
        chunk = os.read(fd, 4096)
        assert chunk, "output ended in the report"
        shown += chunk
    # The program now waits on the terminal, in the middle of the report.
    if how == "ctrl_c":
        os.write(fd, b"\x03")
        stop = signal.SIGINT
    else:
        os.kill(pid, signal.SIGTERM)
        stop = signal.SIGTERM
    shown += read_to_end(fd)
    _, status = os.waitpid(pid, 0)
    os.close(fd)
    assert os.WIFSIGNALED(status) and os.WTERMSIG(status) == stop, "status %r" % status
    # The terminal echoes Ctrl-C itself where it came in the output.
    shown = shown.replace(b"\r\n", b"\n").replace(b"\x03", b"")
    report = shown[shown.index(WINDOW + b"\n") + len(WINDOW) + 1:]
    assert b"CALCULATION COMPLETE" not in report, "the report ended before the signal"
    log = open(os.path.join(run, "series.LOG"), "rb").read()
    logged = log[log.index(b":" + WINDOW + b"\n") + len(WINDOW) + 2:]
    assert len(report) > SHOWN_BEFORE_STOP // 2, "report shown: %d bytes" % len(report)
    if not logged.startswith(report):
        at = next(k for k in range(min(len(report), len(logged)) + 1)
                  if k == len(report) or k == len(logged) or report[k] != logged[k])
        raise AssertionError("%s: the log (%d report bytes) lacks what the terminal showed (%d bytes) "
                             "from byte %d: shown %r, logged %r" % (how, len(logged), len(report), at,
                                                                   report[at:at + 80], logged[at:at + 80]))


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
        try:
            master, slave = os.openpty()
        except OSError as e:
            print("skipped: no terminal (pty) can be opened: %s" % e)
            sys.exit(77)
        os.close(master)
        os.close(slave)
        for how in ("ctrl_c", "sigterm"):
            stop_in_a_long_report_keeps_the_shown_lines(prog, data, work, how)
        ctrl_d_at_a_terminal_ends_the_line(prog, work)
    finally:
        shutil.rmtree(work)


if __name__ == "__main__":
    main()
