// The CALC command: option dispatch and the BONDS, POLY and TORS front ends
// (see calc.hpp; the DHKL dialogue is a file of its own).
#include "shell/calc.hpp"

#include <string>

#include "commands/commands.hpp"
#include "common/fortran_format.hpp"
#include "console/console.hpp"
#include "records/flow.hpp"
#include "records/records.hpp"
#include "shell/commands.hpp"
#include "shell/set.hpp"

namespace qm {

namespace {

bool contains(const char* word) { return STRINGIN.str().find(word) != std::string::npos; }

// Window dialogue, then the bond code framed by its two messages.
void bond_front_end(int32_t imess, void (*run)()) {
    int32_t IFINISH = 0;
    SET_BONDL(IFINISH);
    if (IFINISH == 0) return;
    if (imess == 1)
        WRITE_OUT(" CALCULATING BONDS BETWEEN " + fmt::F(BONDMIN, 5, 2) + " AND " + fmt::F(BONDMAX, 5, 2));
    run();
    if (imess == 1) WRITE_OUT(" BOND CALCULATION COMPLETE");
    IFLOW = FLOW_NONE;
}

}  // namespace

void RUN_CALC_BONDS(int32_t IMESS) { bond_front_end(IMESS, CALC_BONDS_ALLPHASES); }

void RUN_CALC_POLY(int32_t IMESS) { bond_front_end(IMESS, CALC_POLY_ALLPHASES); }

void RUN_CALC_TORSIONS(int32_t) { IFLOW = FLOW_NONE; }

void RUN_CALC(int32_t&) {
    if (IFLOW == FLOW_NONE) {
        // A fresh CALC command: the window and index dialogues start from
        // their questions, even after one was left by another option word.
        SET_DIALOGUES_RESTART();
        RESTART_CALC_DHKL();
        IOPTION = 0;
    }
    CONVERT(STRINGIN);
    if (STRINGIN.str().compare(0, 5, "     ") == 0 && IOPTION == 0) {
        WRITE_OUT_CR(1);
        WRITE_OUT(" OPTIONS FOR THE CALC COMMAND ARE: ");
        WRITE_OUT_CR(1);
        WRITE_OUT(std::string("BONDS  ANGLES POLY  TORS   DHKL") + "   ");
        return;
    }
    IFLOW = FLOW_CALC;
    if (contains("BONDS") || IOPTION == 1) {
        RUN_CALC_BONDS(1);
        IOPTION = 1;
    } else if (contains("ANGLES") || IOPTION == 2) {
        IFLOW = FLOW_NONE;
    } else if (contains("TORS") || IOPTION == 3) {
        RUN_CALC_TORSIONS(0);
        IOPTION = 3;
    } else if (contains("DHKL") || IOPTION == 4) {
        RUN_CALC_DHKL();
        IOPTION = 4;
    } else if (contains("POLY") || IOPTION == 5) {
        RUN_CALC_POLY(1);
        IOPTION = 5;
    } else {
        WRITE_OUT(" OPTION NOT RECOGNISED");
        IFLOW = FLOW_NONE;
    }
    if (IFLOW == FLOW_NONE) IOPTION = 0;
}

}  // namespace qm
