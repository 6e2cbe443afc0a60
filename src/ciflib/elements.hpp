// The element symbol table: chemical symbols of atomic numbers 1..92 (H to U),
// upper case, two characters each, a one-letter symbol followed by a blank.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace qm {

// The 184-character table; element Z stands in characters 2Z-1 and 2Z.
extern const char* const ELEMENTSTRING;
// The two-character symbol of atomic number IZ ("O ", "SI"); two blanks for
// IZ outside 1..92.
void GET_ELEMENT(int32_t IZ, std::string& EL);
std::string element_symbol(int32_t IZ);

}  // namespace qm
