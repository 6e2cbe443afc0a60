// The coordinate listing of one atom of the reference block across the
// series: in every block in use, the atom whose symmetry image lies nearest
// to the reference position, with that image's coordinates, the occupancy
// and the stored displacement values. Written through WRITE_OUT (console
// and user log).
// Reads: NBLOCK, IPOINT, IREF, IUSE, DCONDITIONS, DNATOM, DATOM_NAME,
// DATOM_TYPE, DATOM_XYZ, DATOM_OCC, DATOM_B, DATOM_BISO and the stored
// symmetry (through the atom lookup). Writes: nothing in the store; keeps
// the atom and image found per block by its last search.
#pragma once
#include <cstdint>

namespace qm {

// Two empty lines, the note that the coordinates are symmetry images but
// the Uij are not transformed, the heading, one line per block in use in
// display order, one empty line. IATOM is an atom number of block IREF; an
// atom number outside 1..DNATOM(IREF) gives the heading and no lines, and a
// block in which no atom was found (no atoms) gets no line.
void WRITE_ATOM_COORDS(int32_t IATOM);

}  // namespace qm
