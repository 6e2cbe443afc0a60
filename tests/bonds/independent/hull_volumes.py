#!/usr/bin/python3
"""Expected polyhedron volumes from an independent convex hull.

Writes tests/bonds/fixtures/hull_volumes.txt: for every case the ligand
offsets from the central atom (Cartesian, A) and the volume of the convex
hull of the ligands and the central atom (scipy's Qhull), which is the
polyhedron volume whenever the centre lies inside or on the ligands' hull.
With --check it compares the committed file with a fresh computation and
exits 1 on a difference, 77 when scipy is missing.

Run with Debian's python: /usr/bin/python3 tests/bonds/independent/hull_volumes.py
"""
import math
import os
import sys

try:
    import numpy as np
    from scipy.spatial import ConvexHull
except ImportError:
    print("scipy/numpy missing: the hull check is skipped")
    sys.exit(77)

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "fixtures", "hull_volumes.txt")


def cube(h):
    return [(sx * h, sy * h, sz * h) for sx in (1, -1) for sy in (1, -1) for sz in (1, -1)]


def pushed_corner(h, t):
    """Cube of edge 2h, the corner (h, h, h) moved out by t along the body diagonal."""
    pts = cube(h)
    d = t / math.sqrt(3.0)
    pts[0] = (h + d, h + d, h + d)
    return pts


def lifted_corner(h, t):
    """Cube of edge 2h, the corner (h, h, h) moved out by t along x (folds one face)."""
    pts = cube(h)
    pts[0] = (h + t, h, h)
    return pts


def ring(n, r, z, phase=0.0):
    return [(r * math.cos(2 * math.pi * k / n + phase), r * math.sin(2 * math.pi * k / n + phase), z) for k in range(n)]


def sphere_points(n, r, seed):
    rng = np.random.default_rng(seed)
    pts = []
    for _ in range(n):
        v = rng.normal(size=3)
        v = v / np.linalg.norm(v) * r * (0.9 + 0.2 * rng.random())
        pts.append(tuple(float(x) for x in v))
    return pts


def cases():
    c = []
    for t in (0.01, 0.02, 0.03):
        c.append((f"cube_corner_pushed_out_{t:.2f}", pushed_corner(1.0, t)))
    for t in (0.0002, 0.001, 0.01):
        c.append((f"cube_face_folded_by_{t:g}", lifted_corner(1.0, t)))
    # A fold below the coplanarity tolerance (5e-5 A): merged, as flat.
    c.append(("cube_face_folded_within_tolerance", lifted_corner(1.0, 0.00005)))
    c.append(("cube_points_on_faces_and_edges",
              cube(1.0) + [(1.0, 0.2, -0.3), (0.0, 1.0, 1.0), (-1.0, 0.5, 1.0)]))
    c.append(("octahedron_point_inside_a_face",
              [(2, 0, 0), (-2, 0, 0), (0, 2, 0), (0, -2, 0), (0, 0, 2), (0, 0, -2), (2 / 3, 2 / 3, 2 / 3)]))
    c.append(("hexagonal_prism_coplanar_rings", ring(6, 1.8, 1.1) + ring(6, 1.8, -1.1)))
    c.append(("hexagonal_antiprism_with_caps", ring(6, 1.8, 1.0) + ring(6, 1.8, -1.0, math.pi / 6)
              + [(0, 0, 2.2), (0, 0, -2.2)]))
    c.append(("13_gon_with_apex", ring(13, 2.0, -0.5) + [(0.1, -0.05, 1.5)]))
    c.append(("13_gon_with_apex_centre_in_base", ring(13, 2.0, 0.0) + [(0.1, -0.05, 2.0)]))
    c.append(("15_ligands_on_a_sphere", sphere_points(15, 2.5, 7)))
    c.append(("15_ligands_cuboctahedron_and_caps",
              [(0, sy * 1.6, sz * 1.6) for sy in (1, -1) for sz in (1, -1)]
              + [(sx * 1.6, 0, sz * 1.6) for sx in (1, -1) for sz in (1, -1)]
              + [(sx * 1.6, sy * 1.6, 0) for sx in (1, -1) for sy in (1, -1)]
              + [(2.4, 0, 0), (0, -2.4, 0), (0, 0, 2.4)]))
    c.append(("centre_outside_the_ligands", [(1, 0, 1), (-1, 0, 1), (0, 1, 1), (0, -1, 1), (0, 0, 2)]))
    c.append(("square_pyramid_centre_in_base", [(1, 0, 0), (-1, 0, 0), (0, 1, 0), (0, -1, 0), (0, 0, 1.5)]))
    # Ligands and centre in one plane: no volume.
    c.append(("square_planar", [(2, 0, 0), (-2, 0, 0), (0, 2, 0), (0, -2, 0)]))
    c.append(("hexagonal_planar_tilted", [(2 * math.cos(k * math.pi / 3), 2 * math.sin(k * math.pi / 3),
                                           0.5 * 2 * math.cos(k * math.pi / 3)) for k in range(6)]))
    # Random polyhedra of 4 to 15 ligands, about the centre or off it.
    rng = np.random.default_rng(2024)
    for k in range(40):
        n = 4 + k % 12
        off = 1.0 if k % 4 == 3 else 0.0
        pts = [tuple(float(x) for x in (rng.random(3) - 0.5) * 4.0 + off) for _ in range(n)]
        c.append((f"random_{k}_{n}_ligands", pts))
    return c


def volume(pts):
    arr = np.array(list(pts) + [(0.0, 0.0, 0.0)], dtype=float)
    centred = arr - arr.mean(axis=0)
    if np.linalg.svd(centred, compute_uv=False)[2] < 1e-9:
        return 0.0  # all in one plane
    return float(ConvexHull(arr).volume)


def text():
    lines = ["# Ligand offsets (A) from the central atom and the convex-hull volume",
             "# (A^3) of ligands and centre, by scipy ConvexHull; written by",
             "# independent/hull_volumes.py."]
    for name, pts in cases():
        lines.append(f"case {name} {len(pts)}")
        for p in pts:
            lines.append("point " + " ".join(f"{x:.10f}" for x in p))
        lines.append(f"volume {volume(pts):.10f}")
    return "\n".join(lines) + "\n"


def main():
    fresh = text()
    if len(sys.argv) > 1 and sys.argv[1] == "--check":
        with open(OUT) as f:
            old = f.read()
        if old != fresh:
            print("hull_volumes.txt differs from a fresh computation")
            sys.exit(1)
        print("hull_volumes.txt agrees with scipy")
        return
    with open(OUT, "w") as f:
        f.write(fresh)


main()
