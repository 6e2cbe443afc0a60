// SYMM: the "SYMMETRY>" sub-dialogue, which hands each line to its option
// CHECK, ADD or APPLY (see commands.hpp and symm.hpp).
#include <string>

#include "commands/commands.hpp"
#include "commands/symm.hpp"
#include "console/console.hpp"
#include "records/flow.hpp"
#include "records/records.hpp"

namespace qm {

namespace {

bool contains(const std::string& text, const char* word) { return text.find(word) != std::string::npos; }

}  // namespace

// The first call, while IFLOW is FLOW_NONE, only opens the sub-dialogue and its prompt; each later
// call handles one typed line. While a CHECK or ADD question waits (IOPTION 1 or 2), that option
// gets the line before any word is matched.
void RUN_SYMM(int32_t& IERR) {
    if (IFLOW == FLOW_NONE) {
        IFLOW = FLOW_SYMM;
        IOPTION = 0;
        SET_PROMPT("SYMMETRY>");
        return;
    }
    const std::string line = STRINGIN.str();
    // A blank line leaves SYMM and puts CHECK and ADD back at their first step, even while one of
    // their questions waits.
    if (STRINGIN.is_blank()) {
        IFLOW = FLOW_NONE;
        IOPTION = 0;
        SYMM_DIALOGUE_RESTART();
        return;
    }
    if (IOPTION == 1) {
        RUN_CHECKSYM(IERR);
    } else if (IOPTION == 2) {
        RUN_ADDSYM(IERR);
    } else if (contains(line, "EXIT")) {
        IFLOW = FLOW_NONE;
        IOPTION = 0;
        return;
    } else if (contains(line, "HELP")) {
        WRITE_OUT(" Symmetry commands are: HELP EXIT CHECK ADD APPLY");
    } else if (contains(line, "CHECK")) {
        IOPTION = 1;
        RUN_CHECKSYM(IERR);
    } else if (contains(line, "ADD")) {
        // ADD sets IOPTION to 2 itself when it asks a question, whereas CHECK is given IOPTION 1
        // before it runs.
        RUN_ADDSYM(IERR);
    } else if (contains(line, "APPLY")) {
        RUN_APPLYSYM(IERR);
    } else {
        WRITE_OUT("OPTION NOT RECOGNISED");
        IFLOW = FLOW_NONE;
        IOPTION = 0;
        return;
    }
    // The SYMMETRY> prompt comes back only when no option question waits; otherwise the option's
    // own prompt stays.
    if (IOPTION == 0) SET_PROMPT("SYMMETRY>");
}

}  // namespace qm
