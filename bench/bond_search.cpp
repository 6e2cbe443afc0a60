// The bond search as CALC BONDS drives it (every centre, every partner,
// window 0.01-3.0 A) over 500 generated blocks of 200 atoms: triclinic P -1,
// the 48 operators of P m -3 m, and F m -3 m (48 operators, 4 centring
// vectors). Cells are sized for about 18 A^3 per atom of the full cell, and
// each block is the first one with its cell and atoms moved slightly, as in a
// pressure series. The plain loop-by-loop search runs on the first blocks of
// the same series for comparison.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "../tests/bonds/bonds_fixture.hpp"
#include "bonds/bond_search.hpp"
#include "records/records.hpp"

namespace {

constexpr int NBLOCKS = 500;
constexpr int NATOMS = 200;
constexpr float DMIN = 0.01f, DMAX = 3.0f;

struct Block {
    float cell[6];
    float xyz[NATOMS][3];
};

struct Lcg {
    uint64_t s;
    double next() {
        s = s * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<double>(s >> 11) / 9007199254740992.0;
    }
};

enum Group { P_1, PM_3M, FM_3M };

void load_symmetry(Group g) {
    using namespace bondtest;
    Op inv{{{{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}}}, {0, 0, 0}};
    if (g == P_1) set_symmetry({identity_op(), inv}, {{0, 0, 0}});
    if (g == PM_3M) set_symmetry(cubic_48(), {{0, 0, 0}});
    if (g == FM_3M) set_symmetry(cubic_48(), f_centring());
}

const std::vector<Block>& series(Group g) {
    static std::vector<Block> made[3];
    std::vector<Block>& b = made[g];
    if (!b.empty()) return b;
    // Images of one atom in the full cell, and a cell of 18 A^3 per atom.
    const double per_cell = g == P_1 ? 2 : (g == PM_3M ? 48 : 192);
    const double volume = 18.0 * NATOMS * per_cell;
    float base[6];
    if (g == P_1) {
        const float ang[3] = {84.0f, 97.0f, 101.0f};
        const double d2r = 3.14159265358979323846 / 180.0;
        const double ca = std::cos(ang[0] * d2r), cb = std::cos(ang[1] * d2r), cg = std::cos(ang[2] * d2r);
        const double f = std::sqrt(1 - ca * ca - cb * cb - cg * cg + 2 * ca * cb * cg);
        const double unit = std::cbrt(volume / (0.9 * 1.0 * 1.15 * f));
        base[0] = static_cast<float>(0.9 * unit);
        base[1] = static_cast<float>(1.0 * unit);
        base[2] = static_cast<float>(1.15 * unit);
        for (int k = 0; k < 3; ++k) base[3 + k] = ang[k];
    } else {
        const float a = static_cast<float>(std::cbrt(volume));
        base[0] = base[1] = base[2] = a;
        base[3] = base[4] = base[5] = 90.0f;
    }
    Lcg rng{0x5eed0000ULL + static_cast<uint64_t>(g)};
    float start[NATOMS][3];
    for (auto& p : start)
        for (float& v : p) v = static_cast<float>(rng.next());
    b.resize(NBLOCKS);
    for (int n = 0; n < NBLOCKS; ++n) {
        const float squeeze = 1.0f - 0.00002f * static_cast<float>(n);
        for (int k = 0; k < 3; ++k) b[n].cell[k] = base[k] * squeeze;
        for (int k = 3; k < 6; ++k) b[n].cell[k] = base[k];
        for (int i = 0; i < NATOMS; ++i)
            for (int k = 0; k < 3; ++k)
                b[n].xyz[i][k] = start[i][k] + static_cast<float>(0.002 * (rng.next() - 0.5));
    }
    return b;
}

// The working cell and atom list of one block, as the callers load them.
void load_block(const Block& b) {
    for (int i = 1; i <= 3; ++i) {
        qm::CELL(i, 1, 1) = b.cell[i - 1];
        const float ang = b.cell[i + 2] * 0.017453292f;
        qm::CELL(i, 2, 1) = std::cos(ang);
        qm::CELL(i, 3, 1) = std::sin(ang);
    }
    qm::NX = NATOMS;
    for (int n = 1; n <= NATOMS; ++n)
        for (int k = 1; k <= 3; ++k) qm::X(k, n) = b.xyz[n - 1][k - 1];
}

void run(benchmark::State& state, Group g, bool plain) {
    const std::vector<Block>& blocks = series(g);
    load_symmetry(g);
    const int nblocks = static_cast<int>(state.range(0));
    bondtest::LiteralSearch literal;
    int64_t bonds = 0;
    for (auto _ : state) {
        bonds = 0;
        for (int ib = 1; ib <= nblocks; ++ib) {
            load_block(blocks[ib - 1]);
            for (int I = 1; I <= NATOMS; ++I) {
                qm::NBONDS(I) = 0;
                if (plain) {
                    literal.start(I);
                    for (int J = 1; J <= NATOMS; ++J) literal.new_bond(I, J, DMIN, DMAX);
                } else {
                    qm::NEW_BOND_START(ib, I);
                    for (int J = 1; J <= NATOMS; ++J) qm::NEW_BOND(I, J, DMIN, DMAX);
                }
                bonds += qm::NBONDS(I);
            }
        }
        benchmark::DoNotOptimize(qm::BONDS.data());
    }
    state.counters["blocks"] = nblocks;
    state.counters["bonds"] = static_cast<double>(bonds);
    state.counters["per_block"] = benchmark::Counter(
        static_cast<double>(nblocks), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The same through the index, as CALC BONDS drives it: the index once per
// block, then per centre in use every partner and the nearest 14 distinct.
void run_indexed(benchmark::State& state, Group g, float dmin, float dmax) {
    const std::vector<Block>& blocks = series(g);
    load_symmetry(g);
    const int nblocks = static_cast<int>(state.range(0));
    int64_t bonds = 0;
    for (auto _ : state) {
        bonds = 0;
        for (int ib = 1; ib <= nblocks; ++ib) {
            load_block(blocks[ib - 1]);
            for (int J = 1; J <= NATOMS; ++J) qm::DATOM_USE(J) = 1;
            qm::NEW_BOND_INDEX(NATOMS, dmax);
            for (int I = 1; I <= NATOMS; ++I) {
                qm::NEW_BOND_START(ib, I);
                qm::NBONDS(I) = 0;
                qm::NEW_BONDS_ALL(I, NATOMS, dmin, dmax);
                qm::NEAREST_DISTINCT_BONDS(I, 14);
                bonds += qm::NBONDS(I);
            }
        }
        benchmark::DoNotOptimize(qm::BONDS.data());
    }
    state.counters["blocks"] = nblocks;
    state.counters["bonds"] = static_cast<double>(bonds);
}

void BM_BondSearch_P_1(benchmark::State& s) { run(s, P_1, false); }
void BM_IndexedSearch_P_1(benchmark::State& s) { run_indexed(s, P_1, DMIN, DMAX); }
void BM_IndexedSearch_P_1_narrow(benchmark::State& s) { run_indexed(s, P_1, 1.8f, 2.2f); }
void BM_IndexedSearch_Fm_3m(benchmark::State& s) { run_indexed(s, FM_3M, DMIN, DMAX); }
void BM_BondSearch_Pm_3m(benchmark::State& s) { run(s, PM_3M, false); }
void BM_BondSearch_Fm_3m(benchmark::State& s) { run(s, FM_3M, false); }
void BM_PlainLoops_P_1(benchmark::State& s) { run(s, P_1, true); }
void BM_PlainLoops_Pm_3m(benchmark::State& s) { run(s, PM_3M, true); }
void BM_PlainLoops_Fm_3m(benchmark::State& s) { run(s, FM_3M, true); }

}  // namespace

BENCHMARK(BM_IndexedSearch_P_1)->Arg(NBLOCKS)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(9);
BENCHMARK(BM_IndexedSearch_P_1_narrow)->Arg(NBLOCKS)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(9);
BENCHMARK(BM_IndexedSearch_Fm_3m)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(BM_BondSearch_P_1)->Arg(NBLOCKS)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(BM_BondSearch_Pm_3m)->Arg(NBLOCKS)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(BM_BondSearch_Fm_3m)->Arg(NBLOCKS)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PlainLoops_P_1)->Arg(50)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PlainLoops_Pm_3m)->Arg(5)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PlainLoops_Fm_3m)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
