// Incremental convex hull of a few points (see convex_hull.hpp).
//
// The points are taken relative to point 0 and in the order 1, ..., N-1, 0:
// for a polyhedron, the ligands first and the centre last, since the centre
// usually lies inside the ligands' hull and then only has to be tested. A
// first tetrahedron (points 0-3 when they stand well apart, or else four
// points far apart, found one after another), then each further point in
// turn: the faces it sees are removed and the edges of the hole joined to it.
// A point that sees no face (within the tolerance) lies inside or on the hull
// and changes nothing. Faces are triangles a, b, c wound outwards, with the
// plane dot(n, x) = d, n = (b - a) x (c - a); since d = dot(a, b x c), the
// volume is the sum of d over the faces in use, over 6.
#include "bonds/convex_hull.hpp"

#include <bit>
#include <cmath>
#include <array>
#include <cstdint>
#include <vector>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

// An AVX encoding of the fast form beside the SSE2 one, chosen at run time
// (g++ and clang++ on x86-64).
#if defined(__SSE2__) && defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define QM_AVX_FORM 1
#endif

namespace qm {

namespace {

struct Vec {
    double x, y, z;
};

// The tolerance tol of the hull is 1.0E-6 of the extent of the points (float
// input): points within it of a plane lie in it.
constexpr double TOLERANCE = 1.0e-6;
// The squared distances from the first point must lie below FAR (a NaN
// does not), so that no plane overflows.
constexpr double FAR = 1.0e200;
// The first tetrahedron is points 0-3 when six times its volume passes
// START times the extent cubed (points 0-2 well apart and point 3 well off
// their plane); a set within tol of one plane has none such.
constexpr double START = 1.0e-3;

// The plane of face a, b, c of the points X, Y, Z: n and d as above, and
// the level e = d + tol (|nx| + |ny| + |nz|) that a point x must pass
// (dot(n, x) > e) to see the face: a height above it between tol and
// sqrt(3) tol, with no root to wait for.
struct Plane {
    double nx, ny, nz, d, e;
};

inline Plane plane_of(const double* X, const double* Y, const double* Z, double tol, int a, int b, int c) {
    const double ux = X[b] - X[a], uy = Y[b] - Y[a], uz = Z[b] - Z[a];
    const double wx = X[c] - X[a], wy = Y[c] - Y[a], wz = Z[c] - Z[a];
    const double nx = uy * wz - uz * wy, ny = uz * wx - ux * wz, nz = ux * wy - uy * wx;
    const double d = nx * X[a] + ny * Y[a] + nz * Z[a];
    return {nx, ny, nz, d, d + tol * (std::fabs(nx) + std::fabs(ny) + std::fabs(nz))};
}

// Points in the order the hull takes them, relative to point 0 of P: 1, ...,
// N-1, then 0 (at the origin), into X, Y, Z; the entries up to the next
// multiple of 4 copy point 1 (at no distance from the first point).
inline void points_in_order(const double (*__restrict P)[3], int N, double* __restrict X, double* __restrict Y, double* __restrict Z) {
    for (int k = 1; k < N; ++k) {
        X[k - 1] = P[k][0] - P[0][0];
        Y[k - 1] = P[k][1] - P[0][1];
        Z[k - 1] = P[k][2] - P[0][2];
    }
    X[N - 1] = P[0][0] - P[0][0];
    Y[N - 1] = P[0][1] - P[0][1];
    Z[N - 1] = P[0][2] - P[0][2];
    for (int k = N; k % 4 != 0; ++k) X[k] = X[0], Y[k] = Y[0], Z[k] = Z[0];
}

}  // namespace

// The plain form: each point against each face, one at a time, in doubles.
double HULL_VOLUME_PLAIN(const double P[][3], int N) {
    if (N < 4 || N > MAXHULL) return 0.0;
    double X[MAXHULL + 3], Y[MAXHULL + 3], Z[MAXHULL + 3];
    points_in_order(P, N, X, Y, Z);
    // The first tetrahedron: points 0, 1, 2 and 3 when they stand well
    // apart (START); otherwise point 0, the first point farthest from it, the
    // first farthest from their line, the first farthest from their plane.
    // The first distance is the extent of the points.
    double dx[MAXHULL], dy[MAXHULL], dz[MAXHULL];
    for (int i = 0; i < N; ++i) dx[i] = X[i] - X[0], dy[i] = Y[i] - Y[0], dz[i] = Z[i] - Z[0];
    double best = 0.0;
    for (int i = 0; i < N; ++i) {
        const double q = dx[i] * dx[i] + dy[i] * dy[i] + dz[i] * dz[i];
        if (!(q < FAR)) return 0.0;
        if (q > best) best = q;
    }
    if (!(best > 0.0)) return 0.0;
    const double extent = std::sqrt(best);
    const double tol = TOLERANCE * extent;
    int i2 = 1, i3 = 2, i4 = 3;
    double hi4;
    {
        const Vec e{dx[1], dy[1], dz[1]};
        const Vec n{e.y * dz[2] - e.z * dy[2], e.z * dx[2] - e.x * dz[2], e.x * dy[2] - e.y * dx[2]};
        hi4 = n.x * dx[3] + n.y * dy[3] + n.z * dz[3];
    }
    if (!(std::fabs(hi4) > START * best * extent)) {
        i2 = i3 = i4 = -1;
        double far = 0.0;
        for (int i = 0; i < N; ++i) {
            const double q = dx[i] * dx[i] + dy[i] * dy[i] + dz[i] * dz[i];
            if (q > far) far = q, i2 = i;
        }
        const Vec e{dx[i2], dy[i2], dz[i2]};
        far = 0.0;
        for (int i = 0; i < N; ++i) {
            const double cx = e.y * dz[i] - e.z * dy[i], cy = e.z * dx[i] - e.x * dz[i], cz = e.x * dy[i] - e.y * dx[i];
            const double q = cx * cx + cy * cy + cz * cz;
            if (q > far) far = q, i3 = i;
        }
        if (i3 < 0 || std::sqrt(far) / std::sqrt(e.x * e.x + e.y * e.y + e.z * e.z) <= tol) return 0.0;
        const Vec n{e.y * dz[i3] - e.z * dy[i3], e.z * dx[i3] - e.x * dz[i3], e.x * dy[i3] - e.y * dx[i3]};
        far = 0.0;
        for (int i = 0; i < N; ++i) {
            const double t = n.x * dx[i] + n.y * dy[i] + n.z * dz[i];
            const double h = std::fabs(t);
            if (h > far) far = h, i4 = i, hi4 = t;
        }
        if (i4 < 0 || !(far / std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z) > tol)) return 0.0;
    }

    struct Face {
        int a, b, c;
        Plane pl;
        bool live;
    };
    std::vector<Face> faces;
    const auto add = [&](int a, int b, int c) { faces.push_back({a, b, c, plane_of(X, Y, Z, tol, a, b, c), true}); };
    // Whether a face other than K that the point sees holds corners a and b
    // (the face across the edge a, b of face K).
    const auto seen_across = [&](const std::vector<bool>& sees, std::size_t K, int a, int b) {
        for (std::size_t j = 0; j < faces.size(); ++j) {
            const Face& f = faces[j];
            const bool holds_a = f.a == a || f.b == a || f.c == a, holds_b = f.a == b || f.b == b || f.c == b;
            if (j != K && sees[j] && holds_a && holds_b) return true;
        }
        return false;
    };
    if (hi4 > 0.0) {
        add(0, i3, i2), add(0, i2, i4), add(i2, i3, i4), add(i3, 0, i4);
    } else {
        add(0, i2, i3), add(0, i4, i2), add(i2, i4, i3), add(i3, i4, 0);
    }
    for (int p = 0; p < N; ++p) {
        if (p == 0 || p == i2 || p == i3 || p == i4) continue;
        std::vector<bool> sees(faces.size(), false);
        bool any = false;
        for (std::size_t k = 0; k < faces.size(); ++k) {
            const Plane& f = faces[k].pl;
            sees[k] = faces[k].live && f.nx * X[p] + f.ny * Y[p] + f.nz * Z[p] > f.e;
            any = any || sees[k];
        }
        if (!any) continue;
        std::vector<std::array<int, 2>> horizon;
        for (std::size_t k = 0; k < faces.size(); ++k) {
            if (!sees[k]) continue;
            faces[k].live = false;
            const int v[3] = {faces[k].a, faces[k].b, faces[k].c};
            for (int s = 0; s < 3; ++s) {
                const int a = v[s], b = v[(s + 1) % 3];
                if (!seen_across(sees, k, a, b)) horizon.push_back({a, b});
            }
        }
        for (const auto& h : horizon) add(h[0], h[1], p);
    }
    double V = 0.0;
    for (const Face& f : faces)
        if (f.live) V += f.pl.d;
    return std::fabs(V) / 6.0;
}

namespace {

// The fast form: the same hull, face by face and point by point as the
// plain form, with the planes made and the points tested four faces at a
// time (two by two in SSE2, four at once in AVX), the faces in use and those
// a point sees as bit masks, the faces by number in the order made.
// callgrind, CALC BONDS 0.01-3.0 on 500 x 200 (99,149 hulls), less READ:
// 1,476.5 M -> 1,361.5 M instructions (HULL_VOLUME 371.0 M -> 256.0 M); at
// 1.8-2.2, 471.5 M -> 470.4 M. CPU, the same hulls 100 times over (least of
// each run of 100): 31.0 ms -> 29.3 ms. Gathering the corners with the AVX2
// gather instruction took 24 M fewer instructions and 10 % more time, and
// the level with |n| (a square root per face) 3 % more time: both left out.
// The corners of four planes as four loads of whole points (Q) and a
// transpose, with no edges zeroed past the last: 1,064.5 M -> 1,059.1 M
// (HULL_VOLUME 256.0 M -> 250.6 M), 1.8-2.2 the same; CPU the same. Points
// 0-3 as the first tetrahedron when they stand well apart (START), with no
// search of the farthest points and no chain of roots and divisions
// before the faces: 1,059.1 M -> 1,043.7 M (HULL_VOLUME 250.6 M -> 235.3 M),
// 1.8-2.2 387.2 M -> 386.9 M; CPU, the hulls 60 times over (least, on a
// loaded machine): 55 ms -> 47 ms; perf, READ + CALC BONDS, eight runs each:
// hull_avx 16.2 % -> 14.8 % of the samples. No gain: the farthest point
// found without a branch and the corners' marks cleared by vector stores
// (+0.8 M), the horizon writing the new faces' corners and marks at once
// (+21 M), the passes over 16 points always, the centre tested apart from
// the loop; ligands taken by distance from the centre make 2 % fewer faces.
constexpr int FACES = 64;  // faces one hull holds numbered; more are renumbered (those in use from 0)

#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"
#endif
typedef double d4 __attribute__((vector_size(32)));
typedef long long m4 __attribute__((vector_size(32)));
typedef int w4 __attribute__((vector_size(16)));

// The builtins of the AVX form (g++ expands them where the form is made;
// elsewhere the lanes go by halves in SSE2).
#if defined(__GNUC__) && !defined(__clang__) && defined(QM_AVX_FORM)
#define QM_WIDE_BUILTINS 1
#endif

// The lanes of M that are set (all ones), as bits 0-3.
template <bool WIDE>
[[gnu::always_inline]] inline unsigned lanes(const m4& m) {
#if defined(QM_WIDE_BUILTINS)
    if constexpr (WIDE) return static_cast<unsigned>(__builtin_ia32_movmskpd256(reinterpret_cast<__v4df>(m)));
#endif
#if defined(__SSE2__)
    typedef long long m2 __attribute__((vector_size(16)));
    const m2 lo{m[0], m[1]}, hi{m[2], m[3]};
    return static_cast<unsigned>(_mm_movemask_pd(reinterpret_cast<__m128d>(lo)) |
                                 _mm_movemask_pd(reinterpret_cast<__m128d>(hi)) << 2);
#else
    return static_cast<unsigned>((m[0] & 1) | (m[1] & 2) | (m[2] & 4) | (m[3] & 8));
#endif
}

[[gnu::always_inline]] inline d4 at(const double* p) {
    d4 v;
    __builtin_memcpy(&v, p, sizeof v);
    return v;
}
[[gnu::always_inline]] inline void put(double* p, const d4& v) { __builtin_memcpy(p, &v, sizeof v); }
[[gnu::always_inline]] inline d4 all(double x) { return d4{x, x, x, x}; }
// The lanes of V without their signs.
[[gnu::always_inline]] inline d4 magnitude(const d4& v) {
    constexpr long long low = 0x7fffffffffffffffLL;
    return reinterpret_cast<d4>(reinterpret_cast<m4>(v) & m4{low, low, low, low});
}

// The first index of the greatest of the 4G values V (none greater than 0:
// -1), as the plain form's loop finds it.
template <bool WIDE>
[[gnu::always_inline]] inline int first_greatest(const double* V, int G, double& best) {
    d4 m = at(V);
    for (int g = 4; g < G; g += 4) {
        const d4 v = at(V + g);
        m = v > m ? v : m;
    }
    const double a = m[0] > m[1] ? m[0] : m[1], b = m[2] > m[3] ? m[2] : m[3];
    best = a > b ? a : b;
    if (!(best > 0.0)) return -1;
    for (int g = 0;; g += 4) {
        const unsigned eq = lanes<WIDE>(at(V + g) == all(best));
        if (eq) return g + std::countr_zero(eq);
    }
}

struct Work {
    alignas(32) double X[MAXHULL + 4], Y[MAXHULL + 4], Z[MAXHULL + 4];  // the points in order
    alignas(32) double Q[MAXHULL][4];  // the same points, x, y, z and 0 each, for loads of a whole point
    alignas(32) double dx[MAXHULL + 4], dy[MAXHULL + 4], dz[MAXHULL + 4], q[MAXHULL + 4];  // the first tetrahedron's passes
    alignas(32) double nx[FACES + 4], ny[FACES + 4], nz[FACES + 4], d[FACES + 4], e[FACES + 4];  // planes by face
    unsigned v[FACES + 4];                                  // corners a + 256 b + 65536 c
    uint64_t holds[MAXHULL];  // the faces made with each point as a corner (a bit per face number)
    alignas(16) int ea[3 * FACES + 4], eb[3 * FACES + 4], ec[3 * FACES + 4];  // edges of the faces to make
};

// The working arrays of one hull, reused from hull to hull: each entry the
// hull uses is written before it is read (the lanes past the last face hold
// the planes of earlier hulls and are masked out; the edges past the last
// hold corners of earlier faces, points below MAXHULL, so that a group of
// four planes reads only points of Q; so do the corners v past the last
// face, written four faces at a time).
Work W;

constexpr m4 ZERO4 = {0, 0, 0, 0};
static_assert(MAXHULL % 4 == 0);

inline int corner(unsigned v, int s) { return static_cast<int>((v >> (8 * s)) & 255u); }

// The points I[0..3] of Q as their x, y and z lanes: four loads of a whole
// point and a transpose (the AVX2 gather instruction, or the coordinates
// fetched one by one, take more time here).
[[gnu::always_inline]] inline void transpose(const d4& p0, const d4& p1, const d4& p2, const d4& p3, d4& x, d4& y, d4& z) {
    const d4 t0 = __builtin_shufflevector(p0, p1, 0, 4, 2, 6), t1 = __builtin_shufflevector(p0, p1, 1, 5, 3, 7);
    const d4 t2 = __builtin_shufflevector(p2, p3, 0, 4, 2, 6), t3 = __builtin_shufflevector(p2, p3, 1, 5, 3, 7);
    x = __builtin_shufflevector(t0, t2, 0, 1, 4, 5);
    y = __builtin_shufflevector(t1, t3, 0, 1, 4, 5);
    z = __builtin_shufflevector(t0, t2, 2, 3, 6, 7);
}
[[gnu::always_inline]] inline void gather(const int* I, d4& x, d4& y, d4& z) {
    transpose(at(W.Q[I[0]]), at(W.Q[I[1]]), at(W.Q[I[2]]), at(W.Q[I[3]]), x, y, z);
}

// The planes of the faces ea[k], eb[k], c (k < n; c = ec[k], or point P
// when P >= 0) as faces nf + k.
template <bool WIDE>
[[gnu::always_inline]] inline void make_planes(int nf, int n, double tol, int P) {
    const d4 t = all(tol);
    for (int k = 0; k < n; k += 4) {
        const int *A = W.ea + k, *B = W.eb + k, *C = W.ec + k;
        d4 ax, ay, az, bx, by, bz, cx, cy, cz;
        gather(A, ax, ay, az);
        gather(B, bx, by, bz);
        if (P >= 0)
            cx = all(W.X[P]), cy = all(W.Y[P]), cz = all(W.Z[P]);
        else
            gather(C, cx, cy, cz);
        const d4 ux = bx - ax, uy = by - ay, uz = bz - az;
        const d4 wx = cx - ax, wy = cy - ay, wz = cz - az;
        const d4 nx = uy * wz - uz * wy, ny = uz * wx - ux * wz, nz = ux * wy - uy * wx;
        const d4 d = nx * ax + ny * ay + nz * az;
        const d4 r = magnitude(nx) + magnitude(ny) + magnitude(nz);
        put(W.nx + nf + k, nx);
        put(W.ny + nf + k, ny);
        put(W.nz + nf + k, nz);
        put(W.d + nf + k, d);
        put(W.e + nf + k, d + t * r);
    }
}

template <bool WIDE>
[[gnu::always_inline]] inline double fast_hull_volume(const double P[][3], int N) {
    if (N < 4 || N > MAXHULL) return 0.0;
    // The points in order as points_in_order takes them, as whole rows of Q
    // (one subtraction and one store a point), and from Q by groups of four
    // into X, Y and Z; the rows up to the next multiple of 4 copy row 0.
    // callgrind, CALC BONDS 0.01-3.0 on 500 x 200, less READ: 991.6 M ->
    // 981.7 M instructions (hull_avx 233.7 M -> 223.8 M; the holds cleared
    // by vector stores 0.6 M of it), 1.8-2.2 368.7 M -> 368.5 M; CPU, the
    // run's 99,149 hulls 20 times over (least, three runs each, a loaded
    // machine): 45.9-48.5 ms -> 43.5-45.5 ms.
    const int G = (N + 3) & ~3;  // points in groups of 4
    {
        const d4 o{P[0][0], P[0][1], P[0][2], 0.0};
        for (int k = 1; k < N; ++k) put(W.Q[k - 1], d4{P[k][0], P[k][1], P[k][2], 0.0} - o);
        put(W.Q[N - 1], o - o);
        for (int k = N; k < G; ++k) put(W.Q[k], at(W.Q[0]));
    }
    // The first tetrahedron, each pass four points at a time.
    double *dx = W.dx, *dy = W.dy, *dz = W.dz, *q = W.q;
    {
        const d4 x0 = all(W.Q[0][0]), y0 = all(W.Q[0][1]), z0 = all(W.Q[0][2]);
        unsigned finite = 15;
        for (int g = 0; g < G; g += 4) {
            d4 px, py, pz;
            transpose(at(W.Q[g]), at(W.Q[g + 1]), at(W.Q[g + 2]), at(W.Q[g + 3]), px, py, pz);
            put(W.X + g, px), put(W.Y + g, py), put(W.Z + g, pz);
            const d4 x = px - x0, y = py - y0, z = pz - z0;
            put(dx + g, x), put(dy + g, y), put(dz + g, z);
            const d4 s = x * x + y * y + z * z;
            put(q + g, s);
            finite &= lanes<WIDE>(s < all(FAR));
        }
        if (finite != 15) return 0.0;
    }
    // The first tetrahedron as the plain form takes it.
    double best;
    {
        d4 m = at(q);
        for (int g = 4; g < G; g += 4) {
            const d4 v = at(q + g);
            m = v > m ? v : m;
        }
        const double a = m[0] > m[1] ? m[0] : m[1], b = m[2] > m[3] ? m[2] : m[3];
        best = a > b ? a : b;
    }
    if (!(best > 0.0)) return 0.0;
    const double extent = std::sqrt(best);
    const double tol = TOLERANCE * extent;
    int i2 = 1, i3 = 2, i4 = 3;
    bool above;
    {
        const Vec e{dx[1], dy[1], dz[1]};
        const Vec n{e.y * dz[2] - e.z * dy[2], e.z * dx[2] - e.x * dz[2], e.x * dy[2] - e.y * dx[2]};
        const double t = n.x * dx[3] + n.y * dy[3] + n.z * dz[3];
        above = t > 0.0;
        if (!(std::fabs(t) > START * best * extent)) {
            double far;
            i2 = first_greatest<WIDE>(q, G, far);
            const Vec e2{dx[i2], dy[i2], dz[i2]};
            for (int g = 0; g < G; g += 4) {
                const d4 x = at(dx + g), y = at(dy + g), z = at(dz + g);
                const d4 cx = all(e2.y) * z - all(e2.z) * y, cy = all(e2.z) * x - all(e2.x) * z,
                         cz = all(e2.x) * y - all(e2.y) * x;
                put(q + g, cx * cx + cy * cy + cz * cz);
            }
            i3 = first_greatest<WIDE>(q, G, far);
            if (i3 < 0 || std::sqrt(far) / std::sqrt(e2.x * e2.x + e2.y * e2.y + e2.z * e2.z) <= tol) return 0.0;
            const Vec n2{e2.y * dz[i3] - e2.z * dy[i3], e2.z * dx[i3] - e2.x * dz[i3], e2.x * dy[i3] - e2.y * dx[i3]};
            for (int g = 0; g < G; g += 4) {
                const d4 h = all(n2.x) * at(dx + g) + all(n2.y) * at(dy + g) + all(n2.z) * at(dz + g);
                put(q + g, magnitude(h));
            }
            i4 = first_greatest<WIDE>(q, G, far);
            if (i4 < 0 || !(far / std::sqrt(n2.x * n2.x + n2.y * n2.y + n2.z * n2.z) > tol)) return 0.0;
            above = n2.x * dx[i4] + n2.y * dy[i4] + n2.z * dz[i4] > 0.0;
        }
    }

    // The first four faces, wound outwards; either way, point 0 is a corner
    // of faces 0, 1 and 3, i2 of 0, 1, 2, i3 of 0, 2, 3 and i4 of 1, 2, 3.
    {
        const int c[4][3] = {{0, above ? i3 : i2, above ? i2 : i3},
                             {0, above ? i2 : i4, above ? i4 : i2},
                             {i2, above ? i3 : i4, above ? i4 : i3},
                             {i3, above ? 0 : i4, above ? i4 : 0}};
        for (int f = 0; f < 4; ++f) {
            W.ea[f] = c[f][0], W.eb[f] = c[f][1], W.ec[f] = c[f][2];
            W.v[f] = static_cast<unsigned>(c[f][0]) | static_cast<unsigned>(c[f][1]) << 8 | static_cast<unsigned>(c[f][2]) << 16;
        }
        // Cleared by vector stores (the plain loop became a rep stos, slow
        // to start).
        for (int i = 0; i < MAXHULL; i += 4) __builtin_memcpy(W.holds + i, &ZERO4, sizeof ZERO4);
        W.holds[0] = 0b1011, W.holds[i2] = 0b0111, W.holds[i3] = 0b1101, W.holds[i4] = 0b1110;
        make_planes<WIDE>(0, 4, tol, -1);
    }
    uint64_t alive = 15;
    int nf = 4;

    // The other points in their order.
    for (uint32_t rest = ((uint32_t{1} << N) - 2) & ~(uint32_t{1} << i2 | uint32_t{1} << i3 | uint32_t{1} << i4); rest != 0;
         rest &= rest - 1) {
        const int p = std::countr_zero(rest);
        uint64_t seen = 0;
        if (p == N - 1) {
            // Point 0, at the origin, where dot(n, x) is 0 for every face (to
            // its sign): it sees the faces of a level e below 0.
            const d4 zero = all(0.0);
            for (int k = 0; k < nf; k += 4) seen |= static_cast<uint64_t>(lanes<WIDE>(at(W.e + k) < zero)) << k;
        } else {
            const d4 px = all(W.X[p]), py = all(W.Y[p]), pz = all(W.Z[p]);
            for (int k = 0; k < nf; k += 4) {
                const d4 t = at(W.nx + k) * px + at(W.ny + k) * py + at(W.nz + k) * pz;
                seen |= static_cast<uint64_t>(lanes<WIDE>(t > at(W.e + k))) << k;
            }
        }
        seen &= alive;
        if (seen == 0) continue;
        alive &= ~seen;
        // Horizon: edges of seen faces whose neighbour across them (the other
        // face in use holding both corners) is not seen.
        int ne = 0;
        for (uint64_t g = seen; g != 0; g &= g - 1) {
            const int f = std::countr_zero(g);
            const unsigned v = W.v[f];
            const int a = corner(v, 0), b = corner(v, 1), c = corner(v, 2);
            const uint64_t me = uint64_t{1} << f, ha = W.holds[a] & seen, hb = W.holds[b] & seen, hc = W.holds[c] & seen;
            W.ea[ne] = a, W.eb[ne] = b;
            ne += (ha & hb) == me;
            W.ea[ne] = b, W.eb[ne] = c;
            ne += (hb & hc) == me;
            W.ea[ne] = c, W.eb[ne] = a;
            ne += (hc & ha) == me;
        }
        if (nf + ne > FACES) {
            // Renumber the faces in use from 0, in their order.
            int to = 0;
            for (uint64_t g = alive; g != 0; g &= g - 1, ++to) {
                const int k = std::countr_zero(g);
                W.nx[to] = W.nx[k], W.ny[to] = W.ny[k], W.nz[to] = W.nz[k], W.d[to] = W.d[k], W.e[to] = W.e[k];
                W.v[to] = W.v[k];
            }
            for (int i = 0; i < N; ++i) W.holds[i] = 0;
            for (int f = 0; f < to; ++f)
                for (int c = 0; c < 3; ++c) W.holds[corner(W.v[f], c)] |= uint64_t{1} << f;
            nf = to;
            alive = to == 64 ? ~uint64_t{0} : (uint64_t{1} << to) - 1;
        }
        make_planes<WIDE>(nf, ne, tol, p);
        {
            // The corners of the new faces four at a time (the entries past
            // the last are written over by the next faces made). callgrind,
            // CALC BONDS 0.01-3.0 on 500 x 200, less READ: 981.7 M -> 977.5 M
            // instructions (hull_avx 223.8 M -> 219.6 M); CPU the same.
            const w4 c = {p << 16, p << 16, p << 16, p << 16};
            for (int k = 0; k < ne; k += 4) {
                w4 a, b;
                __builtin_memcpy(&a, W.ea + k, sizeof a);
                __builtin_memcpy(&b, W.eb + k, sizeof b);
                const w4 v = a | b << 8 | c;
                __builtin_memcpy(W.v + nf + k, &v, sizeof v);
            }
        }
        for (int k = 0; k < ne; ++k) {
            const int a = W.ea[k], b = W.eb[k], f = nf + k;
            W.holds[a] |= uint64_t{1} << f;
            W.holds[b] |= uint64_t{1} << f;
        }
        const uint64_t made = ((uint64_t{1} << ne) - 1) << nf;
        W.holds[p] |= made;
        alive |= made;
        nf += ne;
    }
    double V = 0.0;
    for (uint64_t g = alive; g != 0; g &= g - 1) V += W.d[std::countr_zero(g)];
    return std::fabs(V) / 6.0;
}

double hull_sse2(const double P[][3], int N) { return fast_hull_volume<false>(P, N); }
#if defined(QM_AVX_FORM)
__attribute__((target("avx"))) double hull_avx(const double P[][3], int N) { return fast_hull_volume<true>(P, N); }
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

bool HULL_VOLUME_FORM(const double P[][3], int N, bool wide, double& V) {
    if (!wide) {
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
