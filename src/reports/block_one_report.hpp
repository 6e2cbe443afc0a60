// The block-one bond report: the bonds of one atom of data block 1 across
// every block of the store, atoms matched by name and bonds by partner name.
// Reads: NBLOCK, IPOINT, DCONDITIONS, DNATOM, DATOM_NAME, DNBONDS, DBONDS
// fields 1-3, POLYHEDRON fields 1-4, BONDMIN, BONDMAX, ESDANS.
// Writes: nothing in the store; records go straight to the channel given.
#pragma once
#include <cstdint>

namespace qm {

// Writes the report of atom IATOM (1..200) of block 1 to channel IUNIT
// (6 console, 12 user log, 25 report file); esd columns when ESDANS is not
// "N" and IUNIT is not 6. The caller opens and closes the channel.
void WRITE_BONDS1(int32_t IATOM, int32_t IUNIT);
// The reports of every atom of block 1, each to the console and, when LOG,
// then to the user log (opened by the caller): the records of WRITE_BONDS1,
// built once for both channels when they take the same layout.
void WRITE_BONDS1_ALL(bool LOG);

}  // namespace qm
