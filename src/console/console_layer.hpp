// What the console module shares with its keyboard reader (console.cpp,
// keyboard.cpp); nothing outside console/ includes it.
#pragma once

namespace qm {

// Shows the console bytes held back until the user log has them, so the
// console keeps its order (before a line is read, and before any output).
void release_console();
// Ends the session at the end of input, as EXIT does: a line end behind the
// question that waited, the console and the held log written out, status 0.
[[noreturn]] void end_at_end_of_input();
// True when input is not a terminal (or a test sets the keyboard stream):
// the record after a prompt then starts a line of its own.
bool input_is_piped();

}  // namespace qm
