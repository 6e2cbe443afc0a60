// The GSAS experiment-file (EXP) import: the phase question, the section
// reader that fills the one-phase buffer from the records of one phase, and
// the temperature found in a title text. READ_EXP_FOR_QUILLMARKER itself is
// declared with the CIF import in cif_import.hpp.
// Reads: the data file on channel ICIFIN (80-column records; a longer line
// counts by its first 80 columns; lines end at LF, CR LF or a CR alone).
// Writes: the one-phase buffer (NATOM, ATOM_NAME, ATOM_TYPE, ATOM_XYZ,
// ATOM_OCC, UNITCELL, CONDITIONS), CURRENT_DATA_BLOCK and, at a space-group
// record, the working symmetry tables; the import writes the store as the
// CIF import does (BLOCKNAME, DCELL, RCELL, DCONDITIONS, DNATOM, DATOM_*,
// DATA_SYMMETRY, DSPGP_SYMBOL blank, DNBONDS, DNANGLES, POLYHEDRON, IUSE,
// IPOINT, NBLOCK, IREF).
#pragma once
#include <cstdint>
#include <string_view>

namespace qm {

// Error codes of the EXP reader: 0 the section ended at a ZZZZZZ record, 2 the
// end of the file, 1 a line that cannot be read or a cell or atom number
// field that is not an F10.0 number or not finite (1.0E+39), 10 a 201st atom
// record in one section.
constexpr int32_t EXP_ERR_READ = 1;
constexpr int32_t EXP_ERR_ATOMS = 10;

// Asks " Input phase number required:" on the console (not logged) until an
// answer holds a whole number 1..9 as its first item; blank lines are passed
// over. End of input ends the session.
int32_t ask_exp_phase();

// Reads the records of the open data file up to the end of the next section
// into the one-phase buffer (cleared first): the title (DESCR, HNAM) as block
// name and temperature, and for phase IPHASE (records "CRS" IPHASE in columns
// 1-10) the cell with its esds, the atoms (label, element, x, y, z,
// occupancy) and the space-group symbol, which is loaded into the working
// symmetry tables at once (an unsupported symbol loads P 1, with a warning).
// An atom record that ends before its label field is no atom (WARNING).
// IERR as the codes above.
void READ_ONEPHASE_EXP(int32_t IPHASE, int32_t& IERR);

// TEMP = the number standing before the first K of INSTRING (its first 80
// columns) that has one, else before the first such C, blanks, points and
// the letters O and o passed over: the whole number with its decimals
// ("298.15 K", "5 K", "773oK"). A K or C that a word goes on from ("Cu Ka",
// "Corundum") is no unit, and a single digit against a letter before it
// ("Fe3C") is no number of degrees. 0 when none is found.
void EXTRACT_TEMP_EXP(std::string_view INSTRING, float& TEMP);
// The same rule for a histogram title (HNAM): "Bank 2 298K" gives 298, a
// title without such a number 0.
void EXTRACT_TEMP_EXP_HNAM(std::string_view INSTRING, float& TEMP);

}  // namespace qm
