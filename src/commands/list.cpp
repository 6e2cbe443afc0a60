// The LIST command: the block listings, and the entry to the central-atom
// questions, whose answers come back here while LIST waits (IFLOW 5).
// Reads: STRINGIN, IOPTION, IFLOW. Writes: IFLOW, IOPTION.
#include <string>

#include "commands/commands.hpp"
#include "console/console.hpp"
#include "records/flow.hpp"
#include "records/records.hpp"
#include "reports/block_lists.hpp"
#include "reports/list_questions.hpp"

namespace qm {

namespace {

// The question of option OPTION (1..6): its first call or its answer call.
void ask(int32_t option) {
    switch (option) {
        case 1: SHOW_POLY(" "); break;
        case 2: SHOW_ANGLES(); break;
        case 3: SHOW_COORDS(); break;
        case 4: SHOW_POLYPARAMS(); break;
        case 5: SHOW_EDGES(); break;
        case 6: SHOW_POLY("SRB"); break;
        default: IFLOW = FLOW_NONE; break;
    }
}

}  // namespace

void LIST() {
    if (IFLOW != FLOW_LIST) {
        // A fresh LIST command: no question is waiting.
        IOPTION = 0;
        RESTART_LIST_QUESTIONS();
    }
    IFLOW = FLOW_LIST;
    if (IOPTION != 0) {
        ask(IOPTION);
        if (IFLOW == FLOW_NONE) IOPTION = 0;
        return;
    }
    const std::string text = STRINGIN.str();
    if (text.compare(0, 5, "     ") == 0) {
        WRITE_OUT_CR(1);
        WRITE_OUT(" OPTIONS FOR THE LIST COMMAND ARE: ");
        WRITE_OUT_CR(1);
        WRITE_OUT(std::string("CELLS     NAMES    BONDS     ANGLES") + "   EDGES   ATOMS      USE     COORDS POLY   SRB");
        IFLOW = FLOW_NONE;
        return;
    }
    // Option words in their test order; 0 lists at once, 1..6 a question.
    static const struct {
        const char* word;
        int32_t option;
    } options[] = {{"NAMES", 0}, {"USE", 0},  {"CELLS", 0}, {"BONDS", 1}, {"ANGLES", 2},
                   {"ATOMS", 0}, {"COORDS", 3}, {"POLY", 4}, {"EDGES", 5}, {"SRB", 6}};
    for (const auto& o : options) {
        if (text.find(o.word) == std::string::npos) continue;
        const std::string word = o.word;
        if (o.option != 0) {
            IOPTION = o.option;
            ask(o.option);
            return;
        }
        if (word == "CELLS") {
            SHOW_CELL();
        } else if (word == "ATOMS") {
            SHOW_ATOMS();
        } else {
            SHOW_NAMES();
        }
        IFLOW = FLOW_NONE;
        return;
    }
    WRITE_OUT(" OPTION NOT RECOGNISED");
    IFLOW = FLOW_NONE;
}

}  // namespace qm
