// The working cell tables of the block being worked on (CCSL conventions):
// reciprocal cell, volume, quadratic products and orthogonalisation matrices,
// lengths of vectors in the tables, and the side listing of every set-up.
// Reads: CELL (caller's real lengths, cosines, sines), CPARS (mode 1).
// Writes: CELL, VOL, ORTH, CPARS (mode 2); LOAD_WORKING_CELL also NX, X.
// Side listing (quillmarker.lis): the cell table and both matrices per set-up.
#pragma once
#include <cmath>
#include <cstdint>

namespace qm {

// Completes WORKING_CELL: MODE 2 derives the reciprocal cell from the real
// one in CELL(.,.,1); MODE 1 the reciprocal then the real from CPARS. Lists
// the tables on the side listing and calls ORTHOG. IERR 0, or 1 when a sine
// or cosine lies beyond unity (the line is on the side listing; the tables
// are then incomplete and must not be used). Any other MODE ends the program.
void RECELL(int32_t MODE, int32_t& IERR);
// Fills ORTH from CELL (real and reciprocal, c-axis frame) and lists both
// matrices on the side listing.
void ORTHOG();
// SCALE times the length of H in the real (SPACE 1, fractional components,
// A) or reciprocal (SPACE 2, h k l, A^-1) cell of the tables.
float VCTMOD(float SCALE, const float H[3], int32_t SPACE);
// The squared length of H in a cell of axis lengths LEN and angle cosines
// COSANG, summed term by term in the order VCTMOD sums it (each term rounded
// in single precision, the sum in double).
inline double CELL_NORM2(const float LEN[3], const float COSANG[3], const float H[3]) {
    double sum = 0.0;
    constexpr int JJ[3] = {1, 2, 0}, KK[3] = {2, 0, 1};
    for (int i = 0; i < 3; ++i) {
        const int j = JJ[i], k = KK[i];
        const float t1 = H[i] * LEN[i];
        const float sq = t1 * t1;
        sum += static_cast<double>(sq);
        const float t2 = H[j] * H[k] * COSANG[i] * 2.0f * LEN[j] * LEN[k];
        sum += static_cast<double>(t2);
    }
    return sum;
}
// The real cell of the tables, CELL(i,1,1) and CELL(i,2,1), taken once for
// many lengths: length(H) is VCTMOD(1.0, H, 1) while the tables stay.
struct RealCellLength {
    float len[3], cosang[3];
    RealCellLength();
    float operator()(const float H[3]) const { return static_cast<float>(std::sqrt(CELL_NORM2(len, cosang, H))); }
    // OUT(q) = length of (HX(q), HY(q), HZ(q)) for q < N, each as one call
    // would give it (a loop the compiler can run several lengths at a time).
    void many(int n, const float* hx, const float* hy, const float* hz, float* out) const {
        for (int q = 0; q < n; ++q) {
            const float H[3] = {hx[q], hy[q], hz[q]};
            out[q] = static_cast<float>(std::sqrt(CELL_NORM2(len, cosang, H)));
        }
    }
};
// Given a sine or cosine VALUE, COMPLEMENT = the other one. |VALUE| within
// 1.0E-4 beyond 1 is set to +-1 (complement 0); further beyond: the side
// listing line with VALUE and LOC, IERR = 1, nothing changed; else IERR = 0.
void SINCOS(float& VALUE, float& COMPLEMENT, int32_t LOC, int32_t& IERR);
// 57.29578 * ANGLE (radians to degrees).
float DEGREE(float ANGLE_RAD);
// The usual set-up for block IB: CELL(i,1..3,1) from DCELL(IB), RECELL(2),
// then NX = DNATOM(IB) and X(.,n) = DATOM_XYZ values. IERR as RECELL's; on
// IERR 1 NX and X are not touched.
void LOAD_WORKING_CELL(int32_t IB, int32_t& IERR);
// The WARNING that refuses block IB for an impossible cell, with the block's
// number and name.
void WARN_IMPOSSIBLE_CELL(int32_t IB);

}  // namespace qm
