// SYMM ADD: imposes the group of the last check on the blocks it processed
// (see symm.hpp).
#include <string>

#include "commands/symm.hpp"
#include "console/console.hpp"
#include "geometry/block_copy.hpp"
#include "records/records.hpp"
#include "reports/block_lists.hpp"
#include "symmetry/symbol.hpp"
#include "symmetry/transfer.hpp"

namespace qm {

namespace {

// Step of the ADD dialogue: 0 starts it, 1 the answer to the Proceed
// question is expected, 2 the answer to the AVE/F question.
int32_t IADD_STAGE = 0;

bool contains(const std::string& text, const char* word) { return text.find(word) != std::string::npos; }

// True when the marks of the last check belong to the atoms as they are now.
bool check_still_fits() { return LAST_CHECK.done && LAST_CHECK.serial == STORE_SERIAL; }

// Keeps the representatives of every block in use that the last check
// processed, each moved to its average position first when AVERAGE, and
// stores the tested group and its symbol in the block.
void impose(bool average) {
    // The group comes from the symbol the check used, whatever the working
    // tables have held since.
    Text20 spg = LAST_CHECK.symbol;
    int32_t ierr = 0;
    SYMMETRY_FROM_SYMBOL(spg, ierr);
    if (ierr != 0) return;
    const int32_t nb = NBLOCK < MAXBLOCK ? NBLOCK : MAXBLOCK;
    for (int32_t B = 1; B <= nb; ++B) {
        if (IUSE(B) != 1 || LAST_CHECK.processed(B) != 1) continue;
        const int32_t n0 = DNATOM(B);
        int32_t J = 0;
        for (int32_t iatom = 1; iatom <= n0; ++iatom) {
            if (IEQUIV(B, iatom) != 0) continue;
            ++J;
            if (average)
                for (int k = 1; k <= 3; ++k) DATOM_XYZ(B, iatom, k, 1) = AVEPOS(B, iatom, k);
            OVERWRITE_ATOM(B, iatom, B, J);
            // The use flags are one per atom number: they follow block 1.
            if (B == 1) DATOM_USE(J) = DATOM_USE(iatom);
        }
        if (J < n0) {
            DNATOM(B) = J;
            // The stored bonds, angles and polyhedra name the old numbers.
            forget_atom_bonds(B, n0);
            // Numbers freed in block 1 are in use again, as after a READ.
            if (B == 1)
                for (int32_t i = J + 1; i <= n0; ++i) DATOM_USE(i) = 1;
        }
        TRANSFER_SYM_FROM_CCSL(B);
        DSPGP_SYMBOL(B) = LAST_CHECK.symbol;
    }
}

// After either variant: the marks are used up, the atoms are listed.
void finish_add() {
    const int32_t nb = NBLOCK < MAXBLOCK ? NBLOCK : MAXBLOCK;
    for (int32_t B = 1; B <= nb; ++B)
        for (int32_t i = 1; i <= MAXATOM; ++i) IEQUIV(B, i) = 0;
    LAST_CHECK.done = false;
    ++STORE_SERIAL;
    SHOW_ATOMS();
}

}  // namespace

void ADDSYM_FIRST_ATOMS() { impose(false); }
void ADDSYM_AVE_ATOMS() { impose(true); }

void ADDSYM_RESTART() { IADD_STAGE = 0; }

void RUN_ADDSYM(int32_t&) {
    const std::string answer = STRINGIN.str();
    if (IADD_STAGE == 0) {
        if (!check_still_fits()) {
            WARNING("NO SYMMETRY CHECK SINCE THE ATOMS WERE LAST READ OR CHANGED: NOTHING ADDED");
            IOPTION = 0;
            return;
        }
        WRITE_OUT_CR(1);
        WRITE_OUT("SETSYM UTILITY to impose space group " + LAST_CHECK.symbol.str() + " from checksym.");
        SET_PROMPT("     Proceed? <Yes>");
        IADD_STAGE = 1;
        IOPTION = 2;
        return;
    }
    if (IADD_STAGE == 1) {
        if (contains(answer, "NO")) {
            IOPTION = 0;
            IADD_STAGE = 0;
            return;
        }
        SET_PROMPT("Average atom positions or take first? <AVE/F>");
        IADD_STAGE = 2;
        return;
    }
    if (contains(answer, "AVE")) {
        ADDSYM_AVE_ATOMS();
    } else if (contains(answer, "F")) {
        ADDSYM_FIRST_ATOMS();
    } else {
        WRITE_OUT("No atoms changed");
        IOPTION = 0;
        IADD_STAGE = 0;
        return;
    }
    finish_add();
    IOPTION = 0;
    IADD_STAGE = 0;
}

}  // namespace qm
