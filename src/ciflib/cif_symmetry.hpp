// The CIF symmetry reader: the space-group symmetry of the block in hand into
// the working symmetry tables, from the block's list of x,y,z operators
// (closed into a group by products, centring translations kept apart as
// centring vectors), else from its Hermann-Mauguin symbol.
// Reads: the line image (cif_scanner.hpp), CURRENT_DATA_BLOCK.
// Writes: SYM, TRANS, ALAT, NOP, NLAT, NCENT, SYMINV_STATE, SPGP_SYMBOL;
// WARNING for operator rows that are skipped and operator lists refused.
#pragma once
#include <cstdint>
#include <string_view>

#include "ciflib/cif_scanner.hpp"

namespace qm {

// The block's symmetry: the operator loop when it gives at least one valid
// operator, else the quoted symbol (_symmetry_space_group_name_H-M, or
// _space_group_name_H-M_alt when that name is absent), else P 1 with a
// WARNING that names the block and quotes the space-group number or Hall
// symbol the block gives, if any (these are not read); that warning is kept
// for cif_give_p1_warning, which the import calls when it stores the block,
// so that a block it refuses is not said to be stored. Blanks beside a
// slash and repeated blanks of the symbol are dropped first. The symbol
// goes to SPGP_SYMBOL either way, except a symbol that is refused (the block
// without operators is then stored in P 1, with a WARNING): SPGP_SYMBOL is
// then "P 1", the symbol of the tables. A symbol is refused so also when the
// block's Hall symbol names origin choice 1 or rhombohedral axes, which the
// symbol would not be read in. IERR 0 when the block has a symbol line,
// else the code on which that search ended (2, 4, 3); 16 when the operator
// list goes beyond 48 operators or 4 centring vectors (after a WARNING naming
// the block; the tables are then incomplete).
void READ_SYMMETRY_CIF(int32_t& IERR);
// Gives the WARNING of READ_SYMMETRY_CIF for the block read last that it is
// stored in P 1, once; nothing when that block has operators or a symbol.
void cif_give_p1_warning();
// The operator loop: a loop of _space_group_symop_* or _symmetry_equiv_pos_*
// columns that holds the x,y,z column (slot 1 of ISEQ). IERR 0, 5, 13, or
// 4/2 when the header runs into the next block or the end of the file.
void READ_SYMLOOP_HEADER_CIF(CifLoopMap& ISEQ, int32_t& ILOOP, int32_t& IERR);
// The operator rows: the x,y,z column of each row (the whole line when the
// loop has one column) to READ_SYMOP. NVALID counts the operators accepted;
// an invalid row is skipped with a WARNING. IERR the code the rows ended on
// (0, 2, 4, 3), or 16 at a list beyond the limits.
void READ_SYMMETRY_XYZ_CIF(const CifLoopMap& ISEQ, int32_t ILOOP, int32_t& IERR, int32_t& NVALID);
// The quoted symbol of the block into SPGP_SYMBOL (first 20 characters; blank
// when none). IERR 0 when the data-name line was found, else the GETLINE code
// that ended the search.
void READ_SPACEGROUP_CIF(int32_t& IERR);
// Adds the operator written in SYMSTRING and everything it generates with the
// operators held to the working tables. IERR 0; 1 when the text is no valid
// operator (nothing added); 16 when the group would need more than 48
// operators (REASON 1) or more than 4 centring vectors (REASON 2).
void READ_SYMOP(std::string_view SYMSTRING, int32_t& IERR, int32_t& REASON);
// Parses an operator text such as "-x+1/2, y, 5/12-z" or "x+0.25,y,z":
// R(row, column) the rotation, T the translation as written (not reduced).
// False when a component is missing, a coefficient stands before x, y or z,
// a number is malformed or the rotation's determinant is not +1 or -1.
bool parse_symop(std::string_view TEXT, float R[3][3], float T[3]);

}  // namespace qm
