// SORT and UNSO (the display order IPOINT by pressure or temperature, or by
// block number) and RENA (atom names changed in every block).
// Reads: STRINGIN, IFLOW, NBLOCK, DCONDITIONS, DNATOM, DATOM_NAME.
// Writes: IFLOW, IPOINT, DATOM_NAME.
#include <string>

#include "common/fortran_format.hpp"
#include "console/console.hpp"
#include "records/flow.hpp"
#include "records/records.hpp"
#include "reports/block_lists.hpp"
#include "shell/commands.hpp"

namespace qm {

namespace {

// SORT
int32_t g_sort_stage = 0;        // 0 question not shown, 1 waiting for the answer
FArray<float, MAXBLOCK> DSORT;   // sort key per block number
FArray<int32_t, MAXBLOCK> IUSED; // 1 when the block has been placed

// RENA
int32_t g_rename_stage = 0;  // 0 list and ask, 1 waiting for the old name, 2 for the new one
std::string g_sname;         // the old name, at most 10 characters
Text10 g_aname;              // the new name

int32_t blocks_in_store() { return NBLOCK > MAXBLOCK ? MAXBLOCK : NBLOCK; }

// Orders the blocks by slot KEY of DCONDITIONS (1 temperature, 2 pressure).
// Position 1 takes the lowest-numbered block with the extreme key; every later
// position the highest-numbered of the blocks left with the extreme key left.
// An empty store leaves IPOINT as it is.
void sort_display_order(int key, bool descending) {
    const int32_t nb = blocks_in_store();
    if (nb < 1) return;
    for (int32_t b = 1; b <= nb; ++b) {
        DSORT(b) = DCONDITIONS(b, key, 1);
        IUSED(b) = 0;
    }
    int32_t lowest = 1, highest = 1;
    for (int32_t b = 2; b <= nb; ++b) {
        if (DSORT(b) < DSORT(lowest)) lowest = b;
        if (DSORT(b) > DSORT(highest)) highest = b;
    }
    IPOINT(1) = descending ? highest : lowest;
    IUSED(IPOINT(1)) = 1;
    for (int32_t n = 2; n <= nb; ++n) {
        float threshold = descending ? DSORT(lowest) : DSORT(highest);
        int32_t pick = 0;
        for (int32_t b = 1; b <= nb; ++b) {
            if (IUSED(b) != 0) continue;
            if (descending ? DSORT(b) >= threshold : DSORT(b) <= threshold) {
                threshold = DSORT(b);
                pick = b;
            }
        }
        // A key that compares with nothing (not a number) still gets a place.
        for (int32_t b = 1; pick == 0 && b <= nb; ++b)
            if (IUSED(b) == 0) pick = b;
        IPOINT(n) = pick;
        IUSED(pick) = 1;
    }
}

// The text of an answer before its first blank (a tab counts as a blank).
std::string first_word(const Text80& text) {
    const std::string s = text.str();
    return s.substr(0, s.find_first_of(" \t"));
}

// Gives every atom named OLD (compared in upper case) the name NEW, in
// every block except where an atom not named OLD bears NEW already: that
// block keeps its names, with a warning.
void rename_atoms(const std::string& old_name, const Text10& new_name) {
    const std::string wanted = new_name.trimmed();
    const int32_t nb = blocks_in_store();
    for (int32_t b = 1; b <= nb; ++b) {
        int32_t first = 0;  // the first atom named OLD
        bool taken = false;
        for (int32_t a = 1; a <= DNATOM(b); ++a) {
            const std::string name = fmt::upper(DATOM_NAME(b, a).trimmed());
            if (name == old_name) {
                if (first == 0) first = a;
            } else if (name == wanted) {
                taken = true;
            }
        }
        if (first == 0) continue;
        if (taken) {
            WARNING("ATOM NAME " + wanted + " ALREADY USED IN DATA BLOCK" + fmt::I(b, 4) + ": " +
                    DATOM_NAME(b, first).trimmed() + " NOT RENAMED THERE");
            continue;
        }
        for (int32_t a = first; a <= DNATOM(b); ++a)
            if (fmt::upper(DATOM_NAME(b, a).trimmed()) == old_name) DATOM_NAME(b, a) = new_name;
    }
}

}  // namespace

void RUN_SORT(int32_t&) {
    if (IFLOW == FLOW_NONE) g_sort_stage = 0;
    IFLOW = FLOW_SORT;
    const std::string arg = STRINGIN.str();
    const bool by_t = arg.find('T') != std::string::npos;
    if (g_sort_stage == 0 && !by_t && arg.find('P') == std::string::npos) {
        SET_PROMPT("Sort by P or T, and sort direction (eg +P):");
        g_sort_stage = 1;
        return;
    }
    sort_display_order(by_t ? 1 : 2, arg.find('-') != std::string::npos);
    WRITE_OUT("PHASES HAVE BEEN SORTED:");
    SHOW_NAMES();
    IFLOW = FLOW_NONE;
    g_sort_stage = 0;
}

void RUN_UNSORT(int32_t&) {
    for (int32_t i = 1; i <= MAXBLOCK; ++i) IPOINT(i) = i;
    SHOW_NAMES();
    IFLOW = FLOW_NONE;
}

void RUN_RENAME(int32_t&) {
    if (IFLOW == FLOW_NONE) g_rename_stage = 0;
    if (g_rename_stage == 1) {
        const std::string name = first_word(STRINGIN);
        if (name.empty()) {
            SHOW_ATOMS();
            g_rename_stage = 0;
            IFLOW = FLOW_NONE;
            return;
        }
        g_sname = name.substr(0, 10);
        SET_PROMPT("Enter NEW atom name:");
        g_rename_stage = 2;
        return;
    }
    if (g_rename_stage == 2) {
        const std::string name = first_word(STRINGIN);
        if (name.empty()) {
            g_rename_stage = 0;
            IFLOW = FLOW_NONE;
            return;
        }
        g_aname.assign(name);
        rename_atoms(g_sname, g_aname);
    }
    SHOW_ATOMS();
    SET_PROMPT("Enter atom name to change (<cr> to exit):");
    g_rename_stage = 1;
    IFLOW = FLOW_RENAME;
}

}  // namespace qm
