// The table of space-group symbols that the interpreter reads as written: the
// short symbols of the 230 types, the monoclinic and orthorhombic settings and
// cell choices, centred triclinic and further centred cells, the cubic
// symbols written with 3 for -3, and the symbols that may carry the suffix of
// the setting read (":2" origin choice 2, ":H" hexagonal axes), written with
// it. Every entry gives its group exactly; a full
// symbol is read through its short symbol (CHECK_SYMBOL).
// Reads and writes no record.
#pragma once
#include <span>
#include <string_view>

namespace qm {

// Every symbol of the table: lattice letter in upper case, then the fields in
// lower case, one blank between parts, a setting suffix as a last part;
// monoclinic symbols with three fields.
std::span<const std::string_view> SYMBOL_TABLE();

// True when SYMBOL, written as the table writes it, is in the table.
bool IN_SYMBOL_TABLE(std::string_view symbol);

}  // namespace qm
