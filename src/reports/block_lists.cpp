// The shared block listings (see block_lists.hpp).
#include "reports/block_lists.hpp"

#include "common/fortran_format.hpp"
#include "console/console.hpp"
#include "records/records.hpp"

namespace qm {

using fmt::A;
using fmt::F;
using fmt::I;

// The prefix is 30 characters wide (3 + 2 + 10 + 1 + 6 + 1 + 7): temperature is condition field 1
// and pressure field 2, each the value and not its esd (third index 1).
std::string block_line_start(int32_t b) {
    return I(b, 3) + ": " + A(BLOCKNAME(b).str().substr(0, 10), 10) + fmt::X(1) +
           F(DCONDITIONS(b, 1, 1), 6, 1) + fmt::X(1) + F(DCONDITIONS(b, 2, 1), 7, 3);
}

void SHOW_NAMES() {
    WRITE_OUT_CR(2);
    WRITE_OUT("    BLOCKNAME  T       P      USE");
    for (int32_t i = 1; i <= NBLOCK; ++i) {
        int32_t b = IPOINT(i);
        // Lines follow display order through IPOINT, so line i shows block IPOINT(i), not block i;
        // the use flag is appended as I5.
        WRITE_OUT(block_line_start(b) + I(IUSE(b), 5));
    }
    SHOW_REF();
}

void SHOW_REF() {
    WRITE_OUT_CR(1);
    WRITE_OUT("CURRENT REFERENCE DATA BLOCK IS:");
    // An empty store (a READ that stored no block) has no reference block:
    // its block 1 holds nothing read.
    if (IREF >= 1 && IREF <= NBLOCK) WRITE_OUT(block_line_start(IREF));
    else WRITE_OUT("  NONE: NO DATA BLOCKS STORED");
    WRITE_OUT_CR(1);
}

void SHOW_CELL() {
    WRITE_OUT_CR(2);
    WRITE_OUT(std::string("    BLOCKNAME   T      P      A         B         C") +
              "      ALPHA   BETA     GAMMA         V");
    for (int32_t i = 1; i <= NBLOCK; ++i) {
        int32_t b = IPOINT(i);
        std::string line = block_line_start(b);
        // The three edges take F9.4, the three angles F8.3, and the seventh entry (the volume)
        // F9.3.
        for (int k = 1; k <= 3; ++k) line += F(DCELL(b, k, 1), 9, 4);
        for (int k = 4; k <= 6; ++k) line += F(DCELL(b, k, 1), 8, 3);
        line += F(DCELL(b, 7, 1), 9, 3);
        WRITE_OUT(line);
    }
}

void SHOW_ATOMS() {
    WRITE_OUT_CR(2);
    WRITE_OUT("  CURRENT ATOM NAMES (* MEANS DELETED):");
    WRITE_OUT("        BLOCKNAME  T      P      ATOM NAMES");
    // The deleted mark reads DATOM_USE by atom number alone, so an atom number is marked alike in
    // every block.
    auto pair = [](int32_t b, int32_t j) {
        return std::string(DATOM_USE(j) == 0 ? "*" : " ") + A(DATOM_NAME(b, j).str(), 10);
    };
    for (int32_t i = 1; i <= NBLOCK; ++i) {
        int32_t b = IPOINT(i);
        int32_t n = DNATOM(b);
        // The first line takes all names when there are at most ten, else eight: 11 atoms give 8
        // names, then a continuation line with 3; 0 atoms give the prefix alone.
        int32_t k = n <= 10 ? n : 8;
        std::string line = block_line_start(b) + fmt::X(3);
        for (int32_t j = 1; j <= k; ++j) line += pair(b, j);
        WRITE_OUT(line);
        int32_t done = k;
        while (done < n) {
            line = fmt::X(30);
            // Each continuation line takes up to eight more names, the last line stopping at n.
            int32_t last = done + 8 < n ? done + 8 : n;
            for (int32_t j = done + 1; j <= last; ++j) line += pair(b, j);
            WRITE_OUT(line);
            done = last;
        }
    }
    WRITE_OUT_CR(2);
}

}  // namespace qm
