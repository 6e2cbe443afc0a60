#!/usr/bin/python3
"""Writes ../fixtures/forms/expected.txt: what an independent CIF reader
(Debian's python3-gemmi) finds in each fixture of ../fixtures/forms, in the
form the data-block store keeps it, for the forms test of the CIF import.

Run with the system python:  /usr/bin/python3 forms_expected.py
With --check it compares the committed file with a fresh reading and exits 1
on a difference, 77 when gemmi is missing.

gemmi reads the blocks, data names and values; this script only turns its
values into the store's units and applies the import's rules that no CIF
reader has:
  - a block whose operator list needs more than 48 operators or 4 centring
    vectors is not stored, nor is a block without atoms;
  - the symmetry comes from the operator loop, else from the symbol (gemmi's
    table, or the Hall symbol below for a setting gemmi does not name); a
    symbol the import refuses (REFUSED, or a rhombohedral symbol on a
    rhombohedral cell) gives P 1;
  - a temperature in C is turned into kelvin, one below 0 K is stored as 0;
    an absent one is 298; the pressure is turned from kPa into GPa;
  - a number written as a fraction (1/4) has the fraction's value;
  - at most 15 bonds are kept on one atom, in file order.

Every line is one of
  FILE name
  BLOCK name | T | P | a b c alpha beta gamma volume
  SYM centring vectors | operators          (as in spacegroups_expected.txt)
  ATOM label | x y z | occupancy | Uiso or - | U11 U22 U33 U12 U13 U23 or -
  BOND label1 | label2 | distance
"""
import difflib
import math
import os
import sys
from fractions import Fraction

try:
    import gemmi
except ImportError:
    print("python3-gemmi missing: the forms check is skipped")
    sys.exit(77)

HERE = os.path.dirname(os.path.abspath(__file__))
FORMS = os.path.join(HERE, "..", "fixtures", "forms")

# Symbols the import refuses (no symbol of the interpreter's table has their
# form without blanks).
REFUSED = {"Cmce"}
# Settings that gemmi's table does not name, by their Hall symbol.
HALL = {"B 1 21 1": "B 2yb"}


def first(block, *names):
    """The value of the first of NAMES that the block has, else None."""
    for n in names:
        v = block.find_value(n)
        if v is not None:
            return v
    return None


def number(text):
    """The value of a CIF number, a fraction (1/4) included; None if unknown."""
    if text is None or text in ("?", "."):
        return None
    t = gemmi.cif.as_string(text)
    if "/" in t:
        return float(Fraction(t))
    v = gemmi.cif.as_number(t)
    return None if math.isnan(v) else v


def temperature(text):
    if text is None:
        return 298.0
    t = gemmi.cif.as_string(text).strip()
    celsius = t.endswith("C")
    if t[-1] in "CK":
        t = t[:-1].strip()
    v = gemmi.cif.as_number(t)
    if celsius:
        v += 273.15
    return 0.0 if v < 0 else v


def loop_values(block, *tags):
    """The columns of the loop that holds the first tag given, or None."""
    for t in tags:
        col = block.find_loop(t)
        if len(col):
            return list(col)
    return None


def texts(values):
    """Loop values as texts, a quoted value without its quotes; None stays None."""
    return None if values is None else [gemmi.cif.as_string(v) for v in values]


def group_of(block, cell):
    ops = loop_values(block, "_symmetry_equiv_pos_as_xyz", "_space_group_symop_operation_xyz",
                      "_space_group_symop.operation_xyz")
    if ops:
        return closed([gemmi.Op(gemmi.cif.as_string(o)) for o in ops])
    sym = first(block, "_symmetry_space_group_name_H-M", "_space_group_name_H-M_alt",
                "_space_group.name_H-M_alt")
    if sym is None:
        return gemmi.symops_from_hall("P 1")
    sym = gemmi.cif.as_string(sym).strip()
    a, b, c, al, be, ga = cell[:6]
    rhombohedral_cell = a == b == c and al == be == ga and al != 90
    if sym in REFUSED or (sym.startswith("R") and rhombohedral_cell):
        return gemmi.symops_from_hall("P 1")
    if sym in HALL:
        return gemmi.symops_from_hall(HALL[sym])
    name = sym.replace(" /", "/").replace("/ ", "/")
    return gemmi.find_spacegroup_by_name(name).operations()


def closed(ops):
    """The group of operator list OPS: every product until nothing new comes,
    translations mod 1; the operations with the identity rotation are its
    centring vectors."""
    group = {o.wrap().triplet(): o.wrap() for o in [gemmi.Op("x,y,z")] + ops}
    while True:
        new = {}
        for a in group.values():
            for b in group.values():
                c = (a * b).wrap()
                if c.triplet() not in group:
                    new[c.triplet()] = c
        if not new or len(group) > 4 * 48:
            break
        group.update(new)
    identity = gemmi.Op("x,y,z").rot
    g = Group()
    g.cen_ops = sorted(o.tran for o in group.values() if o.rot == identity)
    seen = set()
    for o in group.values():
        if str(o.rot) not in seen:
            seen.add(str(o.rot))
            g.sym_ops.append(o)
    return g


class Group:
    """Operators (one per rotation) and centring vectors, as gemmi's GroupOps."""
    def __init__(self):
        self.sym_ops = []
        self.cen_ops = []


def frac(x24):
    x24 %= 24
    if x24 == 0:
        return "0"
    g = math.gcd(x24, 24)
    return "%d/%d" % (x24 // g, 24 // g)


def main():
    out = ["# What python3-gemmi reads in the fixtures of fixtures/forms, written by"
           " independent/forms_expected.py."]
    for name in sorted(os.listdir(FORMS)):
        if not name.endswith(".cif"):
            continue
        with open(os.path.join(FORMS, name), newline="") as f:
            text = f.read()
        # gemmi takes LF and CR LF line ends; a file of CR alone is given to it
        # with LF, line for line the same.
        if "\n" not in text:
            text = text.replace("\r", "\n")
        doc = gemmi.cif.read_string(text)
        out.append("FILE %s" % name)
        for block in doc:
            labels = texts(loop_values(block, "_atom_site_label", "_atom_site.label"))
            if not labels:
                continue
            cell = [number(first(block, "_cell_length_%s" % k, "_cell.length_%s" % k)) or 0.0
                    for k in ("a", "b", "c")]
            cell += [number(first(block, "_cell_angle_%s" % k, "_cell.angle_%s" % k)) or 0.0
                     for k in ("alpha", "beta", "gamma")]
            vol = number(first(block, "_cell_volume", "_cell.volume"))
            if vol is None:
                ca, cb, cg = (math.cos(math.radians(x)) for x in cell[3:6])
                vol = cell[0] * cell[1] * cell[2] * math.sqrt(1 + 2 * ca * cb * cg - ca * ca - cb * cb - cg * cg)
            group = group_of(block, cell)
            if len(group.sym_ops) > 48 or len(group.cen_ops) > 4:
                continue
            t = temperature(first(block, "_diffrn_ambient_temperature", "_diffrn.ambient_temperature"))
            p = number(first(block, "_diffrn_ambient_pressure", "_diffrn.ambient_pressure")) or 0.0
            out.append("BLOCK %s | %.6g | %.6g | %s" % (block.name.upper(), t, p / 1e6,
                                                          " ".join("%.6g" % v for v in cell + [vol])))
            cen = "; ".join(",".join(frac(c) for c in v) for v in group.cen_ops)
            out.append("SYM %s | %s" % (cen, "; ".join(o.triplet() for o in group.sym_ops)))
            aniso = {}
            alab = texts(loop_values(block, "_atom_site_aniso_label", "_atom_site_aniso.label"))
            if alab:
                cols = [loop_values(block, "_atom_site_aniso_U_%s" % k, "_atom_site_aniso.U_%s" % k)
                        for k in ("11", "22", "33", "12", "13", "23")]
                for i, lab in enumerate(alab):
                    aniso[lab.upper()] = [number(c[i]) if c else 0.0 for c in cols]
            xyz = [loop_values(block, "_atom_site_fract_%s" % k, "_atom_site.fract_%s" % k) for k in "xyz"]
            occ = loop_values(block, "_atom_site_occupancy", "_atom_site.occupancy")
            uiso = loop_values(block, "_atom_site_U_iso_or_equiv", "_atom_site.U_iso_or_equiv")
            for i, lab in enumerate(labels):
                u = aniso.get(lab.upper())
                out.append("ATOM %s | %s | %.6g | %s | %s" % (
                    lab.upper(), " ".join("%.6g" % number(c[i]) for c in xyz),
                    number(occ[i]) if occ else 1.0,
                    "%.6g" % number(uiso[i]) if uiso else "-",
                    " ".join("%.6g" % v for v in u) if u else "-"))
            b1 = texts(loop_values(block, "_geom_bond_atom_site_label_1"))
            if b1:
                b2 = texts(loop_values(block, "_geom_bond_atom_site_label_2"))
                d = loop_values(block, "_geom_bond_distance")
                kept = {}
                for i in range(len(b1)):
                    kept[b1[i]] = kept.get(b1[i], 0) + 1
                    if kept[b1[i]] <= 15:
                        out.append("BOND %s | %s | %.6g" % (b1[i].upper(), b2[i].upper(), number(d[i])))
    text = "\n".join(out) + "\n"
    path = os.path.join(FORMS, "expected.txt")
    if "--check" in sys.argv:
        with open(path) as f:
            committed = f.read()
        if committed != text:
            sys.stdout.writelines(difflib.unified_diff(committed.splitlines(True), text.splitlines(True),
                                                       "expected.txt", "gemmi"))
            sys.exit(1)
        print("expected.txt agrees with gemmi %s" % gemmi.__version__)
        return
    with open(path, "w") as f:
        f.write(text)


if __name__ == "__main__":
    main()
