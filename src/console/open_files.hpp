// Asking for file names and opening the files: the data file that READ and
// EXPB import (channel 3), the new CIF of WRITE (channel 29), the file that a
// dialogue names (TSET: channel 56), and the two-line parameter file
// "oldparm.sav".
// Reads: SYSTEM_DIR/LSYS, WORKING_DIR/LWORK, ROOT_NAME/LROOT, STRINGIN.
// Writes: ICIFIN, ICIFOUT, ROOT_NAME/LROOT (OPEN_INPUT), and SYSTEM_DIR/LSYS,
// WORKING_DIR/LWORK, ROOT_NAME/LROOT (SET_DIRECTORY).
// File names are taken as typed: one free-form item that ends at a blank,
// tab or comma, may hold '/' (the path separator) and may be quoted.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "records/records.hpp"

namespace qm {

// Channels of the files opened here.
constexpr int DATA_FILE_UNIT = 3;
constexpr int NEW_CIF_UNIT = 29;
constexpr int TILT_FILE_UNIT = 56;

// Asks " Enter name of data file: " on the console, reads the name from the
// keyboard (not logged), makes its stem the log name (ROOT_NAME, LROOT) and
// opens the file read-only on channel 3 (ICIFIN = 3). ITYPE 1 CIF, 2 EXP,
// 3 CCSL picks the extension added to a name without one (.cif, .exp, .cnt;
// where no file of that name exists, the same in upper case: GARNET.EXP).
// IERR 0 when open, 1 when not ("COULD NOT OPEN FILE"). End of input ends
// the session.
void OPEN_INPUT(int32_t ITYPE, int32_t& IERR);
// True when NAME is a file that OPEN_INPUT opened as a data file in this
// run (the same file however its name is written: same device and inode,
// through a link too). The report and metric files are never written there.
bool is_data_file(const std::string& name);
// Asks " Enter name of new cif to be written: " on the console, reads the
// name and creates the file as a new file on channel 29 (ICIFOUT = 29); it
// never overwrites. IERR 0 when created, 1 when not (message on the console).
void OPEN_CIFOUT(int32_t& IERR);
// The name of the new CIF that the last OPEN_CIFOUT created or tried to.
const std::string& new_cif_name();
// Two-call dialogue: the first call shows "Enter name of file to open:" and
// returns IERR -1; the next call reads the name from STRINGIN into FNAME and
// opens it read-only on IUNIT: IERR 0 when open, 1 when not. The first
// argument is not used. A name that does not match a file exactly is looked
// up without regard to letter case (STRINGIN arrives upper-cased). A name
// holding a control character is refused (FILE_NAME_REFUSED, then the
// failure), as an answer without a name is.
void OPEN_FILE(int32_t IGNORED, int32_t IUNIT, Text255& FNAME, int32_t& IERR);
// Rewrites SYSTEM_DIR//"oldparm.sav" with two lines: ROOT_NAME(1:LROOT) and
// WORKING_DIR(1:LWORK). A file that cannot be written is skipped silently.
void WRITE_SAVEFILE();
// Takes the folder of the program's own file as SYSTEM_DIR and reads the
// parameter file from it back into ROOT_NAME and WORKING_DIR (defaults
// "SINGLE_TEMP" and SYSTEM_DIR when it cannot be read).
void SET_DIRECTORY();

// Length of the stem of a typed data-file name: the name up to the first dot
// of its last path component ("../data/q.cif" gives 9, "a.b/q.cif" 5,
// "quartz" 6, ".cif" 0).
int32_t name_stem_length(std::string_view name);
// Shows QUESTION on the console and reads one file name typed as its answer
// (not logged). An answer that gives no name (an empty line, a lone quote,
// '', a leading comma) brings the question again; a name holding a control
// character (a zero byte, a tab within quotes, ...) is refused with
// FILE_NAME_REFUSED on the console and the question comes again. End of
// input ends the session with status 0.
std::string ask_file_name(std::string_view question);
// True when NAME holds a control character (codes 0 to 31 and 127), which no
// file name typed here may hold: it would be cut there or hidden on screen.
bool has_control_character(std::string_view name);
// The message that refuses such a name.
inline constexpr const char* FILE_NAME_REFUSED = " FILE NAME REFUSED: IT HOLDS A CONTROL CHARACTER";

}  // namespace qm
