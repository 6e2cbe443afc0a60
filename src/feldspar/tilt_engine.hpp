// The tilting engine: a copy of a feldspar block whose four-membered ring of
// tetrahedra is turned for one tilt system (1 T1o and T1m, 11 T1o, 12 T1m,
// 2 T2o and T2m, 21 T2o, 22 T2m, 3 the ring twist, 4 the ring distortion)
// by an angle, with the cell rebuilt from the moved framework, appended to
// the store as block NBLOCK + 1 named "TILTED nnn".
// Reads: the source block (atoms, cell, conditions, symmetry). Writes:
// NBLOCK and the new block (through COPY_BLOCK, then BLOCKNAME, DCELL
// values, RCELL and the coordinate values of the sixteen framework atoms and
// of the atoms that share their sites); uses the GETSYMOP iteration.
#pragma once
#include <cstdint>

#include "common/farray.hpp"

namespace qm {

// Reference positions of the sixteen framework atoms (column n = position
// n, fractional): 1-4 the T atoms of T1o, T1m, T2o, T2m, then their oxygens;
// 7, 8, 11, 12 the ring oxygens Obo, Obm, Odo, Odm.
extern const FArray<float, 3, 16> REF16;

// Appends the copy of block IPHASE tilted by ANGLE degrees in system ISYS
// (any other number gives an untilted copy in the rebuilt cell); every atom
// within 0.01 A of a framework atom (a site two species share) takes that
// atom's new coordinates, and every other atom one of whose images under the
// block's operations (lattice translations allowed) lies within 0.01 A of a
// moved framework image takes that image's new position carried back
// through the same operation. The fourth argument is not read. Returns false,
// and leaves the store as it was, when the store is full, when a framework
// position finds no atom, when the distance-restoring passes of systems 3
// and 4 do not settle within 1000 passes, or when the rebuilt cell is
// degenerate (an edge below 1 A, a volume below 1 A^3, or a value that is
// not a number).
bool TILT_FELDSPAR(int32_t ISYS, float ANGLE, int32_t IPHASE, int32_t UNUSED = 0);
// Turns position IAT of the N Cartesian positions XYZO by ANGLE degrees
// about the line from position I1 to position I2 (right-handed). Nothing
// moves when IAT is I1 or I2, the axis has no length, |ANGLE| < 0.001 or the
// position lies within 0.001 A of the line.
void GENROTATE(FArray<float, 3, 16>& XYZO, int32_t N, int32_t IAT, int32_t I1, int32_t I2, float ANGLE);
// Turns position IAT of XYZO by ANGLE degrees about the line through
// AXISPOINT along AXIS (right-handed); AXIS is scaled to unit length in
// place. Nothing moves when |ANGLE| < 0.001 or ANGLE is not a number, AXIS
// has no length, or the position lies within 0.001 A of the line.
void GENROTATE2(FArray<float, 3, 16>& XYZO, int32_t N, int32_t IAT, float AXIS[3], const float AXISPOINT[3],
                float ANGLE);
// RCELL(IB, 1..6) = the reciprocal cell of the values of DCELL(IB, 1..6).
void set_reciprocal_cell(int32_t IB);

}  // namespace qm
