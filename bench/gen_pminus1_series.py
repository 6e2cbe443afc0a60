#!/usr/bin/env python3
"""Writes a CIF series of P -1 blocks for timing CALC BONDS.

Usage: gen_pminus1_series.py [--expanded] OUT.cif [BLOCKS [ATOMS [SEED]]]   (defaults 500, 200, 1)

One random triclinic structure (ATOMS atoms, no two sites or inversion
images closer than 1.6 A, about eight neighbours within 3 A) is written as
BLOCKS blocks, a pressure series: the cell shrinks a little and the atoms
move by up to 0.002 from block to block.

With --expanded the same series is written as SYMM APPLY leaves it: each
block in P 1 with 2 x ATOMS atoms, every atom followed by its inversion image,
both brought into the cell and named after the atom with _1 and _2.
"""
import math
import random
import sys


def cart(cell, f):
    a, b, c, al, be, ga = cell
    al, be, ga = (math.radians(v) for v in (al, be, ga))
    cx = math.cos(be)
    cy = (math.cos(al) - math.cos(be) * math.cos(ga)) / math.sin(ga)
    cz = math.sqrt(1.0 - cx * cx - cy * cy)
    return (a * f[0] + b * math.cos(ga) * f[1] + c * cx * f[2],
            b * math.sin(ga) * f[1] + c * cy * f[2],
            c * cz * f[2])


def min_image_distance(cell, p, q):
    d = [p[k] - q[k] for k in range(3)]
    d = [x - round(x) for x in d]
    best = 1e9
    for i in (-1, 0, 1):
        for j in (-1, 0, 1):
            for k in (-1, 0, 1):
                v = cart(cell, (d[0] + i, d[1] + j, d[2] + k))
                best = min(best, math.sqrt(v[0] ** 2 + v[1] ** 2 + v[2] ** 2))
    return best


def structure(cell, natoms, rng, dmin=1.6):
    sites = []
    while len(sites) < natoms:
        p = [rng.random() for _ in range(3)]
        images = [p, [-x for x in p]]
        ok = min_image_distance(cell, p, images[1]) >= dmin
        for q in sites:
            if not ok:
                break
            ok = min_image_distance(cell, q, p) >= dmin and min_image_distance(cell, q, images[1]) >= dmin
        if ok:
            sites.append(p)
    return sites


def main():
    args = [a for a in sys.argv[1:] if a != "--expanded"]
    expanded = len(args) < len(sys.argv) - 1
    out = args[0]
    nblocks = int(args[1]) if len(args) > 1 else 500
    natoms = int(args[2]) if len(args) > 2 else 200
    rng = random.Random(int(args[3]) if len(args) > 3 else 1)
    cell0 = (17.0, 17.3, 17.6, 86.0, 94.0, 99.0)
    sites = structure(cell0, natoms, rng)
    names = [("SI" if k % 3 == 0 else "O") + str(k + 1) for k in range(natoms)]
    with open(out, "w") as f:
        for b in range(1, nblocks + 1):
            scale = 1.0 - 0.00002 * (b - 1)
            cell = [v * scale for v in cell0[:3]] + list(cell0[3:])
            f.write("data_RUN_%04d\n" % b)
            for key, v in zip(("length_a", "length_b", "length_c", "angle_alpha", "angle_beta", "angle_gamma"), cell):
                f.write("_cell_%s %.4f\n" % (key, v))
            f.write("_diffrn_ambient_temperature 298\n")
            f.write("_diffrn_ambient_pressure %d\n" % (1000 * (b - 1)))
            if expanded:
                f.write("_symmetry_space_group_name_H-M 'P 1'\n")
                f.write("loop_\n_symmetry_equiv_pos_as_xyz\n  'x,y,z'\n")
            else:
                f.write("_symmetry_space_group_name_H-M 'P -1'\n")
                f.write("loop_\n_symmetry_equiv_pos_as_xyz\n  'x,y,z'\n  '-x,-y,-z'\n")
            f.write("loop_\n_atom_site_label\n_atom_site_type_symbol\n"
                    "_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\n")
            for name, p in zip(names, sites):
                q = [x + rng.uniform(-0.002, 0.002) for x in p]
                element = "Si" if name.startswith("SI") else "O"
                if not expanded:
                    f.write("%-6s %-2s %.5f %.5f %.5f\n" % (name, element, *q))
                    continue
                q = [float("%.5f" % x) for x in q]
                for k, image in enumerate((q, [-x for x in q]), 1):
                    f.write("%-6s %-2s %.5f %.5f %.5f\n" % ("%s_%d" % (name, k), element,
                                                             *(x % 1.0 for x in image)))
            f.write("\n")


if __name__ == "__main__":
    main()
