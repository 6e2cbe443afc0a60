// The files of the WRIT command (commands/writ.cpp): the bond report file
// (the block-one bond report of every atom of block 1), the angle report file
// (the angle report of every atom of the reference block) and the metric file
// <stem>.met (cells and coordinates of every block).
// Reads: NBLOCK, IREF, BLOCKNAME, DCELL, DNATOM, DATOM_NAME, DATOM_XYZ,
// ROOT_NAME, LROOT, and what the reports read.
// Writes: IOUT (25), ESDANS (the esd answer).
// The file-name and esd questions and their answers go to the console only.
#pragma once
#include <cstdint>

namespace qm {

// Asks " Input name of output file: " on the console, reads a file name as
// typed (it may hold '/' or be quoted) and opens it for appending on channel
// IOUT = 25. Only a regular file is opened (an existing one is appended to):
// a FIFO, device or folder of that name gets a WARNING naming it, and so
// does a data file read in this session (is_data_file), which is never
// written to. IERR 0 when open, 1 when not (the console says which).
void OPEN_OUTPUT_FILE(int32_t& IERR);
// The bond report file: the name, the esd question, WRITE_BONDS1 of every
// atom of block 1 on channel 25, then "*****Bonds written to file". When the
// file cannot be written to its end, "****Error writing file NAME" (console
// and log) instead, and the file is given back as it was: removed when this
// write created it, cut back to its old length when it was appended to.
void WRITE_BONDS_TO_FILE();
// The angle report file: WRITE_ANGLES2 of every atom of the reference block,
// then "*****Angles written to file".
void WRITE_ANGLES_TO_FILE();
// Rewrites ROOT_NAME(1:LROOT)//".met" with every block in number order: the
// data-file line, the block name, an empty line, the cell (6F8.4), each atom's
// name and x, y, z (3F10.5), and "END". No message when it is written; a
// name taken by a FIFO, device or folder, or a data file read in this
// session (a data file named x.met), gets a WARNING and is not opened. A
// metric file that cannot be written to its end is removed, with
// "****Error writing file NAME: the file is removed" (console and log).
void WRITE_TO_METRIC();

}  // namespace qm
