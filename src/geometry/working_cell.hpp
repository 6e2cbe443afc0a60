// The working cell tables of the block being worked on (CCSL conventions):
// reciprocal cell, volume, quadratic products and orthogonalisation matrices,
// lengths of vectors in the tables, and the side listing of every set-up.
// Reads: CELL (caller's real lengths, cosines, sines), CPARS (mode 1).
// Writes: CELL, VOL, ORTH, CPARS (mode 2); LOAD_WORKING_CELL also NX, X.
// Side listing (quillmarker.lis): the cell table and both matrices per set-up.
#pragma once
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
