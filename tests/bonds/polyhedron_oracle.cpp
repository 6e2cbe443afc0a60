// The face-by-face polyhedron volume (see polyhedron_oracle.hpp). The face
// search fetches the block's metric once and keeps what its loops would
// otherwise form again for every triple (the metric times each bond vector,
// the bond lengths and cosines, each face's tetrahedron); every product is
// summed as SCALAR_METRIC sums it.
#include "polyhedron_oracle.hpp"

#include <cmath>

#include "bonds/polyhedra.hpp"
#include "common/farray.hpp"
#include "geometry/metric.hpp"
#include "records/records.hpp"

namespace qm {

namespace {

constexpr int MAXFACE = MAXBOND * (MAXBOND - 1) * (MAXBOND - 2) / 6;  // every triple of 15 ligands

// Work tables of GET_POLYVOL_FACES, set afresh on every call.
struct PolyWork {
    float BONDV[MAXBOND + 1][3];          // bond vectors, row k = ligand k
    int32_t IFACE[MAXFACE + 1][MAXBOND + 1];  // corners (ligand numbers) of face f, slots 1..NF(f)
    int32_t NF[MAXFACE + 1];              // corners of face f; 0 once merged away
    float FACENORM[MAXFACE + 1][3];       // outward unit normal of face f
    float FACEDIST[MAXFACE + 1];          // distance of face f's plane from the centre, A
    // What does not change while the faces are searched: the metric times
    // each bond vector and each face normal, the bond lengths, the cosines
    // between bonds, and the tetrahedron each triangular face spans.
    float GBONDV[MAXBOND + 1][3];         // G . BONDV(k)
    float LBOND[MAXBOND + 1];             // length of BONDV(k), A
    float COSB[MAXBOND + 1][MAXBOND + 1]; // (k, m), k < m: cosine between bonds k and m
    float TETV[MAXFACE + 1];              // tetrahedron of the three corners of face f, A^3
};
PolyWork W;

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

inline float S(const float* A, const float* B, int32_t IB) { return SCALAR_METRIC(A, B, IB); }

inline void sub(const float* A, const float* B, float* C) {
    C[0] = A[0] - B[0];
    C[1] = A[1] - B[1];
    C[2] = A[2] - B[2];
}

// Tetrahedron volume from the three edge lengths at the apex and the cosines
// between the edges; 0 when they are (nearly) coplanar.
inline float tetvol_from(float L1, float L2, float L3, float c12, float c13, float c23) {
    const float R = 2.0f * c12 * c13 * c23 + 1.0f - c12 * c12 - c13 * c13 - c23 * c23;
    if (R < 1.0e-7f) return 0.0f;
    return L1 * L2 * L3 / 6.0f * std::sqrt(R);
}

// Unit normal, away from the origin, of the plane through V1, V2, V3 and its
// distance, given G and G . V1; GFNORM receives G . FNORM.
void face_normal_from(int32_t IB, const Metric& G, const float V1[3], const float GV1[3], const float V2[3],
                      const float V3[3], float FNORM[3], float& DIST, float GFNORM[3]) {
    float E1[3], E2[3], N[3], GN[3];
    sub(V2, V1, E1);
    sub(V3, V1, E2);
    CROSS_PRODUCT_METRIC(E1, E2, N, IB);
    times_metric(G, N, GN);
    const float L = std::sqrt(dot(N, GN));
    if (dot(N, GV1) >= 0.0f) {
        for (int a = 0; a < 3; ++a) FNORM[a] = N[a] / L;
    } else {
        for (int a = 0; a < 3; ++a) FNORM[a] = -N[a] / L;
    }
    times_metric(G, FNORM, GFNORM);
    DIST = dot(V1, GFNORM);
}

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

void GET_FACE_NORMAL(int32_t IB, const float V1[3], const float V2[3], const float V3[3],
                     float FNORM[3], float& DIST, int32_t& IERR) {
    if (GET_TETVOL(IB, V1, V2, V3) < 0.001f) {
        IERR = 1;
        return;
    }
    IERR = 0;
    Metric G;
    GET_METRIC(IB, G);
    float GV1[3], GF[3];
    times_metric(G, V1, GV1);
    face_normal_from(IB, G, V1, GV1, V2, V3, FNORM, DIST, GF);
}

float GET_POLYVOL_FACES(int32_t IB, int32_t I) {
    const int32_t N = DNBONDS(IB, I);
    if (N < 4) return 0.0f;
    Metric G;
    GET_METRIC(IB, G);
    for (int k = 1; k <= N; ++k) {
        for (int a = 0; a < 3; ++a) W.BONDV[k][a] = DBONDS(IB, I, k, 4 + a);
        times_metric(G, W.BONDV[k], W.GBONDV[k]);
        const float kk = dot(W.BONDV[k], W.GBONDV[k]);
        if (kk < 1.0e-4f) return 0.0f;
        W.LBOND[k] = std::sqrt(kk);
    }
    for (int k = 1; k < N; ++k)
        for (int m = k + 1; m <= N; ++m)
            W.COSB[k][m] = dot(W.BONDV[k], W.GBONDV[m]) / W.LBOND[k] / W.LBOND[m];

    // Face search: a triple whose plane has no ligand outside it. Each face
    // row is cleared when the face is made; slots past NF(f) are never read.
    int F = 0;
    for (int i1 = 1; i1 <= N - 2; ++i1)
        for (int i2 = i1 + 1; i2 <= N - 1; ++i2)
            for (int i3 = i2 + 1; i3 <= N; ++i3) {
                const float tv = tetvol_from(W.LBOND[i1], W.LBOND[i2], W.LBOND[i3], W.COSB[i1][i2],
                                             W.COSB[i1][i3], W.COSB[i2][i3]);
                if (tv < 0.001f) continue;  // the plane passes (nearly) through the centre
                float NORM[3], GN[3], DPLANE = 0.0f;
                face_normal_from(IB, G, W.BONDV[i1], W.GBONDV[i1], W.BONDV[i2], W.BONDV[i3], NORM, DPLANE, GN);
                bool face = true;
                for (int i4 = 1; i4 <= N && face; ++i4) {
                    if (i4 == i1 || i4 == i2 || i4 == i3) continue;
                    if (dot(NORM, W.GBONDV[i4]) - DPLANE > 1.0e-4f) face = false;
                }
                if (!face) continue;
                ++F;
                for (int k = 1; k <= MAXBOND; ++k) W.IFACE[F][k] = 0;
                W.IFACE[F][1] = i1;
                W.IFACE[F][2] = i2;
                W.IFACE[F][3] = i3;
                W.NF[F] = 3;
                for (int a = 0; a < 3; ++a) W.FACENORM[F][a] = NORM[a];
                W.FACEDIST[F] = DPLANE;
                W.TETV[F] = tv;
            }

    // Merging of faces that lie in one plane into one polygon: a face joins
    // an earlier one when each of its corners lies within 1.0E-4 A of the
    // earlier face's plane. A slightly folded face stays two triangles.
    for (int f = 1; f <= F - 1; ++f) {
        if (W.NF[f] == 0) continue;
        for (int g = f + 1; g <= F; ++g) {
            if (W.NF[g] == 0) continue;
            bool coplanar = true;
            for (int s = 1; s <= W.NF[g] && coplanar; ++s)
                coplanar = std::fabs(dot(W.FACENORM[f], W.GBONDV[W.IFACE[g][s]]) - W.FACEDIST[f]) <= 1.0e-4f;
            if (!coplanar) continue;
            for (int s = 1; s <= W.NF[g]; ++s) {
                const int corner = W.IFACE[g][s];
                bool known = false;
                for (int t = 1; t <= W.NF[f] && !known; ++t) known = W.IFACE[f][t] == corner;
                if (!known) W.IFACE[f][++W.NF[f]] = corner;
            }
            W.NF[g] = 0;
        }
    }

    // A face still of three corners is the triangle it was found as.
    float V = 0.0f;
    for (int f = 1; f <= F; ++f) {
        if (W.NF[f] == 3)
            V += W.TETV[f];
        else if (W.NF[f] > 3)
            V += polygon_volume(IB, f);
    }
    return V;
}

}  // namespace qm
