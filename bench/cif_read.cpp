// Time of READ CIF on a generated series of 500 blocks of 200 atoms (about
// 5.6 MB). Also runs as a plain program:
//   bench_cif_read --write FILE   writes the series to FILE
//   bench_cif_read --read FILE    imports FILE once and prints the time
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include <unistd.h>

#include "cif_series_gen.hpp"
#include "ciflib/cif_import.hpp"
#include "console/console.hpp"
#include "records/records.hpp"

namespace {

// Imports FILE on channel 3 once; returns the import's code.
int32_t import_file(const std::string& file) {
    qm::ICIFIN = 3;
    if (!qm::channel_open(3, file, "r")) return -1;
    int32_t ierr = 0;
    qm::READ_CIF_FOR_QUILLMARKER(ierr);
    qm::channel_close(3);
    return ierr;
}

std::string g_series;  // the generated file, made on first use

std::string series_file() {
    std::string& name = g_series;
    if (name.empty()) {
        name = "/tmp/qm_bench_series_" + std::to_string(static_cast<long>(::getpid())) + ".cif";
        const std::string text = qm::bench::make_cif_series(500, 200);
        FILE* f = std::fopen(name.c_str(), "w");
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
    return name;
}

void BM_ReadCifSeries(benchmark::State& state) {
    const std::string file = series_file();
    for (auto _ : state) {
        int32_t ierr = import_file(file);
        if (ierr != 2 || qm::NBLOCK != 500) state.SkipWithError("import failed");
        benchmark::DoNotOptimize(qm::NBLOCK);
    }
}
BENCHMARK(BM_ReadCifSeries)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    qm::init_records();
    if (argc == 3 && std::strcmp(argv[1], "--write") == 0) {
        const std::string text = qm::bench::make_cif_series(500, 200);
        FILE* f = std::fopen(argv[2], "w");
        if (!f) return 1;
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
        return 0;
    }
    if (argc == 3 && std::strcmp(argv[1], "--read") == 0) {
        auto t0 = std::chrono::steady_clock::now();
        int32_t ierr = import_file(argv[2]);
        auto t1 = std::chrono::steady_clock::now();
        std::cout << "IERR " << ierr << ", " << qm::NBLOCK << " blocks, "
                  << std::chrono::duration<double>(t1 - t0).count() << " s\n";
        return ierr == 2 ? 0 : 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!g_series.empty()) std::remove(g_series.c_str());
    return 0;
}
