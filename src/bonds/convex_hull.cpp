// Incremental convex hull of a few points (see convex_hull.hpp).
//
// A first tetrahedron of four points far apart, then each further point in
// turn: the faces it sees are removed and the edges of the hole joined to it.
// A point that sees no face (within the tolerance) lies inside or on the hull
// and changes nothing. Faces are triangles wound outwards; the volume is the
// sum of the tetrahedra of the faces with an inner point.
#include "bonds/convex_hull.hpp"

#include <cmath>

namespace qm {

namespace {

// Faces made over one hull, the removed ones included: 4 at first, and each
// point adds at most one per edge of its horizon (below 3 * MAXHULL).
constexpr int MAXMADE = 4 + 3 * MAXHULL * MAXHULL;

struct Vec {
    double x, y, z;
};

Vec sub(const double* a, const double* b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Vec cross(const Vec& a, const Vec& b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double dot(const Vec& a, const Vec& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Plane of a face: dot(n, x) = d, n outwards and not normalised; a point is
// above the face by more than the tolerance when dot(n, x) - d is positive
// and its square exceeds lim = tol^2 |n|^2 (no root or division per face; a
// face of no area has n = 0 and is never seen).
struct Plane {
    double nx, ny, nz, d, lim;
};

// Faces by the number they were made with (the volume sums those in use in
// that order) and the owner of each directed edge: working arrays reused
// from hull to hull, each written before it is read. The counts live in
// HULL_VOLUME, so that the compiler keeps them in registers.
struct Face {
    Plane pl;
    // Corners a, b, c, anticlockwise seen from outside, as a + 256 b +
    // 65536 c: one store and one load (a face is often read soon after it
    // is made, and loads of parts of separate stores would wait for them).
    unsigned v;
};
inline int corner(unsigned v, int s) { return static_cast<int>((v >> (8 * s)) & 255u); }
struct Work {
    Face f[MAXMADE];
    bool sees[MAXMADE];           // seen by the point being added (false otherwise)
    int live[MAXMADE];            // faces in use, ascending
    int gone[MAXMADE];            // faces seen by the point being added
    int edges[3 * MAXMADE][2];    // its horizon
    int owner[MAXHULL][MAXHULL];  // face holding the directed edge a -> b
};
Work W;

// Face a, b, c as face number nf, in use; its plane only when a later point
// is to be tested against it.
inline void add_face(const double P[][3], double tol2, int a, int b, int c, bool plane, int& nf, int& nlive) {
    if (nf >= MAXMADE) return;
    Face& f = W.f[nf];
    f.v = static_cast<unsigned>(a) | static_cast<unsigned>(b) << 8 | static_cast<unsigned>(c) << 16;
    if (plane) {
        const Vec n = cross(sub(P[b], P[a]), sub(P[c], P[a]));
        f.pl = {n.x, n.y, n.z, n.x * P[a][0] + n.y * P[a][1] + n.z * P[a][2], tol2 * dot(n, n)};
    }
    W.sees[nf] = false;
    W.owner[a][b] = W.owner[b][c] = W.owner[c][a] = nf;
    W.live[nlive++] = nf;
    ++nf;
}

// Whether point x lies above plane f by more than the tolerance.
inline bool above(const Plane& f, const double* x) {
    const double s = f.nx * x[0] + f.ny * x[1] + f.nz * x[2] - f.d;
    return (s > 0.0) & (s * s > f.lim);
}

}  // namespace

double HULL_VOLUME(const double P[][3], int N) {
    if (N < 4 || N > MAXHULL) return 0.0;
    // First tetrahedron: the point farthest from point 0, the one farthest
    // from their line, the one farthest from their plane. The first distance
    // is also the extent of the points, for the tolerances (a NaN length
    // leaves it).
    // D: the points less point 0.
    const int i1 = 0;
    int i2 = -1, i3 = -1;
    Vec D[MAXHULL];
    for (int i = 0; i < N; ++i) D[i] = sub(P[i], P[i1]);
    double best = 0.0;
    for (int i = 1; i < N; ++i) {
        const double dd = dot(D[i], D[i]);
        const bool farther = dd > best;  // selects, not branches
        best = farther ? dd : best;
        i2 = farther ? i : i2;
    }
    const double extent = std::sqrt(best);
    if (!(extent > 0.0) || !std::isfinite(extent)) return 0.0;
    // Float input: points within 1.0E-6 of the extent of a plane lie in it.
    const double tol = 1.0e-6 * extent;

    const Vec e = D[i2];
    best = 0.0;
    for (int i = 0; i < N; ++i) {
        const Vec c = cross(e, D[i]);
        const double cc = dot(c, c);
        const bool farther = cc > best;
        best = farther ? cc : best;
        i3 = farther ? i : i3;
    }
    if (i3 < 0 || std::sqrt(best) / std::sqrt(dot(e, e)) <= tol) return 0.0;
    const Vec n = cross(e, D[i3]);
    const double nl = std::sqrt(dot(n, n));
    // The farthest from the plane is the first point of the greatest
    // distance |dot(n, x)| / nl. Dividing keeps the order but may make
    // nearly equal distances equal, so the division is done for the points
    // within rounding of the greatest only.
    double h[MAXHULL];
    double hmax = 0.0;
    for (int i = 0; i < N; ++i) {
        h[i] = std::fabs(dot(n, D[i]));
        hmax = h[i] > hmax ? h[i] : hmax;
    }
    best = hmax / nl;
    if (!(best > tol)) return 0.0;
    const double near = hmax * (1.0 - 1.0e-12);
    int i4 = -1;
    for (int i = 0; i < N && i4 < 0; ++i)
        if (h[i] >= near && h[i] / nl == best) i4 = i;
    if (i4 < 0) return 0.0;

    const double tol2 = tol * tol;
    int nf = 0, nlive = 0;
    const auto add = [&](int a, int b, int c, bool plane) { add_face(P, tol2, a, b, c, plane, nf, nlive); };
    // Wind the first four faces outwards.
    if (dot(n, D[i4]) > 0.0) {
        add(i1, i3, i2, true);
        add(i1, i2, i4, true);
        add(i2, i3, i4, true);
        add(i3, i1, i4, true);
    } else {
        add(i1, i2, i3, true);
        add(i1, i4, i2, true);
        add(i2, i4, i3, true);
        add(i3, i4, i1, true);
    }

    // The other points in their order.
    int rest[MAXHULL];
    int nrest = 0;
    for (int p = 0; p < N; ++p) {
        rest[nrest] = p;
        nrest += (p != i1) & (p != i2) & (p != i3) & (p != i4);
    }
    for (int r = 0; r < nrest; ++r) {
        const int p = rest[r];
        // The faces p sees leave, the others stay in use, in order; the new
        // ones follow them. Lists are filled without branches on the data:
        // each entry is written, and counted when it belongs.
        int kept = 0, ngone = 0;
        for (int j = 0; j < nlive; ++j) {
            const int k = W.live[j];
            const bool seen = above(W.f[k].pl, P[p]);
            W.sees[k] = seen;
            W.live[kept] = k;
            kept += !seen;
            W.gone[ngone] = k;
            ngone += seen;
        }
        if (ngone == 0) continue;
        nlive = kept;
        // Horizon: edges of seen faces whose neighbour across them (the face
        // holding the edge the other way round) is not seen.
        int ne = 0;
        for (int g = 0; g < ngone; ++g) {
            const unsigned v = W.f[W.gone[g]].v;
            for (int s = 0; s < 3; ++s) {
                const int a = corner(v, s), b = corner(v, s == 2 ? 0 : s + 1);
                W.edges[ne][0] = a;
                W.edges[ne][1] = b;
                ne += !W.sees[W.owner[b][a]];
            }
        }
        const bool tested = r + 1 < nrest;
        for (int k = 0; k < ne; ++k) add(W.edges[k][0], W.edges[k][1], p, tested);
        for (int k = 0; k < ngone; ++k) W.sees[W.gone[k]] = false;
    }

    // Volume from an inner point: the centroid of the first tetrahedron.
    double O[3];
    for (int a = 0; a < 3; ++a) O[a] = (P[i1][a] + P[i2][a] + P[i3][a] + P[i4][a]) / 4.0;
    Vec R[MAXHULL];
    for (int i = 0; i < N; ++i) R[i] = sub(P[i], O);
    double V = 0.0;
    for (int j = 0; j < nlive; ++j) {
        const unsigned v = W.f[W.live[j]].v;
        V += dot(R[corner(v, 0)], cross(R[corner(v, 1)], R[corner(v, 2)]));
    }
    return std::fabs(V) / 6.0;
}

}  // namespace qm
