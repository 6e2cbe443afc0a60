// The main program, the command table and the dispatcher, with the trivial
// commands HELP, PLOT, CLEA, TEST and EXIT.
// Reads and writes: the flow-control records (IFLOW, STRINGIN, INLINE); the
// start-up also sets BONDMIN/BONDMAX, IPOINT and IREF. Writes the console and
// the user log.
#pragma once
#include <cstdint>
#include <string>

namespace qm {

// The number of command words of the command table (main_loop.cpp).
constexpr int MENU_SIZE = 26;

// The program: start values, header, then the read-dispatch loop. Returns
// the exit status (0 after EXIT; the end of input ends the session with 0).
int MAIN__();
// Hands the line in INLINE to its handler; IEXIT 1 when the line was EXIT.
void COMMAND_DISPATCH(int32_t& IEXIT);
// Lists the N command words of MENU, seven to a row, framed by empty lines.
void HELP(const char* const* MENU, int N);
// Writes "Call to plotdummy" to the console only.
void PLOT_DUMMY();

}  // namespace qm
