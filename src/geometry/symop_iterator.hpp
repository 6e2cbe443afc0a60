// The symmetry-operation iterator over one stored block and its application
// to fractional positions.
// Reads: SYM_NOP, SYM_NLAT, SYMOPS, SYMTRANS, SYMLAT of the store.
// Writes: nothing shared; the iterator keeps its two counters (operator,
// centring vector) in the geometry folder, one iteration for the whole program.
// Protocol: reset with IFLAG 0, then call with IFLAG 1 until IEND comes back 1;
// never nest two iterations.
#pragma once
#include <cstdint>

#include "common/farray.hpp"

namespace qm {

// A symmetry operation: rotation in columns 1-3, translation plus centring
// vector in column 4, indexed (row, column).
using SymOp = FArray<float, 3, 4>;

// IFLAG 0: reset (counters to 1, IEND = 0, SYMOP untouched). Otherwise returns
// in SYMOP the operation the counters point at for block IB (operators inner,
// centring vectors outer) and advances; IEND = 1 on the last operation.
// A call after the end (before a reset) changes nothing.
void GETSYMOP(int32_t IB, int32_t IFLAG, int32_t& IEND, SymOp& SYMOP);
// XYZOUT = rotation * XYZIN + column 4, reduced into the cell; XYZIN is
// unchanged (XYZOUT must be a separate array).
void SYM_XYZ(const SymOp& SYMOP, const float XYZIN[3], float XYZOUT[3]);
// Reduces each coordinate into (-1.0E-7, 1) in whole-cell steps; a non-finite
// coordinate is left as it is, a huge one is reduced in one step.
void PUT_INTO_CELL(float XYZ[3]);

}  // namespace qm
