// CALC BONDS and CALC POLY over all blocks, with their reports.
// Reads: the store, BONDMIN/BONDMAX, IREF. Writes: DATA_BONDS, the working
// cell and symmetry tables, the bond-search work area, ESDANS.
#pragma once

namespace qm {

// Bond search within the window in every block 1..NBLOCK, angles and
// polyhedra, then the bond report of every atom of block 1.
void CALC_BONDS_ALLPHASES();
// Bonds, angles and polyhedra of every block from the coordination of the
// reference block IREF, then its polyhedron report.
void CALC_POLY_ALLPHASES();

}  // namespace qm
