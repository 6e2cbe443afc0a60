// Metric geometry in the cell of one stored block.
#include "geometry/metric.hpp"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "geometry/matrix.hpp"
#include "records/records.hpp"

namespace qm {

namespace {
// Radians per degree.
constexpr float DEG = 0.017453292f;

// Returns X.(G.Y): t = G.Y is formed first, then dotted with X.
float product_with(const FArray<float, 3, 3>& G, const float X[3], const float Y[3]) {
    float t[3];
    for (int i = 1; i <= 3; ++i) {
        float s = 0.0f;
        for (int j = 1; j <= 3; ++j) s = s + G(i, j) * Y[j - 1];
        t[i - 1] = s;
    }
    return X[0] * t[0] + X[1] * t[1] + X[2] * t[2];
}

}  // namespace

namespace {
// The bond and polyhedron loops ask for the same block's metric many times in
// a row: the last one is kept, keyed on the exact cell values, so the result
// is the same as rebuilding it from the stored cell.
const FArray<float, 3, 3>& metric_of(int32_t IB) {
    // There is one cached entry for all blocks, so alternating between two blocks with different
    // cells rebuilds G on every call.
    static float last_cell[6];
    static FArray<float, 3, 3> G;
    static bool have_last = false;
    float cell[6];
    for (int i = 0; i < 6; ++i) cell[i] = DCELL(IB, i + 1, 1);
    // The same bits as the last cell (six words compared in place).
    uint32_t now[6], last[6], diff = 0;
    std::memcpy(now, cell, sizeof cell);
    std::memcpy(last, last_cell, sizeof cell);
    for (int i = 0; i < 6; ++i) diff |= now[i] ^ last[i];
    if (have_last && diff == 0) return G;
    const float a = cell[0], b = cell[1], c = cell[2];
    for (int i = 1; i <= 3; ++i) G(i, i) = cell[i - 1] * cell[i - 1];
    // The off-diagonal terms pair gamma with a and b, beta with a and c, and alpha with b and c.
    G(1, 2) = (a * b) * std::cos(cell[5] * DEG);
    G(1, 3) = (a * c) * std::cos(cell[4] * DEG);
    G(2, 3) = (b * c) * std::cos(cell[3] * DEG);
    G(2, 1) = G(1, 2);
    G(3, 1) = G(1, 3);
    G(3, 2) = G(2, 3);
    std::memcpy(last_cell, cell, sizeof cell);
    have_last = true;
    return G;
}
}  // namespace

// Returns a copy of the cached matrix, because the next metric_of call for another cell overwrites
// that matrix.
void GET_METRIC(int32_t IB, FArray<float, 3, 3>& G) { G = metric_of(IB); }

void INVERSE_METRIC(int32_t IB, FArray<float, 3, 3>& GI) {
    FArray<float, 3, 3> g;
    GET_METRIC(IB, g);
    // MINV leaves GI untouched when it fails, so this clear makes that result a zero matrix.
    GI.clear();
    float det = 0.0f;
    MINV(g, GI, det, 3);
}

float SCALAR_METRIC(const float U[3], const float V[3], int32_t IB) {
    return product_with(metric_of(IB), U, V);
}

float SCALAR_METRIC_RECIP(const float H[3], const float K[3], int32_t IB) {
    FArray<float, 3, 3> gi;
    INVERSE_METRIC(IB, gi);
    return product_with(gi, H, K);
}

float ANGLE(const float U[3], const float V[3], int32_t IB) {
    const float p = SCALAR_METRIC(U, V, IB);
    const float xx = SCALAR_METRIC(U, U, IB);
    const float yy = SCALAR_METRIC(V, V, IB);
    // Rounding can leave c just outside [-1,1], where acos would return NaN.
    float c = p / std::sqrt(xx * yy);
    if (std::fabs(c) > 1.0f) c = c >= 0.0f ? 1.0f : -1.0f;
    return std::acos(c) / DEG;
}

float DSPACE(const float H[3], int32_t IB) {
    // Example: a cubic cell with a = 4 and H = (1,1,0) gives H.G^-1.H of about 2/16, so d is about
    // 2.83.
    if (std::fabs(H[0]) + std::fabs(H[1]) + std::fabs(H[2]) < 0.01f) return 0.0f;
    return 1.0f / std::sqrt(SCALAR_METRIC_RECIP(H, H, IB));
}

void SET_VOLUME(int32_t IB) {
    FArray<float, 3, 3> g;
    GET_METRIC(IB, g);
    float det = 0.0f;
    // Only the determinant is used: det G is the square of the cell volume, so its root is stored,
    // and the inverted g is discarded.
    MINV(g, g, det, 3);
    DCELL(IB, 7, 1) = std::sqrt(det);
}

float TORSION(const float A[3], const float B[3], const float C[3], const float D[3], int32_t IB) {
    float v1[3], v2[3], v3[3], u[3], w[3];
    for (int i = 0; i < 3; ++i) {
        v1[i] = B[i] - A[i];
        v2[i] = C[i] - B[i];
        v3[i] = D[i] - C[i];
    }
    CROSS_PRODUCT_METRIC(v1, v2, u, IB);
    CROSS_PRODUCT_METRIC(v2, v3, w, IB);
    // ANGLE gives 0..180. The sign becomes negative when u makes an obtuse angle with v3; a
    // torsion within 1.0E-4 of zero stays unsigned.
    float t = ANGLE(u, w, IB);
    if (t > 1.0E-4f) {
        if (ANGLE(u, v3, IB) > 90.0f) t = 0.0f - t;
    }
    return t;
}

void GET_SMATRIX(int32_t IB, FArray<float, 3, 3>& S) {
    FArray<float, 3, 3> gi;
    INVERSE_METRIC(IB, gi);
    // The angle between a* and c* taken from the inverse metric, that is beta*.
    const float betas = std::acos(gi(1, 3) / std::sqrt(gi(1, 1) * gi(3, 3)));
    float cb = std::cos(betas);
    float sb;
    // A cosine within 1.0E-4 of zero is taken as exactly 90 degrees, so the S entries that depend
    // on it come out as exact zeros.
    if (std::fabs(cb) < 1.0E-4f) {
        cb = 0.0f;
        sb = 1.0f;
    } else {
        sb = std::sin(betas);
    }
    b_axis_edges(IB, cb, sb, S);
}

void b_axis_edges(int32_t IB, float CB, float SB, FArray<float, 3, 3>& EDGES) {
    const float a = DCELL(IB, 1, 1), b = DCELL(IB, 2, 1), c = DCELL(IB, 3, 1);
    const float alpha = DCELL(IB, 4, 1) * DEG, gamma = DCELL(IB, 6, 1) * DEG;
    // Row 1 uses gamma and beta*, row 2 puts b along the second axis, and row 3 keeps c in the
    // plane of the second and third axes.
    EDGES(1, 1) = a * std::sin(gamma) * SB;
    EDGES(1, 2) = a * std::cos(gamma);
    EDGES(1, 3) = -(a * std::sin(gamma) * CB);
    EDGES(2, 1) = 0.0f;
    EDGES(2, 2) = b;
    EDGES(2, 3) = 0.0f;
    EDGES(3, 1) = 0.0f;
    EDGES(3, 2) = c * std::cos(alpha);
    EDGES(3, 3) = c * std::sin(alpha);
}

void CROSS_PRODUCT_METRIC(const float U[3], const float V[3], float Z[3], int32_t IB) {
    FArray<float, 3, 3> s, sinv;
    GET_SMATRIX(IB, s);
    sinv = s;
    float det = 0.0f;
    MINV(sinv, sinv, det, 3);
    float p[3], q[3], z[3];
    // p and q are U and V in the Cartesian frame (row vector times S), and the product is taken
    // back to fractions by S^-1. Both are complete before Z is written, which lets Z share storage
    // with U or V.
    for (int j = 1; j <= 3; ++j) {
        p[j - 1] = U[0] * s(1, j) + U[1] * s(2, j) + U[2] * s(3, j);
        q[j - 1] = V[0] * s(1, j) + V[1] * s(2, j) + V[2] * s(3, j);
    }
    z[0] = p[1] * q[2] - p[2] * q[1];
    z[1] = p[2] * q[0] - p[0] * q[2];
    z[2] = p[0] * q[1] - p[1] * q[0];
    for (int j = 1; j <= 3; ++j) Z[j - 1] = z[0] * sinv(1, j) + z[1] * sinv(2, j) + z[2] * sinv(3, j);
}

void RECIPCELL(const float CELL6[6], float RCELL6[6]) {
    const float a = CELL6[0], b = CELL6[1], c = CELL6[2];
    const float ca = std::cos(CELL6[3] * DEG), cb = std::cos(CELL6[4] * DEG), cg = std::cos(CELL6[5] * DEG);
    const float v = a * b * c * std::sqrt(1.0f - ca * ca - cb * cb - cg * cg + 2.0f * ca * cb * cg);
    // The negated test also catches a NaN volume, which comes from a negative root argument.
    if (!(v > 0.0f)) {
        // No usable cell: nothing to divide by.
        for (int k = 0; k < 6; ++k) RCELL6[k] = 0.0f;
        return;
    }
    const float sa = std::sqrt(1.0f - ca * ca), sb = std::sqrt(1.0f - cb * cb), sg = std::sqrt(1.0f - cg * cg);
    // a* = b c sin(alpha) / V and its cyclic forms; the reciprocal angles follow the usual cosine
    // relations.
    RCELL6[0] = b * c * sa / v;
    RCELL6[1] = c * a * sb / v;
    RCELL6[2] = a * b * sg / v;
    RCELL6[3] = std::acos((cb * cg - ca) / (sb * sg)) / DEG;
    RCELL6[4] = std::acos((cg * ca - cb) / (sg * sa)) / DEG;
    RCELL6[5] = std::acos((ca * cb - cg) / (sa * sb)) / DEG;
}

}  // namespace qm
