// Element symbol table (see elements.hpp).
#include "common/elements.hpp"

#include <array>
#include <cstdint>

namespace qm {

const char* const ELEMENTSTRING =
    "H HELIBEB C N O F NENAMGALSIP S CLARK CASCTIV CRMNFECONICUZNGAGEASSEBRKRRBSRY "
    "ZRNBMOTCRURHPDAGCDINSNSBTEI XECSBALACEPRNDPMSMEUGDTBDYHOERTMYBLUHFTAW REOSIRPTAU"
    "HGTLPBBIPOATRNFRRAACTHPAU NPPUAMCMBKCFESFMMDNOLR";

void GET_ELEMENT(int32_t IZ, std::string& EL) { EL = element_symbol(IZ); }

std::string element_symbol(int32_t IZ) {
    if (IZ == DEUTERIUM) return "D ";
    if (IZ < 1 || IZ > ELEMENT_COUNT) return "  ";
    return std::string(ELEMENTSTRING + 2 * (IZ - 1), 2);
}

namespace {

// The atom type of a two-character symbol (letters A-Z or blanks) by the
// search below: the symbol itself, else the one-letter element of its first
// letter (D, deuterium, among them), and T alone (a tetrahedral site) as
// silicon.
int32_t search_atom_type(char c0, char c1) {
    if (c0 == ' ' && c1 == ' ') return 0;
    for (int32_t z = 1; z <= ELEMENT_COUNT; ++z)
        if (ELEMENTSTRING[2 * (z - 1)] == c0 && ELEMENTSTRING[2 * (z - 1) + 1] == c1) return z;
    int32_t result = 0;
    for (int32_t z = 1; z <= ELEMENT_COUNT; ++z)
        if (ELEMENTSTRING[2 * (z - 1) + 1] == ' ' && ELEMENTSTRING[2 * (z - 1)] == c0) {
            result = z;
            break;
        }
    if (c0 == 'D') result = DEUTERIUM;
    if (c0 == 'T' && c1 == ' ') result = 14;
    return result;
}

// Slot of a character of a symbol: 0 blank, 1..26 the letters.
int slot_of(char c) { return c == ' ' ? 0 : c - 'A' + 1; }

}  // namespace

int32_t atom_type_of(char c0, char c1) {
    // Every symbol searched once, on the first call.
    static const auto table = [] {
        std::array<std::array<int16_t, 27>, 27> t{};
        for (int a = 0; a < 27; ++a)
            for (int b = 0; b < 27; ++b)
                t[a][b] = static_cast<int16_t>(search_atom_type(a == 0 ? ' ' : char('A' + a - 1),
                                                               b == 0 ? ' ' : char('A' + b - 1)));
        return t;
    }();
    if (c0 < 'A' || c0 > 'Z') c0 = ' ';
    if (c1 < 'A' || c1 > 'Z') c1 = ' ';
    return table[slot_of(c0)][slot_of(c1)];
}

int32_t IGET_ATOM_TYPE(std::string& X) {
    X.resize(2, ' ');
    for (char& c : X)
        if (c < 'A' || c > 'Z') c = ' ';
    return atom_type_of(X[0], X[1]);
}

}  // namespace qm
