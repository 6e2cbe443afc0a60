// CALC BONDS over all blocks (bonds_over_blocks.cpp): in every block the
// bond search within the window, the angles with their edges, and the
// polyhedra (the command, with its reports, is in commands/calc_bonds.cpp).
// Reads: NBLOCK, DCELL, DNATOM, DATOM_XYZ, DATOM_NAME, DATOM_USE, the stored
// symmetry, BONDMIN/BONDMAX.
// Writes: DNBONDS, DBONDS, DNANGLES, DANGLES, POLYHEDRON; the working cell
// and symmetry tables and the bond-search work area, which keep the last
// block's contents afterwards, and one cell listing per block on the side
// listing. Warnings (console and user log): a block refused for its cell;
// one for all atoms whose bonds were cut to the nearest 14; the bond window
// beyond the cell shifts searched.
#pragma once

namespace qm {

// Bond search within the window in every block 1..NBLOCK (atoms in use),
// angles with their edges and polyhedra.
void BONDS_ALLPHASES();

}  // namespace qm
