// WRIT: the option word picks the file written (see commands.hpp).
#include <cstdio>
#include <string>

#include "ciflib/cif_export.hpp"
#include "commands/commands.hpp"
#include "console/console.hpp"
#include "console/open_files.hpp"
#include "records/flow.hpp"
#include "records/records.hpp"
#include "reports/write_files.hpp"

namespace qm {

namespace {

// WRIT CIF with no block stored: no file is created.
constexpr const char* NO_BLOCKS_TO_WRITE = " NO DATA BLOCKS STORED: NO NEW CIF WRITTEN";

// The option text (upper case) holds WORD.
bool has_word(const char* word) { return STRINGIN.str().find(word) != std::string::npos; }

}  // namespace

void WRITE_DATA() {
    IFLOW = FLOW_NONE;
    if (STRINGIN.str().compare(0, 5, "     ") == 0) {
        WRITE_OUT_CR(1);
        WRITE_OUT(" OPTIONS FOR THE WRITE COMMAND ARE: ");
        WRITE_OUT_CR(1);
        WRITE_OUT("BONDS     CCSL      ANGLES    METRIC" "CIF   ");
        return;
    }
    CONVERT(STRINGIN);
    if (has_word("BONDS")) {
        WRITE_BONDS_TO_FILE();
    } else if (has_word("CCSL")) {
        // Nothing: no file and no message.
    } else if (has_word("ANGLES")) {
        WRITE_ANGLES_TO_FILE();
    } else if (has_word("METRIC")) {
        WRITE_TO_METRIC();
    } else if (has_word("CIF")) {
        // An empty store would give an empty file: no name is asked for.
        if (NBLOCK <= 0) {
            WRITE_OUT(NO_BLOCKS_TO_WRITE);
            return;
        }
        int32_t ierr = 0;
        OPEN_CIFOUT(ierr);
        if (ierr != 0) return;
        WRITE_CIF_FOR_QUILLMARKER(ierr);
        if (ierr == 0) {
            WRITE_OUT(" NEW CIF WRITTEN");
            return;
        }
        // A record that could not be written (a full disk): the file would
        // hold part of the store. It is removed, so that the name is free for
        // the next try; this run created it, so nothing of the user's goes.
        const std::string& name = new_cif_name();
        if (std::remove(name.c_str()) == 0) WRITE_OUT(" ERROR WRITING CIF NAMED: " + name + ": THE FILE IS REMOVED");
        else WRITE_OUT(" NEW CIF WRITTEN WITH ERRORS");
    } else {
        WRITE_OUT(" OPTION NOT RECOGNISED");
    }
}

}  // namespace qm
