// The READ and EXPB commands: ask for a structure file, import it into the
// store, report the blocks read and set the atom use flags (see read.hpp).
// Reads: STRINGIN. Writes: IFLOW (4 or 20 while running, 0 on return), the
// store through the imports, DATOM_USE, IREF.
#include <string>

#include "ciflib/cif_import.hpp"
#include "common/fortran_format.hpp"
#include "console/console.hpp"
#include "console/open_files.hpp"
#include "records/records.hpp"
#include "reports/block_lists.hpp"
#include "shell/handlers.hpp"
#include "shell/read.hpp"

namespace qm {

namespace {

bool contains(const char* word) { return STRINGIN.str().find(word) != std::string::npos; }

bool first_five_blank() { return STRINGIN.str().compare(0, 5, "     ") == 0; }

// Runs the reader that the command text names; false when none fits.
bool run_reader(int32_t& ierr) {
    if (contains("CIF")) {
        READ_CIF_FOR_QUILLMARKER(ierr);
    } else if (contains("EXP")) {
        READ_EXP_FOR_QUILLMARKER(ierr);
    } else {
        WRITE_OUT(" OPTION NOT RECOGNISED");
        return false;
    }
    return true;
}

int32_t file_type() {
    if (contains("CIF")) return 1;
    if (contains("EXP")) return 2;
    if (contains("CCSL")) return 3;
    return 0;
}

std::string success_line() { return fmt::X(5) + fmt::I(NBLOCK, 3) + " Datasets read successfully:"; }

}  // namespace

// The atom use flags cover the largest block, so that atoms of a block larger
// than block 1 are not left out of bonds and CIF output.
void after_import(bool set_atom_use) {
    if (set_atom_use) {
        int32_t most = 0;
        for (int32_t b = 1; b <= NBLOCK; ++b)
            if (DNATOM(b) > most) most = DNATOM(b);
        for (int32_t i = 1; i <= MAXATOM; ++i) DATOM_USE(i) = i <= most ? 1 : 0;
    }
    if (IREF < 1 || IREF > NBLOCK) IREF = 1;
}

void READFILE() {
    IFLOW = 4;
    if (first_five_blank()) {
        WRITE_OUT_CR(1);
        WRITE_OUT(" SUPPORTED FILE FORMATS ARE: ");
        WRITE_OUT_CR(1);
        WRITE_OUT("CIF   EXP (GSAS)   CNT (CCSL)");
        IFLOW = 0;
        return;
    }
    int32_t type = file_type();
    if (type == 0) {
        WRITE_OUT("UNRECOGNISED FILE TYPE");
        IFLOW = 0;
        return;
    }
    int32_t ierr = 0;
    OPEN_INPUT(type, ierr);
    if (ierr == 1) {
        IFLOW = 0;
        return;
    }
    ierr = 0;
    bool read = run_reader(ierr);
    channel_close(ICIFIN);
    IFLOW = 0;
    // No reader ran (CCSL): the store is as it was and nothing is reported.
    if (!read) return;
    if (NBLOCK == 0) {
        WRITE_OUT("     No data blocks read in!");
        // A file that could not be read to its end says so also when no
        // block was stored before the fault.
        if (ierr != 0 && ierr != 2) WRITE_OUT("     Error reading file");
        after_import(false);
    } else if (ierr != 0 && ierr != 2) {
        WRITE_OUT("     Error reading file");
        after_import(true);
    } else {
        WRITE_OUT(success_line());
        SHOW_NAMES();
        after_import(true);
    }
}

void RUN_EXPBATCH(int32_t& IERR) {
    IFLOW = 20;
    if (first_five_blank()) {
        WRITE_OUT_CR(1);
        WRITE_OUT(" SUPPORTED FILE FORMATS ARE: ");
        WRITE_OUT_CR(1);
        WRITE_OUT("CIF    GSAS EXP     CCSL CNT");
        IFLOW = 0;
        return;
    }
    OPEN_INPUT(file_type(), IERR);
    if (IERR == 1) {
        IFLOW = 0;
        return;
    }
    IERR = 0;
    bool read = run_reader(IERR);
    channel_close(ICIFIN);
    IFLOW = 0;
    if (!read) return;
    if (IERR != 0 && IERR != 2) {
        WRITE_OUT("     Error reading file");
        after_import(NBLOCK > 0);
    } else {
        WRITE_OUT(success_line());
        SHOW_NAMES();
        after_import(true);
    }
}

}  // namespace qm
