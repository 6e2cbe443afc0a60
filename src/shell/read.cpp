// The READ and EXPB commands: ask for a structure file, import it into the
// store, report the blocks read and set the atom use flags (see read.hpp).
// Reads: STRINGIN. Writes: IFLOW (4 or 20 while running, 0 on return), the
// store through the imports, DATOM_USE, IREF, STORE_SERIAL.
#include <string>

#include "ciflib/cif_import.hpp"
#include "common/fortran_format.hpp"
#include "console/console.hpp"
#include "console/open_files.hpp"
#include "records/flow.hpp"
#include "records/records.hpp"
#include "reports/block_lists.hpp"
#include "shell/commands.hpp"
#include "shell/read.hpp"

namespace qm {

namespace {

bool contains(const char* word) { return STRINGIN.str().find(word) != std::string::npos; }

bool first_five_blank() { return STRINGIN.str().compare(0, 5, "     ") == 0; }

// READ or EXPB alone: the formats, with the line of format names given.
void list_formats(const char* formats) {
    WRITE_OUT_CR(1);
    WRITE_OUT(" SUPPORTED FILE FORMATS ARE: ");
    WRITE_OUT_CR(1);
    WRITE_OUT(formats);
}

// Asks for the file of type ITYPE, opens it and runs the reader that the
// command text names, then closes the file. IERR is the open's flag when the
// file could not be opened, else the reader's. False when no reader ran (the
// file could not be opened, or the text names no known reader).
bool open_and_read(int32_t itype, int32_t& ierr) {
    OPEN_INPUT(itype, ierr);
    if (ierr == 1) return false;
    ierr = 0;
    bool read = true;
    if (contains("CIF")) {
        READ_CIF_FOR_QUILLMARKER(ierr);
    } else if (contains("EXP")) {
        READ_EXP_FOR_QUILLMARKER(ierr);
    } else {
        WRITE_OUT(" OPTION NOT RECOGNISED");
        read = false;
    }
    channel_close(ICIFIN);
    return read;
}

int32_t file_type() {
    if (contains("CIF")) return 1;
    if (contains("EXP")) return 2;
    if (contains("CCSL")) return 3;
    return 0;
}

}  // namespace

// The atom use flags cover the largest block, so that atoms of a block larger
// than block 1 are not left out of bonds and CIF output.
void after_import(bool set_atom_use) {
    ++STORE_SERIAL;
    if (set_atom_use) {
        int32_t most = 0;
        for (int32_t b = 1; b <= NBLOCK; ++b)
            if (DNATOM(b) > most) most = DNATOM(b);
        for (int32_t i = 1; i <= MAXATOM; ++i) DATOM_USE(i) = i <= most ? 1 : 0;
    }
    if (IREF < 1 || IREF > NBLOCK) IREF = 1;
}

namespace {

// The report after a reader ran: a read fault, or the count and the block
// list; then the atom use flags and the reference block. An import stopped
// at a repeated block name (its warning given) holds complete blocks: they
// are reported as read.
void report_import(int32_t ierr) {
    if (ierr != 0 && ierr != 2 && ierr != CIF_ERR_REPEATED_NAME) {
        WRITE_OUT("     Error reading file");
        after_import(NBLOCK > 0);
    } else {
        WRITE_OUT(fmt::X(5) + fmt::I(NBLOCK, 3) + " Datasets read successfully:");
        SHOW_NAMES();
        after_import(true);
    }
}

}  // namespace

void READFILE() {
    IFLOW = FLOW_READ;
    if (first_five_blank()) {
        list_formats("CIF   EXP (GSAS)   CNT (CCSL)");
        IFLOW = FLOW_NONE;
        return;
    }
    int32_t type = file_type();
    if (type == 0) {
        WRITE_OUT("UNRECOGNISED FILE TYPE");
        IFLOW = FLOW_NONE;
        return;
    }
    int32_t ierr = 0;
    // The user log held for the command's lines from the file name on (the
    // header, the import, the block list), opened at its first line.
    const ScopedLogHold log(false);
    bool read = open_and_read(type, ierr);
    IFLOW = FLOW_NONE;
    // Not opened, or no reader ran (CCSL): the store is as it was and nothing
    // is reported.
    if (!read) return;
    if (NBLOCK == 0) {
        WRITE_OUT("     No data blocks read in!");
        // A file that could not be read to its end says so also when no
        // block was stored before the fault.
        if (ierr != 0 && ierr != 2) WRITE_OUT("     Error reading file");
        after_import(false);
    } else {
        report_import(ierr);
    }
}

void RUN_EXPBATCH(int32_t& IERR) {
    IFLOW = FLOW_EXPBATCH;
    if (first_five_blank()) {
        list_formats("CIF    GSAS EXP     CCSL CNT");
        IFLOW = FLOW_NONE;
        return;
    }
    const ScopedLogHold log(false);
    bool read = open_and_read(file_type(), IERR);
    IFLOW = FLOW_NONE;
    if (read) report_import(IERR);
}

}  // namespace qm
