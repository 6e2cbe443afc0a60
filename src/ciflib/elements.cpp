// Element symbol table (see elements.hpp).
#include "ciflib/elements.hpp"

namespace qm {

// Two characters per atomic number, element Z at offset 2*(Z-1); both lookups below index the
// table this way.
const char* const ELEMENTSTRING =
    "H HELIBEB C N O F NENAMGALSIP S CLARK CASCTIV CRMNFECONICUZNGAGEASSEBRKRRBSRY "
    "ZRNBMOTCRURHPDAGCDINSNSBTEI XECSBALACEPRNDPMSMEUGDTBDYHOERTMYBLUHFTAW REOSIRPTAU"
    "HGTLPBBIPOATRNFRRAACTHPAU ";

void GET_ELEMENT(int32_t IZ, std::string& EL) { EL = element_symbol(IZ); }

std::string element_symbol(int32_t IZ) {
    // Z outside 1..92 (0, 93, negative) gives two blanks.
    if (IZ < 1 || IZ > 92) return "  ";
    return std::string(ELEMENTSTRING + 2 * (IZ - 1), 2);
}

int32_t IGET_ATOM_TYPE(std::string& X) {
    // X is changed in place: it is cut or padded to two characters, and any non-upper-case
    // character becomes a blank, so "Si" becomes "S ".
    X.resize(2, ' ');
    for (char& c : X)
        if (c < 'A' || c > 'Z') c = ' ';
    if (X[0] == ' ' && X[1] == ' ') return 0;
    for (int32_t z = 1; z <= 92; ++z)
        if (ELEMENTSTRING[2 * (z - 1)] == X[0] && ELEMENTSTRING[2 * (z - 1) + 1] == X[1]) return z;
    // With no exact pair, X falls back to the first one-letter entry whose letter equals X[0].
    int32_t result = 0;
    for (int32_t z = 1; z <= 92; ++z)
        if (ELEMENTSTRING[2 * (z - 1) + 1] == ' ' && ELEMENTSTRING[2 * (z - 1)] == X[0]) {
            result = z;
            break;
        }
    // A lone "T" gives 14, whatever the search found.
    if (X[0] == 'T' && X[1] == ' ') result = 14;
    return result;
}

}  // namespace qm
