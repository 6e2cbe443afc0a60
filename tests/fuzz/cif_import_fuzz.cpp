// libFuzzer target of the CIF import: the input is the data file, and the
// whole import runs on it (phase, bond and angle loops, the symmetry reader,
// the store with its polyhedra), console captured, no user log.
// Whatever the file holds, the import must return one of its error codes
// without a sanitizer report, a bad index of a fixed array, or an exit.
// Run: cif_import_fuzz -dict=tests/fuzz/cif.dict CORPUS_DIR
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "ciflib/cif_buffer.hpp"
#include "ciflib/cif_import.hpp"
#include "ciflib/cif_scanner.hpp"
#include "console/console.hpp"
#include "records/records.hpp"

namespace {

// The codes cif_import_image may return.
bool known_code(int32_t ierr) {
    switch (ierr) {
        case 2: case 3: case 10: case 12: case 13: case 14: case 15: case 45: case 46:
            return true;
        default:
            return false;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    using namespace qm;
    static std::string console;
    console.clear();
    LROOT = 0;
    cif_load_text(std::string_view(reinterpret_cast<const char*>(data), size), 2);
    CURRENT_DATA_BLOCK.blank();
    CLEAR_CIFATOMS();
    capture_console(&console);
    int32_t ierr = -1;
    cif_import_image(ierr);
    capture_console(nullptr);
    cif_release();
    if (!known_code(ierr) || NBLOCK < 0 || NBLOCK > MAXBLOCK) {
        std::fprintf(stderr, "cif_import_image returned IERR %d with NBLOCK %d\n", ierr, NBLOCK);
        std::abort();
    }
    return 0;
}
