#!/usr/bin/python3
"""Writes value_format_expected.txt: value/esd pairs and their value(esd)
texts, computed here independently of the program, for the formatter's table
test: the choice of form and the rounding of the value in exact
single-precision steps (numpy.float32, one operation at a time), the esd's
decimals and digits in exact decimal arithmetic on the esd as written.

Run with the system python:  /usr/bin/python3 make_value_format_expected.py
With --check it compares the committed file with a fresh computation instead
(exit status 0 when equal, 77 when numpy is missing).

Rules, for a value V and esd S (single precision):
  J      = 2 + the number of times V can be divided by 10 while it is >= 10
  S > 0.9            whole numbers: V rounded to the nearest whole number
                     (halves away from zero) in J+1 columns, "(", the decimal
                     esd as written rounded up to a whole number, in as many
                     columns as it has digits, ")"
  0 < S <= 0.9       the decimal esd as written (not its single-precision
                     value) scaled by 10 until above 1 (n steps), once more
                     when then <= 1.9; I = ceiling; V rounded to n decimals
                     (product, nearest whole, halves away from zero,
                     quotient); V with n decimals in n+J columns, "(", I, ")"
  S = 0 (no esd)     |V| > 2 and int(|V|*10000) equals 10000*int(|V|), or
                     |V| >= 2^23 (no fraction in single precision):
                     trunc(V) in J+1 columns; otherwise (for |V| < 100
                     after rounding V to 5 decimals in single precision as
                     above) the shortest decimal of at most 7 significant
                     digits that reads back as the single-precision V (V
                     itself to 7 digits when none does), padded with zeros
                     to 5 decimals in J+5 columns
A number too wide for its columns takes the columns it needs; a fixed-point
number below 1 loses its leading zero only when the columns are too few; a
value that rounds to zero has no minus sign.
A NaN or infinite value gives "?"; an esd that is not finite counts as none;
a text longer than 20 characters, more than 20 decimals, and whole-number
forms of 2^31 or more, give the value alone as 0.ddddddd E+xx (seven
significant digits).
"""
import math
import os
import random
import sys
from decimal import ROUND_CEILING, Decimal

try:
    import numpy as np
except ImportError:
    print("numpy is missing (python3-numpy)")
    sys.exit(77)

f32 = np.float32
TEN = f32(10.0)


def count_tens(x):
    n = 0
    while x >= TEN:
        x = f32(x / TEN)
        n += 1
    return n


def in_columns(text, w):
    return text if len(text) >= w else " " * (w - len(text)) + text


def fixed(v, w, d):
    t = "%.*f" % (d, abs(float(v)))
    if float(v) < 0:
        t = "-" + t
    if len(t) > w:
        t = t.replace("0.", ".", 1) if t.lstrip("-").startswith("0.") else t
    return in_columns(t, w)


def whole(i, w):
    return in_columns(str(int(i)), w)


def exp_form(v):
    a = abs(float(v))
    if a == 0.0:
        m, e = "0000000", 0
    else:
        t = "%.6e" % a
        mant, ex = t.split("e")
        m, e = mant.replace(".", ""), int(ex) + 1
    sign = "-" if float(v) < 0 else ""
    return "%s0.%sE%s%02d" % (sign, m, "-" if e < 0 else "+", abs(e))


def power10(n):
    p = f32(1.0)
    for _ in range(n):
        p = f32(p * TEN)
    return p


def round_to(v, n):
    p = power10(n)
    prod = f32(v * p)
    r = f32(math.floor(abs(float(prod)) + 0.5))
    if prod < 0:
        r = f32(-r)
    return f32(r / p)


def held(v):
    """The shortest decimal (at most 7 significant digits) that reads back as
    the single-precision V, as an exact Decimal."""
    for digits in range(1, 8):
        d = Decimal("%.*e" % (digits - 1, float(v)))
        if f32(float(d)) == v:
            return d
    return Decimal("%.6e" % float(v))


def fixed_decimal(d, w, places):
    """The Decimal D with PLACES decimals in W columns, as fixed() writes."""
    t = str(abs(d).quantize(Decimal(1).scaleb(-places)))
    if d < 0:
        t = "-" + t
    if len(t) > w and t.lstrip("-").startswith("0."):
        t = t.replace("0.", ".", 1)
    return in_columns(t, w)


def esd_digits(s_text):
    """Decimals n and digits I of the esd written S_TEXT, in exact decimal."""
    x, n = Decimal(s_text), 0
    while True:
        n += 1
        x = x * 10
        if x > 1:
            break
    if x <= Decimal("1.9"):
        x = x * 10
        n += 1
    return n, int(x.to_integral_value(rounding=ROUND_CEILING))


def expected(v_text, s_text):
    v, s = f32(v_text), f32(s_text)
    if not math.isfinite(float(v)):
        return "?"
    if not math.isfinite(float(s)):
        s = f32(0.0)
    j = 2 + count_tens(v)
    limit = 2.0 ** 31
    if s > f32(0.9):
        r = math.floor(abs(float(v)) + 0.5)
        r = -r if float(v) < 0 and r != 0 else r
        up = int(Decimal(s_text).to_integral_value(rounding=ROUND_CEILING))
        if abs(r) >= limit or up >= limit:
            return exp_form(v)
        text = whole(r, j + 1) + "(" + str(up) + ")"
    elif s > f32(0.0):
        n, isig = esd_digits(s_text)
        if n > 20:
            return exp_form(v)
        text = fixed(round_to(v, n), n + j, n) + "(" + str(isig) + ")"
    else:
        a = f32(abs(v))
        if a > f32(2.0) and (float(a) >= 2.0 ** 23 or int(f32(a * f32(10000.0))) == 10000 * int(a)):
            if float(a) >= limit:
                return exp_form(v)
            text = whole(math.trunc(float(v)), j + 1)
        else:
            r = round_to(v, 5) if a < f32(100.0) else v
            text = fixed_decimal(held(r) if r != 0 else Decimal(0), j + 5, 5)
    return text if len(text) <= 20 else exp_form(v)


def decimal(rng, lo, hi, places):
    return "%.*f" % (places, rng.uniform(lo, hi))


def esd_text(rng, lo_exp, hi_exp):
    e = rng.randint(lo_exp, hi_exp)
    digits = rng.choice(["1", "2", "3", "4", "5", "6", "7", "8", "9", "1.2", "1.5", "1.9", "2.5", "12", "15", "19"])
    return "%se%d" % (digits, e)


def pairs():
    rng = random.Random(12)
    out = []
    # Cell lengths, angles, volumes, coordinates, conditions, bond lengths.
    kinds = [
        (3.0, 30.0, 5, -5, -2),
        (60.0, 120.0, 4, -4, -1),
        (100.0, 6000.0, 3, -3, 0),
        (-1.0, 1.0, 6, -6, -2),
        (10.0, 1200.0, 1, -2, 0),
        (0.0, 20.0, 4, -5, -1),
        (1.4, 3.2, 5, -5, -2),
    ]
    for lo, hi, places, e_lo, e_hi in kinds:
        for _ in range(30):
            out.append((decimal(rng, lo, hi, places), esd_text(rng, e_lo, e_hi)))
        for _ in range(6):
            out.append((decimal(rng, lo, hi, places), "0"))
    # Values at carry boundaries, negative values, whole numbers.
    for v in ["9.99", "9.9996", "99.995", "0.99999", "0.999996", "-0.99996", "-9.9996", "999.99",
              "999.995", "1000.0", "2.0", "2.00004", "2.00005", "-2.5", "-1000.2", "10.0", "100.0",
              "-0.00001", "0.000004", "1e-7", "-7.0", "12345.678", "0.5", "-0.5"]:
        for s in ["0", "0.00002", "0.000021", "0.0005", "0.004", "0.05", "0.5", "0.9", "0.91", "1.0", "2.5", "15.0"]:
            out.append((v, s))
    # Esds near the form limits and every decade.
    for s in ["0.9", "0.89999", "0.90001", "0.95", "0.99", "1.9", "9.9", "10.0", "99.0", "2.0e-5", "2.01e-5",
              "1e-4", "1e-3", "1e-2", "1e-1", "1.9e-3", "1.91e-3", "9.5e-3", "9.99e-4"]:
        out.append(("5.4321", s))
        out.append(("-123.456", s))
    # Esds held above their decimal value, and values that round to zero.
    for v, s in [("5.43", "0.004"), ("-0.1234", "0.0005"), ("0.0", "0.001"), ("1.5", "0.00041"),
                 ("1.5", "0.0019"), ("1.5", "0.00191"), ("1.5", "0.19"), ("1.5", "0.019"), ("1.5", "1.9e-5"),
                 ("-0.00004", "0.0006"), ("-0.000001", "0"), ("-0.0", "0"), ("-0.0", "0.003"),
                 ("-0.04", "0.5"), ("-0.00005", "0"), ("-0.0004", "0.0006")]:
        out.append((v, s))
    # Wide values: the E form.
    for v, s in [("1e15", "0.001"), ("-3e9", "5"), ("3e9", "0"), ("12.5", "3e9"), ("123456789", "0.5"),
                 ("1e10", "0.5"), ("2147483520", "2"), ("-2147483648", "0")]:
        out.append((v, s))
    return out


def bits(x):
    return "%08x" % int(np.array(x, dtype=np.float32).view(np.uint32))


def render():
    lines = ["# value_format_expected.txt, made by make_value_format_expected.py (numpy %s)." % np.__version__,
             "# VAL bits, SIG bits (IEEE single, hex), VAL and SIG as written, [expected text]"]
    for v, s in pairs():
        fv, fs = f32(v), f32(s)
        lines.append("%s %s  %-14s %-10s [%s]" % (bits(fv), bits(fs), v, s, expected(v, s)))
    return "\n".join(lines) + "\n"


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    path = os.path.join(here, "value_format_expected.txt")
    text = render()
    if "--check" in sys.argv:
        with open(path) as f:
            same = f.read() == text
        print("value_format_expected.txt " + ("agrees" if same else "differs from a fresh computation"))
        sys.exit(0 if same else 1)
    with open(path, "w") as f:
        f.write(text)


if __name__ == "__main__":
    main()
