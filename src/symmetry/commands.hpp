// The command handler of the symmetry folder, which the dispatcher calls by
// command word (see shell/commands.hpp for the protocol).
#pragma once
#include <cstdint>

namespace qm {

// SYMM: the SYMMETRY> sub-dialogue with CHECK, ADD and APPLY (waits under
// 16, IOPTION 1 while a CHECK question is open, 2 while an ADD question is).
// IERR is handed to the options, which do not use it.
void RUN_SYMM(int32_t& IERR);

}  // namespace qm
