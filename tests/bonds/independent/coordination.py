#!/usr/bin/python3
"""Expected coordination of every atom of a real CIF, computed independently.

For each atom of the file's first block (file order) and a bond window, this
finds every image of every atom (the file's own operator list, lattice shifts
-3..3) whose distance lies in the window, keeps one image per position
(within 0.001 A), and, when more than 14 remain, the 14 nearest. From those it
gives the lengths (sorted), their mean, the quadratic elongation (4 and 6
bonds), the angle variance (3, 4 and 6 bonds) and the polyhedron volume: the
tetrahedron of the ligands for 4 bonds, else the convex hull of ligands and
centre (scipy's Qhull). The formulas are the textbook ones the reports name.

Writes tests/bonds/fixtures/coordination.txt; --check compares the committed
file with a fresh computation (exit 1 on a difference, 77 without the
libraries). Run with Debian's python: /usr/bin/python3 <this file>
"""
import math
import os
import sys

try:
    import gemmi
    import numpy as np
    from scipy.spatial import ConvexHull
except ImportError:
    print("gemmi/numpy/scipy missing: the coordination check is skipped")
    sys.exit(77)

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(HERE, "..", "..", "data", "cif")
FIXTURES = os.path.join(HERE, "..", "fixtures")
OUT = os.path.join(HERE, "..", "fixtures", "coordination.txt")
KEEP = 14

RUNS = [("anorthite.cif", 0.01, 2.0), ("anorthite.cif", 0.01, 3.0),
        ("orthoclase.cif", 0.01, 2.0), ("orthoclase.cif", 0.01, 3.0),
        ("forsterite.cif", 0.01, 6.0)] + [
    (name, 0.01, 3.0) for name in sorted(os.listdir(DATA))
    if name.endswith(".cif") and name not in ("anorthite.cif", "orthoclase.cif", "lawsonite_T_series.cif")] + [
    # A block of the benchmark's kind (bench/gen_pminus1_series.py 2 200).
    ("pminus1_series.cif", 0.01, 3.0)]


def read(path):
    doc = gemmi.cif.read(path)
    block = doc[0]
    small = gemmi.make_small_structure_from_block(block)
    ops = [gemmi.Op(gemmi.cif.as_string(t)) for t in block.find_values("_space_group_symop_operation_xyz")]
    if not ops:
        ops = [gemmi.Op(gemmi.cif.as_string(t)) for t in block.find_values("_symmetry_equiv_pos_as_xyz")]
    return small, ops


def orth_matrix(cell):
    return np.array(cell.orthogonalization_matrix.tolist())


def images(small, ops):
    """Every symmetry image of every site, reduced into the cell."""
    out = []
    for j, site in enumerate(small.sites):
        f = [site.fract.x, site.fract.y, site.fract.z]
        seen = []
        for op in ops:
            p = np.array(op.apply_to_xyz(f)) % 1.0
            if any(np.allclose((p - q + 0.5) % 1.0 - 0.5, 0, atol=1e-6) for q in seen):
                continue
            seen.append(p)
            out.append((j, p))
    return out


def coordination(small, ops, i, dmin, dmax):
    M = orth_matrix(small.cell)
    site = small.sites[i]
    c = np.array([site.fract.x, site.fract.y, site.fract.z])
    found = []
    shifts = np.array([(a, b, s) for a in range(-3, 4) for b in range(-3, 4) for s in range(-3, 4)], dtype=float)
    for j, p in images(small, ops):
        vs = (p + shifts - c) @ M.T
        ds = np.linalg.norm(vs, axis=1)
        for d, v in zip(ds, vs):
            if dmin <= d <= dmax:
                found.append((float(d), v))
    found.sort(key=lambda t: t[0])
    distinct = []
    for d, v in found:
        if all(np.linalg.norm(v - w) >= 0.001 for _, w in distinct):
            distinct.append((d, v))
    tie = len(distinct) > KEEP and abs(distinct[KEEP][0] - distinct[KEEP - 1][0]) < 1e-4
    return distinct[:KEEP], len(distinct) > KEEP, tie


def angles(vecs):
    out = []
    for k in range(len(vecs)):
        for m in range(k + 1, len(vecs)):
            a, b = vecs[k], vecs[m]
            cosv = float(np.dot(a, b) / np.linalg.norm(a) / np.linalg.norm(b))
            cosv = max(-1.0, min(1.0, cosv))
            t = math.degrees(math.acos(cosv))
            if t > 1e-3:
                out.append(t)
    return out


def hull_volume(vecs):
    try:
        return float(ConvexHull(np.array(vecs + [np.zeros(3)])).volume)
    except Exception:
        return 0.0


def parameters(bonds):
    n = len(bonds)
    d = [b[0] for b in bonds]
    v = [b[1] for b in bonds]
    mean = sum(d) / n
    qe = av = None
    vol = 0.0
    th = angles(v)
    if n in (2, 3):
        qe = math.sqrt(sum((x - mean) ** 2 for x in d)) / n / mean
    if n == 3:
        av = 0.5 * sum((t - 120.0) ** 2 for t in th) if len(th) == 3 else 0.0
    if n == 4:
        av = sum((t - 109.47) ** 2 for t in th) / 5.0 if len(th) == 6 else 0.0
        vol = abs(float(np.linalg.det(np.array([v[1] - v[0], v[2] - v[0], v[3] - v[0]])))) / 6.0
        r0 = 0.61237246 * (12.0 * vol / 1.4142135) ** (1.0 / 3.0)
        qe = 0.25 * sum((x / r0) ** 2 for x in d)
    if n >= 5:
        vol = hull_volume(v)
    if n == 6:
        r0 = (3.0 * vol * 0.25) ** (1.0 / 3.0)
        qe = sum((x / r0) ** 2 for x in d) / 6.0
        cis = [t for t in th if abs(abs(t) - 180.0) > 45.0]
        if len(th) == 15 and len(cis) == 12:
            av = sum((t - 90.0) ** 2 for t in cis) / 11.0
    return mean, qe, av, vol


def fmt(x):
    return "-" if x is None else f"{x:.6f}"


def text():
    lines = ["# Coordination of every atom of real CIFs, computed independently by",
             "# independent/coordination.py (gemmi, numpy, scipy). Per atom: index,",
             "# label as the file writes it, bond count, cut (more than 14 in the",
             "# window), tie (the 14th and 15th equally long), lengths sorted, mean, QE,",
             "# AV, volume ('-' where the quantity does not exist)."]
    for name, dmin, dmax in RUNS:
        folder = FIXTURES if os.path.exists(os.path.join(FIXTURES, name)) else DATA
        small, ops = read(os.path.join(folder, name))
        lines.append(f"run {name} {dmin} {dmax} {len(small.sites)}")
        for i, site in enumerate(small.sites):
            bonds, cut, tie = coordination(small, ops, i, dmin, dmax)
            n = len(bonds)
            head = f"atom {i + 1} {site.label} {n} {int(cut)} {int(tie)}"
            if n == 0:
                lines.append(head)
                continue
            mean, qe, av, vol = parameters(bonds)
            lines.append(head + " " + " ".join(f"{b[0]:.6f}" for b in bonds)
                         + f" mean {mean:.6f} qe {fmt(qe)} av {fmt(av)} volume {vol:.6f}")
    return "\n".join(lines) + "\n"


def main():
    fresh = text()
    if len(sys.argv) > 1 and sys.argv[1] == "--check":
        with open(OUT) as f:
            if f.read() != fresh:
                print("coordination.txt differs from a fresh computation")
                sys.exit(1)
        print("coordination.txt agrees with the independent computation")
        return
    with open(OUT, "w") as f:
        f.write(fresh)


main()
