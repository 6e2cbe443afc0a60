// The main program and the command dispatcher.
// Reads and writes: the flow-control records (IFLOW, IOPTION, STRINGIN, INLINE).
#pragma once
#include <cstdint>

namespace qm {

// The program: start values, header, then the read-dispatch loop. Returns
// the exit status (0 after EXIT or the end of input).
int MAIN__();
// Hands the line in INLINE to its handler; IEXIT 1 when the line was EXIT.
void COMMAND_DISPATCH(int32_t& IEXIT);

}  // namespace qm
