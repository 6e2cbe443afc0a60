// The CIF phase writer: one data block of a new CIF from the one-phase buffer
// and the working symmetry tables (the data_ line, an audit line, ambient
// temperature and pressure, the space-group symbol and operator list, the
// cell and the atom-site loop), every number with an esd as a value(esd)
// text. Lines are written as records with carriage control: a record's first
// character does not reach the file; an atom row stays open until the next
// record or the end of the file ends it.
// Reads: ICIFOUT, CURRENT_DATA_BLOCK, CONDITIONS, SPGP_SYMBOL, UNITCELL, NATOM,
// ATOM_NAME, ATOM_TYPE, ATOM_XYZ, ATOM_OCC, NOP, SYM, TRANS, NLAT, ALAT.
// Writes: nothing in the records; lines to the file open on ICIFOUT.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace qm {

// Writes one data block to ICIFOUT: the data_ record (the first 74
// characters of CURRENT_DATA_BLOCK behind "data_"), the audit record, then
// the four writers below. IERR becomes 51 when a record cannot be written and
// is otherwise left as it was.
void WRITE_ONEPHASE_CIF(int32_t& IERR);
// Temperature and pressure records (CONDITIONS 1 and 2 as the buffer holds
// them).
void WRITE_CONDITIONS_CIF(int32_t& IERR);
// The space-group record (none for a blank symbol) between single quotes, and
// the operator loop: NOP operators for each of the NLAT centring vectors.
void WRITE_SYMMETRY_CIF(int32_t& IERR);
// The six cell constants and the volume.
void WRITE_CELL_CIF(int32_t& IERR);
// The atom-site loop: label, type symbol ("?" for no element), x, y, z and
// occupancy as value(esd) texts of 12 columns (a longer text whole, then a
// blank); nothing when NATOM is 0, since a CIF loop needs a row.
void WRITE_ATOMS_CIF(int32_t& IERR);
// Ends the record left open by the last atom row and closes ICIFOUT. IERR
// becomes 51 when that fails. The next block written starts a fresh file.
void END_CIF_OUTPUT(int32_t& IERR);

// STRING = the translation text of T in 0..1 as an operator writes it: a
// multiple of 1/24 within 1.0E-4 as its reduced fraction ("+1/2", "+3/8",
// "+5/12"), any other value as a decimal with 6 places ("+0.123457").
void GETFRACTION(float T, std::string& STRING);
// SYMB = the two-character symbol of element Z ("SI", "O "), two blanks for Z
// outside 1..103.
void GET_ATOM_TYPE_CHAR(int32_t Z, std::string& SYMB);

// The CIF block code of a block name (from its first to its last non-blank
// character, at most 74 characters): every character that a block code cannot hold (a
// blank, a control character, anything outside printable ASCII) becomes
// '_', and "DATA_" inside it "DATA-" (so that the data_ line is the only
// header this program's reader sees); an empty name gives "block_<NUMBER>".
std::string cif_block_code(std::string_view name, int32_t number);
// TEXT as one CIF value: as it stands when it is a plain word, else between
// quotes (an empty text gives '', and "?" and "." are quoted, since bare
// they mean unknown and inapplicable).
std::string cif_value_token(std::string_view text);

}  // namespace qm
