#!/usr/bin/python3
"""Writes spacegroups_expected.txt: the general-position operations of the
space groups, from independent libraries (Debian's python3-gemmi and
python3-spglib), for the symbol interpreter's table test.

Run with the system python:  /usr/bin/python3 make_spacegroups_expected.py

Every line is  number | kind | status | symbol | centring vectors | operators
  kind    short    the standard short symbol of the 230 types (ITA setting,
                   origin choice 2, hexagonal axes), written with blanks
          full     the standard full symbol of the same setting
          setting  other monoclinic and orthorhombic settings and cell
                   choices (the centrosymmetric orthorhombic ones also in
                   full), and the centred triclinic cells of feldspars
          old      the cubic symbols in the notation before 1983, with 3 for
                   -3 ("F d 3 m"), operations of the symbol with -3
          alias    a setting of types 39, 41 and 64 written with the other
                   letter of its double glide plane e ("A c m 2" for "A b m 2",
                   "C m c b" for "C m c a"), operations of that setting
          suffix   a symbol of gemmi's table with its setting suffix: ":2"
                   and ":H" name the setting read, ":1" and ":R" another
          extra    gemmi's further cells of the higher types ("C 4 2 2") and
                   its shifted origins ("C 2 2 2a")
          gsas     GSAS's second settings of P a -3 and I a -3 (x and y
                   exchanged), as GSAS writes them ("P b 3") and with the bar;
                   operations of the first setting's Hall symbol with the
                   change of basis (y,x,z)
  status  read     the symbol must give exactly these operations
          refused  the interpreter cannot express this form; the symbol
                   must be refused (the operations say what it stands for)
Operators and centring vectors are those of the library; the test compares
the sets modulo lattice translations.
"""
import math
import os
import re

import gemmi
import spglib

# Older glide letters for the five types whose standard symbols use "e".
OLD_E = {39: "b", 41: "b", 64: "a", 67: "a", 68: "a"}

# Full symbols of the higher systems that the interpreter reads into another
# group (it looks at the first character of the second and third fields, the
# "2" of "2/c"); the symbol check refuses them, and the table test shows that
# each really differs from the group written here.
REFUSED = {
    "P 4/m 2/c 2/c", "P 4/n 2/b 2/m", "P 4/n 2/n 2/c", "P 4/m 21/b 2/m",
    "P 4/m 21/n 2/c", "P 4/n 21/m 2/m", "P 4/n 21/c 2/c", "P 42/m 2/c 2/m",
    "P 42/n 2/b 2/c", "P 42/n 2/n 2/m", "P 42/m 21/b 2/c", "P 42/m 21/n 2/m",
    "P 42/n 21/m 2/c", "P 42/n 21/c 2/m", "I 4/m 2/c 2/m", "I 41/a 2/c 2/d",
    "P -3 1 2/c", "P -3 2/c 1", "R -3 2/c", "P 6/m 2/c 2/c", "P 63/m 2/c 2/m",
    "P 2/n -3", "F 2/d -3", "P 4/n -3 2/n", "P 42/n -3 2/m", "F 4/m -3 2/c",
    "F 41/d -3 2/m", "F 41/d -3 2/c",
}
# The same full symbols in the notation before 1983.
REFUSED |= {s.replace(" -3", " 3") for s in REFUSED}

# The settings of type 64 written with the other letter of their e plane: the
# generators put the origin on another centre of symmetry.
REFUSED |= {"C m c b", "C c m a", "A c m a", "A b a m", "B b a m", "B m c b"}

# GSAS's second settings of P a -3 and I a -3: the cubic generator has no rule
# for a b glide in the first field and reads these as P m -3 and I m -3.
REFUSED |= {"P b 3", "P b -3", "I b 3", "I b -3"}

# gemmi's further cells that the interpreter reads into another group, and its
# shifted origins (suffixes the symbol check refuses).
REFUSED |= {"C 4 2 21", "C -4 2 b", "P 21212(a)", "C 2 2 21a)", "C 2 2 2a",
            "F 2 2 2a", "I 2 2 2a", "P 42 21 2a", "I 2 3a"}

# The centred face of a lattice letter: field 1, 2 or 3 of the symbol is the
# plane perpendicular to it, where the two glides of an e plane lie.
E_FACE = {"A": 1, "B": 2, "C": 3}


def with_blanks(compact, number):
    """'P2_1/c' -> 'P 21/c', 'Fd-3m' -> 'F d -3 m', 'Cmce' -> 'C m c a'."""
    parts = [compact[0]]
    rest = compact[1:]
    pat = re.compile(r"-?\d(_\d)?(/[a-z])?|[a-z]")
    while rest:
        m = pat.match(rest)
        if not m:
            raise ValueError(compact)
        parts.append(m.group(0).replace("_", "").replace("e", OLD_E.get(number, "e")))
        rest = rest[m.end():]
    return " ".join(parts)


# spglib 2.0.2 writes the full symbols of 127-130 without the "2/" of their
# third field; International Tables give these.
FULL_FIX = {127: "P 4/m 21/b 2/m", 128: "P 4/m 21/n 2/c",
            129: "P 4/n 21/m 2/m", 130: "P 4/n 21/c 2/c"}


def full_blanks(full, number):
    """'P 4_2/n 2_1/m 2/c' -> 'P 42/n 21/m 2/c', older glide letters."""
    if number in FULL_FIX:
        return FULL_FIX[number]
    parts = full.replace("_", "").split()
    return " ".join([parts[0]] + [p.replace("e", OLD_E.get(number, "e")) for p in parts[1:]])


def full_of_setting(sg):
    """The full symbol of a centrosymmetric orthorhombic setting: each mirror
    or glide of the short symbol behind 2/ when the group has a pure twofold
    rotation along that axis (centring included), else behind 21/."""
    ops = sg.operations()
    if not 47 <= sg.number <= 74:
        return sg.hm
    parts = sg.hm.split()
    for axis in range(3):
        pure = False
        for op in ops:
            rot = op.rot
            want = [[(24 if i == axis else -24) if i == j else 0 for j in range(3)] for i in range(3)]
            if rot == want and op.tran[axis] % 24 == 0:
                pure = True
        parts[axis + 1] = ("2/" if pure else "21/") + parts[axis + 1]
    return " ".join(parts)


def frac(x24):
    """A translation in 24ths as a fraction: 12 -> '1/2'."""
    x24 %= 24
    if x24 == 0:
        return "0"
    g = math.gcd(x24, 24)
    return "%d/%d" % (x24 // g, 24 // g)


def ops_text(groupops):
    cen = "; ".join(",".join(frac(c) for c in v) for v in groupops.cen_ops)
    ops = "; ".join(o.triplet() for o in groupops.sym_ops)
    return cen, ops


def reference(number):
    for sg in gemmi.spacegroup_table():
        if sg.number == number and sg.is_reference_setting():
            return sg
    raise KeyError(number)


def standard_hall_types():
    """spglib's description of the ITA setting of each type (choice 2, H)."""
    types = {}
    for hall in range(1, 531):
        t = spglib.get_spacegroup_type(hall)
        n = t["number"]
        if n not in types or t["choice"] in ("2",) and types[n]["choice"] == "1":
            types[n] = t
    return types


def monoclinic_hall(symbol):
    """The Hall symbol of a three-field monoclinic symbol ("B 1 21/c 1" ->
    "-B 2ybc"): a 2 or 21 along the unique axis, with the screw's letter, and
    a mirror or glide across it, with the glide's letters (n the two axes of
    the plane); the inversion at the origin when the field holds both."""
    parts = symbol.split()
    axis = [k for k in range(3) if parts[k + 1] != "1"][0]
    field = parts[axis + 1]
    rot, _, mirror = field.partition("/") if "/" in field else (
        (field, "", "") if field[0] == "2" else ("", "", field))
    letters = "abc"[axis] if rot == "21" else ""
    if mirror == "n":
        letters += "".join(a for k, a in enumerate("abc") if k != axis)
    elif mirror not in ("", "m"):
        letters += mirror
    ax = "xyz"[axis] if axis != 2 else ""
    if rot and mirror:
        return "-%s 2%s%s" % (parts[0], ax, letters)
    return "%s %s2%s%s" % (parts[0], "" if rot else "-", ax, letters)


def spacegroup_number(groupops):
    """The type number of a set of operations, from spglib."""
    import numpy
    ops = list(groupops)
    rot = numpy.array([o.rot for o in ops]) // 24
    tran = numpy.array([o.tran for o in ops]) / 24.0
    return spglib.get_spacegroup_type_from_symmetry(rot, tran)["number"]


def same_operations(a, b):
    key = lambda g: sorted(o.triplet() for o in g)
    return key(a) == key(b)


def monoclinic_symbols():
    """Every three-field monoclinic symbol of the lattice letters A, B, C, I
    and F on each unique axis: 2, 21, m, a glide, and each rotation over each
    mirror or glide (no glide along the unique axis itself)."""
    out = []
    for axis in range(3):
        glides = ["m"] + [g for k, g in enumerate("abc") if k != axis] + ["n"]
        fields = ["2", "21"] + glides + [r + "/" + g for r in ("2", "21") for g in glides]
        for letter in "ABCIF":
            for f in fields:
                parts = ["1", "1", "1"]
                parts[axis] = f
                out.append(letter + " " + " ".join(parts))
    return out


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    lines = [
        "# General-position operations of the space groups, written by",
        "# make_spacegroups_expected.py from python3-gemmi %s and python3-spglib %s."
        % (gemmi.__version__, spglib.__version__),
        "# number | kind | status | symbol | centring vectors | operators",
    ]
    types = standard_hall_types()

    def entry(number, kind, symbol, groupops):
        status = "refused" if symbol in REFUSED or symbol.endswith((":1", ":R")) else "read"
        cen, ops = ops_text(groupops)
        lines.append("%d | %s | %s | %s | %s | %s" % (number, kind, status, symbol, cen, ops))

    for n in range(1, 231):
        sg = reference(n)
        t = types[n]
        short = with_blanks(t["international_short"], n)
        if n > 15 and short != sg.hm:
            raise SystemExit("libraries disagree on %d: %r %r" % (n, short, sg.hm))
        entry(n, "short", short, sg.operations())
    for n in range(1, 231):
        sg = reference(n)
        full = full_blanks(types[n]["international_full"], n)
        short = with_blanks(types[n]["international_short"], n)
        if 47 <= n <= 74 and full_of_setting(sg) != full:
            raise SystemExit("full symbol rule fails on %d: %r" % (n, full))
        if full != short:
            entry(n, "full", full, sg.operations())
    # The other settings of International Tables (Vol. B, Table A1.4.2.7)
    # of the monoclinic and orthorhombic types, origin choice 2 only.
    seen = set()
    for sg in gemmi.spacegroup_table_itb():
        if not 3 <= sg.number <= 74 or sg.ext == "1" or sg.hm in seen:
            continue
        seen.add(sg.hm)
        if not sg.is_reference_setting():
            entry(sg.number, "setting", sg.hm, sg.operations())
            full = full_of_setting(sg)
            if full != sg.hm and full not in seen:
                seen.add(full)
                entry(sg.number, "setting", full, sg.operations())
    # gemmi's further centred cells of the triclinic and monoclinic types
    # ("C -1" and "I -1" of the feldspars, "C 1 1 2", "F 1 2/m 1", ...).
    extras = list(gemmi.spacegroup_table())[len(list(gemmi.spacegroup_table_itb())):]
    for sg in extras:
        if sg.number <= 15 and sg.hm not in seen:
            seen.add(sg.hm)
            entry(sg.number, "setting", sg.hm, sg.operations())
    # The other monoclinic symbols of centred cells (the b- and a-face-centred
    # cells on axis b, "A 1 21 1" beside "A 1 2 1", ...): operations of the
    # Hall symbol they stand for, a rule first checked against every
    # monoclinic setting that gemmi lists.
    for sg in gemmi.spacegroup_table():
        if 3 <= sg.number <= 15 and len(sg.hm.split()) == 4:
            if not same_operations(gemmi.symops_from_hall(monoclinic_hall(sg.hm)), sg.operations()):
                raise SystemExit("monoclinic Hall rule fails on %r" % sg.hm)
    for text in monoclinic_symbols():
        if text not in seen:
            seen.add(text)
            ops = gemmi.symops_from_hall(monoclinic_hall(text))
            entry(spacegroup_number(ops), "setting", text, ops)
    # Cubic symbols before 1983: 3 where the symbol now has -3.
    for n in range(195, 231):
        sg = reference(n)
        for text in (with_blanks(types[n]["international_short"], n),
                     full_blanks(types[n]["international_full"], n)):
            if " -3" in text and text.replace(" -3", " 3") not in seen:
                seen.add(text.replace(" -3", " 3"))
                entry(n, "old", text.replace(" -3", " 3"), sg.operations())
    # The other letter of an e plane, in every setting of the five types.
    for sg in gemmi.spacegroup_table_itb():
        if sg.number not in (39, 41, 64, 67, 68) or sg.ext == "1":
            continue
        parts = sg.hm.split()
        f = E_FACE[parts[0]]
        inplane = [a for k, a in enumerate("abc") if k != f - 1]
        if parts[f][-1] not in inplane:
            continue
        other = inplane[1] if parts[f][-1] == inplane[0] else inplane[0]
        alias = " ".join(parts[:f] + [parts[f][:-1] + other] + parts[f + 1:])
        if alias not in seen:
            seen.add(alias)
            entry(sg.number, "alias", alias, sg.operations())
    # The setting suffixes of gemmi's table on the symbols read: ":2" (origin
    # choice 2) and ":H" (hexagonal axes) name the settings read; ":1" and
    # ":R" name the others, which the interpreter cannot build.
    for sg in gemmi.spacegroup_table():
        if sg.ext in ("1", "2", "H", "R"):
            text = sg.hm + " :" + sg.ext
            if text not in seen:
                seen.add(text)
                entry(sg.number, "suffix", text, sg.operations())
    for sg in extras:
        if sg.number > 15 and sg.hm not in seen:
            seen.add(sg.hm)
            entry(sg.number, "extra", sg.hm, sg.operations())

    # GSAS's second settings of the cubic types 205 and 206, x and y exchanged.
    for number, hall, letter in ((205, "-P 2ac 2ab 3", "P"), (206, "-I 2b 2c 3", "I")):
        ops = gemmi.symops_from_hall(hall + " (y,x,z)")
        if spacegroup_number(ops) != number or same_operations(ops, reference(number).operations()):
            raise SystemExit("second setting of %d is not a setting of its own" % number)
        for text in (letter + " b 3", letter + " b -3"):
            seen.add(text)
            entry(number, "gsas", text, ops)

    with open(os.path.join(here, "spacegroups_expected.txt"), "w") as out:
        out.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
