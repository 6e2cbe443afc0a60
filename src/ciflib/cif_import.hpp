// Import of CIF and GSAS EXP files into the data-block store, with the cell
// helpers of the CIF import (reciprocal cell, equivalent isotropic values).
// READ_CIF_FOR_QUILLMARKER reads the file open on channel ICIFIN and writes
// the store: NBLOCK, IUSE, IPOINT, IREF, BLOCKNAME, DCELL, RCELL, DCONDITIONS,
// DNATOM, DATOM_* (not DATOM_USE), DATA_SYMMETRY, DNBONDS, DBONDS, DNANGLES,
// DANGLES, POLYHEDRON; it overwrites the one-phase buffer, CURRENT_DATA_BLOCK
// and the working symmetry tables, and reports its errors through WARNING.
#pragma once
#include <cstdint>
#include <string>

namespace qm {

// The import stopped at a block whose name an earlier block has: the blocks
// stored before it are complete, and the caller reports them as read.
constexpr int32_t CIF_ERR_REPEATED_NAME = 45;

// Empties the store and reads every data block of the open CIF into it.
// IERR 2 (the normal end of the file) on success; 3 when the file cannot be
// read to its end (the block in which that happened is not stored); 13, 14
// a reader limit, 15 more than 500 blocks, 45 a block name twice (the
// import stops there; the blocks before it are complete), 46 a second
// data_global block with atoms, each already reported. A block whose
// operator list is refused (more than 48 operators or 4 centring vectors) is
// skipped after its WARNING, and so are a block of more than 200 atoms and
// a block whose cell cannot be used (CELL_FAULT): their WARNING names the
// block and the fault. Blocks stored before an error stay. The caller
// closes the file.
void READ_CIF_FOR_QUILLMARKER(int32_t& IERR);
// The import of READ_CIF_FOR_QUILLMARKER on a line image already loaded
// (cif_scanner.hpp); the image is kept.
void cif_import_image(int32_t& IERR);
// The same for a GSAS EXP file (asks for the phase number on the console;
// see exp_import.hpp). A section whose cell cannot be used (CELL_FAULT) is
// not stored, with a WARNING; a last section that the end of the file cuts
// off is stored as read, with a WARNING.
void READ_EXP_FOR_QUILLMARKER(int32_t& IERR);
// Copies the one-phase buffer into block NB under NAME (80 columns): atoms,
// bonds and angles, the cell with its volume (computed when below 1) and
// reciprocal cell, the conditions (pressure kPa to GPa), the working symmetry
// tables, SPGP_SYMBOL, equivalent isotropic values and polyhedron
// parameters; IUSE(NB) = 1. NBLOCK is the caller's.
void store_block(int32_t NB, const std::string& name);

// DATOM_BISO(IB, I) value = the equivalent isotropic U of the atom's Uij in
// the cell of block IB (DCELL and RCELL); all-zero Uij give 0.
void U_EQUIV(int32_t IB, int32_t I);
// U_EQUIV for every atom of block IB whose isotropic value is below the
// smallest normal float (zero, negative, tiny); nothing when the block's
// reciprocal cell is zero (no usable cell).
void COMPLETE_PHASE(int32_t IB);

}  // namespace qm
