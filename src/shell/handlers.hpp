// Command handlers that the dispatcher calls, by command word. Each follows
// the dialogue protocol: first call with the rest of the command line in
// STRINGIN; a handler that waits sets IFLOW and shows its question with
// SET_PROMPT, then receives every following line until it clears IFLOW.
#pragma once
#include <cstdint>

namespace qm {

void READFILE();                    // READ  (shell)
void RUN_EXPBATCH(int32_t& IERR);   // EXPB  (shell)
void RUN_SET(int32_t& IERR);        // SET   (shell; waits under 9)
void RUN_CALC(int32_t& IERR);       // CALC  (shell; waits under 8)
void RUN_CALS(int32_t& IERR);       // CALS  (shell; waits under 23)
void RUN_FIND(int32_t& IERR);       // FIND  (shell; waits under 21)
void RUN_ADD(int32_t& IERR);        // ADD   (shell; waits under 25)
void RUN_SORT(int32_t& IERR);       // SORT  (shell; waits under 11)
void RUN_UNSORT(int32_t& IERR);     // UNSO  (shell)
void RUN_RENAME(int32_t& IERR);     // RENA  (shell; waits under 12)
void RUN_USE(int32_t& IERR);        // USE   (shell; waits under 13)
void RUN_OMIT(int32_t& IERR);       // OMIT  (shell; waits under 14)
void RUN_DELETE(int32_t& IERR);     // DEL   (shell; waits under 18)
void RUN_UNDELETE(int32_t& IERR);   // UNDE  (shell; waits under 19)
void RUN_TEST(int32_t& IERR);       // TEST  (shell)
void RUN_SYMM(int32_t& IERR);       // SYMM  (symmetry; waits under 16)
void LIST();                        // LIST  (reports; waits under 5)
void RUN_TABLES(int32_t& IERR);     // TABL  (reports)
void WRITE_DATA();                  // WRIT  (reports)
void FELDSPAR_TILTS(int32_t& IERR); // FELD  (feldspar)
void RUN_TILT(int32_t& IERR);       // TILT  (feldspar; waits under 24)
void RUN_TILTSET(int32_t& IERR);    // TSET  (feldspar; waits under 26)

// One step of the CALC DHKL dialogue (the CALC handler calls it).
void RUN_CALC_DHKL();
// Puts the DHKL dialogue back at its first stage (a fresh CALC command).
void RESTART_CALC_DHKL();

}  // namespace qm
