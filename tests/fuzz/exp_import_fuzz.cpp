// libFuzzer target of the GSAS EXP import: an input that starts with a digit
// 1..9 and a line end has that digit typed at the phase question and the rest
// as the data file; any other input is the data file whole, phase 1. The
// whole import reads it (sections, cell, atoms, space-group records, the
// store).
// Whatever the file holds, the import must return one of its codes with a
// store within its extents, without a sanitizer report or a bad index.
// Run: exp_import_fuzz -dict=tests/fuzz/exp.dict CORPUS_DIR
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "ciflib/cif_import.hpp"
#include "ciflib/exp_import.hpp"
#include "console/console.hpp"
#include "fuzz_support.hpp"
#include "records/records.hpp"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    qm_fuzz::enter_work_folder("qm_exp_fuzz");
    qm::set_session_end(qm_fuzz::end_session);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    using namespace qm;
    char phase = '1';
    if (size >= 2 && data[0] >= '1' && data[0] <= '9' && data[1] == '\n') {
        phase = static_cast<char>(data[0]);
        data += 2;
        size -= 2;
    }
    qm_fuzz::write_input_file("input.EXP", data, size);
    static std::string console;
    console.clear();
    LROOT = 0;
    std::istringstream keys(std::string(1, phase) + "\n");
    set_keyboard(&keys);
    capture_console(&console);
    ICIFIN = 3;
    int32_t ierr = -1;
    if (!channel_open(3, "input.EXP", "r")) std::abort();
    try {
        READ_EXP_FOR_QUILLMARKER(ierr);
    } catch (const qm_fuzz::SessionEnd&) {
        std::fprintf(stderr, "the EXP import asked the phase question twice\n");
        std::abort();
    }
    channel_close(3);
    capture_console(nullptr);
    set_keyboard(nullptr);
    bool bad = !(ierr == 0 || ierr == 1 || ierr == 2 || ierr == 10 || ierr == 15) || NBLOCK < 0 || NBLOCK > MAXBLOCK;
    for (int32_t b = 1; !bad && b <= NBLOCK; ++b) bad = DNATOM(b) < 0 || DNATOM(b) > MAXATOM;
    if (bad) {
        std::fprintf(stderr, "READ_EXP_FOR_QUILLMARKER returned IERR %d with NBLOCK %d\n", ierr, NBLOCK);
        std::abort();
    }
    return 0;
}
