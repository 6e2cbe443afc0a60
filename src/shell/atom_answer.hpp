// The answer to the atom questions of CALS, FIND and ADD ATOM: an atom name
// and fractional coordinates typed as "NAME x,y,z".
// Reads: the text given (STRINGIN); NBLOCK and the store (through FIND_ATOM).
// Writes: the caller's found-atom tables; the no-match line to the console.
#pragma once
#include <cstdint>
#include <string_view>

#include "records/records.hpp"

namespace qm {

// Splits the answer into NAME (up to the first blank, tab or comma, cut to 10
// characters) and XYZ (3F10.0 from the column after that separator; missing
// fields read as 0). Returns false when the answer ends the dialogue: it is
// empty, begins with a blank or tab, or its coordinates cannot be read.
bool read_atom_answer(std::string_view answer, Text10& NAME, float XYZ[3]);
// Clears IFATOM and FXYZ and fills them with FIND_ATOM for the typed atom.
// Returns false, after writing "      NO MATCHING ATOMS FOUND", when no block
// 1..NBLOCK has a match.
bool find_typed_atom(const Text10& NAME, const float XYZ[3], FArray<int32_t, MAXBLOCK>& IFATOM,
                     FArray<float, MAXBLOCK, 3>& FXYZ);

}  // namespace qm
