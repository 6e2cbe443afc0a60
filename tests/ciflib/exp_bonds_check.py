#!/usr/bin/python3
"""CALC BONDS on every phase of the GSAS EXP files against a brute-force
search of this script's own.

The script reads the EXP records itself (cell, atoms, space-group symbol of
each phase), takes the symmetry operations of the symbol from gemmi, and lists
for every atom each image of every atom within the bond window (all operations,
cell shifts -2..2), keeping one of any images closer than 0.001 A (the one of
the lower atom number). Then it runs the program: EXPB of the file with the
phase number, CALC BONDS with the same window, and compares the bonds of every
atom's report (partner names and lengths). With a CIF written by hand from an
EXP phase it also runs one session that reads the structure from both and
checks that the two CALC BONDS reports give equal lengths.

Usage: exp_bonds_check.py PROGRAM EXP_DIR [CIF EXP_FILE PHASE]
Exit status 0 pass, 1 fail, 77 skipped (gemmi or numpy missing).
"""
import itertools
import os
import re
import shutil
import subprocess
import sys
import tempfile

try:
    import gemmi
    import numpy as np
except ImportError as e:  # pragma: no cover
    print("skipped: needs python3-gemmi and python3-numpy (%s)" % e)
    sys.exit(77)

# Bond window per file: wide enough for the coordination of every cation,
# narrow enough for at most 14 bonds per atom.
WINDOWS = {
    "GARNET.EXP": (1.5, 2.5),
    "PBSO4X.EXP": (1.2, 3.0),
    "KRYPTONITE.EXP": (0.8, 2.5),
    "A_SI3N4X.EXP": (1.5, 2.5),
    "cpd4.exp": (1.5, 2.3),
}
DEFAULT_WINDOW = (1.2, 2.5)


def phases_of(path):
    """{phase: dict(cell, atoms, symbol)} from the CRSn records of the file."""
    phases = {}
    with open(path, "rb") as f:
        for raw in f:
            line = raw.decode("latin-1").rstrip("\r\n").ljust(80)[:80]
            m = re.match(r"CRS(\d)", line)
            if not m:
                continue
            ph = phases.setdefault(int(m.group(1)), {"abc": None, "ang": None, "atoms": [], "sg": None})
            word = line[6:12]
            if word.startswith("ABC   "):
                ph["abc"] = [float(v) for v in line[12:42].split()]
            elif word.startswith("ANGLES"):
                ph["ang"] = [float(v) for v in line[12:42].split()]
            elif line[6:8] == "AT" and line[11] == "A":
                xyz = [float(line[22 + 10 * k:32 + 10 * k]) for k in range(3)]
                ph["atoms"].append((line[62:72].strip(), xyz))
            elif line[6:12] == "SG SYM":
                ph["sg"] = line[12:32].strip()
    return {k: v for k, v in phases.items() if v["atoms"]}


def operations(symbol):
    """Symmetry operations (rotation, translation) of the symbol, the origin
    at a centre of symmetry for centric groups and hexagonal axes for R."""
    sg = gemmi.find_spacegroup_by_name(symbol)
    if sg is None:
        # The older cubic symbols write the bar-3 as 3 (I a 3 d).
        parts = symbol.split()
        if len(parts) == 4 and parts[2] == "3":
            sg = gemmi.find_spacegroup_by_name(" ".join(parts[:2] + ["-3"] + parts[3:]))
    if sg is None:
        raise SystemExit("gemmi does not know the symbol %r" % symbol)
    if sg.is_centrosymmetric():
        inv_at_origin = any(
            op.rot == [[-gemmi.Op.DEN if i == j else 0 for j in range(3)] for i in range(3)]
            and op.tran == [0, 0, 0] for op in sg.operations())
        if not inv_at_origin:
            sg = gemmi.find_spacegroup_by_name(sg.hm + ":2")
    ops = []
    for op in sg.operations():
        ops.append((np.array(op.rot, float) / gemmi.Op.DEN, np.array(op.tran, float) / gemmi.Op.DEN))
    return ops


def metric(abc, ang):
    a, b, c = abc
    al, be, ga = np.radians(ang)
    g = np.array([[a * a, a * b * np.cos(ga), a * c * np.cos(be)],
                  [a * b * np.cos(ga), b * b, b * c * np.cos(al)],
                  [a * c * np.cos(be), b * c * np.cos(al), c * c]])
    return g


def brute_bonds(ph, window):
    """{centre name: sorted [(partner name, length)]}."""
    g = metric(ph["abc"], ph["ang"])
    ops = operations(ph["sg"])
    dmin, dmax = window
    shifts = [np.array(s, float) for s in itertools.product(range(-2, 3), repeat=3)]
    result = {}
    atoms = ph["atoms"]
    for name_i, xi in atoms:
        xi = np.array(xi)
        kept = []  # (partner, vector, length)
        for name_j, xj in atoms:
            xj = np.array(xj)
            for rot, tr in ops:
                p = rot @ xj + tr
                for s in shifts:
                    v = p + s - xi
                    d = float(np.sqrt(v @ g @ v))
                    if abs(d - dmin) < 2e-4 or abs(d - dmax) < 2e-4:
                        raise SystemExit("window edge too close to a bond of %s: %.5f" % (name_i, d))
                    if not (dmin < d < dmax):
                        continue
                    if any(np.sqrt((v - w) @ g @ (v - w)) < 1e-3 for _, w, _ in kept):
                        continue
                    kept.append((name_j, v, d))
        if len(kept) > 14:
            raise SystemExit("%s has %d bonds in the window: narrow it" % (name_i, len(kept)))
        result.setdefault(name_i, sorted((n, d) for n, _, d in kept))
    return result


def reports(console):
    """[(centre, sorted [(partner, length)])] of every bond report, in order."""
    out = []
    lines = console.splitlines()
    for k, line in enumerate(lines):
        m = re.search(r"(NO )?BONDS FROM CENTRAL ATOM (.{10})BETWEEN", line)
        if not m:
            continue
        centre = m.group(2).strip()
        if m.group(1):
            out.append((centre, []))
            continue
        head = lines[k + 1].split()
        row = lines[k + 2].split()
        assert head[:2] == ["Pressure", "Temperature"], lines[k + 1]
        names = head[2:head.index("N")]
        lengths = [float(v) for v in row[2:2 + len(names)]]
        assert int(row[2 + len(names)]) == len(names), lines[k + 2]
        out.append((centre, sorted(zip(names, lengths))))
    return out


def run(program, workdir, typed):
    p = subprocess.run([program], input=typed, cwd=workdir, capture_output=True, text=True, timeout=120)
    if p.returncode != 0:
        raise SystemExit("program ended with status %d:\n%s" % (p.returncode, p.stderr))
    return p.stdout


def same(program_bonds, expected):
    if [n for n, _ in program_bonds] != [n for n, _ in expected]:
        return False
    return all(abs(a - b) <= 1.5e-4 for (_, a), (_, b) in zip(program_bonds, expected))


def check_phase(program, workdir, fname, phase, ph, failures):
    window = WINDOWS.get(fname, DEFAULT_WINDOW)
    expected = brute_bonds(ph, window)
    typed = "EXPB EXP\n%s\n%d\nCALC BONDS\n%g,%g\nEXIT\n" % (fname, phase, window[0], window[1])
    got = reports(run(program, workdir, typed))
    names = [n for n, _ in ph["atoms"]]
    if [c for c, _ in got] != names:
        failures.append("%s phase %d: reports for %s, atoms %s" % (fname, phase, [c for c, _ in got], names))
        return
    for centre, bonds in got:
        if not same(bonds, expected[centre]):
            failures.append("%s phase %d atom %s:\n  program %s\n  expected %s" %
                            (fname, phase, centre, bonds, expected[centre]))
    print("%s phase %d (%s): %d atoms, %d bonds agree" %
          (fname, phase, ph["sg"], len(got), sum(len(b) for _, b in got)))


def check_exp_and_cif(program, workdir, cif, fname, phase, ph, failures):
    window = WINDOWS.get(fname, DEFAULT_WINDOW)
    shutil.copy(cif, workdir)
    typed = ("EXPB EXP\n%s\n%d\nCALC BONDS\n%g,%g\nREAD CIF\n%s\nCALC BONDS\n%g,%g\nEXIT\n" %
             (fname, phase, window[0], window[1], os.path.basename(cif), window[0], window[1]))
    got = reports(run(program, workdir, typed))
    n = len(ph["atoms"])
    if len(got) != 2 * n:
        failures.append("EXP and CIF session: %d reports, expected %d" % (len(got), 2 * n))
        return
    expected = brute_bonds(ph, window)
    for (c1, b1), (c2, b2) in zip(got[:n], got[n:]):
        if c1.upper() != c2 or [(a.upper(), d) for a, d in b1] != b2:
            failures.append("EXP and CIF differ at %s:\n  EXP %s\n  CIF %s" % (c1, b1, b2))
        elif not same(b1, expected[c1]):
            failures.append("EXP and CIF agree at %s but not with the search: %s" % (c1, b1))
    print("%s phase %d and %s: equal CALC BONDS reports" % (fname, phase, os.path.basename(cif)))


def main():
    program, exp_dir = sys.argv[1], sys.argv[2]
    failures = []
    work = tempfile.mkdtemp()
    try:
        for fname in sorted(os.listdir(exp_dir)):
            if not fname.lower().endswith(".exp"):
                continue
            # The program writes its user log next to the data file.
            shutil.copy(os.path.join(exp_dir, fname), work)
            for phase, ph in sorted(phases_of(os.path.join(work, fname)).items()):
                check_phase(program, work, fname, phase, ph, failures)
        if len(sys.argv) > 5:
            cif, fname, phase = sys.argv[3], sys.argv[4], int(sys.argv[5])
            ph = phases_of(os.path.join(work, fname))[phase]
            check_exp_and_cif(program, work, cif, fname, phase, ph, failures)
    finally:
        shutil.rmtree(work)
    for f in failures:
        print("FAIL", f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
