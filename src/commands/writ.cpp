// WRIT: the option word picks the file written (see commands.hpp).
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
        int32_t ierr = 0;
        OPEN_CIFOUT(ierr);
        if (ierr != 0) return;
        WRITE_CIF_FOR_QUILLMARKER(ierr);
        WRITE_OUT(ierr == 0 ? " NEW CIF WRITTEN" : " NEW CIF WRITTEN WITH ERRORS");
    } else {
        WRITE_OUT(" OPTION NOT RECOGNISED");
    }
}

}  // namespace qm
