#!/usr/bin/python3
"""Writes the expected console and user log of the LIST and TABL sessions
list_lawsonite_series and list_tabl_albite from the CIF files themselves
(read with Debian's python3-gemmi) and the layouts of the listings, tables
and reports. Nearest images for LIST COORDS are found here independently:
every atom, every operator of the file's list, the lattice translation that
brings the image nearest to the reference position (single-precision steps
with numpy). Value(esd) texts come from the independent formatter of
tests/ciflib/make_value_format_expected.py.

The part of each session before LIST (the READ, and the CALC BONDS of the
albite) is taken from the committed cases cif_lawsonite_series and
calc_bonds_albite; the albite's bond values for LIST BONDS come from the
block-one report of calc_bonds_albite.

Run with the system python:  /usr/bin/python3 make_list_expected.py
"""
import math
import os
import sys

import gemmi
import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
CASES = os.path.join(HERE, "cases")
sys.path.insert(0, os.path.join(HERE, "..", "ciflib"))
import make_value_format_expected as vf  # noqa: E402

f32 = np.float32


# ---- Fortran-style fields --------------------------------------------------
def F(v, w, d):
    t = "%.*f" % (d, abs(float(v)))
    if math.copysign(1.0, float(v)) < 0:
        t = "-" + t
    if len(t) > w and t.lstrip("-").startswith("0."):
        t = t.replace("0.", ".", 1)
    return "*" * w if len(t) > w else " " * (w - len(t)) + t


def I(v, w):
    t = str(int(v))
    return "*" * w if len(t) > w else " " * (w - len(t)) + t


def A(s, w):
    return s[:w] if len(s) >= w else " " * (w - len(s)) + s


def L(s, w):
    """A fixed-length field (block or atom name) in w columns, left-aligned."""
    return (s + " " * w)[:w]


def vesd(v, s):
    return vf.expected(f32(v), f32(s))


def col(s, w):
    return (s + " " * w)[:w]


# ---- The structures --------------------------------------------------------
ELEMENTS = [gemmi.Element(z).name.upper() for z in range(1, 93)]


def element_of(label):
    x = "".join(c if "A" <= c <= "Z" else " " for c in label.upper()[:2]).ljust(2)
    if x in [e.ljust(2) for e in ELEMENTS]:
        return x
    if x[0] == "T":
        return "SI"
    if x[0] + " " in [e.ljust(2) for e in ELEMENTS]:
        return x[0] + " "
    return "  "


def number(text):
    return float(text.split("(")[0])


def blocks_of(path):
    out = []
    for b in gemmi.cif.read_file(path):
        loop = b.find("_atom_site_", ["label", "fract_x", "fract_y", "fract_z"])
        if len(loop) == 0:
            continue
        name = b.name.upper()
        t = b.find_value("_diffrn_ambient_temperature")
        uiso = b.find_values("_atom_site_U_iso_or_equiv")
        aniso = {}
        at = b.find("_atom_site_aniso_", ["label", "U_11", "U_22", "U_33", "U_12", "U_13", "U_23"])
        for r in at:
            aniso[r[0].upper()] = [number(r[k]) for k in range(1, 7)]
        atoms = []
        for k, r in enumerate(loop):
            lab = r[0].upper()
            atoms.append({
                "name": lab,
                "el": element_of(lab),
                "xyz": [f32(number(r[i])) for i in (1, 2, 3)],
                "u": aniso.get(lab, [0.0] * 6),
                "uiso": number(uiso[k]) if len(uiso) else 0.0,
                "occ": 1.0,
            })
        cell = [number(b.find_value(t_)) for t_ in
                ("_cell_length_a", "_cell_length_b", "_cell_length_c", "_cell_angle_alpha", "_cell_angle_beta",
                 "_cell_angle_gamma", "_cell_volume")]
        ops = [gemmi.Op(s.strip("'\"")) for s in b.find_values("_space_group_symop_operation_xyz")]
        out.append({"name": name, "t": number(t) if t else 298.0, "p": 0.0, "cell": cell, "atoms": atoms,
                    "ops": ops})
    return out


def metric(cell):
    a, b, c = cell[0:3]
    ca, cb, cg = (math.cos(math.radians(x)) for x in cell[3:6])
    return np.array([[a * a, a * b * cg, a * c * cb], [a * b * cg, b * b, b * c * ca], [a * c * cb, b * c * ca, c * c]])


def nearest(block, sxyz):
    """The atom of BLOCK with the image nearest to SXYZ, and that image in
    the cell frame of SXYZ (first found wins a tie)."""
    g = metric(block["cell"])
    best = None
    for ia, atom in enumerate(block["atoms"]):
        for op in block["ops"]:
            rot = np.array(op.rot, dtype=float) / op.DEN
            tra = np.array(op.tran, dtype=float) / op.DEN
            img = [f32(sum(f32(rot[i][j]) * atom["xyz"][j] for j in range(3)) + f32(tra[i])) for i in range(3)]
            base = [f32(round(float(sxyz[i] - img[i]))) for i in range(3)]
            for s1 in (-1, 0, 1):
                for s2 in (-1, 0, 1):
                    for s3 in (-1, 0, 1):
                        pos = [f32(img[i] + f32(base[i] + (s1, s2, s3)[i])) for i in range(3)]
                        d = np.array([float(pos[i]) - float(sxyz[i]) for i in range(3)])
                        dist = math.sqrt(d @ g @ d)
                        if best is None or dist < best[0] - 1e-9:
                            best = (dist, ia, pos)
    return best[1], best[2]


# ---- A session: console and user log --------------------------------------
class Session:
    def __init__(self, case_from, log_name):
        with open(os.path.join(CASES, case_from, "expected", "console.txt")) as f:
            self.con = f.read().rstrip("\n").split("\n")
        with open(os.path.join(CASES, case_from, "expected", log_name)) as f:
            self.log = f.read().rstrip("\n").split("\n")
        assert self.log[-1] == "<P>EXIT" and self.con[-1] == "<P>"
        self.log.pop()
        self.prompt = "<P>"

    def type(self, line):
        self.log.append((self.prompt + line.upper()).rstrip())

    def out(self, t=""):
        self.con.append(t.rstrip())
        self.log.append(t.rstrip())

    def ask(self, p):
        self.con.append(p)
        self.prompt = p

    def report(self, lines):
        self.con.extend(l.rstrip() for l in lines)
        self.log.extend(l.rstrip() for l in lines)

    def write(self, case, log_name):
        d = os.path.join(CASES, case, "expected")
        os.makedirs(d, exist_ok=True)
        with open(os.path.join(d, "console.txt"), "w") as f:
            f.write("\n".join(self.con) + "\n")
        with open(os.path.join(d, log_name), "w") as f:
            f.write("\n".join(self.log) + "\n")


def block_start(i, b):
    return I(i, 3) + ": " + L(b["name"], 10) + " " + F(b["t"], 6, 1) + " " + F(b["p"], 7, 3)


# ---- LIST ------------------------------------------------------------------
def list_options(s, line="LIST"):
    s.type(line)
    s.out()
    s.out(" OPTIONS FOR THE LIST COMMAND ARE: ")
    s.out()
    s.out("CELLS     NAMES    BONDS     ANGLES   EDGES   ATOMS      USE     COORDS POLY   SRB")
    s.ask("<P>")


def show_names(s, blocks):
    s.out()
    s.out()
    s.out("    BLOCKNAME  T       P      USE")
    for i, b in enumerate(blocks, 1):
        s.out(block_start(i, b) + I(1, 5))
    s.out()
    s.out("CURRENT REFERENCE DATA BLOCK IS:")
    s.out(block_start(1, blocks[0]))
    s.out()


def show_cell(s, blocks):
    s.out()
    s.out()
    s.out("    BLOCKNAME   T      P      A         B         C      ALPHA   BETA     GAMMA         V")
    for i, b in enumerate(blocks, 1):
        c = b["cell"]
        s.out(block_start(i, b) + "".join(F(x, 9, 4) for x in c[0:3]) + "".join(F(x, 8, 3) for x in c[3:6]) +
              F(c[6], 9, 3))


def show_atoms(s, blocks):
    s.out()
    s.out()
    s.out("  CURRENT ATOM NAMES (* MEANS DELETED):")
    s.out("        BLOCKNAME  T      P      ATOM NAMES")
    for i, b in enumerate(blocks, 1):
        names = [" " + L(a["name"], 10) for a in b["atoms"]]
        k = len(names) if len(names) <= 10 else 8
        s.out(block_start(i, b) + "   " + "".join(names[:k]))
        rest = names[k:]
        while rest:
            s.out(" " * 30 + "".join(rest[:8]))
            rest = rest[8:]
    s.out()
    s.out()


def atom_coords(s, blocks, iatom):
    s.out()
    s.out()
    s.out(" " * 30 + "NOTE THAT ATOM COORDS HAVE BEEN TRANSFORMED BY SYMMETRY, BUT UIJ NOT")
    s.out("        T    P        ATOM     TYPE      X         Y         Z        OCC    U11      U22      U33"
          "      U12      U13      U23      Uiso")
    sxyz = blocks[0]["atoms"][iatom]["xyz"]
    for i, b in enumerate(blocks, 1):
        ia, pos = nearest(b, sxyz)
        a = b["atoms"][ia]
        s.out(I(i, 3) + ": " + " " + F(b["t"], 6, 1) + " " + F(b["p"], 7, 3) + " :" + L(a["name"], 10) + "(" +
              a["el"] + ")" + "  " + "".join(F(x, 10, 5) for x in pos) + F(a["occ"], 7, 3) +
              "".join(F(u, 9, 5) for u in a["u"]) + F(a["uiso"], 9, 5))
    s.out()


class Question:
    def __init__(self, first, later, message, tail, reports):
        self.first, self.later, self.message, self.tail, self.reports = first, later, message, tail, reports


CENTRAL = "Enter central atom name in reference block (or ALL):"


def question(s, blocks, command, q, report, answers):
    """LIST COMMAND, then the answers; REPORT(s, i) writes atom i's report."""
    s.type(command)
    s.ask(q.first)
    atoms = blocks[0]["atoms"]
    for ans in answers:
        s.type(ans)
        if "ALL" in ans:
            for i in range(len(atoms)):
                report(s, i)
            s.ask("<P>")
            return
        if ans.strip() == "":
            s.ask("<P>")
            return
        hits = [i for i, a in enumerate(atoms) if ans.rstrip() in L(a["name"], 10)]
        for i in hits:
            report(s, i)
        if not hits and q.message:
            s.out("*****No atom found called " + ans.rstrip() + q.tail)
        s.out()
        s.ask(q.later)
    raise AssertionError("a question must end")


def channel_twice(lines):
    """A report written to the console (6) and then to the user log (12)."""
    def rep(s, i):
        text = lines(i)
        s.con.extend(l.rstrip() for l in text)
        s.log.extend(l.rstrip() for l in text)
    return rep


def window(bmin, bmax):
    return "    BETWEEN " + F(bmin, 5, 2) + " AND " + F(bmax, 5, 2) + " ANGSTROM"


def ref_name(blocks):
    return "(NAME IN REFERENCE DATA BLOCK " + L(blocks[0]["name"], 20) + ")"


# ---- TABL ------------------------------------------------------------------
def tabl_options(s):
    s.type("TABL")
    s.out()
    s.out(" OPTIONS FOR THE TABLES COMMAND ARE: ")
    s.out()
    s.out("BONDS     ANGLES    COORDS  CELL   ")
    s.ask("<P>")


def table_cell(s, blocks):
    s.type("TABL CELL")
    s.out()
    s.out()
    s.out("    BLOCKNAME   T       P      A         B         C      ALPHA   BETA     GAMMA         V")
    for i, b in enumerate(blocks, 1):
        line = I(i, 3) + ": " + L(b["name"], 10) + " " + F(b["t"], 6, 1) + " " + F(b["p"], 5, 2) + " "
        line += "".join(col(vesd(x, 0.0), 12) for x in b["cell"])
        s.out(line)
    s.ask("<P>")


def table_coords(s, blocks):
    s.type("TABL COORDS")
    s.out()
    s.out()
    s.out("        T    P     ATOM     TYPE     X           Y           Z         OCC")
    for ia in range(len(blocks[0]["atoms"])):
        for i, b in enumerate(blocks, 1):
            if ia >= len(b["atoms"]):
                continue
            a = b["atoms"][ia]
            line = I(i, 3) + ": " + " " + F(b["t"], 5, 1) + " " + F(b["p"], 5, 2) + " :" + L(a["name"], 10) + "(" + \
                a["el"] + ")" + "  "
            line += "".join(col(vesd(x, 0.0), 12) for x in a["xyz"]) + col(vesd(a["occ"], 0.0), 7)
            s.out(line)
        s.out()
    s.ask("<P>")


def table_none(s, blocks, command, text):
    s.type(command)
    for a in blocks[0]["atoms"]:
        s.out()
        s.out()
        s.out("     " + text + L(a["name"], 10))
    s.ask("<P>")


# ---- The sessions ----------------------------------------------------------
def lawsonite():
    blocks = blocks_of(os.path.join(CASES, "list_lawsonite_series", "fixtures", "lawsonite_T_series.cif"))
    s = Session("cif_lawsonite_series", "lawsonite_T_series.LOG")
    list_options(s)
    list_options(s, "LIST     CELLS")
    s.type("LIST NAMES")
    show_names(s, blocks)
    s.ask("<P>")
    s.type("LIST ATOMS USE")
    show_names(s, blocks)
    s.ask("<P>")
    s.type("LIST CELLS")
    show_cell(s, blocks)
    s.ask("<P>")
    s.type("LIST ATOMS")
    show_atoms(s, blocks)
    s.ask("<P>")
    s.type("LIST NOTHING")
    s.out(" OPTION NOT RECOGNISED")
    s.ask("<P>")

    coords = Question("Enter atom name (or ALL):", "LIST COORDS> Enter  atom name:", True, " in reference block", False)
    rep = lambda s_, i: atom_coords(s_, blocks, i)
    question(s, blocks, "LIST COORDS", coords, rep, ["O2", "ZZ", "SI", ""])
    question(s, blocks, "LIST COORDS", coords, rep, ["ALL"])

    bmin, bmax = 0.01, 2.0
    nobonds = channel_twice(lambda i: ["", "", "", "    NO BONDS FOUND FROM CENTRAL ATOM " +
                                       L(blocks[0]["atoms"][i]["name"], 10) + ref_name(blocks), window(bmin, bmax)])
    poly = Question(CENTRAL, "LIST POLY> Enter central atom name in reference block:", False, "", True)
    question(s, blocks, "LIST BONDS", poly, nobonds, ["CA", "XX", "ALL"])
    question(s, blocks, "LIST SRB", poly, nobonds, ["HW", ""])
    nopoly = channel_twice(lambda i: ["", "", "", "    NO POLYHEDRON FOUND FOR CENTRAL ATOM " +
                                      L(blocks[0]["atoms"][i]["name"], 10) + ref_name(blocks)])
    question(s, blocks, "LIST POLY", poly, nopoly, ["AL", ""])
    angles = Question("Enter central atom name (or ALL):", "LIST ANGLES> Enter central atom name:", True, "", True)
    noangles = channel_twice(lambda i: ["", "", "", "    NO ANGLES FOUND AROUND CENTRAL ATOM " +
                                        L(blocks[0]["atoms"][i]["name"], 10)])
    question(s, blocks, "LIST ANGLES", angles, noangles, ["O5", "QQ", ""])
    edges = Question(CENTRAL, "LIST EDGES> Enter central atom name in reference block:", False, "", True)
    noedges = channel_twice(lambda i: ["", "", "", "    NO EDGES FOUND AROUND CENTRAL ATOM " +
                                       L(blocks[0]["atoms"][i]["name"], 10)])
    question(s, blocks, "LIST EDGES", edges, noedges, ["HH", "ALL"])

    tabl_options(s)
    table_cell(s, blocks)
    table_coords(s, blocks)
    table_none(s, blocks, "TABL BONDS", "NO BONDS FOUND FROM CENTRAL ATOM ")
    table_none(s, blocks, "TABL ANGLES", "NO ANGLES FOUND AROUND CENTRAL ATOM ")
    s.type("TABLES")
    s.out(" OPTION NOT RECOGNISED")
    s.ask("<P>")
    s.type("EXIT")
    s.write("list_lawsonite_series", "lawsonite_T_series.LOG")


def albite():
    blocks = blocks_of(os.path.join(CASES, "list_tabl_albite", "fixtures", "albite.cif"))
    s = Session("calc_bonds_albite", "albite.LOG")
    # The block-one report of CALC BONDS 1.5,1.9: Si1m and its ligands.
    with open(os.path.join(CASES, "calc_bonds_albite", "expected", "console.txt")) as f:
        lines = f.read().split("\n")
    k = lines.index("    BONDS FROM CENTRAL ATOM SI1M      BETWEEN  1.50 AND  1.90 ANGSTROM")
    ligands = lines[k + 1].split()[2:6]
    values = lines[k + 2].split()[2:]
    lengths = values[0:4]
    count, average, qe, av, vol = values[4:9]

    def si1m(i):
        assert blocks[0]["atoms"][i]["name"] == "SI1M"
        return ["", "", "", "    BONDS FROM CENTRAL ATOM SI1M      " + ref_name(blocks), window(1.5, 1.9),
                "     Blockname Pressure Temperature" + "".join(" " + L(x, 7) for x in ligands) +
                "N AVERAGE   QE      AV     VOLUME",
                "   1:" + L(blocks[0]["name"], 9) + " " + F(0.0, 9, 3) + F(298.0, 9, 3) +
                "".join(A(x, 8) for x in lengths) + A(count, 3) + A(average, 8) + A(qe, 8) + A(av, 8) + A(vol, 8)]

    poly = Question(CENTRAL, "LIST POLY> Enter central atom name in reference block:", False, "", True)
    question(s, blocks, "LIST BONDS", poly, channel_twice(si1m), ["SI1M", ""])

    coords = Question("Enter atom name (or ALL):", "LIST COORDS> Enter  atom name:", True, " in reference block", False)
    question(s, blocks, "LIST COORDS", coords, lambda s_, i: atom_coords(s_, blocks, i), ["O(", "ALL"])
    table_cell(s, blocks)
    table_coords(s, blocks)
    s.type("EXIT")
    s.write("list_tabl_albite", "albite.LOG")


if __name__ == "__main__":
    lawsonite()
    albite()
