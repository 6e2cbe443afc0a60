// What READ and EXPB do to the store after an import (the handlers READFILE
// and RUN_EXPBATCH are declared in commands.hpp).
// Reads: NBLOCK, DNATOM. Writes: DATOM_USE, IREF.
#pragma once

namespace qm {

// With set_atom_use, atom numbers 1 up to the largest DNATOM of blocks
// 1..NBLOCK become in use and the rest not; then a reference block outside
// 1..NBLOCK becomes block 1.
void after_import(bool set_atom_use);

}  // namespace qm
