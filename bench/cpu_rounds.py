#!/usr/bin/python3
"""Times the program and its gemmi peers in CPU seconds; called by compare_with_gemmi.sh.

Usage: cpu_rounds.py PROGRAM PEER|- HERE RUNS DMIN DMAX NMIN NMAX SERIES SYMM EXPANDED

Run in the folder that holds SERIES.cif (the P -1 series), SYMM.cif (the
series that SYMM APPLY expands) and EXPANDED.cif (that series as SYMM APPLY
leaves it, gen_pminus1_series.py --expanded). PEER is the compiled gemmi peer
(gemmi_peer.cpp), or - when it is missing; HERE the bench folder (for
gemmi_reference.py).

Every program run is one process fed a session on standard input, its console
sent to /dev/null (the user log is written as usual and removed before the next
run); its CPU time (user + system) comes from wait4, its peak resident memory
from GNU time.
The runs go in RUNS rounds, each round running every session once, so that a
drift of the machine touches all of them alike. A command's time is the time of
its session less that of the same session without the command, taken in the
same round; the table shows the median over the rounds with the lowest and the
highest. The peers time their phases themselves, in CPU seconds as well.

LIST COORDS ALL of the expanded store is timed on the store read from
EXPANDED.cif, which lists the same text as the store SYMM APPLY builds: in a
session after SYMM APPLY it would be the difference of two runs of SYMM APPLY,
whose spread (its listing opens and closes the user log for every line) is
larger than the whole time of LIST COORDS ALL.
"""
import os
import statistics
import subprocess
import sys


def run_session(prog, session, text):
    """One run of the program on a session: (CPU seconds, system part, peak RSS in kB).

    The program is started by GNU time, a small process, so that its peak
    memory does not inherit this interpreter's (Linux keeps the high-water
    mark of the process that forks across the exec); the CPU time is that of
    GNU time's process and its child, from wait4, to the microsecond.
    """
    path = session + ".in"
    with open(path, "w") as f:
        f.write(text)
    for log in ("%s.LOG" % s for s in (SERIES, SYMM, EXPANDED)):
        if os.path.exists(log):
            os.remove(log)
    mem = session + ".rss"
    pid = os.fork()
    if pid == 0:
        try:
            os.dup2(os.open(path, os.O_RDONLY), 0)
            os.dup2(os.open(os.devnull, os.O_WRONLY), 1)
            os.execv("/usr/bin/time", ["/usr/bin/time", "-f", "%M", "-o", mem, prog])
        finally:
            os._exit(127)
    _, status, ru = os.wait4(pid, 0)
    if status != 0:
        sys.exit("%s: the session %s ended with status %d" % (prog, session, status))
    with open(mem) as f:
        return ru.ru_utime + ru.ru_stime, ru.ru_stime, int(f.read().split()[-1])


def run_peer(peer, dmin, dmax, keep=False):
    """The compiled peer's phases: {'read': [secs, ...], 'bonds': [...], 'maxrss': [kB]}.

    With KEEP the peer also keeps its bonds and angles, as CALC BONDS does.
    """
    out = subprocess.run([peer, SERIES + ".cif", dmin, dmax] + (["keep"] if keep else []), check=True,
                         stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True).stdout
    return {w[0]: [float(x) for x in w[1:]] for w in (line.split() for line in out.splitlines())}


def report_bonds(prog, window):
    """Sum of the N column over the rows of the block-one report of CALC BONDS."""
    text = "READ CIF\n%s\nCALC BONDS\n%s\nEXIT\n" % (SERIES, window)
    out = subprocess.run([prog], input=text, check=True, stdout=subprocess.PIPE, text=True).stdout
    n, rows = 0, False
    for line in out.splitlines():
        if line.startswith(" Pressure Temperature"):
            rows = True
        elif rows and line and set(line) <= set(" 0123456789.-*"):
            # Each row closes with I3 N and four fields of 8 columns.
            n += int(line[-35:-32])
        else:
            rows = False
    return n


def spread(values):
    return statistics.median(values), min(values), max(values)


def main():
    global SERIES, SYMM, EXPANDED
    prog, peer, here, runs = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
    dmin, dmax, nmin, nmax = sys.argv[5:9]
    SERIES, SYMM, EXPANDED = sys.argv[9:12]
    wide, narrow = "%s,%s" % (dmin, dmax), "%s,%s" % (nmin, nmax)
    sessions = [
        ("idle", "EXIT\n"),
        ("read", "READ CIF\n%s\nEXIT\n" % SERIES),
        ("bonds", "READ CIF\n%s\nCALC BONDS\n%s\nEXIT\n" % (SERIES, wide)),
        ("narrow", "READ CIF\n%s\nCALC BONDS\n%s\nEXIT\n" % (SERIES, narrow)),
        ("poly", "READ CIF\n%s\nCALC POLY\n%s\nEXIT\n" % (SERIES, wide)),
        ("symm_read", "READ CIF\n%s\nEXIT\n" % SYMM),
        ("apply", "READ CIF\n%s\nSYMM\nAPPLY\nEXIT\nEXIT\n" % SYMM),
        ("expanded_read", "READ CIF\n%s\nEXIT\n" % EXPANDED),
        ("list", "READ CIF\n%s\nLIST COORDS\nALL\nEXIT\n" % EXPANDED),
    ]
    cpu = {name: [] for name, _ in sessions}
    sys_cpu = {name: [] for name, _ in sessions}
    rss = {name: [] for name, _ in sessions}
    peer_wide, peer_narrow, peer_kept = [], [], []
    for _ in range(runs):
        for name, text in sessions:
            t, t_sys, m = run_session(prog, name, text)
            cpu[name].append(t)
            sys_cpu[name].append(t_sys)
            rss[name].append(m)
        if peer != "-":
            peer_wide.append(run_peer(peer, dmin, dmax))
            peer_narrow.append(run_peer(peer, nmin, nmax))
            peer_kept.append(run_peer(peer, dmin, dmax, keep=True))

    def less(a, b, table=cpu):
        return [x - y for x, y in zip(table[a], table[b])]

    rows = []  # (label, (median, lowest, highest), system part, ratio text, memory text)

    def row(label, values, ratio="", mem="", system=None):
        rows.append((label, spread(values), "" if system is None else "%6.3f" % statistics.median(system),
                     ratio, mem))

    def program_row(label, a, b, ratio=""):
        values = cpu[a] if b is None else less(a, b)
        system = sys_cpu[a] if b is None else less(a, b, sys_cpu)
        row(label, values, ratio, kb(a), system)

    def over(a, b, what):
        """The ratio of the medians of a and b, as a text."""
        return "%.2f x %s" % (spread(a)[0] / spread(b)[0], what) if spread(b)[0] > 0 else ""

    def kb(name):
        return "%d kB" % statistics.median(rss[name])

    t_read, t_wide, t_narrow = less("read", "idle"), less("bonds", "read"), less("narrow", "read")
    t_poly, t_apply, t_list = less("poly", "read"), less("apply", "symm_read"), less("list", "expanded_read")
    g = {}
    if peer_wide:
        g["read"] = [p["read"][0] for p in peer_wide]
        g["wide"] = [p["bonds"][0] for p in peer_wide]
        g["narrow"] = [p["bonds"][0] for p in peer_narrow]
        g["kept"] = [p["bonds"][0] for p in peer_kept]
    program_row("Quillmarker start and EXIT", "idle", None)
    program_row("Quillmarker READ CIF", "read", "idle", over(t_read, g["read"], "gemmi C++") if g else "")
    if g:
        row("gemmi C++ read + small structures", g["read"])
    program_row("Quillmarker CALC BONDS %s-%s A" % (dmin, dmax), "bonds", "read",
                over(t_wide, g["wide"], "gemmi C++") if g else "")
    if g:
        row("gemmi C++ bonds + angles %s-%s A" % (dmin, dmax), g["wide"], "",
            "%d kB" % statistics.median(p["maxrss"][0] for p in peer_wide))
        # The same with the bonds and angles kept, as CALC BONDS keeps them.
        row("gemmi C++ the same, bonds and angles kept", g["kept"],
            "CALC BONDS %s" % over(t_wide, g["kept"], "this"),
            "%d kB" % statistics.median(p["maxrss"][0] for p in peer_kept))
    program_row("Quillmarker CALC BONDS %s-%s A" % (nmin, nmax), "narrow", "read",
                over(t_narrow, g["narrow"], "gemmi C++") if g else "")
    if g:
        row("gemmi C++ bonds + angles %s-%s A" % (nmin, nmax), g["narrow"], "",
            "%d kB" % statistics.median(p["maxrss"][0] for p in peer_narrow))
    program_row("Quillmarker CALC POLY %s-%s A" % (dmin, dmax), "poly", "read",
                over(t_poly, t_wide, "CALC BONDS"))

    # The Python peer, a second row for the same work (without the angles).
    py_counts = None
    try:
        out = subprocess.run(["/usr/bin/python3", os.path.join(here, "gemmi_reference.py"),
                              SERIES + ".cif", dmin, dmax, str(runs)],
                             stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        if out.returncode == 0:
            p = {w[0]: w[1:] for w in (line.split() for line in out.stdout.splitlines())}
            rows.append(("gemmi Python parse + small structures",
                         tuple(map(float, p["read"][:3])), "", "", ""))
            rows.append(("gemmi Python NeighborSearch %s-%s A, no angles" % (dmin, dmax),
                         tuple(map(float, p["bonds"][:3])), "", "", ""))
            py_counts = int(p["bonds"][3])
        else:
            print(out.stdout.strip())
    except OSError as e:
        print("the Python peer could not be run: %s" % e)

    program_row("Quillmarker SYMM APPLY with its listing", "apply", "symm_read",
                over(t_apply, t_list, "LIST COORDS ALL"))
    program_row("Quillmarker LIST COORDS ALL of the expanded store", "list", "expanded_read")

    print("CPU seconds (user + system): median of %d runs [lowest - highest], the median system"
          " part; peak resident memory of the whole run (median)" % runs)
    print("%-50s %8s %19s  %6s  %-24s %s" % ("", "CPU s", "[lowest - highest]", "system", "ratio", "peak"))
    for label, (med, lo, hi), system, rat, mem in rows:
        print("%-50s %8.3f [%7.3f - %7.3f]  %6s  %-24s %s" % (label, med, lo, hi, system, rat, mem))

    # Both sides' bond counts, the program's from its report.
    for window, runs_ in ((wide, peer_wide), (narrow, peer_narrow)):
        text = "bonds %s A: Quillmarker %d in its block-one report (N column)" % (
            window.replace(",", "-"), report_bonds(prog, window))
        if runs_:
            _, neighbours, kept, reported, angles = runs_[0]["bonds"]
            text += "; gemmi C++ %d in the same rows, %d kept in all of %d in the window, %d angles" % (
                reported, kept, neighbours, angles)
        if window == wide and py_counts is not None:
            text += "; gemmi Python %d in the window" % py_counts
        print(text)
    if py_counts is not None:
        print("(gemmi Python: its repeats run in one process, on memory already in use)")
    if peer == "-":
        print("(no compiled gemmi peer: see the message above)")


main()
