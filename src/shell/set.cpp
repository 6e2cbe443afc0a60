// The SET command and its dialogues (see set.hpp).
#include "shell/set.hpp"

#include <string>

#include "common/fortran_format.hpp"
#include "console/console.hpp"
#include "records/flow.hpp"
#include "records/records.hpp"
#include "reports/block_lists.hpp"
#include "shell/commands.hpp"

namespace qm {

namespace {

int g_bondl_stage = 0;      // 0 question not shown yet, 1 waiting for the answer
int g_reference_stage = 0;  // the same for the reference question

bool contains(const Text80& text, const char* word) {
    return text.str().find(word) != std::string::npos;
}

// The argument counts as empty when its first five characters are blank.
bool first_five_blank(const Text80& text) { return text.str().compare(0, 5, "     ") == 0; }

}  // namespace

void SET_DIALOGUES_RESTART() {
    g_bondl_stage = 0;
    g_reference_stage = 0;
}

void SET_BONDL(int32_t& IFINISH) {
    if (g_bondl_stage == 0) {
        IFINISH = 0;
        SET_PROMPT("Enter bond-length min & max <" + fmt::F(BONDMIN, 4, 2) + "," +
                   fmt::F(BONDMAX, 4, 2) + ">:");
        g_bondl_stage = 1;
        return;
    }
    // The answer is read only when its first run of five blanks starts in
    // column 4 or later: an empty or one- or two-character answer keeps the
    // window.
    std::size_t run = STRINGIN.str().find("     ");
    if (run != std::string::npos && run + 1 >= 4) {
        float v[2];
        // An answer that cannot be read keeps the window as it was.
        if (fmt::read_fixed_reals(STRINGIN.str(), 2, 10, v)) {
            BONDMIN = v[0];
            BONDMAX = v[1];
            if (BONDMAX < BONDMIN) {
                float t = BONDMIN;
                BONDMIN = BONDMAX;
                BONDMAX = t;
                if (BONDMIN < 0.01f) BONDMIN = 0.01f;
            }
        }
    }
    g_bondl_stage = 0;
    IFINISH = 1;
}

void SET_REFERENCE(int32_t& IFINISH) {
    for (;;) {
        if (g_reference_stage == 0) {
            IFINISH = 0;
            SET_PROMPT(std::string("Enter number of reference datablock") + " (0 for default, ? for list):");
            g_reference_stage = 1;
            return;
        }
        if (contains(STRINGIN, "?")) {
            WRITE_OUT("THE DATABLOCKS ARE: ");
            SHOW_NAMES();
            g_reference_stage = 0;
            continue;
        }
        // An 80-character answer without five blanks in a row keeps IREF.
        if (STRINGIN.str().find("     ") != std::string::npos) {
            int32_t IREFTEMP = 0;
            if (!fmt::read_free_int(STRINGIN.str(), IREFTEMP)) {
                g_reference_stage = 0;
                continue;
            }
            if (IREFTEMP >= 1 && IREFTEMP <= NBLOCK) {
                IREF = IREFTEMP;
                IUSE(IREF) = 1;
            } else if (IREFTEMP == 0) {
                IREF = 1;
                IUSE(1) = 1;
            } else {
                g_reference_stage = 0;
                continue;
            }
        }
        g_reference_stage = 0;
        SHOW_REF();
        IFINISH = 1;
        return;
    }
}

void RUN_SET(int32_t&) {
    if (IFLOW == FLOW_NONE) {
        // A fresh SET command: both dialogues start from their question.
        SET_DIALOGUES_RESTART();
        IOPTION = 0;
    }
    if (first_five_blank(STRINGIN) && IOPTION == 0) {
        WRITE_OUT_CR(1);
        WRITE_OUT(" OPTIONS FOR THE SET COMMAND ARE: ");
        WRITE_OUT_CR(1);
        WRITE_OUT(std::string("BONDL   ") + "REF     " + "   ");
        return;
    }
    IFLOW = FLOW_SET;
    int32_t IFINISH = 0;
    if (contains(STRINGIN, "BONDL") || IOPTION == 1) {
        SET_BONDL(IFINISH);
        IOPTION = 1;
    } else if (contains(STRINGIN, "REF") || IOPTION == 2) {
        SET_REFERENCE(IFINISH);
        IOPTION = 2;
    } else {
        WRITE_OUT(" OPTION NOT RECOGNISED");
        IFINISH = 1;
    }
    if (IFINISH == 1) {
        IOPTION = 0;
        IFLOW = FLOW_NONE;
    }
}

}  // namespace qm
