// Metric geometry of a stored block: metric tensor, scalar products, angles,
// torsions, d-spacings, cell volume, the b-axis Cartesian frame (S matrix) and
// the cross product of two cell vectors, and the reciprocal cell of a given
// cell (RECIPCELL, which reads no record). All single precision.
// Reads: DCELL(IB, 1..6) values on every call. The metric, its inverse and
// the frame matrices of the last cell are kept, keyed on the exact cell
// values, so a changed cell is used at once and results equal a rebuild.
// Writes: DCELL(IB, 7) value (SET_VOLUME only).
// Vectors are 3 reals with fractional components; IB is a block 1..500.
#pragma once
#include <cstdint>

#include "common/farray.hpp"

namespace qm {

// G = metric tensor of block IB (A^2), G(i,j) indexed (row, column).
void GET_METRIC(int32_t IB, FArray<float, 3, 3>& G);
// The inverse of block IB's metric; a degenerate cell gives a zero matrix.
void INVERSE_METRIC(int32_t IB, FArray<float, 3, 3>& GI);
// U.G.V in A^2 (for U = V the squared length).
float SCALAR_METRIC(const float U[3], const float V[3], int32_t IB);
// H.G^-1.K in A^-2 for Miller-index vectors.
float SCALAR_METRIC_RECIP(const float H[3], const float K[3], int32_t IB);
// Angle between U and V in degrees, 0..180 (cosine clamped to +-1).
float ANGLE(const float U[3], const float V[3], int32_t IB);
// d-spacing of planes H (reals) in A; 0 when |h|+|k|+|l| < 0.01.
float DSPACE(const float H[3], int32_t IB);
// Stores sqrt(det G) as the value of DCELL(IB, 7); the esd is left alone.
void SET_VOLUME(int32_t IB);
// Torsion angle A-B-C-D in degrees, -180..180 (sign of V1.(V2 x V3)).
float TORSION(const float A[3], const float B[3], const float C[3], const float D[3], int32_t IB);
// S = rows a, b, c in the b-axis Cartesian frame (Y along b, X along a*), A.
void GET_SMATRIX(int32_t IB, FArray<float, 3, 3>& S);
// EDGES(i, 1..3) = cell edge i of block IB in the b-axis frame, given the
// cosine CB and sine SB of beta* (the rows of the S matrix).
void b_axis_edges(int32_t IB, float CB, float SB, FArray<float, 3, 3>& EDGES);
// RCELL6 = a*, b*, c* (1/A) and alpha*, beta*, gamma* (degrees) of CELL6 (a, b,
// c in A, angles in degrees), single precision. A cell without a positive
// volume gives six zeros.
void RECIPCELL(const float CELL6[6], float RCELL6[6]);
// Z = fractional components of the Cartesian cross product U x V; Z may be
// the same array as U or V.
void CROSS_PRODUCT_METRIC(const float U[3], const float V[3], float Z[3], int32_t IB);

}  // namespace qm
