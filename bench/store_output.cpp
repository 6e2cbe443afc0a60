// Time of two outputs over a full store of 500 blocks, read from a generated
// series: WRIT CIF's export of every block (its block-code check looks each
// code up in a set of the codes written), and SYMM APPLY on blocks of 50
// atoms in C -1, whose coordinate listing of 200 atoms across 500 blocks
// goes to the console and the user log (held open for the listing).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include <unistd.h>

#include "cif_series_gen.hpp"
#include "ciflib/cif_export.hpp"
#include "ciflib/cif_import.hpp"
#include "commands/symm.hpp"
#include "console/console.hpp"
#include "records/records.hpp"

namespace {

std::string temp_path(const char* stem, const char* ext) {
    return "/tmp/qm_bench_" + std::string(stem) + std::to_string(static_cast<long>(::getpid())) + ext;
}

// Reads a generated series of BLOCKS blocks of ATOMS atoms into the store.
bool load_series(int blocks, int atoms) {
    const std::string file = temp_path("store_", ".cif");
    const std::string text = qm::bench::make_cif_series(blocks, atoms);
    FILE* f = std::fopen(file.c_str(), "w");
    if (!f) return false;
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    qm::ICIFIN = 3;
    int32_t ierr = 0;
    if (qm::channel_open(3, file, "r")) {
        qm::READ_CIF_FOR_QUILLMARKER(ierr);
        qm::channel_close(3);
    }
    std::remove(file.c_str());
    for (int i = 1; i <= qm::MAXATOM; ++i) qm::DATOM_USE(i) = 1;
    return ierr == 2 && qm::NBLOCK == blocks;
}

void BM_WriteCifOfFullStore(benchmark::State& state) {
    if (!load_series(500, 200)) {
        state.SkipWithError("import failed");
        return;
    }
    const std::string out = temp_path("export_", ".cif");
    for (auto _ : state) {
        std::remove(out.c_str());
        qm::ICIFOUT = 29;
        if (!qm::channel_open(29, out, "wx")) {
            state.SkipWithError("cannot create the new CIF");
            break;
        }
        int32_t ierr = 0;
        qm::WRITE_CIF_FOR_QUILLMARKER(ierr);
        benchmark::DoNotOptimize(ierr);
    }
    std::remove(out.c_str());
}
BENCHMARK(BM_WriteCifOfFullStore)->Unit(benchmark::kMillisecond);

void BM_SymmApplyListingWithLog(benchmark::State& state) {
    if (!load_series(500, 50)) {
        state.SkipWithError("import failed");
        return;
    }
    const std::string stem = temp_path("apply_", "");
    qm::ROOT_NAME.assign(stem);
    qm::LROOT = static_cast<int32_t>(stem.size());
    std::string console;
    qm::capture_console(&console);
    for (auto _ : state) {
        // After the first pass every block is in P 1 and keeps its 200 atoms.
        console.clear();
        int32_t ierr = 0;
        qm::RUN_APPLYSYM(ierr);
        benchmark::DoNotOptimize(console.size());
    }
    qm::capture_console(nullptr);
    std::remove((stem + ".LOG").c_str());
    qm::LROOT = 0;
}
BENCHMARK(BM_SymmApplyListingWithLog)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    qm::init_records();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
