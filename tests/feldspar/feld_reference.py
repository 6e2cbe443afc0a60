#!/usr/bin/python3
"""Independent computation of the feldspar tilt rows of a CIF, in double
precision and Cartesian coordinates.

Usage: feld_reference.py FILE.cif [BLOCK_COLUMNS]
Prints one line per row of the tilt table of the file's first block: the row
label (1, 2, 3, 4 or AVE) and the fourteen values; with BLOCK_COLUMNS (the
text of the row's first 32 columns) the rows as the table prints them, the
d100 spacing, b and c sin(alpha) included, for the expected session output. Exit status 77 when numpy
or gemmi is missing (the calling test then skips).
"""
import sys

try:
    import numpy as np
    import gemmi
except ImportError:
    sys.exit(77)

REF2 = np.array([
    [0.50, 0.65, 0.00], [0.51, 0.80, 0.27], [0.50, 0.65, 1.00], [0.48, 0.81, 0.77],
    [0.09, 0.50, 0.28], [0.02, 0.69, 0.23], [0.90, 0.50, 0.72], [0.99, 0.69, 0.73],
    [0.31, 0.61, 0.19], [0.70, 0.61, 0.39], [0.68, 0.65, 0.74], [0.32, 0.63, 0.57]])
SHIFTS = np.array([[0, 0, 0.5], [0, 0, 0], [0.5, 0.5, 0], [0.5, 0.5, 0.5]])


def orth_matrix(a, b, c, al, be, ga):
    """Fractional-to-Cartesian matrix (columns = edges), a along x."""
    al, be, ga = np.radians([al, be, ga])
    ax = np.array([a, 0.0, 0.0])
    bx = np.array([b * np.cos(ga), b * np.sin(ga), 0.0])
    cx = c * np.cos(be)
    cy = c * (np.cos(al) - np.cos(be) * np.cos(ga)) / np.sin(ga)
    cz = np.sqrt(c * c - cx * cx - cy * cy)
    return np.column_stack([ax, bx, [cx, cy, cz]])


def images(sites, ops):
    """Every symmetry image of every atom, reduced into the cell."""
    out = []
    for f in sites:
        for op in ops:
            x = np.array(op.apply_to_xyz(list(f)))
            out.append(x - np.floor(x))
    return np.array(out)


def nearest(r, imgs, M):
    """Cartesian position of the atom image nearest to fractional r."""
    best, best_d = None, 1e30
    base = np.floor(r)
    for x in imgs:
        for s1 in (-2, -1, 0, 1, 2):
            for s2 in (-2, -1, 0, 1, 2):
                for s3 in (-2, -1, 0, 1, 2):
                    p = x + base + np.array([s1, s2, s3])
                    d = np.linalg.norm(M @ (p - r))
                    if d < best_d - 1e-9:
                        best, best_d = p, d
    return M @ best


def angle(u, w):
    c = np.dot(u, w) / np.linalg.norm(u) / np.linalg.norm(w)
    return np.degrees(np.arccos(np.clip(c, -1.0, 1.0)))


def measure(ref, imgs, M):
    P = {n: nearest(ref[n - 1], imgs, M) for n in (1, 3, 5, 6, 7, 8, 9, 10, 11, 12)}
    vn = np.cross(P[9] - P[11], P[12] - P[10])
    v = [0.0] * 15
    v[1] = 90 - angle(P[1] - (P[9] + P[10]) / 2, vn)
    v[2] = 90 - angle(P[3] - (P[11] + P[12]) / 2, vn)
    v[3] = (v[1] + v[2]) / 2
    v[4] = angle((P[5] + P[6]) / 2 - (P[9] + P[12]) / 2, vn) - 90
    v[5] = angle((P[7] + P[8]) / 2 - (P[10] + P[11]) / 2, vn) - 90
    v[6] = (v[4] + v[5]) / 2
    v[7] = 90 - angle(P[9] - P[10], vn)
    v[8] = 90 - angle(P[11] - P[12], vn)
    v[9] = v[7] + v[8]
    ring = [9, 10, 11, 12]
    for i, n in enumerate(ring):
        v[n + 1] = angle(P[ring[i - 1]] - P[n], P[ring[(i + 1) % 4]] - P[n])
    m = sum(v[10:14]) / 4
    v[14] = sum(abs(x - m) for x in v[10:14]) / 4
    if v[14] > 0.01 and v[11] + v[13] > v[10] + v[12]:
        v[14] = -v[14]
    return v[1:]


def main():
    block = gemmi.cif.read(sys.argv[1]).sole_block()
    st = gemmi.make_small_structure_from_block(block)
    cell = st.cell
    M = orth_matrix(cell.a, cell.b, cell.c, cell.alpha, cell.beta, cell.gamma)
    triplets = list(block.find_values('_space_group_symop_operation_xyz'))
    ops = [gemmi.Op(gemmi.cif.as_string(t)) for t in triplets]
    sites = [np.array([s.fract.x, s.fract.y, s.fract.z]) for s in st.sites]
    imgs = images(sites, ops)
    nsub = 1
    if cell.c > 10.0:
        nsub = 4 if len(sites) > 40 else 2
    if nsub == 1:
        rows = [("1", measure(REF2, imgs, M))]
    else:
        rows = []
        for s in range(nsub):
            ref = REF2.copy()
            ref[:, 0] += SHIFTS[s, 0]
            ref[:, 1] += SHIFTS[s, 1]
            ref[:, 2] = ref[:, 2] * 0.5 + SHIFTS[s, 2]
            rows.append((str(s + 1), measure(ref, imgs, M)))
        rows.append(("AVE", list(np.mean([r[1] for r in rows], axis=0))))
    if len(sys.argv) > 2:
        d100 = cell.calculate_d([1, 0, 0])
        z = cell.c * np.sin(np.radians(cell.alpha))
        for label, vals in rows:
            text = sys.argv[2] + "%3s" % (label if label == "AVE" else " %s " % label) + " "
            text += "".join("%7.3f" % x for x in (d100, cell.b, z))
            print(text + "".join("%7.2f" % x for x in vals))
        if nsub > 1:
            print()
        return
    for label, vals in rows:
        print(label, " ".join("%.6f" % x for x in vals))


if __name__ == "__main__":
    main()
