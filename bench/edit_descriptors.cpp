// Time of the edit descriptors and of console records: the fields of a bond
// report (F8.4, F8.3, F9.3, I3, E12.4), one whole report row, and WRITE_OUT
// of such rows to the console (standard output sent to /dev/null) and the
// user log.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "common/fields_in_place.hpp"
#include "common/fortran_format.hpp"
#include "console/console.hpp"
#include "records/records.hpp"

namespace {

// Report-like values: bond lengths, angles, volumes, pressures.
std::vector<float> values() {
    std::vector<float> v;
    unsigned s = 12345u;
    for (int k = 0; k < 4096; ++k) {
        s = s * 1103515245u + 12345u;
        const float u = static_cast<float>((s >> 8) & 0xFFFFu) / 65536.0f;
        switch (k % 4) {
            case 0: v.push_back(1.5f + u); break;              // bond length
            case 1: v.push_back(90.0f + 60.0f * u); break;     // angle
            case 2: v.push_back(20.0f * u); break;             // volume
            default: v.push_back(-0.5f + u * 1.0e-3f); break;  // small, signed
        }
    }
    return v;
}

void BM_F8_4(benchmark::State& state) {
    const std::vector<float> v = values();
    std::size_t k = 0;
    for (auto _ : state) {
        std::string s = qm::fmt::F(v[k++ & 4095], 8, 4);
        benchmark::DoNotOptimize(s);
    }
}
BENCHMARK(BM_F8_4);

void BM_F9_3(benchmark::State& state) {
    const std::vector<float> v = values();
    std::size_t k = 0;
    for (auto _ : state) {
        std::string s = qm::fmt::F(v[k++ & 4095], 9, 3);
        benchmark::DoNotOptimize(s);
    }
}
BENCHMARK(BM_F9_3);

void BM_I3(benchmark::State& state) {
    int k = 0;
    for (auto _ : state) {
        std::string s = qm::fmt::I(k++ % 15, 3);
        benchmark::DoNotOptimize(s);
    }
}
BENCHMARK(BM_I3);

void BM_E12_4(benchmark::State& state) {
    const std::vector<float> v = values();
    std::size_t k = 0;
    for (auto _ : state) {
        std::string s = qm::fmt::E(v[k++ & 4095], 12, 4);
        benchmark::DoNotOptimize(s);
    }
}
BENCHMARK(BM_E12_4);

// One row of the block-one bond report: pressure, temperature, six bonds,
// the count and four polyhedron fields, as WRITE_BONDS1 composes it.
std::string report_row(const std::vector<float>& v, std::size_t k) {
    using namespace qm::fmt;
    std::string rec = X(2) + F(v[k & 4095], 9, 3) + F(v[(k + 1) & 4095], 9, 3);
    for (int b = 0; b < 6; ++b) rec += F(v[(k + 2 + b) & 4095], 8, 4);
    rec += I(6, 3);
    rec += F(v[(k + 8) & 4095], 8, 4) + F(v[(k + 9) & 4095], 8, 4);
    rec += F(v[(k + 10) & 4095], 8, 3) + F(v[(k + 11) & 4095], 8, 3);
    return rec;
}

void BM_ReportRow(benchmark::State& state) {
    const std::vector<float> v = values();
    std::size_t k = 0;
    for (auto _ : state) {
        std::string rec = report_row(v, k);
        k += 12;
        benchmark::DoNotOptimize(rec);
    }
}
BENCHMARK(BM_ReportRow);

// The same row appended field by field to a kept record.
void BM_ReportRowAppended(benchmark::State& state) {
    using namespace qm::fmt;
    const std::vector<float> v = values();
    std::size_t k = 0;
    std::string rec;
    for (auto _ : state) {
        rec.assign(2, ' ');
        append_F(rec, v[k & 4095], 9, 3);
        append_F(rec, v[(k + 1) & 4095], 9, 3);
        for (int b = 0; b < 6; ++b) append_F(rec, v[(k + 2 + b) & 4095], 8, 4);
        append_I(rec, 6, 3);
        append_F(rec, v[(k + 8) & 4095], 8, 4);
        append_F(rec, v[(k + 9) & 4095], 8, 4);
        append_F(rec, v[(k + 10) & 4095], 8, 3);
        append_F(rec, v[(k + 11) & 4095], 8, 3);
        k += 12;
        benchmark::DoNotOptimize(rec);
    }
}
BENCHMARK(BM_ReportRowAppended);

// The same row written in place, as the block-one report writes it: the
// fields known when compiled (put_F<W, D>, put_I<W>), into one buffer.
void BM_ReportRowInPlace(benchmark::State& state) {
    using namespace qm::fmt;
    const std::vector<float> v = values();
    std::size_t k = 0;
    char row[160];
    for (auto _ : state) {
        char* out = row;
        *out++ = ' ';
        out = put_F<9, 3>(out, v[k & 4095]);
        out = put_F<9, 3>(out, v[(k + 1) & 4095]);
        for (int b = 0; b < 6; ++b) out = put_F<8, 4>(out, v[(k + 2 + b) & 4095]);
        out = put_I<3>(out, 6);
        out = put_F<8, 4>(out, v[(k + 8) & 4095]);
        out = put_F<8, 4>(out, v[(k + 9) & 4095]);
        out = put_F<8, 3>(out, v[(k + 10) & 4095]);
        out = put_F<8, 3>(out, v[(k + 11) & 4095]);
        k += 12;
        benchmark::DoNotOptimize(row);
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_ReportRowInPlace);

// WRITE_OUT of report rows: the console (to /dev/null) and the user log held
// open, as the central-atom reports keep it.
void BM_WriteOutRow(benchmark::State& state) {
    const std::vector<float> v = values();
    char dir[] = "/tmp/qm_bench_fmt_XXXXXX";
    if (!mkdtemp(dir)) { state.SkipWithError("no temporary folder"); return; }
    const std::string old = get_current_dir_name();
    if (chdir(dir) != 0) { state.SkipWithError("no temporary folder"); return; }
    // The console goes to /dev/null while the benchmark runs.
    std::fflush(stdout);
    const int saved = dup(STDOUT_FILENO);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    close(null);
    qm::ROOT_NAME.assign("bench");
    qm::LROOT = 5;
    qm::log_hold_begin();
    std::size_t k = 0;
    for (auto _ : state) {
        qm::WRITE_OUT(report_row(v, k));
        k += 12;
    }
    qm::log_hold_end();
    std::fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);
    qm::LROOT = 0;
    std::remove("bench.LOG");
    if (chdir(old.c_str()) != 0) return;
    rmdir(dir);
}
BENCHMARK(BM_WriteOutRow);

}  // namespace

BENCHMARK_MAIN();
