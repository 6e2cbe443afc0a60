#!/usr/bin/python3
"""Writes the expected results of SYMM CHECK for the symmetry command tests,
computed with Debian's python3-gemmi (space-group operations, cell metric),
independently of the program.

Run with the system python:  /usr/bin/python3 make_symm_check_expected.py

Files written (next to this script):
  fixtures/anorthite_p1.cif
      anorthite (P -1, tests/data/cif/anorthite.cif) expanded to P 1: its
      52 atoms, each moved by a small offset d, then the 52 inversion
      partners, each the inversion of (atom - d), in a shuffled order. So
      every partner lies 2|d| from the inverted image of its atom, and the
      mean of an atom and that image is the atom's original position.
  symm_check_anorthite_expected.txt
      the report of CHECK "P -1" with tolerance 0.1 on that fixture, then the
      original positions of the 52 atoms.
  symm_check_lawsonite_expected.txt
      the report of CHECK "C m c m" with tolerance 0.3 on the six blocks of
      tests/data/cif/lawsonite_T_series.cif, then the average position
      of every representative.

The check itself is the one the program documents: atoms are grouped
greedily in atom order (each atom joins the lowest-numbered representative
whose images come within the tolerance, and is not tested again), the
deviation of an equivalent is the distance from the representative to the
nearest image, and the average position is the representative's position
plus the mean of the offsets to those nearest images (the representative
counted with offset 0). Images are all operations of the group with every
lattice translation; lengths come from gemmi's cell.
"""
import os
import sys

import gemmi

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.normpath(os.path.join(HERE, "..", "data", "cif"))


def nearest_image(cell, ops, x1, x2):
    """Smallest distance from x1 to an image of x2, with the offset (image
    minus x1, fractional)."""
    best = None
    for op in ops:
        img = op.apply_to_xyz(list(x2))
        d0 = [img[k] - x1[k] for k in range(3)]
        d0 = [v - round(v) for v in d0]
        for s1 in (-1, 0, 1):
            for s2 in (-1, 0, 1):
                for s3 in (-1, 0, 1):
                    d = [d0[0] + s1, d0[1] + s2, d0[2] + s3]
                    dist = cell.orthogonalize(gemmi.Fractional(*d)).length()
                    if best is None or dist < best[0]:
                        best = (dist, d)
    return best


def near_rounding_edge(v, decimals=3, margin=2e-6):
    scaled = v * 10 ** decimals
    return abs(scaled - round(scaled) - 0.5) < margin * 10 ** decimals or \
        abs(scaled - round(scaled) + 0.5) < margin * 10 ** decimals


def check_block(number, temp, press, cell, ops, atoms, eps, problems):
    """The report lines of one block and the average positions."""
    n = len(atoms)
    mark = [0] * n
    dev = [0.0] * n
    offsets = [[0.0, 0.0, 0.0] for _ in range(n)]
    for i1 in range(n):
        if mark[i1]:
            continue
        for i2 in range(i1 + 1, n):
            if mark[i2]:
                continue
            dist, d = nearest_image(cell, ops, atoms[i1][1], atoms[i2][1])
            if abs(dist - eps) < 1e-3:
                problems.append("block %d: %s-%s at %.5f, too near the tolerance" %
                                (number, atoms[i1][0], atoms[i2][0], dist))
            if dist > eps:
                continue
            mark[i2] = i1 + 1
            dev[i2] = dist
            for k in range(3):
                offsets[i1][k] += d[k]
    lines = ["DATA BLOCK %3d AT %10.4f%10.4f" % (number, temp, press)]
    total, count = 0.0, 0
    averages = []
    for i1 in range(n):
        if mark[i1]:
            continue
        members = [i2 for i2 in range(i1 + 1, n) if mark[i2] == i1 + 1]
        text = "      %-5.5s:" % atoms[i1][0]
        for k, i2 in enumerate(members):
            if k > 0 and k % 16 == 0:
                lines.append(text)
                text = " " * 12
            text += "  %-5.5s %5.3f," % (atoms[i2][0], dev[i2])
            if near_rounding_edge(dev[i2]):
                problems.append("block %d: deviation %.7f near a rounding edge" % (number, dev[i2]))
        ave = sum(dev[i2] for i2 in members) / len(members) if members else 0.0
        if near_rounding_edge(ave):
            problems.append("block %d: AVE %.7f near a rounding edge" % (number, ave))
        text += " AVE = %5.3f" % ave
        lines.append(text)
        total += sum(dev[i2] for i2 in members)
        count += len(members)
        pos = [atoms[i1][1][k] + offsets[i1][k] / (len(members) + 1) for k in range(3)]
        averages.append((number, i1 + 1, pos))
    block_ave = total / count if count else 0.0
    if near_rounding_edge(block_ave):
        problems.append("block %d: block average %.7f near a rounding edge" % (number, block_ave))
    lines.append("          AVERAGE DEVIATION FOR THIS PHASE = %5.3f" % block_ave)
    lines.append("")
    return lines, averages, mark


def cif_atoms(block):
    table = block.find("_atom_site_", ["label", "fract_x", "fract_y", "fract_z"])
    return [(row[0].upper(), [gemmi.cif.as_number(row[k]) for k in (1, 2, 3)]) for row in table]


def cif_cell(block):
    v = [gemmi.cif.as_number(block.find_value(t)) for t in
         ("_cell_length_a", "_cell_length_b", "_cell_length_c",
          "_cell_angle_alpha", "_cell_angle_beta", "_cell_angle_gamma")]
    return gemmi.UnitCell(*v), v


def conditions(block):
    t = block.find_value("_diffrn_ambient_temperature")
    p = block.find_value("_diffrn_ambient_pressure")
    temp = gemmi.cif.as_number(t) if t is not None else 0.0
    press = gemmi.cif.as_number(p) / 1.0e6 if p is not None else 0.0
    return temp, press


def write(name, lines):
    with open(os.path.join(HERE, name), "w") as f:
        f.write("\n".join(lines) + "\n")


def lawsonite(problems):
    doc = gemmi.cif.read(os.path.join(DATA, "lawsonite_T_series.cif"))
    ops = list(gemmi.SpaceGroup("C m c m").operations())
    report, averages = [], []
    for number, block in enumerate(doc, start=1):
        cell, _ = cif_cell(block)
        temp, press = conditions(block)
        lines, ave, _ = check_block(number, temp, press, cell, ops, cif_atoms(block), 0.3, problems)
        report += lines
        averages += ave
    out = ["# SYMM CHECK of lawsonite_T_series.cif with c m c m, tolerance 0.3 (make_symm_check_expected.py)",
           "REPORT"] + report + ["AVERAGES"]
    out += ["%d %d %.7f %.7f %.7f" % (b, i, *p) for b, i, p in averages]
    write("symm_check_lawsonite_expected.txt", out)


def element(label):
    letters = ""
    for c in label:
        if not c.isalpha():
            break
        letters += c
    for el in ("Ca", "Si", "Al", "O"):
        if letters.startswith(el):
            return el
    raise ValueError(label)


def anorthite(problems):
    doc = gemmi.cif.read(os.path.join(DATA, "anorthite.cif"))
    block = doc.sole_block()
    cell, cellv = cif_cell(block)
    src = cif_atoms(block)
    n = len(src)
    counts, atoms, partners = {}, [], []
    for i, (label, x) in enumerate(src, start=1):
        el = element(label.capitalize())
        counts[el] = counts.get(el, 0) + 1
        name = "%s%d" % (el, counts[el])
        d = [0.0003 * (((i * 37) % 7) - 3), 0.0003 * (((i * 53) % 7) - 3), 0.0003 * (((i * 71) % 7) - 3)]
        atoms.append((name, [round(x[k] + d[k], 6) for k in range(3)], x))
        p = [(-(x[k] - d[k])) % 1.0 for k in range(3)]
        partners.append((name + "I", [round(v, 6) for v in p]))
    order = [(k * 19) % n for k in range(n)]
    rows = [(a[0], a[1]) for a in atoms] + [partners[k] for k in order]

    lines = ["# P 1 form of anorthite.cif (P -1): each atom moved by a small offset, then the",
             "# inversion partners, shuffled; written by make_symm_check_expected.py",
             "data_anorthite_p1",
             "_cell_length_a %s" % cellv[0], "_cell_length_b %s" % cellv[1], "_cell_length_c %s" % cellv[2],
             "_cell_angle_alpha %s" % cellv[3], "_cell_angle_beta %s" % cellv[4],
             "_cell_angle_gamma %s" % cellv[5],
             "_diffrn_ambient_temperature 293",
             "_symmetry_space_group_name_H-M 'P 1'",
             "loop_", "_space_group_symop_operation_xyz", "  'x,y,z'",
             "loop_", "_atom_site_label", "_atom_site_fract_x", "_atom_site_fract_y", "_atom_site_fract_z"]
    lines += ["%-6s %10.6f %10.6f %10.6f" % (r[0], *r[1]) for r in rows]
    os.makedirs(os.path.join(HERE, "fixtures"), exist_ok=True)
    write(os.path.join("fixtures", "anorthite_p1.cif"), lines)

    ops = list(gemmi.SpaceGroup("P -1").operations())
    stored = [(r[0].upper(), r[1]) for r in rows]
    report, _, mark = check_block(1, 293.0, 0.0, cell, ops, stored, 0.1, problems)
    for k in range(n):
        if mark[n + k] != order[k] + 1:
            problems.append("partner %s is not matched to its own atom" % stored[n + k][0])
    out = ["# SYMM CHECK of fixtures/anorthite_p1.cif with p -1, tolerance 0.1 (make_symm_check_expected.py)",
           "REPORT"] + report + ["ORIGINAL"]
    out += ["%d %.7f %.7f %.7f" % (i, *a[2]) for i, a in enumerate(atoms, start=1)]
    write("symm_check_anorthite_expected.txt", out)


def main():
    problems = []
    lawsonite(problems)
    anorthite(problems)
    for p in problems:
        print("PROBLEM:", p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
