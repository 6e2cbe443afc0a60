// Plain Cartesian vectors, axis rotations and the Cartesian frames of a block.
#include "geometry/frames.hpp"

#include <cmath>

#include "geometry/matrix.hpp"
#include "geometry/metric.hpp"

namespace qm {

namespace {
constexpr float DEG = 0.017453292f;

// Cosine C and sine S of the reciprocal angle between axes I and J, from the
// inverse metric of block IB; a cosine below 1.0E-4 in magnitude counts as 0.
void reciprocal_angle(int32_t IB, int I, int J, float& C, float& S) {
    FArray<float, 3, 3> gi;
    INVERSE_METRIC(IB, gi);
    // The reciprocal-axis cosine is gi(I,J) over the root of gi(I,I)*gi(J,J); for a cell with all
    // angles 90 the off-diagonal term is 0, giving C = 0 and S = 1.
    C = gi(I, J) / std::sqrt(gi(I, I) * gi(J, J));
    // Snapping tiny cosines to 0 makes right-angle cells give a sine of exactly 1.
    if (std::fabs(C) < 1.0E-4f) {
        C = 0.0f;
        S = 1.0f;
    } else {
        S = std::sqrt(1.0f - C * C);
    }
}

int32_t atom_count(int32_t IB) {
    const int32_t n = DNATOM(IB);
    // Clamping keeps the coordinate loops inside the atom arrays.
    return n < 0 ? 0 : (n > MAXATOM ? MAXATOM : n);
}
}  // namespace

float OLENGTH(const float V[3]) {
    float s = 0.0f;
    for (int i = 0; i < 3; ++i) s = s + V[i] * V[i];
    return std::sqrt(s);
}

float ODIST(const float P1[3], const float P2[3]) {
    const float d[3] = {P2[0] - P1[0], P2[1] - P1[1], P2[2] - P1[2]};
    return OLENGTH(d);
}

float OANGLE(const float U[3], const float W[3]) {
    float dot = 0.0f;
    for (int i = 0; i < 3; ++i) dot = dot + U[i] * W[i];
    float c = dot / OLENGTH(U) / OLENGTH(W);
    // Rounding can push the cosine just past 1 in magnitude, outside the domain of acos; the cut
    // also returns exactly 0 for angles under about 0.8 degrees and exactly 180 within 0.8 of it.
    if (std::fabs(c) > 0.9999f) c = c >= 0.0f ? 1.0f : -1.0f;
    // 45/0.7853982 is 180/pi, turning radians into degrees.
    return std::acos(c) * 45.0f / 0.7853982f;
}

void OVECTORPRODUCT(const float U[3], const float W[3], float P[3]) {
    P[0] = U[1] * W[2] - U[2] * W[1];
    P[1] = U[2] * W[0] - U[0] * W[2];
    P[2] = U[0] * W[1] - U[1] * W[0];
}

void ROTATE_ATOM(int32_t IAXIS, const float AXISPOINT[3], float ANGLE_DEG, float XYZ[3]) {
    float v[3];
    for (int i = 0; i < 3; ++i) v[i] = XYZ[i] - AXISPOINT[i];
    // J and K are the two axes after IAXIS cyclically (IAXIS 3 gives J = 1, K = 2; IAXIS 1 gives J
    // = 2, K = 3), so only the J and K components turn.
    int j = IAXIS + 1;
    if (j > 3) j = 1;
    int k = j + 1;
    if (k > 3) k = 1;
    const float c = std::cos(ANGLE_DEG * DEG);
    const float s = std::sin(ANGLE_DEG * DEG);
    const float vj = c * v[j - 1] - s * v[k - 1];
    const float vk = s * v[j - 1] + c * v[k - 1];
    XYZ[j - 1] = vj + AXISPOINT[j - 1];
    XYZ[k - 1] = vk + AXISPOINT[k - 1];
}

void ORTHO_CELL(int32_t IB, FArray<float, 3, 3>& M) {
    float cg, sg;
    // c lies along the third axis and b in the plane of the second and third at alpha to it; a is
    // fixed by beta and gamma*, so a cubic cell gives diag(a, b, c) up to rounding of cos 90.
    reciprocal_angle(IB, 1, 2, cg, sg);
    const float a = DCELL(IB, 1, 1), b = DCELL(IB, 2, 1), c = DCELL(IB, 3, 1);
    const float alpha = DCELL(IB, 4, 1) * DEG, beta = DCELL(IB, 5, 1) * DEG;
    M(1, 1) = a * std::sin(beta) * sg;
    M(2, 1) = -a * std::sin(beta) * cg;
    M(3, 1) = a * std::cos(beta);
    M(1, 2) = 0.0f;
    M(2, 2) = b * std::sin(alpha);
    M(3, 2) = b * std::cos(alpha);
    M(1, 3) = 0.0f;
    M(2, 3) = 0.0f;
    M(3, 3) = c;
}

void GET_ORTHO_TO_REAL(const FArray<float, 3, 3>& C, FArray<float, 3, 3>& M, float CELL6[6]) {
    auto dot = [&C](int p, int q) {
        float s = 0.0f;
        for (int r = 1; r <= 3; ++r) s = s + C(r, p) * C(r, q);
        return s;
    };
    float len[3];
    for (int i = 1; i <= 3; ++i) len[i - 1] = std::sqrt(dot(i, i));
    float cosv[3];
    cosv[0] = dot(2, 3) / len[1] / len[2];
    cosv[1] = dot(1, 3) / len[0] / len[2];
    cosv[2] = dot(1, 2) / len[0] / len[1];
    for (int i = 0; i < 3; ++i) {
        CELL6[i] = len[i];
        // A cosine this close to 0 gives pi/2 exactly, so the angle comes out as 90.0.
        const float r = std::fabs(cosv[i]) <= 1.0E-5f ? 1.5707964f : std::acos(cosv[i]);
        CELL6[i + 3] = r * 45.0f / 0.7853982f;
    }
    float det = 0.0f;
    // The determinant MINV returns is not checked here.
    MINV(C, M, det, 3);
}

void ORTHOG_ATOMS(int32_t IB, FArray<float, 3, 3>& S, FArray<float, 3, MAXATOM>& XYZO) {
    float cb, sb;
    // The b-axis frame uses the reciprocal angle between axes 1 and 3 instead of 1 and 2.
    reciprocal_angle(IB, 1, 3, cb, sb);
    FArray<float, 3, 3> edges;
    b_axis_edges(IB, cb, sb, edges);
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) S(i, j) = edges(j, i);
    const int32_t n = atom_count(IB);
    // Only value index 1 of the coordinates is used; esds play no part.
    for (int32_t j = 1; j <= n; ++j)
        for (int i = 1; i <= 3; ++i)
            XYZO(i, j) = S(i, 1) * DATOM_XYZ(IB, j, 1, 1) + S(i, 2) * DATOM_XYZ(IB, j, 2, 1) +
                         S(i, 3) * DATOM_XYZ(IB, j, 3, 1);
}

void DE_ORTHOG_ATOMS(int32_t IB, FArray<float, 3, 3>& MAT, const FArray<float, 3, MAXATOM>& XYZO) {
    float det = 0.0f;
    // The caller's MAT is overwritten by its inverse, so the S from ORTHOG_ATOMS takes positions
    // back to fractional but is no longer the forward matrix afterwards.
    MINV(MAT, MAT, det, 3);
    const int32_t n = atom_count(IB);
    for (int32_t j = 1; j <= n; ++j)
        for (int i = 1; i <= 3; ++i)
            DATOM_XYZ(IB, j, i, 1) = MAT(i, 1) * XYZO(1, j) + MAT(i, 2) * XYZO(2, j) + MAT(i, 3) * XYZO(3, j);
}

}  // namespace qm
