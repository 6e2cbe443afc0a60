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
                   choices, and the centred triclinic cells of feldspars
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
        status = "refused" if symbol in REFUSED else "read"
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
    # gemmi's further centred cells of the triclinic and monoclinic types
    # ("C -1" and "I -1" of the feldspars, "C 1 1 2", "F 1 2/m 1", ...). Its
    # other extras are shifted origins ("C 2 2 2a") or cells that International
    # Tables do not list ("C 4 2 2", "A b a m"), whose origin is gemmi's own.
    for sg in list(gemmi.spacegroup_table())[len(list(gemmi.spacegroup_table_itb())):]:
        if sg.number <= 15 and sg.hm not in seen:
            seen.add(sg.hm)
            entry(sg.number, "setting", sg.hm, sg.operations())

    with open(os.path.join(here, "spacegroups_expected.txt"), "w") as out:
        out.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
