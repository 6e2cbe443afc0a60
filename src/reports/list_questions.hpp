// The central-atom questions of LIST: each asks for an atom name of the
// reference block and reports every atom whose name contains the answer
// (ALL: every atom in use; COORDS: every atom) across all blocks, until an
// empty answer or ALL ends the question. The first call only shows the
// question; every later call takes the answer in STRINGIN.
// Reads: STRINGIN, IREF, NBLOCK, DNATOM, DATOM_NAME, DATOM_USE, LROOT and
// what the reports read. Writes: IFLOW (0 when a question ends), ESDANS
// ("N" when the user log opened for a report answer); each routine keeps
// the flag that its first question has been shown.
#pragma once
#include <string_view>

namespace qm {

// Bonds and polyhedron (WRITE_POLY); OPT "SRB" for the corrected lengths.
// LIST BONDS and LIST SRB share one flag.
void SHOW_POLY(std::string_view OPT);
// Polyhedron parameters (WRITE_POLYPARAMS).
void SHOW_POLYPARAMS();
// Bond angles (WRITE_ANGLES2); a name without a match is reported.
void SHOW_ANGLES();
// Polyhedral edges (WRITE_EDGES).
void SHOW_EDGES();
// Coordinates in every block (WRITE_ATOM_COORDS); a name without a match is
// reported; deleted atoms are listed also for ALL.
void SHOW_COORDS();
// Clears the flags of every question (a fresh LIST command).
void RESTART_LIST_QUESTIONS();

}  // namespace qm
