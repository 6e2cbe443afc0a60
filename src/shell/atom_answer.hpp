// The answer to the atom questions of CALS, FIND and ADD ATOM: an atom name
// and fractional coordinates typed as "NAME x,y,z".
// Reads: the text given (STRINGIN). Writes: nothing shared.
#pragma once
#include <string_view>

#include "records/records.hpp"

namespace qm {

// Splits the answer into NAME (up to the first blank or comma, cut to 10
// characters) and XYZ (3F10.0 from the column after that blank or comma;
// missing fields read as 0). Returns false when the answer ends the dialogue:
// it is empty, begins with a blank, or its coordinates cannot be read.
bool read_atom_answer(std::string_view answer, Text10& NAME, float XYZ[3]);

}  // namespace qm
