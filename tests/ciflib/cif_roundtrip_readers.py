#!/usr/bin/python3
"""Round trip of every CIF in a folder through the program, checked by two
independent CIF readers.

For each file: the program reads it (READ CIF) and writes the store to a new
CIF (WRIT CIF) in a fresh folder; then gemmi and PyCifRW each parse both the
original and the written file and compare the blocks that hold atoms: their
number, the cell, the atoms in order (fractional coordinates and occupancies)
and the symmetry operators, compared as sets of rotations and translations
modulo 1 (a file without an operator list stands for the operators of its
Hermann-Mauguin symbol, as gemmi lists them).

Usage: cif_roundtrip_readers.py PROGRAM CIF_FOLDER
Exit 0 when every file agrees, 1 when one does not, 77 (skipped) when gemmi or
PyCifRW is missing.
"""
import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile
from fractions import Fraction

try:
    import gemmi
    import CifFile
except ImportError as e:  # the check needs both readers
    print("skipped: python3-gemmi and python3-pycifrw are needed (%s)" % e)
    sys.exit(77)

SYMOP_TAGS = ("_symmetry_equiv_pos_as_xyz", "_space_group_symop_operation_xyz")
SYMBOL_TAGS = ("_symmetry_space_group_name_h-m", "_space_group_name_h-m_alt")
CELL_TAGS = ("_cell_length_a", "_cell_length_b", "_cell_length_c",
             "_cell_angle_alpha", "_cell_angle_beta", "_cell_angle_gamma")


def number(text):
    """The value of a CIF number with or without its esd, None for ? and ."""
    if text is None:
        return None
    t = text.strip().strip("'\"")
    if t in ("?", ".", ""):
        return None
    t = re.sub(r"\(.*\)$", "", t)
    return float(t)


def parse_triplet(text):
    """Rotation rows and translations (as Fractions) of an x,y,z text."""
    parts = text.strip().strip("'\"").replace(" ", "").lower().split(",")
    if len(parts) != 3:
        raise ValueError("operator %r" % text)
    rot, tr = [], []
    for p in parts:
        row = [0, 0, 0]
        t = Fraction(0)
        for sign, num, axis in re.findall(r"([+-]?)(\d*\.?\d*(?:/\d+)?)([xyz]?)", p):
            if not num and not axis:
                continue
            s = -1 if sign == "-" else 1
            if axis:
                row["xyz".index(axis)] += s * (Fraction(num) if num else 1)
            else:
                t += s * Fraction(num).limit_denominator(1000)
        rot.append(tuple(row))
        tr.append(t)
    return tuple(rot), tuple(tr)


def op_key(rot, tr):
    """An operator as a hashable key: the rotation and the translation mod 1
    in 1/1000ths (translations that differ by less than that are equal)."""
    t = tuple(int(round(float(x % 1) * 1000)) % 1000 for x in tr)
    return tuple(tuple(int(v) for v in r) for r in rot), t


def ops_from_symbol(symbol):
    sg = gemmi.find_spacegroup_by_name(symbol)
    if sg is None:
        return None
    out = set()
    for op in sg.operations():
        rot = tuple(tuple(v // op.DEN for v in row) for row in op.rot)
        tr = tuple(Fraction(v, op.DEN) for v in op.tran)
        out.add(op_key(rot, tr))
    return out


class Block:
    """What is compared of one data block."""

    def __init__(self, name, cell, atoms, ops):
        self.name, self.cell, self.atoms, self.ops = name, cell, atoms, ops


def blocks_gemmi(path):
    doc = gemmi.cif.read_file(path)
    out = []
    for b in doc:
        xs = b.find_values("_atom_site_fract_x")
        if len(xs) == 0:
            continue
        cols = [b.find_values("_atom_site_fract_" + a) for a in "xyz"]
        occ = b.find_values("_atom_site_occupancy")
        atoms = []
        for i in range(len(xs)):
            xyz = tuple(gemmi.cif.as_number(c[i]) for c in cols)
            o = gemmi.cif.as_number(occ[i]) if len(occ) else 1.0
            atoms.append((xyz, 1.0 if o != o else o))
        cell = tuple(gemmi.cif.as_number(b.find_value(t)) if b.find_value(t) else None for t in CELL_TAGS)
        ops = None
        for tag in SYMOP_TAGS:
            vals = b.find_values(tag)
            if len(vals):
                ops = set()
                for v in vals:
                    op = gemmi.Op(gemmi.cif.as_string(v))
                    rot = tuple(tuple(x // op.DEN for x in row) for row in op.rot)
                    ops.add(op_key(rot, tuple(Fraction(x, op.DEN) for x in op.tran)))
                break
        if ops is None:
            for tag in SYMBOL_TAGS:
                v = b.find_value(tag)
                if v:
                    ops = ops_from_symbol(gemmi.cif.as_string(v))
                    break
        out.append(Block(b.name, cell, atoms, ops))
    return out


def blocks_pycifrw(path):
    cf = CifFile.ReadCif(path)
    out = []
    # PyCifRW keeps the blocks in file order in its block_input_order.
    names = getattr(cf, "block_input_order", None) or list(cf.keys())
    for name in names:
        b = cf[name]
        if "_atom_site_fract_x" not in b:
            continue
        xs, ys, zs = (b["_atom_site_fract_" + a] for a in "xyz")
        if isinstance(xs, str):
            xs, ys, zs = [xs], [ys], [zs]
        occ = b["_atom_site_occupancy"] if "_atom_site_occupancy" in b else None
        if isinstance(occ, str):
            occ = [occ]
        atoms = []
        for i in range(len(xs)):
            o = number(occ[i]) if occ else None
            atoms.append(((number(xs[i]), number(ys[i]), number(zs[i])), 1.0 if o is None else o))
        cell = tuple(number(b[t]) if t in b else None for t in CELL_TAGS)
        ops = None
        for tag in SYMOP_TAGS:
            if tag in b:
                vals = b[tag]
                if isinstance(vals, str):
                    vals = [vals]
                ops = {op_key(*parse_triplet(v)) for v in vals}
                break
        if ops is None:
            for tag in SYMBOL_TAGS:
                if tag in b:
                    ops = ops_from_symbol(b[tag])
                    break
        out.append(Block(name, cell, atoms, ops))
    return out


def close(a, b, tol):
    return a is not None and b is not None and abs(a - b) <= tol


def compare(orig, new, reader):
    """The differences between the blocks of two files, as texts."""
    errs = []
    if len(orig) != len(new):
        return ["%s: %d blocks with atoms, written %d" % (reader, len(orig), len(new))]
    for k, (o, n) in enumerate(zip(orig, new), 1):
        where = "%s block %d (%s)" % (reader, k, o.name)
        for t, a, b in zip(CELL_TAGS, o.cell, n.cell):
            if a is not None and not close(a, b, 1.5e-4 * max(1.0, abs(a))):
                errs.append("%s: %s %s written %s" % (where, t, a, b))
        if len(o.atoms) != len(n.atoms):
            errs.append("%s: %d atoms, written %d" % (where, len(o.atoms), len(n.atoms)))
            continue
        for i, ((xo, oo), (xn, on)) in enumerate(zip(o.atoms, n.atoms), 1):
            if not all(close(a, b, 1.5e-4) for a, b in zip(xo, xn)):
                errs.append("%s: atom %d at %s written at %s" % (where, i, xo, xn))
            if not close(oo, on, 1.5e-4):
                errs.append("%s: atom %d occupancy %s written %s" % (where, i, oo, on))
        if o.ops is None:
            errs.append("%s: the original states no symmetry that the reader knows" % where)
        elif o.ops != n.ops:
            errs.append("%s: %d operators, written %d, %d in common"
                        % (where, len(o.ops), len(n.ops or ()), len(o.ops & (n.ops or set()))))
    return errs


def run_program(program, source, folder):
    """READ CIF of a copy of SOURCE and WRIT CIF to out.cif in FOLDER (so the
    user log stays in FOLDER too); the console text."""
    shutil.copy(source, os.path.join(folder, "in.cif"))
    typed = "READ CIF\nin.cif\nWRIT CIF\nout.cif\nEXIT\n"
    r = subprocess.run([program], input=typed, capture_output=True, text=True, cwd=folder, timeout=120)
    return r.returncode, r.stdout


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    program, folder = os.path.abspath(sys.argv[1]), sys.argv[2]
    files = sorted(glob.glob(os.path.join(folder, "*.cif")))
    if not files:
        print("no CIF files in %s" % folder)
        return 1
    failed = 0
    for path in files:
        with tempfile.TemporaryDirectory() as work:
            status, console = run_program(program, path, work)
            out = os.path.join(work, "out.cif")
            errs = []
            if status != 0 or " NEW CIF WRITTEN\n" not in console:
                errs.append("the program did not write the CIF (status %d)" % status)
            else:
                for reader, read in (("gemmi", blocks_gemmi), ("PyCifRW", blocks_pycifrw)):
                    try:
                        errs += compare(read(path), read(out), reader)
                    except Exception as e:  # a parse failure is a difference
                        errs.append("%s: %s: %s" % (reader, type(e).__name__, e))
        name = os.path.basename(path)
        if errs:
            failed += 1
            print("FAIL %s" % name)
            for e in errs[:20]:
                print("  " + e)
        else:
            print("ok   %s" % name)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
