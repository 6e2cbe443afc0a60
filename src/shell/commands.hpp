// The shell's own command handlers, which the dispatcher (main_loop.cpp)
// calls by command word; the handlers of the commands layer are declared in
// commands/commands.hpp. Each follows the dialogue protocol: first call with
// the rest of the command line in STRINGIN; a handler that waits sets IFLOW
// to its flow number (records/flow.hpp) and shows its question with
// SET_PROMPT, then receives every following line until it clears IFLOW.
#pragma once
#include <cstdint>

namespace qm {

void READFILE();                    // READ  (IFLOW FLOW_READ while it reads)
void RUN_EXPBATCH(int32_t& IERR);   // EXPB  (IFLOW FLOW_EXPBATCH while it reads)
void RUN_SET(int32_t& IERR);        // SET   (waits under FLOW_SET)
void RUN_CALC(int32_t& IERR);       // CALC  (waits under FLOW_CALC)
void RUN_CALS(int32_t& IERR);       // CALS  (waits under FLOW_CALS)
void RUN_FIND(int32_t& IERR);       // FIND  (waits under FLOW_FIND)
void RUN_ADD(int32_t& IERR);        // ADD   (waits under FLOW_ADD)
void RUN_SORT(int32_t& IERR);       // SORT  (waits under FLOW_SORT)
void RUN_UNSORT(int32_t& IERR);     // UNSO
void RUN_RENAME(int32_t& IERR);     // RENA  (waits under FLOW_RENAME)
void RUN_USE(int32_t& IERR);        // USE   (waits under FLOW_USE)
void RUN_OMIT(int32_t& IERR);       // OMIT  (waits under FLOW_OMIT)
void RUN_DELETE(int32_t& IERR);     // DEL   (waits under FLOW_DELETE)
void RUN_UNDELETE(int32_t& IERR);   // UNDE  (waits under FLOW_UNDELETE)
void RUN_TEST(int32_t& IERR);       // TEST

// One step of the CALC DHKL dialogue (the CALC handler calls it).
void RUN_CALC_DHKL();
// Puts the DHKL dialogue back at its first stage (a fresh CALC command).
void RESTART_CALC_DHKL();

}  // namespace qm
