// Polyhedron volume and parameters of one atom in the metric of its block.
// All arithmetic is single precision, one operation at a time, in the order
// the formulas are written.
#include "bonds/polyhedra.hpp"

#include <cmath>

#include "geometry/metric.hpp"
#include "records/records.hpp"

namespace qm {

namespace {

constexpr int MAXFACE = MAXBOND * (MAXBOND - 1) * (MAXBOND - 2) / 6;  // every triple of 15 ligands

// Work tables of GET_POLYVOL, set afresh on every call.
struct PolyWork {
    float BONDV[MAXBOND + 1][3];          // bond vectors, row k = ligand k
    int32_t IFACE[MAXFACE + 1][MAXBOND + 1];  // corners (ligand numbers) of face f
    int32_t NF[MAXFACE + 1];              // corners of face f; 0 once merged away
    float FACENORM[MAXFACE + 1][3];       // outward unit normal of face f
};
PolyWork W;

inline float S(const float* A, const float* B, int32_t IB) { return SCALAR_METRIC(A, B, IB); }

// Stable sort of a few elements (at most 15 corners).
template <typename T, typename Less>
void insertion_sort(T* a, int n, Less less) {
    for (int i = 1; i < n; ++i) {
        T v = a[i];
        int j = i;
        for (; j > 0 && less(v, a[j - 1]); --j) a[j] = a[j - 1];
        a[j] = v;
    }
}

inline void sub(const float* A, const float* B, float* C) {
    C[0] = A[0] - B[0];
    C[1] = A[1] - B[1];
    C[2] = A[2] - B[2];
}

// Volume of the polygonal face f with n > 3 corners, cut into triangles
// fanned from the centroid of its outline and counted as tetrahedra with the
// central atom. The outline is the convex hull of the corners in the face
// plane (corners inside the face or on an edge drop out), taken in the order
// of their angle about its centroid.
float polygon_volume(int32_t IB, int f) {
    const int n = W.NF[f];
    float C[3] = {0.0f, 0.0f, 0.0f};
    for (int k = 1; k <= n; ++k)
        for (int a = 0; a < 3; ++a) C[a] += W.BONDV[W.IFACE[f][k]][a];
    for (float& c : C) c = c / static_cast<float>(n);

    // In-plane frame: u towards the corner farthest from the centroid,
    // w = normal x u, both of unit length in the metric.
    float u[3] = {0.0f, 0.0f, 0.0f};
    float best = -1.0f;
    for (int k = 1; k <= n; ++k) {
        float d[3];
        sub(W.BONDV[W.IFACE[f][k]], C, d);
        const float dd = S(d, d, IB);
        if (dd > best) {
            best = dd;
            u[0] = d[0];
            u[1] = d[1];
            u[2] = d[2];
        }
    }
    if (!(best > 0.0f)) return 0.0f;
    const float lu = std::sqrt(best);
    for (float& c : u) c = c / lu;
    float w[3];
    CROSS_PRODUCT_METRIC(W.FACENORM[f], u, w, IB);

    struct P2 {
        float x, y;
        int corner;
    };
    P2 pts[MAXBOND];
    for (int k = 1; k <= n; ++k) {
        float d[3];
        sub(W.BONDV[W.IFACE[f][k]], C, d);
        pts[k - 1] = {S(d, u, IB), S(d, w, IB), W.IFACE[f][k]};
    }
    insertion_sort(pts, n, [](const P2& a, const P2& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });

    // Monotone chain; a point within 1.0E-4 A of the line through its
    // neighbours on the outline is not a corner.
    auto turn = [](const P2& o, const P2& a, const P2& b) {
        const float cross = (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
        const float len = std::sqrt((b.x - o.x) * (b.x - o.x) + (b.y - o.y) * (b.y - o.y));
        return cross > 1.0e-4f * len;
    };
    P2 hull[2 * MAXBOND];
    int h = 0;
    for (int k = 0; k < n; ++k) {
        while (h >= 2 && !turn(hull[h - 2], hull[h - 1], pts[k])) --h;
        hull[h++] = pts[k];
    }
    for (int k = n - 2, lower = h + 1; k >= 0; --k) {
        while (h >= lower && !turn(hull[h - 2], hull[h - 1], pts[k])) --h;
        hull[h++] = pts[k];
    }
    --h;  // the first point closes the chain
    if (h < 3) return 0.0f;

    // Centroid of the outline and its corners by angle about it.
    float cx = 0.0f, cy = 0.0f;
    float O[3] = {0.0f, 0.0f, 0.0f};
    for (int k = 0; k < h; ++k) {
        cx += hull[k].x;
        cy += hull[k].y;
        for (int a = 0; a < 3; ++a) O[a] += W.BONDV[hull[k].corner][a];
    }
    cx = cx / static_cast<float>(h);
    cy = cy / static_cast<float>(h);
    for (float& c : O) c = c / static_cast<float>(h);
    insertion_sort(hull, h, [cx, cy](const P2& a, const P2& b) {
        return std::atan2(a.y - cy, a.x - cx) < std::atan2(b.y - cy, b.x - cx);
    });

    float V = 0.0f;
    for (int k = 0; k < h; ++k) {
        const float* Vc = W.BONDV[hull[k].corner];
        const float* Vn = W.BONDV[hull[(k + 1) % h].corner];
        V += GET_TETVOL(IB, O, Vc, Vn);
    }
    return V;
}

}  // namespace

float GET_TETVOL(int32_t IB, const float V1[3], const float V2[3], const float V3[3]) {
    const float L1 = std::sqrt(S(V1, V1, IB));
    const float L2 = std::sqrt(S(V2, V2, IB));
    const float L3 = std::sqrt(S(V3, V3, IB));
    const float c12 = S(V1, V2, IB) / L1 / L2;
    const float c13 = S(V1, V3, IB) / L1 / L3;
    const float c23 = S(V2, V3, IB) / L2 / L3;
    const float R = 2.0f * c12 * c13 * c23 + 1.0f - c12 * c12 - c13 * c13 - c23 * c23;
    if (R < 1.0e-7f) return 0.0f;
    return L1 * L2 * L3 / 6.0f * std::sqrt(R);
}

void GET_FACE_NORMAL(int32_t IB, const float V1[3], const float V2[3], const float V3[3],
                     float FNORM[3], float& DIST, int32_t& IERR) {
    if (GET_TETVOL(IB, V1, V2, V3) < 0.001f) {
        IERR = 1;
        return;
    }
    IERR = 0;
    float E1[3], E2[3], N[3];
    sub(V2, V1, E1);
    sub(V3, V1, E2);
    CROSS_PRODUCT_METRIC(E1, E2, N, IB);
    const float L = std::sqrt(S(N, N, IB));
    if (S(N, V1, IB) >= 0.0f) {
        for (int a = 0; a < 3; ++a) FNORM[a] = N[a] / L;
    } else {
        for (int a = 0; a < 3; ++a) FNORM[a] = -N[a] / L;
    }
    DIST = S(V1, FNORM, IB);
}

float GET_POLYVOL(int32_t IB, int32_t I) {
    const int32_t N = DNBONDS(IB, I);
    if (N < 4) return 0.0f;
    for (int k = 1; k <= N; ++k) {
        for (int a = 0; a < 3; ++a) W.BONDV[k][a] = DBONDS(IB, I, k, 4 + a);
        if (S(W.BONDV[k], W.BONDV[k], IB) < 1.0e-4f) return 0.0f;
    }

    for (int f = 1; f <= MAXFACE; ++f) {
        W.NF[f] = 0;
        for (int k = 1; k <= MAXBOND; ++k) W.IFACE[f][k] = 0;
    }
    int F = 0;

    // Face search: a triple whose plane has no ligand outside it.
    for (int i1 = 1; i1 <= N - 2; ++i1)
        for (int i2 = i1 + 1; i2 <= N - 1; ++i2)
            for (int i3 = i2 + 1; i3 <= N; ++i3) {
                float NORM[3], DPLANE = 0.0f;
                int32_t IERR = 0;
                GET_FACE_NORMAL(IB, W.BONDV[i1], W.BONDV[i2], W.BONDV[i3], NORM, DPLANE, IERR);
                if (IERR == 1) continue;
                bool face = true;
                for (int i4 = 1; i4 <= N && face; ++i4) {
                    if (i4 == i1 || i4 == i2 || i4 == i3) continue;
                    if (S(NORM, W.BONDV[i4], IB) - DPLANE > 1.0e-4f) face = false;
                }
                if (!face) continue;
                ++F;
                W.IFACE[F][1] = i1;
                W.IFACE[F][2] = i2;
                W.IFACE[F][3] = i3;
                W.NF[F] = 3;
                for (int a = 0; a < 3; ++a) W.FACENORM[F][a] = NORM[a];
            }

    // Merging of faces with the same normal into one polygon.
    for (int f = 1; f <= F - 1; ++f) {
        if (W.NF[f] == 0) continue;
        for (int g = f + 1; g <= F; ++g) {
            if (W.NF[g] == 0) continue;
            if (!(std::fabs(S(W.FACENORM[f], W.FACENORM[g], IB) - 1.0f) < 1.0e-4f)) continue;
            for (int s = 1; s <= W.NF[g]; ++s) {
                const int corner = W.IFACE[g][s];
                bool known = false;
                for (int t = 1; t <= W.NF[f] && !known; ++t) known = W.IFACE[f][t] == corner;
                if (!known) W.IFACE[f][++W.NF[f]] = corner;
            }
            W.NF[g] = 0;
        }
    }

    float V = 0.0f;
    for (int f = 1; f <= F; ++f) {
        if (W.NF[f] == 3)
            V += GET_TETVOL(IB, W.BONDV[W.IFACE[f][1]], W.BONDV[W.IFACE[f][2]], W.BONDV[W.IFACE[f][3]]);
        else if (W.NF[f] > 3)
            V += polygon_volume(IB, f);
    }
    return V;
}

void CLEAR_POLYHEDRON_RESULTS(int32_t IB, int32_t I) {
    for (int k = 1; k <= 4; ++k) POLYHEDRON(IB, I, k) = 0.0f;
    for (int k = 10; k <= 12; ++k) POLYHEDRON(IB, I, k) = 0.0f;
}

void POLYHEDRA_CALCS(int32_t IB, int32_t I) {
    const int32_t N = DNBONDS(IB, I);
    if (N <= 0) return;
    const float FN = static_cast<float>(N);

    float sum = 0.0f;
    for (int k = 1; k <= N; ++k) sum += DBONDS(IB, I, k, 2);
    const float mean = sum / FN;
    POLYHEDRON(IB, I, 1) = mean;
    if (N == 1) return;

    if (N == 2 || N == 3) {
        float dev = 0.0f;
        for (int k = 1; k <= N; ++k) {
            const float d = DBONDS(IB, I, k, 2) - mean;
            dev += d * d;
        }
        POLYHEDRON(IB, I, 2) = std::sqrt(dev) / FN / mean;
    }

    if (N == 3) {
        float av = 0.0f;
        if (DNANGLES(IB, I) == 3) {
            float s2 = 0.0f;
            for (int j = 1; j <= 3; ++j) {
                const float d = DANGLES(IB, I, j, 3) - 120.0f;
                s2 += d * d;
            }
            av = 0.5f * s2;
        }
        POLYHEDRON(IB, I, 3) = av;
        POLYHEDRON(IB, I, 4) = 0.0f;
    } else if (N == 4) {
        float av = 0.0f;
        if (DNANGLES(IB, I) == 6) {
            float s2 = 0.0f;
            for (int j = 1; j <= 6; ++j) {
                const float d = DANGLES(IB, I, j, 3) - 109.47f;
                s2 += d * d;
            }
            av = s2 / 5.0f;
        }
        POLYHEDRON(IB, I, 3) = av;

        float B1[3], E[3][3];
        for (int a = 0; a < 3; ++a) B1[a] = DBONDS(IB, I, 1, 4 + a);
        for (int e = 0; e < 3; ++e) {
            for (int a = 0; a < 3; ++a) E[e][a] = DBONDS(IB, I, e + 2, 4 + a) - B1[a];
            if (S(E[e], E[e], IB) < 1.0e-4f) return;
        }
        const float V = GET_TETVOL(IB, E[0], E[1], E[2]);
        POLYHEDRON(IB, I, 4) = V;
        if (V > 0.0f) {
            const float r0 = 0.61237246f * std::cbrt(12.0f * V / 1.4142135f);
            float q = 0.0f;
            for (int k = 1; k <= 4; ++k) {
                const float t = DBONDS(IB, I, k, 2) / r0;
                q += t * t;
            }
            POLYHEDRON(IB, I, 2) = 0.25f * q;
        } else {
            POLYHEDRON(IB, I, 2) = 0.0f;  // no elongation without a volume
        }
    } else {
        const float V = GET_POLYVOL(IB, I);
        POLYHEDRON(IB, I, 4) = V;
        if (N == 6) {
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
            if (V > 0.0f) {
                const float r0 = std::cbrt(3.0f * V * 0.25f);
                float q = 0.0f;
                for (int k = 1; k <= 6; ++k) {
                    const float t = DBONDS(IB, I, k, 2) / r0;
                    q += t * t;
                }
                POLYHEDRON(IB, I, 2) = q / 6.0f;
            } else {
                POLYHEDRON(IB, I, 2) = 0.0f;  // no elongation without a volume
            }
        }
    }

    for (int c = 1; c <= 3; ++c) {
        float s = 0.0f;
        for (int k = 1; k <= N; ++k) s += DBONDS(IB, I, k, 3 + c);
        POLYHEDRON(IB, I, 9 + c) = s / FN + POLYHEDRON(IB, I, 6 + c);
    }
}

}  // namespace qm
