// Feldspar tilt measurement: the fourteen angles of the four-membered ring
// of tetrahedra of one block (tetrahedron tilts, ring twist, ring angles and
// ring distortion), and their repacking as the 40-slot tilt vector indexed by
// tilt-system number (1 Tilt1, 2 Tilt2, 3 Tilt3, 4 T4, 11 T1o, 12 T1m,
// 21 T2o, 22 T2m).
// Reads: DNATOM, DATOM_XYZ, DCELL and the stored symmetry of the block
// (through the atom lookup). Writes nothing shared.
#pragma once
#include <cstdint>

#include "common/farray.hpp"

namespace qm {

// Reference positions of a feldspar cell with a single c repeat, column n
// = position n (fractional): 1, 3 the outer atoms of T1o and T1m, 5-8 the
// outer atoms of T2o and T2m, 9-12 the ring oxygens Obo, Odo, Obm, Odm.
extern const FArray<float, 3, 12> REF2;
// Sub-cell shifts for cells with a doubled c axis, column s = shift s.
extern const FArray<float, 3, 4> SHIFTS;

// Number of values of one measurement and of slots of the tilt vector.
constexpr int NTILT_VALUES = 14;
constexpr int NTILT_SLOTS = 40;

// How closely the atoms found for one measurement sit at the reference
// positions read (1, 3 and 5-12).
struct RingFit {
    int32_t far_position = 0;   // the position whose atom lies farthest from it (0 none)
    float far_distance = 0.0f;  // that distance, in A
    int32_t same_first = 0;     // the first two ring oxygens (9-12) that found one atom
    int32_t same_second = 0;    // image, lower number first (0 none): an edge, a diagonal
                                // or a ring angle then has no length
};

// The feldspar name of reference position N (1, 3, 5-12): the oxygen of
// the ring or of the tetrahedron that it stands for, as O(B)o.
const char* feldspar_position_name(int32_t N);

// TILTS(1..14) = the tilt values of block IB (degrees) measured at the
// twelve reference positions REFXYZ (each resolved to the nearest atom
// image, positions 2 and 4 not read): T1o, T1m, Tilt1, T2o, T2m, Tilt2,
// the elevations of the ring edges Obo-Odo and Obm-Odm, Tilt3, the ring
// angles at Obo, Odo, Obm, Odm, and T4. Returns false, with every value
// NaN, when a position finds no atom (a block without atoms); a value whose
// vectors degenerate comes out NaN. FIT, when given, receives how far the
// atoms found lie from their positions (left at its start values on false).
bool ONE_FELDSPAR_TILT(const FArray<float, 3, 12>& REFXYZ, int32_t IB, float TILTS[NTILT_VALUES],
                       RingFit* FIT = nullptr);
// TILTS(1..N) = the tilt vector of block IB (N at least 22): zero but for
// slots 1-4, 11, 12, 21 and 22. Returns what ONE_FELDSPAR_TILT returns.
bool ONE_FELDSPAR_TILT_PATCH(int32_t IB, const FArray<float, 3, 12>& REFXYZ, float* TILTS, int32_t N);

}  // namespace qm
