// USE and OMIT (the block use flags IUSE of listed block numbers) and DEL and
// UNDE (the atom use flags DATOM_USE of the atom numbers whose names in
// block 1 contain a typed text).
// Reads: STRINGIN, IFLOW, NBLOCK, DNATOM, DATOM_NAME.
// Writes: IFLOW, IUSE, DATOM_USE.
#include <string>

#include "common/fortran_format.hpp"
#include "console/console.hpp"
#include "records/flow.hpp"
#include "records/records.hpp"
#include "reports/block_lists.hpp"
#include "shell/commands.hpp"

namespace qm {

namespace {

// One of the twins USE and OMIT.
struct BlockFlagCommand {
    int32_t flow;          // IFLOW while the question waits
    int32_t value;         // the IUSE value written
    const char* question;  // asked first and after every list applied
};
const BlockFlagCommand USE_COMMAND = {FLOW_USE, 1, "USE: Enter List Nos>"};
const BlockFlagCommand OMIT_COMMAND = {FLOW_OMIT, 0, "OMIT: Enter List Nos>"};

FArray<int32_t, MAXBLOCK> ITLIST;  // the block numbers of the list just read; 0 ends it

int32_t blocks_in_store() { return NBLOCK > MAXBLOCK ? MAXBLOCK : NBLOCK; }

// Reads a block list from STRINGIN into ITLIST and checks it; on a fault
// shows the question that names it and returns false.
bool read_block_list() {
    ITLIST.clear();
    const char* fault = nullptr;
    if (!fmt::read_free_int_list(STRINGIN.str(), &ITLIST(1), MAXBLOCK)) {
        fault = "Error reading your input - try again:";
    } else {
        for (int32_t i = 1; i <= MAXBLOCK && !fault; ++i)
            if (ITLIST(i) > MAXBLOCK || ITLIST(i) < -MAXBLOCK) fault = "Input exceeds max list number - try again:";
        if (!fault && ITLIST(1) <= 0) fault = "First input number invalid - try again:";
    }
    if (fault) SET_PROMPT(fault);
    return fault == nullptr;
}

// Writes VALUE into IUSE of the listed blocks: a positive entry names a block,
// a negative one ends a range that starts at the magnitude of the entry
// before it; the first 0 ends the list. Blocks outside 1..NBLOCK are skipped.
void apply_block_list(int32_t value) {
    const int32_t nb = blocks_in_store();
    for (int32_t i = 1; i <= MAXBLOCK; ++i) {
        const int32_t n = ITLIST(i);
        if (n == 0) break;
        if (n > 0) {
            if (n <= nb) IUSE(n) = value;
            continue;
        }
        const int32_t prev = ITLIST(i - 1);  // i > 1: the first entry is positive
        const int32_t from = prev < 0 ? -prev : prev;
        const int32_t to = -n < nb ? -n : nb;
        for (int32_t b = from; b <= to; ++b) IUSE(b) = value;
    }
}

void run_block_flag(const BlockFlagCommand& cmd) {
    if (STRINGIN.str().compare(0, 5, "     ") == 0) {
        if (IFLOW == FLOW_NONE) {
            IFLOW = cmd.flow;
            SET_PROMPT(cmd.question);
        } else {
            IFLOW = FLOW_NONE;
            SHOW_NAMES();
        }
        return;
    }
    const bool answer = IFLOW == cmd.flow;
    if (!read_block_list()) {
        IFLOW = cmd.flow;
        return;
    }
    apply_block_list(cmd.value);
    if (answer) {
        SET_PROMPT(cmd.question);
    } else {
        SHOW_NAMES();
    }
}

// One of the twins DEL and UNDE.
struct AtomFlagCommand {
    int32_t flow;           // IFLOW while the question waits
    int32_t value;          // the DATOM_USE value written
    const char* first;      // the first question
    const char* repeated;   // the question after every answer
    int32_t* stage;         // 0 question not yet shown, 1 waiting
};
int32_t g_delete_stage = 0;
int32_t g_undelete_stage = 0;
const AtomFlagCommand DELETE_COMMAND = {FLOW_DELETE, 0, "Enter an atom name to delete:",
                                        "DELETE ATOMS> Enter central atom name:", &g_delete_stage};
const AtomFlagCommand UNDELETE_COMMAND = {FLOW_UNDELETE, 1, "Enter an atom name to use:",
                                          "UNDELETE ATOMS> Enter central atom name:", &g_undelete_stage};

void run_atom_flag(const AtomFlagCommand& cmd) {
    int32_t& stage = *cmd.stage;
    if (IFLOW == FLOW_NONE) stage = 0;
    if (stage == 0) {
        SET_PROMPT(cmd.first);
        stage = 1;
        IFLOW = cmd.flow;
        return;
    }
    // The typed text with its leading blanks, without its trailing ones.
    const std::string typed = STRINGIN.trimmed();
    if (typed.empty()) {
        stage = 0;
        IFLOW = FLOW_NONE;
        return;
    }
    if (blocks_in_store() >= 1) {
        for (int32_t a = 1; a <= DNATOM(1); ++a) {
            const std::string ANAME = fmt::upper(DATOM_NAME(1, a).str());
            if (ANAME.find(typed) != std::string::npos) DATOM_USE(a) = cmd.value;
        }
    }
    WRITE_OUT_CR(1);
    SET_PROMPT(cmd.repeated);
}

}  // namespace

void RUN_USE(int32_t&) { run_block_flag(USE_COMMAND); }
void RUN_OMIT(int32_t&) { run_block_flag(OMIT_COMMAND); }
void RUN_DELETE(int32_t&) { run_atom_flag(DELETE_COMMAND); }
void RUN_UNDELETE(int32_t&) { run_atom_flag(UNDELETE_COMMAND); }

}  // namespace qm
