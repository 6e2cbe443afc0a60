#!/usr/bin/python3
"""The work of READ CIF and CALC BONDS done with gemmi, timed.

Usage: /usr/bin/python3 gemmi_reference.py SERIES.cif DMIN DMAX [REPEATS]

Prints two lines, "read MEDIAN LOWEST HIGHEST" (the CIF parse plus a small
structure built from every block) and "bonds MEDIAN LOWEST HIGHEST NEIGHBOURS"
(a NeighborSearch of every block and the neighbours of every site within
DMIN..DMAX), in CPU seconds of this process over REPEATS runs (default 3),
single-threaded. Exits 77 when gemmi is missing.
"""
import statistics
import sys
import time

try:
    import gemmi
except ImportError:
    print("gemmi is not installed (Debian's python3-gemmi): the comparison is skipped")
    sys.exit(77)


def read(path):
    doc = gemmi.cif.read(path)
    return [gemmi.make_small_structure_from_block(b) for b in doc]


def bonds(smalls, dmin, dmax):
    n = 0
    for s in smalls:
        ns = gemmi.NeighborSearch(s, dmax).populate()
        for site in s.sites:
            n += len(ns.find_site_neighbors(site, dmin, dmax))
    return n


def timed(f, repeats):
    times, out = [], None
    for _ in range(repeats):
        t = time.process_time()
        out = f()
        times.append(time.process_time() - t)
    return "%.3f %.3f %.3f" % (statistics.median(times), min(times), max(times)), out


def main():
    path, dmin, dmax = sys.argv[1], float(sys.argv[2]), float(sys.argv[3])
    repeats = int(sys.argv[4]) if len(sys.argv) > 4 else 3
    t_read, smalls = timed(lambda: read(path), repeats)
    t_bonds, n = timed(lambda: bonds(smalls, dmin, dmax), repeats)
    print(f"read {t_read}")
    print(f"bonds {t_bonds} {n}")


main()
