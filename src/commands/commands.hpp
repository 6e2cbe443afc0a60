// The commands layer: the handlers of the commands that use several
// subsystems, which the dispatcher (shell/main_loop.cpp) calls by command
// word, and the bond commands that the shell's CALC runs. It stands above
// every subsystem and below the shell. The dialogue protocol is that of
// shell/commands.hpp; the flow numbers are in records/flow.hpp.
// Reads and writes: each file's opening comment says which records.
#pragma once
#include <cstdint>

namespace qm {

// CALC BONDS (calc_bonds.cpp): BONDS_ALLPHASES, then the bond report of every
// atom of block 1 on the console and the user log (ESDANS "N" when the log
// opens).
void CALC_BONDS_ALLPHASES();
// CALC POLY (calc_poly.cpp): POLY_ALLPHASES, then the polyhedron report of
// every atom of the reference block on the console and the user log; the
// image index is cleared afterwards (ATOM_IMAGE_INDEX(0)).
void CALC_POLY_ALLPHASES();

// SYMM (symm.cpp): the SYMMETRY> sub-dialogue with CHECK, ADD and APPLY
// (waits under FLOW_SYMM, IOPTION 1 while a CHECK question is open, 2 while
// an ADD question is). IERR is handed to the options, which do not use it.
void RUN_SYMM(int32_t& IERR);

// LIST (list.cpp): the block listings and the central-atom questions (waits
// under FLOW_LIST, IOPTION the waiting question 1..6).
// Reads: STRINGIN, IOPTION, IFLOW. Writes: IFLOW, IOPTION.
void LIST();
// TABL (tabl.cpp): the value(esd) tables of cells, bonds, angles and
// coordinates; never waits. IERR is not used.
void RUN_TABLES(int32_t& IERR);
// WRIT (writ.cpp): the option text in STRINGIN picks BONDS, CCSL (nothing),
// ANGLES, METRIC or CIF, in this order; a blank text lists the options. It
// never waits: IFLOW stays FLOW_NONE. WRIT CIF with no block stored asks
// no name and writes no file (" NO DATA BLOCKS STORED: NO NEW CIF WRITTEN");
// a new CIF that could not be written to its end is removed (" ERROR
// WRITING CIF NAMED: name: THE FILE IS REMOVED").
// Writes: STRINGIN (upper-cased), IFLOW; what the files written write (the
// CIF export: the one-phase buffer and working symmetry).
void WRITE_DATA();

// FELD (feld.cpp): the heading and the rows of the feldspar tilt table of
// every block in use, and a warning line after the rows of a block whose
// atoms found lie more than 1 A from their reference positions or in which
// two positions find one atom; IERR is neither read nor written.
void FELDSPAR_TILTS(int32_t& IERR);
// TILT (tilt.cpp): tilt system and angles, then blocks (waits under
// FLOW_TILT); the tilted copies are appended to the store. An angle out of
// range or typed as a number that is not one ends it with a message.
void RUN_TILT(int32_t& IERR);
// TSET (tset.cpp): the name of a tilt-instruction file, then blocks (waits
// under FLOW_TSET); a copy of each block for each target vector of the file.
void RUN_TILTSET(int32_t& IERR);

}  // namespace qm
