// Plain Cartesian vectors, rotations about axis-parallel lines, and the
// fractional/Cartesian frames of a block: the c-axis frame (ORTHO_CELL) and
// the b-axis frame (ORTHOG_ATOMS), and the way back from three edge vectors
// to cell constants. All single precision; lengths in A, angles in degrees.
// Reads: DCELL values, DNATOM, DATOM_XYZ values. Writes: DATOM_XYZ values
// (DE_ORTHOG_ATOMS only).
// A coordinate list is FArray<float,3,N> indexed (component, atom).
#pragma once
#include <cstdint>

#include "common/farray.hpp"
#include "records/records.hpp"

namespace qm {

// Euclidean length of V (squares summed in order).
float OLENGTH(const float V[3]);
// OLENGTH of P2 - P1.
float ODIST(const float P1[3], const float P2[3]);
// Angle between U and W in degrees, 0..180; exactly 0 or 180 when the cosine
// exceeds 0.9999 in magnitude.
float OANGLE(const float U[3], const float W[3]);
// P = U x W; P must not share storage with U or W.
void OVECTORPRODUCT(const float U[3], const float W[3], float P[3]);
// XYZ = column J of the coordinate list SOURCE (N columns in use).
template <int M>
void COPYXYZ(const FArray<float, 3, M>& SOURCE, int32_t N, int32_t J, float XYZ[3]) {
    (void)N;
    for (int k = 1; k <= 3; ++k) XYZ[k - 1] = SOURCE(k, J);
}
// Rotates XYZ by ANGLE degrees (right-handed) about the line through
// AXISPOINT parallel to Cartesian axis IAXIS (1, 2 or 3).
void ROTATE_ATOM(int32_t IAXIS, const float AXISPOINT[3], float ANGLE_DEG, float XYZ[3]);
// Rotates column IAT of XYZO as ROTATE_ATOM does; other columns untouched.
template <int M>
void OROTATE(FArray<float, 3, M>& XYZO, int32_t N, int32_t IAT, int32_t IAXIS, const float AXISPOINT[3],
             float ANGLE_DEG) {
    float work[3];
    COPYXYZ(XYZO, N, IAT, work);
    ROTATE_ATOM(IAXIS, AXISPOINT, ANGLE_DEG, work);
    for (int k = 1; k <= 3; ++k) XYZO(k, IAT) = work[k - 1];
}
// M = fractional-to-Cartesian matrix of block IB in the c-axis frame
// (Cartesian p = M.f; columns are the edges a, b, c).
void ORTHO_CELL(int32_t IB, FArray<float, 3, 3>& M);
// From three Cartesian edges held as the columns of C: CELL6 = a, b, c (A),
// alpha, beta, gamma (deg; a cosine within 1.0E-5 of 0 gives exactly 90);
// M = inverse of C (left as it was when C is singular).
void GET_ORTHO_TO_REAL(const FArray<float, 3, 3>& C, FArray<float, 3, 3>& M, float CELL6[6]);
// S = fractional-to-Cartesian matrix of block IB in the b-axis frame (columns
// = edges); XYZO(.,j) = Cartesian position of atom slot j, j = 1..DNATOM(IB).
void ORTHOG_ATOMS(int32_t IB, FArray<float, 3, 3>& S, FArray<float, 3, MAXATOM>& XYZO);
// Inverts MAT in place and stores MAT.XYZO(.,j) as the coordinate values of
// atom slot j of block IB, j = 1..DNATOM(IB).
void DE_ORTHOG_ATOMS(int32_t IB, FArray<float, 3, 3>& MAT, const FArray<float, 3, MAXATOM>& XYZO);

}  // namespace qm
