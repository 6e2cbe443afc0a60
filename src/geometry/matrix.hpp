// General inversion of small square matrices (order 1..6) by Crout's LU
// decomposition with implicit partial pivoting. Reads and writes no record;
// MINV keeps its work arrays in the geometry folder.
// Matrices are indexed (row, column); the raw forms take row-major storage,
// element (i,j) at position (i-1)*N + (j-1).
#pragma once
#include <cstdint>

#include "common/farray.hpp"

namespace qm {

// B = inverse of the N x N matrix A, D = det A. A matrix with a row of zeros
// gives D = 0 and leaves B untouched. B may be the same array as A.
void MINV(const float* A, float* B, float& D, int32_t N);
// The same for 3 x 3 arrays (N must be 3).
void MINV(const FArray<float, 3, 3>& A, FArray<float, 3, 3>& B, float& D, int32_t N = 3);
// LU factors of the leading N x N part of A in place; INDX(j) the row
// exchanged with row j; D the parity (+-1); IERR 1 (A untouched) when a row
// is all zero, else 0.
void LUDCMP(FArray<float, 6, 6>& A, FArray<int32_t, 6>& INDX, int32_t N, float& D, int32_t& IERR);
// Solves M.x = B in place, M the matrix LUDCMP decomposed into A and INDX.
void LUBKSB(const FArray<float, 6, 6>& A, const FArray<int32_t, 6>& INDX, int32_t N, float B[]);

}  // namespace qm
