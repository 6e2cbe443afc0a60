// The value(esd) tables of TABL: cell constants of every block, bonds and
// bond angles of every atom of block 1 across all blocks, coordinates and
// occupancy of every atom of block 1 in every block in use. Each line is
// built in one 255-character buffer, every value(esd) text cut to its
// column width, and written through WRITE_OUT (console and user log).
// Reads: NBLOCK, IPOINT, IUSE, BLOCKNAME, DCONDITIONS, DCELL, DNATOM,
// DATOM_NAME, DATOM_TYPE, DATOM_XYZ, DATOM_OCC, DNBONDS, DBONDS fields 1-3,
// DNANGLES, DANGLES fields 1-4, POLYHEDRON fields 1-4. Writes nothing in
// the store.
#pragma once

namespace qm {

// Cell constants and volume of every block in display order.
void TABLE_CELL();
// For every atom of block 1: its bonds in every block that holds an atom of
// its name, columns matched by ligand name, with count, mean, QE, AV and
// volume.
void TABLE_BONDS();
// For every atom of block 1: its angles in groups of ten columns, matched
// by the names of both ligands, in every block that holds an atom of its
// name.
void TABLE_ANGLES();
// For every atom number of block 1: coordinates and occupancy in every
// block in use that has an atom of that number.
void TABLE_COORDS();

}  // namespace qm
