// Unique atom labels within one stored block, for the structure-file imports.
// Reads: DNATOM(NB), DATOM_NAME(NB, ·), BLOCKNAME(NB). Writes: DATOM_NAME(NB, ·)
// of the atoms renamed; one WARNING (console and user log) per block renamed.
#pragma once
#include <cstdint>

namespace qm {

// Gives every atom of block NB of the store a label no other atom of the
// block has. Walking the atoms in order, an atom whose label an earlier atom
// already bears gets the label with "_2", "_3", ... appended (the label cut on
// the right so that the whole fits 10 characters; the number raised until no
// atom of the block bears the name). A block whose labels are unique is left
// as it is. Returns the number of atoms renamed.
int32_t UNIQUE_ATOM_LABELS(int32_t NB);

}  // namespace qm
