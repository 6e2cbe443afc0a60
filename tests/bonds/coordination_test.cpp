// CALC BONDS on real files (and a block of the benchmark's kind) against an
// independent computation of every atom's coordination
// (independent/coordination.py): bond count, lengths, mean, QE, AV and
// volume, files whose labels repeat, and a window wide enough that the
// nearest 14 of many bonds are kept, with one warning.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../ciflib/cif_test_util.hpp"
#include "bonds/bonds_over_blocks.hpp"
#include "bonds/coordination_shells.hpp"
#include "commands/commands.hpp"
#include "records/records.hpp"

using namespace qm;

namespace {

// One "atom" line of the fixture: the atom's index, its label, its bond count n, a cut flag (bonds
// trimmed to the nearest 14), a tie flag, n lengths, then key/value pairs.
struct AtomRow {
    int index = 0;
    std::string label;
    int n = 0;
    bool cut = false, tie = false;
    std::vector<double> lengths;
    double mean = 0, qe = 0, av = 0, volume = 0;
    bool has_qe = false, has_av = false;
};

// One "run" line of the fixture: the file, the bond window dmin to dmax, and the atom rows that
// follow it.
struct FileRun {
    std::string file;
    float dmin = 0, dmax = 0;
    std::vector<AtomRow> atoms;
};

// Reads the fixture line by line, and the first word chooses the kind of line; each "atom" line is
// added to the most recent "run".
std::vector<FileRun> runs() {
    std::vector<FileRun> out;
    std::ifstream in(std::string(QM_TEST_DIR) + "/bonds/fixtures/coordination.txt");
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream s(line);
        std::string word;
        s >> word;
        if (word == "run") {
            out.emplace_back();
            int natom = 0;
            s >> out.back().file >> out.back().dmin >> out.back().dmax >> natom;
        } else if (word == "atom") {
            AtomRow a;
            int cut = 0, tie = 0;
            s >> a.index >> a.label >> a.n >> cut >> tie;
            a.cut = cut != 0;
            a.tie = tie != 0;
            // Exactly n lengths come before the pairs, and they must be listed in ascending order
            // because the test compares them against sorted results.
            for (int k = 0; k < a.n; ++k) {
                double d;
                s >> d;
                a.lengths.push_back(d);
            }
            std::string key, value;
            // Pairs are read until the stream runs out. A value of "-" means the value is not
            // given, so v stays 0 and has_qe or has_av stays false; for example "qe -" makes the
            // test expect a QE of 0.
            while (s >> key >> value) {
                const bool given = value != "-";
                const double v = given ? std::stod(value) : 0.0;
                if (key == "mean") a.mean = v;
                if (key == "qe") a.qe = v, a.has_qe = given;
                if (key == "av") a.av = v, a.has_av = given;
                if (key == "volume") a.volume = v;
            }
            out.back().atoms.push_back(a);
        }
    }
    return out;
}

}  // namespace

TEST(CalcBondsRealFiles, EveryAtomAgreesWithAnIndependentComputation) {
    const std::vector<FileRun> all = runs();
    ASSERT_GE(all.size(), 5u);
    for (const FileRun& r : all) {
        SCOPED_TRACE(r.file + " window " + std::to_string(r.dmin) + " " + std::to_string(r.dmax));
        // Resets the shared records before each file, so atoms and bonds from the previous run do
        // not carry over.
        init_records();
        // A file of the fixtures here, else a real file of tests/data.
        std::string path = std::string(QM_TEST_DIR) + "/bonds/fixtures/" + r.file;
        // Uses the fixture copy when it opens, otherwise falls back to the test data directory.
        if (!std::ifstream(path)) path = qm::test::data_file(r.file);
        ASSERT_EQ(qm::test::import_file(path), 2);
        ASSERT_EQ(DNATOM(1), static_cast<int>(r.atoms.size()));
        // Marks atoms 1..DNATOM(1) as used and every later slot as unused, so the bond search
        // covers exactly this file's atoms.
        for (int i = 1; i <= MAXATOM; ++i) DATOM_USE(i) = i <= DNATOM(1) ? 1 : 0;
        BONDMIN = r.dmin;
        BONDMAX = r.dmax;
        std::string console;
        // The console is captured only around the calculation, so the single warning can be
        // searched for afterwards; passing nullptr stops the capture.
        capture_console(&console);
        CALC_BONDS_ALLPHASES();
        capture_console(nullptr);

        int cut = 0;
        for (const AtomRow& a : r.atoms) {
            const int i = a.index;
            SCOPED_TRACE("atom " + std::to_string(i) + " " + DATOM_NAME(1, i).trimmed());
            // The report matches atoms by name: each atom's name is its own.
            for (int j = 1; j < i; ++j) ASSERT_NE(DATOM_NAME(1, j).str(), DATOM_NAME(1, i).str());
            ASSERT_EQ(DNBONDS(1, i), a.n);
            if (a.cut) ++cut;
            if (a.n == 0) continue;
            std::vector<double> got;
            // Column 2 holds the bond length. The search order can differ from the fixture's, so
            // the lengths are sorted before they are compared.
            for (int k = 1; k <= a.n; ++k) got.push_back(DBONDS(1, i, k, 2));
            std::sort(got.begin(), got.end());
            for (int k = 0; k < a.n; ++k) EXPECT_NEAR(got[k], a.lengths[k], 2e-5) << "length " << k + 1;
            EXPECT_NEAR(POLYHEDRON(1, i, 1), a.mean, 2e-5);
            EXPECT_NEAR(POLYHEDRON(1, i, 2), a.has_qe ? a.qe : 0.0, 2e-5);
            // The AV tolerance grows with the value; for example, an AV of 100 allows 1e-3 + 1e-3
            // = 2e-3.
            EXPECT_NEAR(POLYHEDRON(1, i, 3), a.has_av ? a.av : 0.0, 1e-3 + 1e-5 * a.av);
            // For atoms flagged as tied, the volume is not checked; their lengths, mean, QE and AV
            // still are.
            if (!a.tie) {
                EXPECT_NEAR(POLYHEDRON(1, i, 4), a.volume, 1e-5 * a.volume + 1e-6);
            }
        }
        // One warning for all atoms whose bonds were cut to the nearest 14.
        const std::string what = "HAD MORE THAN 14 BONDS IN THE WINDOW";
        std::size_t at = console.find(what);
        if (cut == 0) {
            EXPECT_EQ(at, std::string::npos);
        } else {
            ASSERT_NE(at, std::string::npos);
            // A second search, starting just past the first match, must fail, so the warning
            // appears exactly once.
            EXPECT_EQ(console.find(what, at + 1), std::string::npos);
            // With cut = 3 this reads " 3 ATOMS IN 1 DATA BLOCK HAD MORE THAN 14 BONDS IN THE
            // WINDOW, THE FIRST ATOM <atom 1's name> IN DATA BLOCK 1: THE NEAREST 14 KEPT"; the
            // name is always that of atom 1 of the block.
            const std::string line = " " + std::to_string(cut) + (cut == 1 ? " ATOM" : " ATOMS") + " IN 1 DATA BLOCK " + what +
                                     ", THE FIRST ATOM " + DATOM_NAME(1, 1).trimmed() +
                                     " IN DATA BLOCK 1: THE NEAREST 14 KEPT\n";
            // The warning line must directly follow the banner line; on failure, the first 400
            // characters of the console are printed.
            EXPECT_NE(console.find(" **********WARNING**********\n" + line), std::string::npos) << console.substr(0, 400);
        }
    }
}
