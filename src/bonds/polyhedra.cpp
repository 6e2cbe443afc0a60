// Polyhedron volume and parameters of one atom in the metric of its block.
// All arithmetic is single precision, one operation at a time, in the order
// the formulas are written; every product is summed as SCALAR_METRIC sums
// it, so each value is the one the metric routines give.
#include "bonds/polyhedra.hpp"

#include <cmath>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "bonds/convex_hull.hpp"
#include "geometry/metric.hpp"
#include "records/records.hpp"

namespace qm {

namespace {

// The metric of block IB, to form scalar products without fetching it for
// each of them.
using Metric = FArray<float, 3, 3>;

// G . Y, each row summed as SCALAR_METRIC sums it.
inline void times_metric(const Metric& G, const float Y[3], float T[3]) {
    for (int i = 1; i <= 3; ++i) {
        float s = 0.0f;
        for (int j = 1; j <= 3; ++j) s = s + G(i, j) * Y[j - 1];
        T[i - 1] = s;
    }
}

// X . (G . Y) given GY = G . Y: the value SCALAR_METRIC(X, Y) returns.
inline float dot(const float X[3], const float GY[3]) { return X[0] * GY[0] + X[1] * GY[1] + X[2] * GY[2]; }

// Cartesian frame of a metric: U upper triangular with U'U = G, in double
// precision; not ok when G is not positive definite.
struct CartesianFrame {
    bool ok = false;
    double u11 = 0, u12 = 0, u13 = 0, u22 = 0, u23 = 0, u33 = 0;
};

CartesianFrame frame_from(const Metric& G) {
    CartesianFrame U;
    const double g11 = G(1, 1), g12 = G(1, 2), g13 = G(1, 3), g22 = G(2, 2), g23 = G(2, 3), g33 = G(3, 3);
    if (!(g11 > 0.0)) return U;
    U.u11 = std::sqrt(g11);
    U.u12 = g12 / U.u11;
    U.u13 = g13 / U.u11;
    const double r22 = g22 - U.u12 * U.u12;
    if (!(r22 > 0.0)) return U;
    U.u22 = std::sqrt(r22);
    U.u23 = (g23 - U.u12 * U.u13) / U.u22;
    const double r33 = g33 - U.u13 * U.u13 - U.u23 * U.u23;
    if (!(r33 > 0.0)) return U;
    U.u33 = std::sqrt(r33);
    U.ok = true;
    return U;
}

// The metric and Cartesian frame of the last cell polyvol_of was given, with
// the bits of the cell (a, b, c, alpha, beta, gamma), from which GET_METRIC
// makes the metric: the polyhedra of one block share one cell, and the
// frame's chain of roots and divisions costs more time than its
// instructions show. callgrind, CALC BONDS 0.01-3.0 on 500 x 200, less READ:
// 1,066.5 M -> 1,064.5 M instructions keyed on the metric (frame_from's 5.1 M
// gone, polyvol_of 39.3 M -> 42.3 M), and keyed on the cell 1,043.7 M ->
// 1,038.2 M (GET_METRIC not called, polyvol_of 41.6 M); perf, READ + CALC BONDS,
// three runs each: polyvol_of and frame_from 1.9 % -> 1.7 % of the samples.
struct FrameCache {
    bool have = false;
    uint32_t cell[6] = {};
    Metric G;
    CartesianFrame U;
};
FrameCache FRAME;

const FrameCache& frame_of(int32_t IB) {
    float c[6];
    for (int i = 0; i < 6; ++i) c[i] = DCELL(IB, i + 1, 1);
    uint32_t k[6], diff = 0;
    __builtin_memcpy(k, c, sizeof k);
    for (int i = 0; i < 6; ++i) diff |= k[i] ^ FRAME.cell[i];
    if (!FRAME.have || diff != 0) {
        GET_METRIC(IB, FRAME.G);
        FRAME.U = frame_from(FRAME.G);
        __builtin_memcpy(FRAME.cell, k, sizeof k);
        FRAME.have = true;
    }
    return FRAME;
}

// Tetrahedron volume from the three edge lengths at the apex and the cosines
// between the edges; 0 when they are (nearly) coplanar.
inline float tetvol_from(float L1, float L2, float L3, float c12, float c13, float c23) {
    const float R = 2.0f * c12 * c13 * c23 + 1.0f - c12 * c12 - c13 * c13 - c23 * c23;
    if (R < 1.0e-7f) return 0.0f;
    return L1 * L2 * L3 / 6.0f * std::sqrt(R);
}

// SCALAR_METRIC(A, B, IB) given the metric G of block IB.
inline float S_in(const Metric& G, const float A[3], const float B[3]) {
    float GB[3];
    times_metric(G, B, GB);
    return dot(A, GB);
}

// The volume of the tetrahedron of edges V1, V2, V3 in the metric G, the
// metric fetched once instead of for each of nine scalar products. callgrind, CALC
// BONDS 1.8-2.2 on 500 x 200, less READ: 386.9 M -> 382.2 M instructions
// (0.01-3.0: 1,038.2 M -> 1,038.0 M).
float tetvol_in(const Metric& G, const float V1[3], const float V2[3], const float V3[3]) {
    const float L1 = std::sqrt(S_in(G, V1, V1));
    const float L2 = std::sqrt(S_in(G, V2, V2));
    const float L3 = std::sqrt(S_in(G, V3, V3));
    const float c12 = S_in(G, V1, V2) / L1 / L2;
    const float c13 = S_in(G, V1, V3) / L1 / L3;
    const float c23 = S_in(G, V2, V3) / L2 / L3;
    return tetvol_from(L1, L2, L3, c12, c13, c23);
}

// Sum over the stored angles 1..n of atom I of (angle - ideal)^2.
float angle_deviations(int32_t IB, int32_t I, int n, float ideal) {
    float s2 = 0.0f;
    for (int j = 1; j <= n; ++j) {
        const float d = DANGLES(IB, I, j, 3) - ideal;
        s2 += d * d;
    }
    return s2;
}

// Sum over the bond lengths L[0..n-1] of (length / r0)^2.
float length_ratios(const float L[], int n, float r0) {
    float q = 0.0f;
    for (int k = 0; k < n; ++k) {
        const float t = L[k] / r0;
        q += t * t;
    }
    return q;
}

// The tip of the fractional bond vector V in the Cartesian frame U of the
// metric G, into Q; false when V lies within 0.01 A of the centre.
inline bool cartesian_tip(const Metric& G, const CartesianFrame& U, const float V[3], double Q[3]) {
    float GV[3];
    times_metric(G, V, GV);
    if (dot(V, GV) < 1.0e-4f) return false;
    Q[0] = U.u11 * V[0] + U.u12 * V[1] + U.u13 * V[2];
    Q[1] = U.u22 * V[1] + U.u23 * V[2];
    Q[2] = U.u33 * V[2];
    return true;
}

// Hull volume of the centre and the tips of the N fractional bond vectors B
// in the metric of block IB; 0 for fewer than four vectors or one within
// 0.01 A of the centre.
float polyvol_of(int32_t IB, const float B[][3], int N) {
    if (N < 4) return 0.0f;
    const FrameCache& M = frame_of(IB);
    const Metric& G = M.G;
    const CartesianFrame& U = M.U;
    if (!U.ok) return 0.0f;
    double P[MAXBOND + 4][3];  // the centre, the tips, and up to 3 rows past the last written by a group
    P[0][0] = P[0][1] = P[0][2] = 0.0;
    int k = 0;
#if defined(__SSE2__)
    // The squared lengths of four vectors at a time, each as times_metric
    // and dot form it (G . B row by row from 0, then B . GB), for the test
    // of a ligand at the centre. callgrind, CALC BONDS 0.01-3.0 on 500 x 200,
    // less READ: 1,798 M -> 1,784 M instructions (at 1.8-2.2 the same).
    if (N >= 4) {
        alignas(16) float bx[MAXBOND + 3], by[MAXBOND + 3], bz[MAXBOND + 3];
        // The vectors past the last, up to a group of four, repeat the first
        // (its test again, its tips written past the hull's points), so that
        // none is left to the one-at-a-time loop. callgrind, CALC BONDS
        // 0.01-3.0 on 500 x 200, less READ: 1,361.5 M -> 1,357.6 M
        // instructions (polyvol_of 43.2 M -> 39.3 M).
        for (int j = 0; j < ((N + 3) & ~3); ++j) {
            const int i = j < N ? j : 0;
            bx[j] = B[i][0];
            by[j] = B[i][1];
            bz[j] = B[i][2];
        }
        const float* g = G.data();
        for (; k < N; k += 4) {
            const __m128 x = _mm_load_ps(bx + k), y = _mm_load_ps(by + k), z = _mm_load_ps(bz + k);
            __m128 q[3];
            for (int i = 0; i < 3; ++i) {
                __m128 t = _mm_add_ps(_mm_setzero_ps(), _mm_mul_ps(_mm_set1_ps(g[3 * i]), x));
                t = _mm_add_ps(t, _mm_mul_ps(_mm_set1_ps(g[3 * i + 1]), y));
                q[i] = _mm_add_ps(t, _mm_mul_ps(_mm_set1_ps(g[3 * i + 2]), z));
            }
            const __m128 len2 =
                _mm_add_ps(_mm_add_ps(_mm_mul_ps(x, q[0]), _mm_mul_ps(y, q[1])), _mm_mul_ps(z, q[2]));
            // Not below 1.0E-4 (a NaN is not below either).
            if (_mm_movemask_ps(_mm_cmplt_ps(len2, _mm_set1_ps(1.0e-4f))) != 0) return 0.0f;
            // The Cartesian points, two at a time, as the loop below forms them.
            const __m128d u11 = _mm_set1_pd(U.u11), u12 = _mm_set1_pd(U.u12), u13 = _mm_set1_pd(U.u13);
            const __m128d u22 = _mm_set1_pd(U.u22), u23 = _mm_set1_pd(U.u23), u33 = _mm_set1_pd(U.u33);
            for (int h = 0; h < 2; ++h) {
                const auto two = [h](__m128 v) { return _mm_cvtps_pd(h == 0 ? v : _mm_movehl_ps(v, v)); };
                const __m128d X = two(x), Y = two(y), Z = two(z);
                const __m128d px = _mm_add_pd(_mm_add_pd(_mm_mul_pd(u11, X), _mm_mul_pd(u12, Y)), _mm_mul_pd(u13, Z));
                const __m128d py = _mm_add_pd(_mm_mul_pd(u22, Y), _mm_mul_pd(u23, Z));
                const __m128d pz = _mm_mul_pd(u33, Z);
                double* p0 = P[k + 1 + 2 * h];
                double* p1 = P[k + 2 + 2 * h];
                _mm_storel_pd(p0, px);
                _mm_storeh_pd(p1, px);
                _mm_storel_pd(p0 + 1, py);
                _mm_storeh_pd(p1 + 1, py);
                _mm_storel_pd(p0 + 2, pz);
                _mm_storeh_pd(p1 + 2, pz);
            }
        }
    }
#endif
    for (; k < N; ++k) {
        if (!cartesian_tip(G, U, B[k], P[k + 1])) return 0.0f;
    }
    return static_cast<float>(HULL_VOLUME(P, N + 1));
}

// polyvol_of one vector at a time: the plain form it is tested against.
float polyvol_of_plain(int32_t IB, const float B[][3], int N) {
    if (N < 4) return 0.0f;
    Metric G;
    GET_METRIC(IB, G);
    const CartesianFrame U = frame_from(G);
    if (!U.ok) return 0.0f;
    double P[MAXBOND + 1][3];
    P[0][0] = P[0][1] = P[0][2] = 0.0;
    for (int k = 0; k < N; ++k) {
        if (!cartesian_tip(G, U, B[k], P[k + 1])) return 0.0f;
    }
    return static_cast<float>(HULL_VOLUME(P, N + 1));
}

// Bond lengths (DBONDS field 2) and vectors (fields 4-6) of the first N
// bonds of atom I of block IB, read once (entry() lays out fields 1, 2, 4,
// 5, 6).
void read_bonds(int32_t IB, int32_t I, int N, float L[], float B[][3]) {
    for (int k = 1; k <= N; ++k) {
        const float* b = DBONDS.entry_or_zero(IB, I, k);
        if (L) L[k - 1] = b[1];
        for (int a = 0; a < 3; ++a) B[k - 1][a] = b[2 + a];
    }
}

}  // namespace

float GET_TETVOL(int32_t IB, const float V1[3], const float V2[3], const float V3[3]) {
    Metric G;
    GET_METRIC(IB, G);
    return tetvol_in(G, V1, V2, V3);
}

float GET_POLYVOL(int32_t IB, int32_t I) {
    const int32_t N = DNBONDS(IB, I) < MAXBOND ? DNBONDS(IB, I) : MAXBOND;
    if (N < 4) return 0.0f;
    float B[MAXBOND][3];
    read_bonds(IB, I, N, nullptr, B);
    return polyvol_of(IB, B, N);
}

float GET_POLYVOL_PLAIN(int32_t IB, int32_t I) {
    const int32_t N = DNBONDS(IB, I) < MAXBOND ? DNBONDS(IB, I) : MAXBOND;
    if (N < 4) return 0.0f;
    float B[MAXBOND][3];
    read_bonds(IB, I, N, nullptr, B);
    return polyvol_of_plain(IB, B, N);
}

void CLEAR_POLYHEDRON_RESULTS(int32_t IB, int32_t I) {
    for (int k = 1; k <= 4; ++k) POLYHEDRON(IB, I, k) = 0.0f;
    for (int k = 10; k <= 12; ++k) POLYHEDRON(IB, I, k) = 0.0f;
}

void POLYHEDRA_CALCS(int32_t IB, int32_t I) {
    const int32_t N = DNBONDS(IB, I) < MAXBOND ? DNBONDS(IB, I) : MAXBOND;
    if (N <= 0) return;
    const float FN = static_cast<float>(N);
    float L[MAXBOND], B[MAXBOND][3];
    read_bonds(IB, I, N, L, B);

    float sum = 0.0f;
    for (int k = 0; k < N; ++k) sum += L[k];
    const float mean = sum / FN;
    POLYHEDRON(IB, I, 1) = mean;
    if (N == 1) return;

    if (N == 2 || N == 3) {
        float dev = 0.0f;
        for (int k = 0; k < N; ++k) {
            const float d = L[k] - mean;
            dev += d * d;
        }
        POLYHEDRON(IB, I, 2) = std::sqrt(dev) / FN / mean;
    }

    if (N == 3) {
        POLYHEDRON(IB, I, 3) = DNANGLES(IB, I) == 3 ? 0.5f * angle_deviations(IB, I, 3, 120.0f) : 0.0f;
        POLYHEDRON(IB, I, 4) = 0.0f;
    } else if (N == 4) {
        POLYHEDRON(IB, I, 3) = DNANGLES(IB, I) == 6 ? angle_deviations(IB, I, 6, 109.47f) / 5.0f : 0.0f;

        Metric G;
        GET_METRIC(IB, G);
        float E[3][3];
        for (int e = 0; e < 3; ++e) {
            for (int a = 0; a < 3; ++a) E[e][a] = B[e + 1][a] - B[0][a];
            if (S_in(G, E[e], E[e]) < 1.0e-4f) return;
        }
        const float V = tetvol_in(G, E[0], E[1], E[2]);
        POLYHEDRON(IB, I, 4) = V;
        // Radius of the regular tetrahedron of that volume; no elongation
        // without a volume.
        POLYHEDRON(IB, I, 2) =
            V > 0.0f ? 0.25f * length_ratios(L, 4, 0.61237246f * std::cbrt(12.0f * V / 1.4142135f)) : 0.0f;
    } else {
        const float V = polyvol_of(IB, B, N);
        POLYHEDRON(IB, I, 4) = V;
        if (N == 6) {
            // Only the twelve cis angles (below 135 degrees) make the variance.
            if (DNANGLES(IB, I) == 15) {
                int passed = 0;
                float s2 = 0.0f;
                for (int j = 1; j <= 15; ++j) {
                    const float th = DANGLES(IB, I, j, 3);
                    if (std::fabs(std::fabs(th) - 180.0f) > 45.0f) {
                        ++passed;
                        const float d = th - 90.0f;
                        s2 += d * d;
                    }
                }
                if (passed == 12) POLYHEDRON(IB, I, 3) = s2 / 11.0f;
            }
            // Radius of the regular octahedron of that volume.
            POLYHEDRON(IB, I, 2) = V > 0.0f ? length_ratios(L, 6, std::cbrt(3.0f * V * 0.25f)) / 6.0f : 0.0f;
        }
    }

    for (int c = 1; c <= 3; ++c) {
        float s = 0.0f;
        for (int k = 0; k < N; ++k) s += B[k][c - 1];
        POLYHEDRON(IB, I, 9 + c) = s / FN + POLYHEDRON(IB, I, 6 + c);
    }
}

}  // namespace qm
