// Incremental convex hull of a few points (see convex_hull.hpp).
//
// A first tetrahedron of four points far apart, then each further point in
// turn: the faces it sees are removed and the edges of the hole joined to it.
// A point that sees no face (within the tolerance) lies inside or on the hull
// and changes nothing. Faces are triangles wound outwards; the volume is the
// sum of the tetrahedra of the faces with an inner point.
#include "bonds/convex_hull.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// An AVX encoding of the fast form beside the SSE2 one, chosen at run time
// (g++ and clang++ on x86-64).
#if defined(__SSE2__) && defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define QM_AVX_FORM 1
#endif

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
// The points 0..N-1 but the corners i1..i4 of the first tetrahedron, in
// their order, into REST; returns their count (each entry is written, and
// counted when it belongs).
inline int other_points(int N, int i1, int i2, int i3, int i4, int rest[]) {
    int n = 0;
    for (int p = 0; p < N; ++p) {
        rest[n] = p;
        n += (p != i1) & (p != i2) & (p != i3) & (p != i4);
    }
    return n;
}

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

// The first tetrahedron of the hull of the N points P (4 <= N <= MAXHULL):
// point 0, the point farthest from it, the one farthest from their line, the
// one farthest from their plane. The first distance is also the extent of
// the points, for the tolerances (a NaN length leaves it). False when the
// points lie in one plane (within the tolerance) or have no extent.
struct Start {
    int i2, i3, i4;  // the other three corners (point 0 is the first)
    double tol;      // points within tol of a plane lie in it
    bool above;      // point i4 lies on the side of the normal of 0, i2, i3
};

[[gnu::always_inline]] inline bool first_tetrahedron(const double P[][3], int N, Start& S) {
    // D: the points less point 0, by coordinate, so that the squares, cross
    // products and distances below run two points at a time; each is formed
    // as dot and cross form it. callgrind, CALC BONDS 0.01-3.0 on 500 x 200,
    // less READ: 1,784 M -> 1,774 M instructions (at 1.8-2.2 the same).
    const int i1 = 0;
    int i2 = -1, i3 = -1;
    double dx[MAXHULL], dy[MAXHULL], dz[MAXHULL], q[MAXHULL];
    for (int i = 0; i < N; ++i) {
        dx[i] = P[i][0] - P[i1][0];
        dy[i] = P[i][1] - P[i1][1];
        dz[i] = P[i][2] - P[i1][2];
    }
    const auto at = [&](int i) { return Vec{dx[i], dy[i], dz[i]}; };
    for (int i = 0; i < N; ++i) q[i] = dx[i] * dx[i] + dy[i] * dy[i] + dz[i] * dz[i];
    double best = 0.0;
    for (int i = 1; i < N; ++i) {
        const bool farther = q[i] > best;  // selects, not branches
        best = farther ? q[i] : best;
        i2 = farther ? i : i2;
    }
    const double extent = std::sqrt(best);
    if (!(extent > 0.0) || !std::isfinite(extent)) return false;
    // Float input: points within 1.0E-6 of the extent of a plane lie in it.
    const double tol = 1.0e-6 * extent;

    const Vec e = at(i2);
    for (int i = 0; i < N; ++i) {
        const double cx = e.y * dz[i] - e.z * dy[i], cy = e.z * dx[i] - e.x * dz[i], cz = e.x * dy[i] - e.y * dx[i];
        q[i] = cx * cx + cy * cy + cz * cz;
    }
    best = 0.0;
    for (int i = 0; i < N; ++i) {
        const bool farther = q[i] > best;
        best = farther ? q[i] : best;
        i3 = farther ? i : i3;
    }
    if (i3 < 0 || std::sqrt(best) / std::sqrt(dot(e, e)) <= tol) return false;
    const Vec n = cross(e, at(i3));
    const double nl = std::sqrt(dot(n, n));
    // The farthest from the plane is the first point of the greatest
    // distance |dot(n, x)| / nl. Dividing keeps the order but may make
    // nearly equal distances equal, so the division is done for the points
    // within rounding of the greatest only.
    double* h = q;
    for (int i = 0; i < N; ++i) h[i] = std::fabs(n.x * dx[i] + n.y * dy[i] + n.z * dz[i]);
    double hmax = 0.0;
    for (int i = 0; i < N; ++i) hmax = h[i] > hmax ? h[i] : hmax;
    best = hmax / nl;
    if (!(best > tol)) return false;
    const double near = hmax * (1.0 - 1.0e-12);
    int i4 = -1;
    for (int i = 0; i < N && i4 < 0; ++i)
        if (h[i] >= near && h[i] / nl == best) i4 = i;
    if (i4 < 0) return false;
    S = {i2, i3, i4, tol, dot(n, at(i4)) > 0.0};
    return true;
}

// Volume from an inner point, the centroid of the first tetrahedron: the
// sum of the tetrahedra of the faces in use, in the order NEXT gives their
// corners (as Face::v; false after the last).
template <typename Next>
[[gnu::always_inline]] inline double volume_of_faces(const double P[][3], int N, const Start& S, Next next) {
    double O[3];
    for (int a = 0; a < 3; ++a) O[a] = (P[0][a] + P[S.i2][a] + P[S.i3][a] + P[S.i4][a]) / 4.0;
    Vec R[MAXHULL];
    for (int i = 0; i < N; ++i) R[i] = sub(P[i], O);
    double V = 0.0;
    for (unsigned v = 0; next(v);) V += dot(R[corner(v, 0)], cross(R[corner(v, 1)], R[corner(v, 2)]));
    return std::fabs(V) / 6.0;
}

}  // namespace

double HULL_VOLUME_PLAIN(const double P[][3], int N) {
    if (N < 4 || N > MAXHULL) return 0.0;
    Start S;
    if (!first_tetrahedron(P, N, S)) return 0.0;
    const int i1 = 0, i2 = S.i2, i3 = S.i3, i4 = S.i4;

    const double tol2 = S.tol * S.tol;
    int nf = 0, nlive = 0;
    const auto add = [&](int a, int b, int c, bool plane) { add_face(P, tol2, a, b, c, plane, nf, nlive); };
    // Wind the first four faces outwards.
    if (S.above) {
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
    const int nrest = other_points(N, i1, i2, i3, i4, rest);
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

    int j = 0;
    return volume_of_faces(P, N, S, [&](unsigned& v) {
        if (j == nlive) return false;
        v = W.f[W.live[j++]].v;
        return true;
    });
}

namespace {

// The fast form: the same hull, face by face and point by point as above,
// but each point is first tested against the planes of all faces made so far
// in single precision, four faces at a time (SSE2, which every x86-64 has;
// one at a time elsewhere), and the faces no longer in use are masked out.
// The points and planes in floats differ from those in doubles by rounding
// only: with M the largest coordinate, the float value s of dot(n, x) - d
// lies within 512 u M^3 (u = 2^-24) of the exact one, and the tolerance
// tol |n| of the test in doubles is at most 4.2E-5 M^3 (tol 1.0E-6 of at
// most 2 sqrt(3) M, |n| at most 12 M^2). So s above BAND = 1.0E-4 M^3 means
// above the face in doubles, s below -BAND not above it, and only s within
// the band is tested again in doubles, on the plane the plain form makes.
// Every decision is the plain form's, and so are the faces, their order and
// the volume, to the bit (tests/bonds/convex_hull_test.cpp holds the two
// together). Points too large or too small for the bound, and hulls of more
// faces than FAST_FACES, go to the plain form.
// callgrind, CALC BONDS 0.01-3.0 on 500 x 200 (99,149 hulls), less READ:
// 2,045 M -> 1,923 M instructions (the hull with its first tetrahedron
// 556 M -> 434 M); at 1.8-2.2, 610.0 M -> 609.4 M. The planes of the new
// faces of a point four at a time: 1,809 M -> 1,798 M (at 1.8-2.2 the same).
constexpr int FAST_FACES = 64;  // faces one hull may make here (a mask of one word); beyond, the plain form

struct FastWork {
    // Float planes by face number, and 4 more for a group read past the last.
    alignas(16) float nx[FAST_FACES + 4], ny[FAST_FACES + 4], nz[FAST_FACES + 4], nd[FAST_FACES + 4];
    unsigned v[FAST_FACES];                 // corners, as Face::v
    unsigned char owner[MAXHULL][MAXHULL];  // face holding the directed edge a -> b
    int edges[3 * FAST_FACES + 3][2];       // the horizon of the point being added, and 3 more
};
FastWork FW;

inline uint64_t bit(int k) { return uint64_t{1} << k; }

}  // namespace

namespace {

// The fast form, inlined into each of its two encodings below.
[[gnu::always_inline]] inline double fast_hull_volume(const double P[][3], int N) {
    if (N < 4 || N > MAXHULL) return 0.0;
    alignas(16) float fx[MAXHULL], fy[MAXHULL], fz[MAXHULL];
    // The bound needs finite points of no extreme size (a NaN fails the test).
    float M = 0.0f;
    bool fits = true;
    for (int i = 0; i < N; ++i) {
        fx[i] = static_cast<float>(P[i][0]);
        fy[i] = static_cast<float>(P[i][1]);
        fz[i] = static_cast<float>(P[i][2]);
        const float m = std::max(std::max(std::fabs(fx[i]), std::fabs(fy[i])), std::fabs(fz[i]));
        fits = fits & (m <= 1.0e6f);
        M = std::max(M, m);
    }
    if (!fits || !(M >= 1.0e-6f)) return HULL_VOLUME_PLAIN(P, N);
    Start S;
    if (!first_tetrahedron(P, N, S)) return 0.0;
    const int i1 = 0, i2 = S.i2, i3 = S.i3, i4 = S.i4;
    const double tol2 = S.tol * S.tol;
    const float band = 1.0e-4f * M * M * M;

    // Faces in use (a bit per face number); faces are numbered as made.
    uint64_t alive = 0;
    int nf = 0;
    // Face a, b, c as face number nf; its float plane only when a later
    // point is to be tested against it.
    const auto add = [&](int a, int b, int c, bool plane) {
        FW.v[nf] = static_cast<unsigned>(a) | static_cast<unsigned>(b) << 8 | static_cast<unsigned>(c) << 16;
        FW.owner[a][b] = FW.owner[b][c] = FW.owner[c][a] = static_cast<unsigned char>(nf);
        if (plane) {
            const float ax = fx[a], ay = fy[a], az = fz[a];
            const float ux = fx[b] - ax, uy = fy[b] - ay, uz = fz[b] - az;
            const float wx = fx[c] - ax, wy = fy[c] - ay, wz = fz[c] - az;
            const float n1 = uy * wz - uz * wy, n2 = uz * wx - ux * wz, n3 = ux * wy - uy * wx;
            FW.nx[nf] = n1;
            FW.ny[nf] = n2;
            FW.nz[nf] = n3;
            FW.nd[nf] = n1 * ax + n2 * ay + n3 * az;
        }
        ++nf;
    };
    if (S.above) {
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
    alive = 15;

    int rest[MAXHULL];
    const int nrest = other_points(N, i1, i2, i3, i4, rest);
    for (int r = 0; r < nrest; ++r) {
        const int p = rest[r];
        // Every face made is tested (those removed, and the group past the
        // last, are masked out after).
        uint64_t seen = 0, unsure = 0;
        int k = 0;
#if defined(__SSE2__)
        const __m128 X = _mm_set1_ps(fx[p]), Y = _mm_set1_ps(fy[p]), Z = _mm_set1_ps(fz[p]);
        const __m128 hi = _mm_set1_ps(band), lo = _mm_set1_ps(-band);
        for (; k < nf; k += 4) {
            const __m128 t = _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_load_ps(FW.nx + k), X), _mm_mul_ps(_mm_load_ps(FW.ny + k), Y)),
                                        _mm_mul_ps(_mm_load_ps(FW.nz + k), Z));
            const __m128 d = _mm_sub_ps(t, _mm_load_ps(FW.nd + k));
            const auto above_band = static_cast<uint64_t>(_mm_movemask_ps(_mm_cmpgt_ps(d, hi)));
            const auto above_low = static_cast<uint64_t>(_mm_movemask_ps(_mm_cmpge_ps(d, lo)));
            seen |= above_band << k;
            unsure |= (above_low & ~above_band) << k;
        }
#endif
        for (; k < nf; ++k) {
            const float d = ((FW.nx[k] * fx[p] + FW.ny[k] * fy[p]) + FW.nz[k] * fz[p]) - FW.nd[k];
            seen |= static_cast<uint64_t>(d > band) << k;
            unsure |= static_cast<uint64_t>(!(d > band) && d >= -band) << k;
        }
        seen &= alive;
        unsure &= alive;
        // Within the band: the test in doubles, on the plane the plain form makes.
        for (; unsure != 0; unsure &= unsure - 1) {
            const int u = std::countr_zero(unsure);
            const unsigned v = FW.v[u];
            const int a = corner(v, 0), b = corner(v, 1), c = corner(v, 2);
            const Vec n = cross(sub(P[b], P[a]), sub(P[c], P[a]));
            const Plane pl{n.x, n.y, n.z, n.x * P[a][0] + n.y * P[a][1] + n.z * P[a][2], tol2 * dot(n, n)};
            seen |= static_cast<uint64_t>(above(pl, P[p])) << u;
        }
        if (seen == 0) continue;
        alive &= ~seen;
        // Horizon: edges of seen faces whose neighbour across them is not seen.
        int ne = 0;
        for (uint64_t g = seen; g != 0; g &= g - 1) {
            const unsigned v = FW.v[std::countr_zero(g)];
            const int a = corner(v, 0), b = corner(v, 1), c = corner(v, 2);
            FW.edges[ne][0] = a;
            FW.edges[ne][1] = b;
            ne += ((seen >> FW.owner[b][a]) & 1u) == 0;
            FW.edges[ne][0] = b;
            FW.edges[ne][1] = c;
            ne += ((seen >> FW.owner[c][b]) & 1u) == 0;
            FW.edges[ne][0] = c;
            FW.edges[ne][1] = a;
            ne += ((seen >> FW.owner[a][c]) & 1u) == 0;
        }
        if (nf + ne > FAST_FACES) return HULL_VOLUME_PLAIN(P, N);
        alive |= (bit(ne) - 1) << nf;
        if (r + 1 == nrest) {
            // The last point: no plane is tested again.
            for (int e = 0; e < ne; ++e) add(FW.edges[e][0], FW.edges[e][1], p, false);
            break;
        }
#if defined(__SSE2__)
        // The planes of the new faces four at a time (the edges past the
        // last read as point 0, their planes past nf unused).
        for (int e = ne; e < ne + 3; ++e) FW.edges[e][0] = FW.edges[e][1] = 0;
        const __m128 px = _mm_set1_ps(fx[p]), py = _mm_set1_ps(fy[p]), pz = _mm_set1_ps(fz[p]);
        for (int e = 0; e < ne; e += 4) {
            const int(*E)[2] = FW.edges + e;
            const auto gather = [&](const float* f, int s) {
                return _mm_set_ps(f[E[3][s]], f[E[2][s]], f[E[1][s]], f[E[0][s]]);
            };
            const __m128 ax = gather(fx, 0), ay = gather(fy, 0), az = gather(fz, 0);
            const __m128 ux = _mm_sub_ps(gather(fx, 1), ax), uy = _mm_sub_ps(gather(fy, 1), ay),
                         uz = _mm_sub_ps(gather(fz, 1), az);
            const __m128 wx = _mm_sub_ps(px, ax), wy = _mm_sub_ps(py, ay), wz = _mm_sub_ps(pz, az);
            const __m128 n1 = _mm_sub_ps(_mm_mul_ps(uy, wz), _mm_mul_ps(uz, wy));
            const __m128 n2 = _mm_sub_ps(_mm_mul_ps(uz, wx), _mm_mul_ps(ux, wz));
            const __m128 n3 = _mm_sub_ps(_mm_mul_ps(ux, wy), _mm_mul_ps(uy, wx));
            _mm_storeu_ps(FW.nx + nf + e, n1);
            _mm_storeu_ps(FW.ny + nf + e, n2);
            _mm_storeu_ps(FW.nz + nf + e, n3);
            _mm_storeu_ps(FW.nd + nf + e, _mm_add_ps(_mm_add_ps(_mm_mul_ps(n1, ax), _mm_mul_ps(n2, ay)), _mm_mul_ps(n3, az)));
        }
        for (int e = 0; e < ne; ++e) add(FW.edges[e][0], FW.edges[e][1], p, false);
#else
        for (int e = 0; e < ne; ++e) add(FW.edges[e][0], FW.edges[e][1], p, true);
#endif
    }

    return volume_of_faces(P, N, S, [&](unsigned& v) {
        if (alive == 0) return false;
        v = FW.v[std::countr_zero(alive)];
        alive &= alive - 1;
        return true;
    });
}

// The two encodings of the fast form: SSE2, and the same operations in the
// AVX encoding (three operands, so no copies of registers) where the
// processor has AVX, chosen at run time; the results are the same.
// callgrind, CALC BONDS 0.01-3.0 on 500 x 200, less READ: 1,723 M -> 1,681 M
// instructions (AVX); at 1.8-2.2, 601.1 M -> 600.8 M.
double hull_sse2(const double P[][3], int N) { return fast_hull_volume(P, N); }
#if defined(QM_AVX_FORM)
__attribute__((target("avx"))) double hull_avx(const double P[][3], int N) { return fast_hull_volume(P, N); }
#endif

}  // namespace

double HULL_VOLUME(const double P[][3], int N) {
#if defined(QM_AVX_FORM)
    // Whether the processor has AVX, found once.
    static const bool avx = __builtin_cpu_supports("avx");
    if (avx) return hull_avx(P, N);
#endif
    return hull_sse2(P, N);
}

bool HULL_VOLUME_FORM(const double P[][3], int N, bool avx, double& V) {
    if (!avx) {
        V = hull_sse2(P, N);
        return true;
    }
#if defined(QM_AVX_FORM)
    if (__builtin_cpu_supports("avx")) {
        V = hull_avx(P, N);
        return true;
    }
#endif
    return false;
}

}  // namespace qm
