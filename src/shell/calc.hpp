// The CALC command's option front ends (the handler RUN_CALC and the DHKL
// step are declared in commands.hpp).
// Reads: BONDMIN/BONDMAX, STRINGIN. Writes: IFLOW, the bond window (through
// SET_BONDL) and, through the bond code, DATA_BONDS.
#pragma once
#include <cstdint>

namespace qm {

// The window dialogue, then CALC_BONDS_ALLPHASES; with IMESS 1 the
// "CALCULATING BONDS BETWEEN" and "BOND CALCULATION COMPLETE" lines frame
// the run. Leaves IFLOW 0 once the bond code has run.
void RUN_CALC_BONDS(int32_t IMESS);
// The same with CALC_POLY_ALLPHASES.
void RUN_CALC_POLY(int32_t IMESS);
// CALC TORS: computes nothing and ends the command (IFLOW 0).
void RUN_CALC_TORSIONS(int32_t IERR);

}  // namespace qm
