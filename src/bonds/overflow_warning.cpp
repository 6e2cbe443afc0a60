// The summary warning of atoms with more bonds than kept (see
// overflow_warning.hpp).
#include "bonds/overflow_warning.hpp"

#include "bonds/bond_search.hpp"
#include "common/fortran_format.hpp"
#include "common/farray.hpp"
#include "console/console.hpp"
#include "geometry/metric.hpp"
#include "records/records.hpp"

namespace qm {

namespace {

// An integer as text, without leading blanks.
std::string int_text(int32_t v) {
    // The field is 11 wide, enough for any int32_t with its sign; the blanks before the digits are
    // cut, so 42 gives "42".
    std::string s = fmt::I(v, 11);
    return s.substr(s.find_first_not_of(' '));
}

// "1 ATOM", "2 ATOMS": a count with its noun.
std::string counted(int32_t n, const char* noun) {
    std::string s = int_text(n) + " " + noun;
    // The noun is plural for every count but 1, so 0 gives "0 ATOMS".
    if (n != 1) s += "S";
    return s;
}

}  // namespace

void count_overflow(Overflow& o, int32_t ib, int32_t i, const std::string& name) {
    // A check on atoms is needed because the last block and atom start at 0 before anything is
    // counted.
    if (o.atoms > 0 && o.last_block == ib && o.last_atom == i) return;
    if (o.atoms++ == 0) {
        o.first_block = ib;
        o.first_atom = name;
    }
    // Blocks are counted on each change from the block counted last, so atoms in blocks 1, 2, 1
    // count three blocks.
    if (o.last_block != ib) ++o.blocks;
    o.last_block = ib;
    o.last_atom = i;
}

void warn_overflow(const Overflow& o, int32_t limit, const char* what, int32_t keep) {
    if (o.atoms == 0) return;
    std::string text = " " + counted(o.atoms, "ATOM") + " IN " + counted(o.blocks, "DATA BLOCK") + " HAD MORE THAN " +
                       int_text(limit) + " " + what + " IN THE WINDOW, THE FIRST ATOM " + o.first_atom +
                       " IN DATA BLOCK " + int_text(o.first_block) + ": THE NEAREST " + int_text(keep) + " KEPT";
    WARNING(text);
}

void count_shift_limit(ShiftLimit& s, int32_t ib) {
    if (s.blocks++ == 0) s.first_block = ib;
}

void warn_shift_limit(const ShiftLimit& s) {
    if (s.blocks == 0) return;
    WARNING(" THE BOND WINDOW REACHES BEYOND " + int_text(MAXSHIFT) + " CELLS ALONG AN AXIS IN " +
            counted(s.blocks, "DATA BLOCK") + ", THE FIRST DATA BLOCK " + int_text(s.first_block) +
            ": IMAGES FARTHER OUT ARE NOT SEARCHED");
}

bool WINDOW_BEYOND_SHIFTS(int32_t ib) {
    // The metric is copied from the 1-based float array into a double array for WINDOW_REACH; the
    // reach and n it fills are not used here.
    FArray<float, 3, 3> g;
    GET_METRIC(ib, g);
    double G[3][3];
    for (int j = 0; j < 3; ++j)
        for (int k = 0; k < 3; ++k) G[j][k] = g(j + 1, k + 1);
    double reach[3];
    int32_t n[3];
    return WINDOW_REACH(G, BONDMAX, reach, n);
}

}  // namespace qm
