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
// The same report to channel IUNIT1 and then to IUNIT2, its records built
// once when both channels take the same layout.
void WRITE_BONDS1_TWICE(int32_t IATOM, int32_t IUNIT1, int32_t IUNIT2);

}  // namespace qm
