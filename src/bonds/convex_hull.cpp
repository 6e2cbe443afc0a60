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

// The hull under construction: faces by the number they were made with
// (the volume sums them in that order), the numbers of those in use in
// ascending order, and the owner of each directed edge.
struct Hull {
    const double (*P)[3];
    int v[MAXMADE][3];        // corners, anticlockwise seen from outside
    double nx[MAXMADE], ny[MAXMADE], nz[MAXMADE];  // outward unit normal (zero for a face of no area)
    double d[MAXMADE];        // plane: dot(n, x) = d
    bool sees[MAXMADE];       // seen by the point being added (false otherwise)
    int nf = 0;               // faces made
    int live[MAXMADE];        // faces in use, ascending
    int nlive = 0;
    int owner[MAXHULL][MAXHULL];  // face holding the directed edge a -> b

    void add(int a, int b, int c) {
        if (nf >= MAXMADE) return;
        v[nf][0] = a;
        v[nf][1] = b;
        v[nf][2] = c;
        Vec n = cross(sub(P[b], P[a]), sub(P[c], P[a]));
        const double len = std::sqrt(dot(n, n));
        n = len > 0.0 ? Vec{n.x / len, n.y / len, n.z / len} : Vec{0.0, 0.0, 0.0};
        nx[nf] = n.x;
        ny[nf] = n.y;
        nz[nf] = n.z;
        d[nf] = n.x * P[a][0] + n.y * P[a][1] + n.z * P[a][2];
        sees[nf] = false;
        owner[a][b] = owner[b][c] = owner[c][a] = nf;
        live[nlive++] = nf;
        ++nf;
    }
    // Signed distance of point p above face k.
    double above(int k, int p) const { return nx[k] * P[p][0] + ny[k] * P[p][1] + nz[k] * P[p][2] - d[k]; }
};

}  // namespace

double HULL_VOLUME(const double P[][3], int N) {
    if (N < 4 || N > MAXHULL) return 0.0;
    // Extent of the points, for the tolerances (a NaN length leaves it).
    double extent = 0.0;
    for (int i = 1; i < N; ++i) {
        const Vec d = sub(P[i], P[0]);
        const double r = std::sqrt(dot(d, d));
        if (r > extent) extent = r;
    }
    if (!(extent > 0.0) || !std::isfinite(extent)) return 0.0;
    // Float input: points within 1.0E-6 of the extent of a plane lie in it.
    const double tol = 1.0e-6 * extent;

    // First tetrahedron: the point farthest from point 0, the one farthest
    // from their line, the one farthest from their plane.
    int i1 = 0, i2 = -1, i3 = -1;
    double best = 0.0;
    for (int i = 1; i < N; ++i) {
        const Vec d = sub(P[i], P[i1]);
        const double dd = dot(d, d);
        const bool farther = dd > best;  // selects, not branches
        best = farther ? dd : best;
        i2 = farther ? i : i2;
    }
    if (i2 < 0) return 0.0;
    const Vec e = sub(P[i2], P[i1]);
    best = 0.0;
    for (int i = 0; i < N; ++i) {
        const Vec c = cross(e, sub(P[i], P[i1]));
        const double cc = dot(c, c);
        const bool farther = cc > best;
        best = farther ? cc : best;
        i3 = farther ? i : i3;
    }
    if (i3 < 0 || std::sqrt(best) / std::sqrt(dot(e, e)) <= tol) return 0.0;
    const Vec n = cross(e, sub(P[i3], P[i1]));
    const double nl = std::sqrt(dot(n, n));
    int i4 = -1;
    best = 0.0;
    for (int i = 0; i < N; ++i) {
        const double h = std::fabs(dot(n, sub(P[i], P[i1]))) / nl;
        const bool farther = h > best;
        best = farther ? h : best;
        i4 = farther ? i : i4;
    }
    if (i4 < 0 || best <= tol) return 0.0;

    static Hull H;
    H.P = P;
    H.nf = 0;
    H.nlive = 0;
    // Wind the first four faces outwards.
    if (dot(n, sub(P[i4], P[i1])) > 0.0) {
        H.add(i1, i3, i2);
        H.add(i1, i2, i4);
        H.add(i2, i3, i4);
        H.add(i3, i1, i4);
    } else {
        H.add(i1, i2, i3);
        H.add(i1, i4, i2);
        H.add(i2, i4, i3);
        H.add(i3, i4, i1);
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
        int nseen = 0;
        for (int j = 0; j < H.nlive; ++j) {
            const int k = H.live[j];
            const bool s = H.above(k, p) > tol;
            H.sees[k] = s;
            nseen += s;
        }
        if (nseen == 0) continue;
        // Horizon: edges of seen faces whose neighbour across them (the face
        // holding the edge the other way round) is not seen. The faces not
        // seen stay in use, in order, and the new ones follow them.
        // Lists are filled without branches on the data: each entry is
        // written, and counted when it belongs.
        int edges[3 * MAXMADE][2];
        int ne = 0, kept = 0;
        int gone[MAXMADE];
        int ngone = 0;
        for (int j = 0; j < H.nlive; ++j) {
            const int k = H.live[j];
            const int seen = H.sees[k];
            H.live[kept] = k;
            kept += 1 - seen;
            gone[ngone] = k;
            ngone += seen;
        }
        H.nlive = kept;
        for (int g = 0; g < ngone; ++g) {
            const int* c3 = H.v[gone[g]];
            for (int s = 0; s < 3; ++s) {
                const int a = c3[s], b = c3[s == 2 ? 0 : s + 1];
                edges[ne][0] = a;
                edges[ne][1] = b;
                ne += 1 - H.sees[H.owner[b][a]];
            }
        }
        for (int k = 0; k < ne; ++k) H.add(edges[k][0], edges[k][1], p);
        for (int k = 0; k < ngone; ++k) H.sees[gone[k]] = false;
    }

    // Volume from an inner point: the centroid of the first tetrahedron.
    double O[3];
    for (int a = 0; a < 3; ++a) O[a] = (P[i1][a] + P[i2][a] + P[i3][a] + P[i4][a]) / 4.0;
    double V = 0.0;
    for (int j = 0; j < H.nlive; ++j) {
        const int* c3 = H.v[H.live[j]];
        const Vec a = sub(P[c3[0]], O), b = sub(P[c3[1]], O), c = sub(P[c3[2]], O);
        V += dot(a, cross(b, c));
    }
    return std::fabs(V) / 6.0;
}

}  // namespace qm
