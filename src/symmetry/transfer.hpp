// Symmetry moves between a data block of the store and the working tables,
// the atom-record move of the symmetry compaction, the P1 symmetry of an
// expanded block, and the reset of the working tables to the identity.
// Reads and writes: DATA_SYMMETRY (SYM_NOP, SYM_NLAT, SYM_NCENT, SYMOPS,
// SYMTRANS, SYMLAT; never DSPGP_SYMBOL), WORKING_SYMMETRY (SYM, TRANS, ALAT,
// NOP, NLAT, NCENT, SYMINV_STATE), DATA_ATOMS (one atom record at a time).
// Block numbers 1..500 and atom numbers 1..200 are the callers' to keep.
#pragma once
#include <cstdint>

#include "records/records.hpp"

namespace qm {

// Loads block IB's stored symmetry into WORKING_SYMMETRY (counts, operators
// 1..NOP, vectors 1..NLAT) and sets SYMINV_STATE to 1.
void TRANSFER_SYM_TO_CCSL(int32_t IB);
// Stores WORKING_SYMMETRY as block IB's symmetry (counts, operators 1..NOP,
// vectors 1..NLAT); slots above the counts and the symbol text stay as they were.
void TRANSFER_SYM_FROM_CCSL(int32_t IB);
// Copies the atom record (name, type, displacement type, coordinates,
// displacements, Biso, occupancy, with esds) of slot (B1, A1) over slot
// (B2, A2); atom counts, use flags and bond records are not touched.
void OVERWRITE_ATOM(int32_t B1, int32_t A1, int32_t B2, int32_t A2);
// Sets block IB's stored symmetry to P1: one identity operator, the origin
// as the one centring vector, centric code 1; the symbol text stays.
void SET_SYMMETRY_P1(int32_t IB);
// Resets WORKING_SYMMETRY to the identity alone: NOP, NLAT, NCENT and
// SYMINV_STATE 1; operators 1 and 2 the identity with zero translation;
// centring vectors 1 and 2 zero.
void INIT_SYMMETRY();

}  // namespace qm
