// The element symbol table: chemical symbols of atomic numbers 1..103 (H to Lr),
// upper case, two characters each, a one-letter symbol followed by a blank;
// the lookup of a type symbol and the symbol of an atom type. An atom type is
// an atomic number, or DEUTERIUM, whose element is hydrogen (element_of).
// Reads and writes no shared record.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace qm {

// The number of elements of the table.
constexpr int32_t ELEMENT_COUNT = 103;
// The atom type of deuterium (type symbol D): a type of its own, beyond the
// atomic numbers, so that an atom keeps its symbol D in listings and written
// files; its element is hydrogen.
constexpr int32_t DEUTERIUM = 1001;
// The 206-character table; element Z stands in characters 2Z-1 and 2Z.
extern const char* const ELEMENTSTRING;
// The two-character symbol of atom type IZ ("O ", "SI", "D " for DEUTERIUM);
// two blanks for any other IZ outside 1..103.
void GET_ELEMENT(int32_t IZ, std::string& EL);
std::string element_symbol(int32_t IZ);
// The element (atomic number) of atom type IZ: 1 for DEUTERIUM, else IZ.
constexpr int32_t element_of(int32_t IZ) { return IZ == DEUTERIUM ? 1 : IZ; }
// Atom type of the two-character type symbol X: an atomic number 1..103,
// DEUTERIUM, or 0 when not recognised. X is changed in place: each character
// that is not a letter A-Z becomes a blank (X is made two characters long
// first). A two-letter symbol of the table wins, then a one-letter element of
// the first letter, D counted among them (D1, DW: deuterium); "T" alone (a
// tetrahedral site) reads as silicon.
int32_t IGET_ATOM_TYPE(std::string& X);
// IGET_ATOM_TYPE of the symbol C0 C1, without a text to change.
int32_t atom_type_of(char C0, char C1);

}  // namespace qm
