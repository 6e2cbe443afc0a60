#!/usr/bin/python3
"""Writes symm_apply_expected.txt: for real CIFs of tests/data/cif and a
GSAS EXP file of tests/data/exp, the
number of positions in the unit cell of every atom (the multiplicity of its
Wyckoff position), for the SYMM APPLY test. Computed independently of the
program with Debian's python3-gemmi (the file's own operator list, or for
the EXP file the operations of its space-group record, applied to each atom, images within 0.01 A of each other counted once, nearest
lattice translation taken off) and checked with python3-spglib (space-group
number, Wyckoff letter and orbit size found from the expanded cell).

Run with the system python:  /usr/bin/python3 make_symm_apply_expected.py

Every line:  file | atom number | label | multiplicity | Wyckoff letter
Atoms that share a site with an earlier atom (mixed sites) are expanded
like the others; spglib sees each site once.
"""
import os
import sys

import gemmi
import spglib

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.normpath(os.path.join(HERE, "..", "data", "cif"))
EXP = os.path.normpath(os.path.join(HERE, "..", "data", "exp"))

# file, space-group number its symmetry must have
FILES = [
    ("diopside.cif", 15),     # C 2/c
    ("diamond.cif", 227),     # F d -3 m, 192 operations listed
    ("calcite.cif", 167),     # R -3 c, hexagonal axes
    ("pyrope.cif", 230),      # I a -3 d
    ("microcline.cif", 2),    # C -1 (P -1 in its primitive cell), mixed sites
    ("KRYPTONITE.EXP", 14),   # P 21/c, phase 1
]


def operations(block):
    for tag in ("_space_group_symop_operation_xyz", "_symmetry_equiv_pos_as_xyz"):
        col = block.find_values(tag)
        if col:
            return [gemmi.Op(gemmi.cif.as_string(v).replace(" ", "")) for v in col]
    raise ValueError("no operator list")


def cif_phase(path):
    block = gemmi.cif.read(path).sole_block()
    v = [gemmi.cif.as_number(block.find_value(t)) for t in
         ("_cell_length_a", "_cell_length_b", "_cell_length_c",
          "_cell_angle_alpha", "_cell_angle_beta", "_cell_angle_gamma")]
    table = block.find("_atom_site_", ["label", "fract_x", "fract_y", "fract_z"])
    atoms = [(row[0], [gemmi.cif.as_number(row[k]) for k in (1, 2, 3)]) for row in table]
    return gemmi.UnitCell(*v), operations(block), atoms


def exp_phase(path):
    """Cell, operations, atoms of phase 1 of a GSAS EXP file, and the site
    multiplicities the file itself records (column after the label)."""
    records = {}
    atoms, mult = [], []
    with open(path) as f:
        for line in f:
            line = line.rstrip("\n").ljust(80)
            key = line[:12]
            if key.startswith("CRS1  AT") and line[11] == "A":
                x = [float(line[22 + 10 * k:32 + 10 * k]) for k in range(3)]
                atoms.append((line[62:72].strip(), x))
                mult.append(int(line[72:77].split()[0]))
            records.setdefault(line[:12].strip(), line[12:])
    abc = [float(t) for t in records["CRS1  ABC"].split()[:3]]
    ang = [float(t) for t in records["CRS1  ANGLES"].split()[:3]]
    symbol = records["CRS1  SG SYM"].strip()
    ops = list(gemmi.SpaceGroup(symbol).operations())
    return gemmi.UnitCell(*abc, *ang), ops, atoms, mult


def orbit(cell, ops, xyz):
    kept = []
    for op in ops:
        img = [v % 1.0 for v in op.apply_to_xyz(list(xyz))]
        same = False
        for k in kept:
            d = [img[i] - k[i] for i in range(3)]
            d = [v - round(v) for v in d]
            if cell.orthogonalize(gemmi.Fractional(*d)).length() < 0.01:
                same = True
                break
        if not same:
            kept.append(img)
    return kept


def main():
    out = ["# multiplicities of SYMM APPLY, written by make_symm_apply_expected.py"]
    problems = []
    for name, number in FILES:
        if name.endswith(".EXP"):
            cell, ops, atoms, file_mult = exp_phase(os.path.join(EXP, name))
        else:
            cell, ops, atoms = cif_phase(os.path.join(DATA, name))
            file_mult = None
        orbits = [orbit(cell, ops, x) for _, x in atoms]

        # spglib on the distinct sites: each orbit one species.
        positions, numbers, first_of = [], [], []
        site_of_atom = []
        for i, orb in enumerate(orbits):
            shared = None
            for j in range(i):
                if any(cell.orthogonalize(gemmi.Fractional(*[p[k] - orb[0][k] - round(p[k] - orb[0][k])
                                                               for k in range(3)])).length() < 0.01
                       for p in orbits[j]):
                    shared = j
                    break
            site_of_atom.append(shared if shared is not None else i)
            if shared is None:
                first_of.append(len(positions))
                positions += orb
                numbers += [i + 1] * len(orb)
            else:
                first_of.append(None)
        lattice = cell.orth.mat.tolist()
        lattice = [[lattice[r][c] for r in range(3)] for c in range(3)]  # rows are a, b, c
        ds = spglib.get_symmetry_dataset((lattice, positions, numbers), symprec=1e-3)
        if ds["number"] != number:
            problems.append("%s: spglib finds group %d, not %d" % (name, ds["number"], number))
        for i, (label, _) in enumerate(atoms):
            site = site_of_atom[i]
            start = first_of[site]
            rep = ds["equivalent_atoms"][start]
            size = sum(1 for e in ds["equivalent_atoms"] if e == rep)
            # In a centred cell spglib's orbit is that of the input cell.
            if size != len(orbits[site]):
                problems.append("%s %s: spglib orbit %d, operators give %d" % (name, label, size, len(orbits[i])))
            if len(orbits[i]) != len(orbits[site]):
                problems.append("%s %s: mixed site with a different orbit" % (name, label))
            if file_mult is not None and file_mult[i] != len(orbits[i]):
                problems.append("%s %s: the file records multiplicity %d" % (name, label, file_mult[i]))
            out.append("%s | %d | %s | %d | %s" % (name, i + 1, label.upper(), len(orbits[i]), ds["wyckoffs"][start]))
    with open(os.path.join(HERE, "symm_apply_expected.txt"), "w") as f:
        f.write("\n".join(out) + "\n")
    for p in problems:
        print("PROBLEM:", p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
