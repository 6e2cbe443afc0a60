// The convex-hull volume against a plain incremental hull written out here
// (unit normals, distances divided out, lists rebuilt each step), which takes
// the points in the order HULL_VOLUME does (relative to point 0, then points
// 1, ..., N-1 and point 0 last), the same first tetrahedron and the same tolerance: the same hull, whose volume may differ from
// HULL_VOLUME's in the last bits only (a face split the other way, the sum
// in another order), so the two agree within 1.0E-9 and are 0 together. The
// cases are those where the two could part: ties in the choice of the first
// tetrahedron (symmetric polyhedra in float coordinates), points on faces and
// edges, points just above and below the coplanarity tolerance, the centre
// inside, on a face and outside. The fast form (planes and tests four faces
// at a time), in each of its encodings, against its plain twin
// HULL_VOLUME_PLAIN (one face at a time) bit for bit, on the same cases and
// on flat, repeated and non-finite points and on hulls of more faces than
// the fast form numbers at once.
#include "bonds/convex_hull.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

using Pt = std::array<double, 3>;

Pt minus(const Pt& a, const Pt& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Pt cross(const Pt& a, const Pt& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double dot(const Pt& a, const Pt& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// The hull written out plainly: faces numbered as made, the live ones in
// ascending order, the face holding each directed edge; the points relative
// to the first one, which comes last.
double plain_hull_volume(const std::vector<Pt>& given) {
    const int N = static_cast<int>(given.size());
    if (N < 4 || N > qm::MAXHULL) return 0.0;
    std::vector<Pt> P;
    for (int i = 1; i <= N; ++i) P.push_back(minus(given[i % N], given[0]));
    double extent = 0.0;
    for (int i = 1; i < N; ++i) {
        const double q = dot(minus(P[i], P[0]), minus(P[i], P[0]));
        if (!std::isfinite(q)) return 0.0;
        extent = std::max(extent, std::sqrt(q));
    }
    if (!(extent > 0.0)) return 0.0;
    const double tol = 1.0e-6 * extent;
    // Points 0-3 when six times their volume passes 1.0E-3 of the extent
    // cubed; otherwise the points farthest apart, found one after another.
    int i2 = 1, i3 = 2, i4 = 3;
    Pt n = cross(minus(P[1], P[0]), minus(P[2], P[0]));
    if (!(std::fabs(dot(n, minus(P[3], P[0]))) > 1.0e-3 * extent * extent * extent)) {
        i2 = i3 = i4 = -1;
        double best = 0.0;
        for (int i = 1; i < N; ++i) {
            const double dd = dot(minus(P[i], P[0]), minus(P[i], P[0]));
            if (dd > best) best = dd, i2 = i;
        }
        if (i2 < 0) return 0.0;
        const Pt e = minus(P[i2], P[0]);
        best = 0.0;
        for (int i = 0; i < N; ++i) {
            const Pt c = cross(e, minus(P[i], P[0]));
            if (dot(c, c) > best) best = dot(c, c), i3 = i;
        }
        if (i3 < 0 || std::sqrt(best) / std::sqrt(dot(e, e)) <= tol) return 0.0;
        n = cross(e, minus(P[i3], P[0]));
        const double nl = std::sqrt(dot(n, n));
        best = 0.0;
        for (int i = 0; i < N; ++i) {
            const double h = std::fabs(dot(n, minus(P[i], P[0]))) / nl;
            if (h > best) best = h, i4 = i;
        }
        if (i4 < 0 || best <= tol) return 0.0;
    }

    struct Face {
        int v[3];
        Pt u;  // unit normal, outwards
        double d;
    };
    std::vector<Face> faces;
    std::vector<int> live;
    int owner[qm::MAXHULL][qm::MAXHULL] = {};
    const auto add = [&](int a, int b, int c) {
        Pt u = cross(minus(P[b], P[a]), minus(P[c], P[a]));
        const double len = std::sqrt(dot(u, u));
        u = len > 0.0 ? Pt{u[0] / len, u[1] / len, u[2] / len} : Pt{0.0, 0.0, 0.0};
        owner[a][b] = owner[b][c] = owner[c][a] = static_cast<int>(faces.size());
        live.push_back(static_cast<int>(faces.size()));
        faces.push_back({{a, b, c}, u, dot(u, P[a])});
    };
    if (dot(n, minus(P[i4], P[0])) > 0.0) {
        add(0, i3, i2), add(0, i2, i4), add(i2, i3, i4), add(i3, 0, i4);
    } else {
        add(0, i2, i3), add(0, i4, i2), add(i2, i4, i3), add(i3, i4, 0);
    }
    for (int p = 0; p < N; ++p) {
        if (p == 0 || p == i2 || p == i3 || p == i4) continue;
        std::vector<bool> sees(faces.size(), false);
        std::vector<int> kept, gone;
        for (int k : live) {
            // Above by more than tol (|u0| + |u1| + |u2|), as HULL_VOLUME tests.
            const Pt& u = faces[k].u;
            sees[k] = dot(u, P[p]) - faces[k].d > tol * (std::fabs(u[0]) + std::fabs(u[1]) + std::fabs(u[2]));
            (sees[k] ? gone : kept).push_back(k);
        }
        if (gone.empty()) continue;
        std::vector<std::array<int, 2>> horizon;
        for (int k : gone)
            for (int s = 0; s < 3; ++s) {
                const int a = faces[k].v[s], b = faces[k].v[(s + 1) % 3];
                if (!sees[owner[b][a]]) horizon.push_back({a, b});
            }
        live = kept;
        for (const auto& h : horizon) add(h[0], h[1], p);
    }
    Pt O;
    for (int a = 0; a < 3; ++a) O[a] = (P[0][a] + P[i2][a] + P[i3][a] + P[i4][a]) / 4.0;
    double V = 0.0;
    for (int k : live) {
        const Face& f = faces[k];
        V += dot(minus(P[f.v[0]], O), cross(minus(P[f.v[1]], O), minus(P[f.v[2]], O)));
    }
    return std::fabs(V) / 6.0;
}

const double PHI = (1.0 + std::sqrt(5.0)) / 2.0;
const double PI = 3.14159265358979323846;

std::vector<Pt> ring(int n, double r, double z, double turn = 0.0) {
    std::vector<Pt> v;
    for (int k = 0; k < n; ++k) v.push_back({r * std::cos(2 * PI * k / n + turn), r * std::sin(2 * PI * k / n + turn), z});
    return v;
}

std::vector<Pt> join(std::vector<Pt> a, const std::vector<Pt>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Ligand shells about the origin, unit size.
std::vector<std::vector<Pt>> shells() {
    std::vector<Pt> cube, cubocta, icosa;
    for (int s = 0; s < 8; ++s) cube.push_back({s & 4 ? -1.0 : 1.0, s & 2 ? -1.0 : 1.0, s & 1 ? -1.0 : 1.0});
    for (int i = 0; i < 3; ++i)
        for (int s = 0; s < 4; ++s) {
            Pt c{0, 0, 0}, d{0, 0, 0};
            c[(i + 1) % 3] = d[(i + 1) % 3] = s & 1 ? -1.0 : 1.0;
            c[(i + 2) % 3] = s & 2 ? -1.0 : 1.0;
            d[(i + 2) % 3] = s & 2 ? -PHI : PHI;
            cubocta.push_back(c);
            icosa.push_back(d);
        }
    const std::vector<Pt> octa{{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    return {octa,
            join(octa, {{0.5, 0.5, 0}}),         // on an edge
            join(octa, {{1 / 3.0, 1 / 3.0, 1 / 3.0}}),  // on a face
            cube,
            join(cube, {{1, 0, 0}, {1, 1, 0}}),  // in a face, on an edge
            cubocta,
            icosa,
            join(ring(3, 1, 0.8), ring(3, 1, -0.8)),
            join(ring(4, 1, 0.7, PI / 4), ring(4, 1, -0.7)),
            join(ring(5, 1, 0), {{0, 0, 1}, {0, 0, -1}}),
            join(ring(6, 1, 0), {{0, 0, 1.2}}),
            join(ring(4, 1, 0), {{0, 0, 1.3}}),
            join(ring(6, 1, 0.5), ring(6, 1, -0.5, PI / 6))};
}

// Random rotations from an LCG, so that the cases are the same on every run.
struct Lcg {
    uint64_t s = 20231;
    double next() {
        s = s * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<double>(s >> 11) / 9007199254740992.0 * 2.0 - 1.0;
    }
};

Pt rotate(const double q[4], const Pt& x) {
    const double a = q[0], b = q[1], c = q[2], d = q[3];
    const double R[3][3] = {{a * a + b * b - c * c - d * d, 2 * (b * c - a * d), 2 * (b * d + a * c)},
                            {2 * (b * c + a * d), a * a - b * b + c * c - d * d, 2 * (c * d - a * b)},
                            {2 * (b * d - a * c), 2 * (c * d + a * b), a * a - b * b - c * c + d * d}};
    Pt y;
    for (int i = 0; i < 3; ++i) y[i] = R[i][0] * x[0] + R[i][1] * x[1] + R[i][2] * x[2];
    return y;
}

// Each form HULL_VOLUME may take (SSE2, and AVX where the processor has it)
// gives the bits of WANT.
void expect_forms(const double p[][3], int n, double want, const std::string& what) {
    for (bool avx : {false, true}) {
        double v = 0.0;
        const bool there = qm::HULL_VOLUME_FORM(p, n, avx, v);
        EXPECT_TRUE(there || avx) << "the SSE2 form is missing";
        if (there) {
            EXPECT_EQ(std::memcmp(&want, &v, sizeof(double)), 0) << what << (avx ? ", AVX: " : ", SSE2: ") << v;
        }
    }
}

// HULL_VOLUME and HULL_VOLUME_PLAIN give the same bits, and the plain hull
// above the same volume within 1.0E-9 of it (and 0 with it). Where points lie
// off the planes of others by rounding only (FLAT, at most: symmetric shells
// in float coordinates), the two may split a face differently by the
// tolerance's decisions, within FLAT times the surface, which is below that
// of the sphere about the first point that holds them all.
void expect_same_hull(const std::vector<Pt>& P, const std::string& what, double flat = 0.0) {
    double p[qm::MAXHULL][3];
    for (std::size_t i = 0; i < P.size(); ++i)
        for (int a = 0; a < 3; ++a) p[i][a] = P[i][a];
    const double want = plain_hull_volume(P);
    const double got = qm::HULL_VOLUME(p, static_cast<int>(P.size()));
    const double twin = qm::HULL_VOLUME_PLAIN(p, static_cast<int>(P.size()));
    EXPECT_EQ(want == 0.0, got == 0.0) << what << ": " << got << " against " << want;
    double R2 = 0.0;
    for (const Pt& x : P) R2 = std::max(R2, dot(minus(x, P[0]), minus(x, P[0])));
    EXPECT_NEAR(got, want, 1.0e-9 * want + flat * 4.0 * PI * R2) << what;
    EXPECT_EQ(std::memcmp(&twin, &got, sizeof(double)), 0) << what << ": " << got << " against the twin's " << twin;
    expect_forms(p, static_cast<int>(P.size()), twin, what);
}

TEST(HullVolume, SameHullAsThePlainHullOnSymmetricShells) {
    Lcg g;
    const auto all = shells();
    for (int t = 0; t < 3000; ++t) {
        const auto& shell = all[t % all.size()];
        double q[4], s = 0.0;
        for (double& x : q) {
            x = g.next();
            s += x * x;
        }
        for (double& x : q) x /= std::sqrt(s);
        const double scale = 2.0 + g.next() * 0.3;
        // The centre at the origin, off it, or in a face of the shell.
        Pt centre{0, 0, 0};
        if (t % 5 == 3) centre = {0.1 * g.next(), 0.1 * g.next(), 0.1 * g.next()};
        std::vector<Pt> P{t % 7 == 6 ? shell[0] : centre};
        for (const Pt& x : shell) {
            Pt y = rotate(q, x);
            // Float coordinates, as the bond vectors come.
            for (double& c : y) c = static_cast<float>(c * scale);
            P.push_back(y);
        }
        if (t % 7 == 6)
            for (double& c : P[0]) c = static_cast<float>(c * scale);
        // Float rounding moves each point by up to 2^-24 of its largest
        // coordinate, so points lie off the planes of exact faces by twice that.
        double M = 0.0;
        for (const Pt& x : P) M = std::max({M, std::fabs(x[0]), std::fabs(x[1]), std::fabs(x[2])});
        expect_same_hull(P, "shell " + std::to_string(t % all.size()) + ", case " + std::to_string(t),
                         4.0 * M * std::ldexp(1.0, -24));
    }
}

TEST(HullVolume, SameHullAsThePlainHullNearTheTolerance) {
    // A square pyramid with a fifth base corner lifted out of the base plane
    // by a multiple of the tolerance (1.0E-6 of the extent, here 4 A from the
    // first base corner to the opposite one).
    const double tol = 4.0e-6;
    for (double f : {-2.0, -0.5, 0.0, 0.5, 0.9, 1.1, 2.0, 10.0}) {
        std::vector<Pt> P{{0, 0, 0.5}, {2, 0, 0}, {0, 2, 0}, {-2, 0, 0}, {0, -2, 0}, {1.5, 1.5, f * tol}, {0, 0, 2}};
        expect_same_hull(P, "lift " + std::to_string(f));
        std::swap(P[1], P[5]);
        expect_same_hull(P, "lift " + std::to_string(f) + ", lifted corner first");
    }
}

TEST(HullVolume, SameHullWhereDistancesToTheFirstPlaneAreEqual) {
    // Points 3 and 4 lie off the plane of points 0, 1, 2 by products with
    // its normal n that differ in the last bits but give equal distances
    // (the products divided by |n|): the hull is the same whichever of them
    // starts it.
    const double a = 3.98, s = 1.0e-3;
    const Pt n = cross({a, 0, 0}, {0, 1, s});
    const double nl = std::sqrt(dot(n, n));
    const Pt p3{0.1, 0.1, 0.5015};
    const double h3 = std::fabs(dot(n, p3));
    Pt p4{-0.1, 0.1, 0.5015};
    for (int k = 0; k < 100000 && !(std::fabs(dot(n, p4)) > h3); ++k) p4[1] = std::nextafter(p4[1], 0.0);
    const double h4 = std::fabs(dot(n, p4));
    ASSERT_GT(h4, h3);
    ASSERT_EQ(h4 / nl, h3 / nl);
    expect_same_hull({{0, 0, 0}, {a, 0, 0}, {0, 1, s}, p3, p4, {-1, -0.5, 0.1}}, "equal distances");
    expect_same_hull({{-1, -0.5, 0.1}, {0, 0, 0}, {a, 0, 0}, {0, 1, s}, p3, p4}, "equal distances, the first point last");
}

TEST(HullVolume, SameHullWithTheFirstFourPointsAboutTheStartLevel) {
    // The hull starts from its points 0-3 (here P[1..4]) when six times their
    // volume passes 1.0E-3 of the extent cubed, and otherwise searches for
    // the points farthest apart. P[4] lies at f times the height of that
    // level above the plane of P[1..3] (the extent is 2, from P[1] to P[3]):
    // just below and above it the hull starts either way, with the same
    // volume and the centre (P[0]) inside.
    const double level = 1.0e-3 * 8.0 / 2.0;  // 6 V = 2 h for this base
    for (double f : {-2.0, -1.001, -0.999, 0.0, 0.5, 0.999, 1.001, 2.0, 10.0, 100.0}) {
        const std::vector<Pt> P{{0, 0, 0.05}, {1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, -1, f * level},
                                {0, 0, 1},   {0, 0, -1}, {0.5, 0.5, 0.7}, {-0.6, 0.2, -0.5}};
        expect_same_hull(P, "height " + std::to_string(f) + " of the level");
        std::vector<Pt> Q = P;
        std::swap(Q[0], Q[5]);
        expect_same_hull(Q, "height " + std::to_string(f) + " of the level, the centre among the ligands");
    }
}

TEST(HullVolume, SameHullAsThePlainHullOnRandomPoints) {
    Lcg g;
    for (int t = 0; t < 3000; ++t) {
        const int n = 4 + t % (qm::MAXHULL - 3);
        std::vector<Pt> P(n);
        for (Pt& x : P)
            for (double& c : x) c = static_cast<float>(2.0 * g.next());
        if (t % 2) P[0] = {0, 0, 0};
        // Flat sets, and a point repeated.
        if (t % 11 == 0)
            for (Pt& x : P) x[2] = 0.5 * x[0] + 0.25 * x[1];
        if (t % 13 == 0) P[n - 1] = P[1];
        expect_same_hull(P, "random case " + std::to_string(t));
    }
}

// Fast form against its twin (the plain hull of this file takes at most
// MAXHULL points, as both do).
void expect_twins(const double p[][3], int n, const std::string& what) {
    const double got = qm::HULL_VOLUME(p, n), twin = qm::HULL_VOLUME_PLAIN(p, n);
    EXPECT_EQ(std::memcmp(&twin, &got, sizeof(double)), 0) << what << ": " << got << " against the twin's " << twin;
    expect_forms(p, n, twin, what);
}

TEST(HullVolume, FastFormAsItsTwinOnDegenerateSets) {
    struct Case {
        const char* what;
        std::vector<Pt> P;
    };
    const Pt o{0, 0, 0};
    const std::vector<Case> cases{
        {"4 points", {o, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
        {"4 coplanar points", {o, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}},
        {"collinear", {o, {1, 0, 0}, {2, 0, 0}, {-1.5, 0, 0}, {0.5, 0, 0}}},
        {"one point repeated", {{1, 2, 3}, {1, 2, 3}, {1, 2, 3}, {1, 2, 3}, {1, 2, 3}}},
        {"coplanar hexagon", join({o}, ring(6, 2, 0))},
        {"tetrahedron with its corners repeated", {o, {2, 0, 0}, {0, 2, 0}, {0, 0, 2}, {2, 0, 0}, {0, 2, 0}, o, {0, 0, 2}}},
        {"points on the edges and faces", {o, {2, 0, 0}, {0, 2, 0}, {0, 0, 2}, {1, 0, 0}, {1, 1, 0}, {0, 1, 1}, {0.5, 0.5, 1}}},
        {"a NaN", {o, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {std::nan(""), 0, 0}, {1, 1, 1}}},
        {"an infinity", {o, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {HUGE_VAL, 0, 0}, {1, 1, 1}}},
        // The first point is the one all others are taken relative to.
        {"a NaN at the first point", {{0, std::nan(""), 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 1}}},
        {"an infinity at the first point", {{0, 0, -HUGE_VAL}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 1}}},
        {"seven points away from the origin",
         {{10.5, -20.25, 30}, {12, -20, 30}, {10, -18, 30.5}, {10, -20, 32}, {8.5, -21, 29}, {11, -22, 28.5}, {9, -19, 31.5}}},
        {"large", {o, {3e6, 0, 0}, {0, 3e6, 0}, {0, 0, 3e6}, {-2e6, -2e6, -2e6}, {1e6, 1e6, 1e6}}},
        {"small", {o, {3e-7, 0, 0}, {0, 3e-7, 0}, {0, 0, 3e-7}, {-2e-7, -2e-7, -2e-7}, {1e-7, 1e-7, 1e-7}}},
        {"tiny extent", {o, {1e-30, 0, 0}, {0, 1e-30, 0}, {0, 0, 1e-30}, {-1e-30, -1e-30, -1e-30}}},
    };
    for (const Case& c : cases) {
        double p[qm::MAXHULL][3];
        for (std::size_t i = 0; i < c.P.size(); ++i)
            for (int a = 0; a < 3; ++a) p[i][a] = c.P[i][a];
        expect_twins(p, static_cast<int>(c.P.size()), c.what);
    }
    // More points than a hull takes: both 0.
    double many[20][3];
    Lcg g;
    for (auto& x : many)
        for (double& v : x) v = g.next();
    EXPECT_EQ(qm::HULL_VOLUME(many, 20), 0.0);
    EXPECT_EQ(qm::HULL_VOLUME_PLAIN(many, 20), 0.0);
    expect_twins(many, qm::MAXHULL, "16 of the 20 points");
}

TEST(HullVolume, FastFormAsItsTwinWithinTheFloatBand) {
    // An octahedron of radius 2 (its largest coordinate M = 2, so the float
    // band is 1.0E-4 M^3 = 8.0E-4 in dot(n, x) - d; |n| of its faces is
    // 4 sqrt(3), so the band holds the points within 1.15E-4 of a face) and
    // points lifted off the centre of a face by heights around the band's
    // and the tolerance's (2.0E-6), on both sides.
    const Pt centre_of_face{2 / 3.0, 2 / 3.0, 2 / 3.0};
    const Pt up{1 / std::sqrt(3.0), 1 / std::sqrt(3.0), 1 / std::sqrt(3.0)};
    for (double h : {-3e-4, -1.2e-4, -1e-4, -8e-5, -2e-6, -1e-7, 0.0, 1e-7, 1.9e-6, 2.1e-6, 5e-6, 8e-5, 1e-4, 1.2e-4, 3e-4}) {
        std::vector<Pt> P{{0, 0, 0}, {2, 0, 0}, {-2, 0, 0}, {0, 2, 0}, {0, -2, 0}, {0, 0, 2}, {0, 0, -2}};
        const Pt x{centre_of_face[0] + h * up[0], centre_of_face[1] + h * up[1], centre_of_face[2] + h * up[2]};
        // The lifted point last, first after the corners, and beside a
        // corner of its face.
        for (int where : {7, 1, 4}) {
            std::vector<Pt> Q = P;
            Q.insert(Q.begin() + where, x);
            Q.push_back({2 * x[0], -x[1], x[2]});
            double p[qm::MAXHULL][3];
            for (std::size_t i = 0; i < Q.size(); ++i)
                for (int a = 0; a < 3; ++a) p[i][a] = static_cast<float>(Q[i][a]);
            expect_twins(p, static_cast<int>(Q.size()), "height " + std::to_string(h) + " at " + std::to_string(where));
        }
    }
}

TEST(HullVolume, FastFormAsItsTwinOnRandomAndSortedSpheres) {
    // 4 to 16 points on a sphere about a centre, in random order and sorted
    // by height (each point then sees many faces: some of these hulls make
    // more faces than the fast form holds and go to the twin), in float
    // coordinates as the bond vectors come, some rounded to a coarse grid
    // (many points on one plane).
    Lcg g;
    for (int t = 0; t < 4000; ++t) {
        const int n = 4 + t % (qm::MAXHULL - 3);
        double p[qm::MAXHULL][3] = {};
        for (int i = t % 3 == 0 ? 0 : 1; i < n; ++i) {
            double x = g.next(), y = g.next(), z = g.next();
            const double r = std::sqrt(x * x + y * y + z * z) + 1e-9;
            p[i][0] = 2.4 * x / r, p[i][1] = 2.4 * y / r, p[i][2] = 2.4 * z / r;
            if (t % 7 == 5)
                for (double& c : p[i]) c = std::round(c * 2) / 2;
            for (double& c : p[i]) c = static_cast<float>(c);
        }
        if (t % 2)
            for (int i = 1; i < n; ++i)
                for (int j = i + 1; j < n; ++j)
                    if (p[j][2] < p[i][2])
                        for (int a = 0; a < 3; ++a) std::swap(p[i][a], p[j][a]);
        expect_twins(p, n, "sphere case " + std::to_string(t));
    }
}

}  // namespace
