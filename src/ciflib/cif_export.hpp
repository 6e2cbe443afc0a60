// Export of the whole data-block store to a new CIF: one data block per
// stored block, in display order, each loaded into the one-phase buffer and
// the working symmetry tables and written by the CIF phase writer.
// Reads: NBLOCK, IPOINT, BLOCKNAME, DCELL, DCONDITIONS, DSPGP_SYMBOL,
// DATA_SYMMETRY, DNATOM, DATOM_USE, DATOM_NAME, DATOM_TYPE, DATOM_XYZ,
// DATOM_OCC. Writes: CURRENT_DATA_BLOCK, UNITCELL, CONDITIONS(1..2),
// SPGP_SYMBOL, NATOM, ATOM_NAME, ATOM_TYPE, ATOM_XYZ, ATOM_OCC, the working
// symmetry tables (they hold the last block written); nothing in the store.
#pragma once
#include <cstdint>

namespace qm {

// Writes every block (omitted ones too) with the atoms whose use flag is set
// to the new CIF open on ICIFOUT, then closes it. The block codes behind
// data_ are the block names made valid and unique ("Albite 300K" gives
// Albite_300K, a second QUARTZ gives QUARTZ_2, an empty name block_<n>).
// Pressures go back from GPa to kPa as the decimal that reads back to the
// stored value (a CIF's 130000 kPa is written as 130000).
// IERR (0 on entry after a good open) becomes 51 when a record or the close
// fails; every block is still attempted.
void WRITE_CIF_FOR_QUILLMARKER(int32_t& IERR);

}  // namespace qm
