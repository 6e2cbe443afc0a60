// libFuzzer target of the reader of tilt-instruction files: the input is the
// file, read as TSET reads it (500 vectors of 40 slots). The reader must give
// one of its codes, at most 500 vectors (a 501st line ends the read), and
// only finite slot values within +-90 degrees, without a sanitizer report or a bad index.
// Run: tilt_file_fuzz CORPUS_DIR
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "console/console.hpp"
#include "feldspar/tilt_file.hpp"
#include "fuzz_support.hpp"
#include "records/records.hpp"

namespace {
constexpr int32_t SLOTS = 40;
constexpr int32_t VECTORS = 500;
float g_tilts[SLOTS * VECTORS];
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    qm_fuzz::enter_work_folder("qm_tilt_fuzz");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    using namespace qm;
    qm_fuzz::write_input_file("input.tlt", data, size);
    static std::string console;
    console.clear();
    LROOT = 0;
    capture_console(&console);
    if (!channel_open(56, "input.tlt", "r")) std::abort();
    int32_t nsets = -1, ierr = -1;
    READ_TILTS_FILE(56, g_tilts, SLOTS, VECTORS, nsets, ierr);
    channel_close(56);
    capture_console(nullptr);
    bool bad = ierr < 0 || ierr > 2 || nsets < 0 || nsets > VECTORS + 1;
    const int32_t filled = nsets < VECTORS ? nsets : VECTORS;
    for (int32_t k = 0; !bad && k < SLOTS * filled; ++k) bad = !std::isfinite(g_tilts[k]) || std::fabs(g_tilts[k]) > 90.0f;
    if (bad) {
        std::fprintf(stderr, "READ_TILTS_FILE returned IERR %d with %d vectors\n", ierr, nsets);
        std::abort();
    }
    return 0;
}
