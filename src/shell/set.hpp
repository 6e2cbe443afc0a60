// The SET command (BONDL: the bond-length window; REF: the reference block)
// and its two dialogues, which CALC BONDS and CALC POLY also run.
// Reads: STRINGIN, NBLOCK, IFLOW. Writes: BONDMIN/BONDMAX, IREF, IUSE (the
// reference block is marked in use), IFLOW/IOPTION (RUN_SET).
#pragma once
#include <cstdint>

namespace qm {

// One step of the window dialogue. Stage 0 shows the question
// "Enter bond-length min & max <min,max>:" and returns IFINISH 0; stage 1
// reads the answer in STRINGIN (2F10.0) into BONDMIN/BONDMAX and returns
// IFINISH 1. An empty or unreadable answer keeps the window.
void SET_BONDL(int32_t& IFINISH);
// One step of the reference-block dialogue: IFINISH 0 while it asks, 1 when
// a number was accepted (the reference block is then shown).
void SET_REFERENCE(int32_t& IFINISH);
// Puts both dialogues back at their first stage (a fresh SET or CALC).
void SET_DIALOGUES_RESTART();

}  // namespace qm
