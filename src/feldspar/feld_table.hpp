// The FELD table: the fourteen feldspar tilt values of every block in use,
// in display order, one row per block, or per sub-cell and a row of
// averages for blocks whose c axis is doubled.
// Reads: NBLOCK, IPOINT, IUSE, BLOCKNAME, DCONDITIONS, DCELL, DNATOM and the
// atoms and symmetry of each block. Writes nothing in the records; its lines
// go through WRITE_OUT (console and user log).
#pragma once
#include <cstdint>
#include <string>

namespace qm {

// The heading and the rows of the table; IERR is neither read nor written.
void FELDSPAR_TILTS(int32_t& IERR);
// Fw.d of V, or w asterisks when V is not a finite number.
std::string finite_F(float V, int w, int d);

}  // namespace qm
