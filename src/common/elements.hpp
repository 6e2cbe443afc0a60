// The element symbol table: chemical symbols of atomic numbers 1..103 (H to Lr),
// upper case, two characters each, a one-letter symbol followed by a blank;
// the lookup of a type symbol and the symbol of an atomic number.
// Reads and writes no shared record.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace qm {

// The number of elements of the table.
constexpr int32_t ELEMENT_COUNT = 103;
// The 206-character table; element Z stands in characters 2Z-1 and 2Z.
extern const char* const ELEMENTSTRING;
// The two-character symbol of atomic number IZ ("O ", "SI"); two blanks for
// IZ outside 1..103.
void GET_ELEMENT(int32_t IZ, std::string& EL);
std::string element_symbol(int32_t IZ);
// Atomic number 1..103 of the two-character type symbol X, 0 when not
// recognised. X is changed in place: each character that is not a letter A-Z
// becomes a blank (X is made two characters long first). A two-letter symbol
// of the table wins, then a one-letter element of the first letter; "T" alone
// (a tetrahedral site) reads as silicon.
int32_t IGET_ATOM_TYPE(std::string& X);
// IGET_ATOM_TYPE of the symbol C0 C1, without a text to change.
int32_t atom_type_of(char C0, char C1);

}  // namespace qm
