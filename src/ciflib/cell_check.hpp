// The test that a cell read from a structure file can be used: the CIF and
// the EXP import store no block whose cell fails it.
// Reads and writes no record.
#pragma once
#include <string>

namespace qm {

// What makes the cell CELL (a, b, c in A, alpha, beta, gamma in degrees)
// unusable, as the words of a warning ("CELL LENGTH B IS MISSING", "CELL
// ANGLE GAMMA 180.0000 IS NOT STRICTLY BETWEEN 0 AND 180 DEGREES", ...); GIVEN
// tells which of the six values the file stated. Empty when every length is
// given, finite and above 0, every angle given, finite and strictly between 0
// and 180 degrees, and the metric determinant is above 0 (computed as the
// cell volume is, in single precision).
std::string CELL_FAULT(const float CELL[6], const bool GIVEN[6]);

}  // namespace qm
