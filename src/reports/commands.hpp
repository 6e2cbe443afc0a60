// The command handlers of the listings and tables, which the dispatcher
// calls by command word (see shell/commands.hpp for the protocol).
#pragma once
#include <cstdint>

namespace qm {

// LIST: the block listings and the central-atom questions (waits under 5,
// IOPTION the waiting question 1..6).
void LIST();
// TABL: the value(esd) tables of cells, bonds, angles and coordinates;
// never waits. IERR is not used.
void RUN_TABLES(int32_t& IERR);

}  // namespace qm
