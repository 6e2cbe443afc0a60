// The SYMM command typed at the prompt: the SYMMETRY> dialogue, CHECK, ADD
// and APPLY, on real files of tests/data and on small stores filled
// directly. Expected reports, positions and multiplicities come from
// make_symm_check_expected.py and make_symm_apply_expected.py (gemmi and
// spglib), never from the program.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "../geometry/store_fixture.hpp"
#include "../shell/shell_fixture.hpp"
#include "commands/symm.hpp"
#include "common/fortran_format.hpp"
#include "feldspar/tilt_driver.hpp"
#include "geometry/metric.hpp"
#include "geometry/symop_iterator.hpp"
#include "records/records.hpp"
#include "symmetry/symbol.hpp"
#include "symmetry/transfer.hpp"

using namespace qm;

namespace {

const std::string TEST_DIR = std::string(QM_TEST_DIR) + "/symmetry";
const std::string DATA_CIF = std::string(QM_TEST_DATA) + "/cif";
const std::string DATA_EXP = std::string(QM_TEST_DATA) + "/exp";

std::vector<std::string> read_lines(const std::string& path) {
    std::ifstream f(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(f, line);) lines.push_back(line);
    return lines;
}

// The lines of an expected file between the line HEAD and the next line
// that is all capitals (a section name) or the end.
std::vector<std::string> section(const std::vector<std::string>& lines, const std::string& head) {
    std::vector<std::string> out;
    bool in = false;
    for (const std::string& l : lines) {
        const bool name = !l.empty() && std::all_of(l.begin(), l.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
        if (name) {
            if (in) break;
            in = l == head;
            continue;
        }
        if (in) out.push_back(l);
    }
    return out;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string s;
    for (const std::string& l : lines) s += l + "\n";
    return s;
}

// Distance (A) between two fractional positions in block B's cell, the
// nearest lattice translation taken off.
float distance(int32_t B, const float a[3], const float b[3]) {
    float d[3];
    for (int k = 0; k < 3; ++k) {
        d[k] = a[k] - b[k];
        d[k] -= std::nearbyint(d[k]);
    }
    return std::sqrt(SCALAR_METRIC(d, d, B));
}

// Stores the group of SYMBOL as block B's symmetry.
void store_group(int32_t B, const char* symbol) {
    Text20 spg;
    spg.assign(symbol);
    int32_t ierr = 0;
    SYMMETRY_FROM_SYMBOL(spg, ierr, true);
    ASSERT_EQ(ierr, 0);
    TRANSFER_SYM_FROM_CCSL(B);
}

class Symm : public qm_test::ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        SYMM_DIALOGUE_RESTART();
        LAST_CHECK.done = false;
        IEQUIV.clear();
    }
    // Copies a file into the working folder and reads it with READ CIF, or
    // READ EXP (phase 1) for a .EXP file.
    void read_cif(const std::string& path) {
        const std::string name = std::filesystem::path(path).filename().string();
        std::filesystem::copy_file(path, name, std::filesystem::copy_options::overwrite_existing);
        if (name.ends_with(".EXP")) {
            keyboard(name + "\n1\n");
            type("READ EXP");
        } else {
            keyboard(name.substr(0, name.find('.')) + "\n");
            type("READ CIF");
        }
        ASSERT_GT(NBLOCK, 0) << out;
    }
    // Types the lines one after another.
    void lines(std::initializer_list<const char*> typed) {
        for (const char* l : typed) type(l);
    }
    // SYMM, CHECK with SYMBOL and TOLERANCE, back at SYMMETRY>.
    void check(const char* symbol, const char* tolerance) { lines({"SYMM", "CHECK", symbol, tolerance}); }
    bool shown(const std::string& s) const { return out.find(s) != std::string::npos; }
};

// ---- The dialogue -------------------------------------------------------------

TEST_F(Symm, DialogueOpensTakesOptionsAndLeaves) {
    type("SYMM CHECK");  // the rest of the command line is ignored
    EXPECT_EQ(IFLOW, 16);
    EXPECT_EQ(IOPTION, 0);
    EXPECT_EQ(PROMPT.trimmed(), "SYMMETRY>");
    EXPECT_FALSE(shown("CHECKSYM"));

    type("help");
    EXPECT_TRUE(shown(" Symmetry commands are: HELP EXIT CHECK ADD APPLY\n"));
    EXPECT_EQ(PROMPT.trimmed(), "SYMMETRY>");
    EXPECT_EQ(IFLOW, 16);

    type("EXIT CHECK");  // EXIT is looked for first
    EXPECT_EQ(IFLOW, 0);
    EXPECT_FALSE(shown("CHECKSYM"));

    type("SYMM");
    type("SYMM");  // not an option word
    EXPECT_TRUE(shown("OPTION NOT RECOGNISED\n"));
    EXPECT_EQ(IFLOW, 0);

    type("SYMM");
    type("");
    EXPECT_EQ(IFLOW, 0);
    EXPECT_EQ(IOPTION, 0);
}

TEST_F(Symm, EmptyAnswerLeavesAndCheckStartsAgain) {
    type("SYMM");
    type("CHECK");
    EXPECT_TRUE(shown("\nCHECKSYM UTILITY to check additional symmetry:\n"));
    EXPECT_EQ(PROMPT.trimmed(), "Enter space group to check:");
    EXPECT_EQ(IOPTION, 1);
    type("exit");  // a symbol answer here, not an option word
    EXPECT_EQ(IFLOW, 16);
    type("");
    EXPECT_EQ(IFLOW, 0);
    EXPECT_EQ(IOPTION, 0);
    out.clear();
    lines({"SYMM", "CHECK"});
    EXPECT_TRUE(shown("CHECKSYM UTILITY"));
    EXPECT_EQ(PROMPT.trimmed(), "Enter space group to check:");
}

TEST_F(Symm, SymbolIsKeptInLowerCaseAndSmallToleranceChecksNothing) {
    read_cif(DATA_CIF + "/diopside.cif");
    out.clear();
    lines({"SYMM", "CHECK", "c 1 2/c 1"});
    EXPECT_EQ(CHECK_SPG.str(), "c 1 2/c 1           ");
    EXPECT_EQ(NOP, 4);  // the group is in the working tables at once
    EXPECT_EQ(NLAT, 2);
    for (const char* tolerance : {"0", "-1", "0.000001", "abc"}) {
        out.clear();
        type(tolerance);
        EXPECT_FALSE(shown("DATA BLOCK")) << tolerance;
        EXPECT_EQ(PROMPT.trimmed(), "SYMMETRY>") << tolerance;
        EXPECT_EQ(IOPTION, 0);
        lines({"CHECK", "C 1 2/C 1"});
    }
    EXPECT_TRUE(shown("Tolerance not read"));  // the last answer was not a number
    // No check ran: ADD has nothing to impose.
    type("");
    out.clear();
    lines({"SYMM", "ADD"});
    EXPECT_TRUE(shown("NO SYMMETRY CHECK"));
    EXPECT_EQ(IOPTION, 0);
    EXPECT_EQ(PROMPT.trimmed(), "SYMMETRY>");
}

TEST_F(Symm, UnsupportedSymbolIsRefusedAndChecksNothing) {
    read_cif(DATA_CIF + "/diopside.cif");
    out.clear();
    lines({"SYMM", "CHECK", "Cmce"});
    EXPECT_TRUE(shown("\"CMCE\" is not supported"));
    EXPECT_EQ(IOPTION, 0);
    EXPECT_EQ(PROMPT.trimmed(), "SYMMETRY>");
    EXPECT_FALSE(shown("Enter spatial tolerance:"));
}

// ---- CHECK and ADD on the P 1 form of a P -1 structure -------------------------

TEST_F(Symm, CheckFindsEveryInversionPartnerAndAddGivesBackTheAsymmetricUnit) {
    const std::vector<std::string> expected = read_lines(TEST_DIR + "/symm_check_anorthite_expected.txt");
    ASSERT_FALSE(expected.empty());
    read_cif(TEST_DIR + "/fixtures/anorthite_p1.cif");
    ASSERT_EQ(DNATOM(1), 104);
    out.clear();
    check("P -1", "0.1");
    EXPECT_NE(out.find(joined(section(expected, "REPORT")) + "SYMMETRY>"), std::string::npos) << out;
    for (int32_t i = 53; i <= 104; ++i) {
        const int32_t rep = IEQUIV(1, i);
        ASSERT_GE(rep, 1);
        EXPECT_EQ(DATOM_NAME(1, i).trimmed(), DATOM_NAME(1, rep).trimmed() + "I");
    }

    lines({"ADD", "YES", "AVE"});
    EXPECT_TRUE(shown("SETSYM UTILITY to impose space group " + std::string("p -1").append(16, ' ') + " from checksym.\n"));
    EXPECT_TRUE(shown("CURRENT ATOM NAMES"));
    EXPECT_EQ(IOPTION, 0);
    EXPECT_EQ(IFLOW, 16);
    ASSERT_EQ(DNATOM(1), 52);
    const std::vector<std::string> original = section(expected, "ORIGINAL");
    ASSERT_EQ(original.size(), 52u);
    for (const std::string& l : original) {
        std::istringstream s(l);
        int32_t i = 0;
        float x[3];
        s >> i >> x[0] >> x[1] >> x[2];
        const float got[3] = {DATOM_XYZ(1, i, 1, 1), DATOM_XYZ(1, i, 2, 1), DATOM_XYZ(1, i, 3, 1)};
        EXPECT_LT(distance(1, got, x), 0.001f) << DATOM_NAME(1, i).trimmed();
        // In the frame of the original, not only equal modulo a translation.
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[k], x[k], 1.0e-4) << DATOM_NAME(1, i).trimmed();
        EXPECT_NE(DATOM_NAME(1, i).trimmed().back(), 'I');
    }
    EXPECT_EQ(SYM_NOP(1), 2);
    EXPECT_EQ(SYM_NCENT(1), 2);
    EXPECT_EQ(DSPGP_SYMBOL(1).str(), "p -1                ");
    for (int32_t i = 1; i <= 104; ++i) EXPECT_EQ(IEQUIV(1, i), 0);
    // The marks are used up: ADD again refuses.
    out.clear();
    type("ADD");
    EXPECT_TRUE(shown("NO SYMMETRY CHECK"));
    EXPECT_EQ(DNATOM(1), 52);
}

// ---- CHECK with C m c m on the lawsonite series ---------------------------------

TEST_F(Symm, CheckOfTheLawsoniteSeriesEqualsAnIndependentComputation) {
    const std::vector<std::string> expected = read_lines(TEST_DIR + "/symm_check_lawsonite_expected.txt");
    ASSERT_FALSE(expected.empty());
    read_cif(DATA_CIF + "/lawsonite_T_series.cif");
    ASSERT_EQ(NBLOCK, 6);
    out.clear();
    check("C m c m", "0.3");
    EXPECT_NE(out.find(joined(section(expected, "REPORT")) + "SYMMETRY>"), std::string::npos) << out;
    const std::vector<std::string> averages = section(expected, "AVERAGES");
    ASSERT_FALSE(averages.empty());
    for (const std::string& l : averages) {
        std::istringstream s(l);
        int32_t b = 0, i = 0;
        float x[3];
        s >> b >> i >> x[0] >> x[1] >> x[2];
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(AVEPOS(b, i, k + 1), x[k], 2.0e-5) << "block " << b << " atom " << i;
    }

    // ADD F keeps the representatives where they are.
    std::map<int32_t, std::vector<std::string>> kept;
    for (int32_t b = 1; b <= 6; ++b)
        for (int32_t i = 1; i <= DNATOM(b); ++i)
            if (IEQUIV(b, i) == 0) kept[b].push_back(DATOM_NAME(b, i).trimmed());
    const float si_block2[3] = {DATOM_XYZ(2, 4, 1, 1), DATOM_XYZ(2, 4, 2, 1), DATOM_XYZ(2, 4, 3, 1)};
    lines({"ADD", "Y", "FIRST"});
    for (int32_t b = 1; b <= 6; ++b) {
        ASSERT_EQ(DNATOM(b), static_cast<int32_t>(kept[b].size())) << b;
        for (int32_t i = 1; i <= DNATOM(b); ++i) EXPECT_EQ(DATOM_NAME(b, i).trimmed(), kept[b][i - 1]);
        EXPECT_EQ(SYM_NOP(b), 8);
        EXPECT_EQ(SYM_NLAT(b), 2);
        EXPECT_EQ(DSPGP_SYMBOL(b).str(), "c m c m             ");
    }
    EXPECT_EQ(DATOM_NAME(2, 3).trimmed(), "SI");
    for (int k = 0; k < 3; ++k) EXPECT_EQ(DATOM_XYZ(2, 3, k + 1, 1), si_block2[k]);
}

// ---- ADD on stores filled directly --------------------------------------------

// Block 1 and 2: cubic 10 A in P 1, atoms A1 (0.1,0.2,0.3), B1 (0.5,0.5,0.5),
// A2 at the inversion of A1 moved by 0.001 along x, C1 (0.7,0.1,0.2).
// Block 2 differs only in its name; block 3 is the same but omitted.
void inversion_store() {
    test::reset_store(3);
    for (int32_t b = 1; b <= 3; ++b) {
        test::set_cell(b, 10, 10, 10, 90, 90, 90);
        test::set_p1(b);
        IUSE(b) = b == 3 ? 0 : 1;
        const char* names[4] = {"A1", "B1", "A2", "C1"};
        const float xyz[4][3] = {{0.1f, 0.2f, 0.3f}, {0.5f, 0.5f, 0.5f}, {0.901f, 0.8f, 0.7f}, {0.7f, 0.1f, 0.2f}};
        for (int n = 0; n < 4; ++n) {
            const int32_t a = test::add_atom(b, xyz[n][0], xyz[n][1], xyz[n][2]);
            DATOM_NAME(b, a) = names[n];
            DATOM_OCC(b, a, 1) = 1.0f;
            DNBONDS(b, a) = 3;
            DNANGLES(b, a) = 3;
        }
    }
    for (int i = 1; i <= MAXATOM; ++i) DATOM_USE(i) = 1;
    DATOM_USE(4) = 0;  // C1 deleted
}

TEST_F(Symm, AddMovesUseFlagsWithBlockOneAndLeavesOmittedBlocks) {
    inversion_store();
    check("P -1", "0.05");
    EXPECT_TRUE(shown("      A1   :  A2    0.010, AVE = 0.010\n"));
    EXPECT_TRUE(shown("      B1   : AVE = 0.000\n"));
    EXPECT_TRUE(shown("          AVERAGE DEVIATION FOR THIS PHASE = 0.010\n"));
    EXPECT_EQ(IEQUIV(1, 3), 1);

    // Symmetry loaded since (CALC BONDS, a CIF written) does not change
    // what ADD imposes.
    INIT_SYMMETRY();
    lines({"ADD", "yes", "AVE"});
    for (int32_t b = 1; b <= 2; ++b) {
        ASSERT_EQ(DNATOM(b), 3);
        EXPECT_EQ(DATOM_NAME(b, 3).trimmed(), "C1");
        EXPECT_NEAR(DATOM_XYZ(b, 1, 1, 1), 0.0995f, 1.0e-6f);  // mean of 0.1 and 0.099
        EXPECT_EQ(SYM_NOP(b), 2);
        EXPECT_EQ(DSPGP_SYMBOL(b).str(), "p -1                ");
        for (int32_t i = 1; i <= 4; ++i) {
            EXPECT_EQ(DNBONDS(b, i), 0);
            EXPECT_EQ(DNANGLES(b, i), 0);
        }
    }
    // The deleted flag moved with C1 from number 4 to number 3.
    EXPECT_EQ(DATOM_USE(3), 0);
    EXPECT_EQ(DATOM_USE(4), 1);
    EXPECT_TRUE(shown("*C1"));
    // The omitted block keeps atoms, symmetry and symbol.
    EXPECT_EQ(DNATOM(3), 4);
    EXPECT_EQ(SYM_NOP(3), 1);
    EXPECT_EQ(DNBONDS(3, 1), 3);
}

TEST_F(Symm, AddCancelsOnNoAndChangesNothingWithoutAveOrF) {
    inversion_store();
    check("P -1", "0.05");
    lines({"ADD", "NONE"});  // contains NO
    EXPECT_EQ(IOPTION, 0);
    EXPECT_EQ(PROMPT.trimmed(), "SYMMETRY>");
    lines({"ADD", "Y"});
    EXPECT_EQ(PROMPT.trimmed(), "Average atom positions or take first? <AVE/F>");
    out.clear();
    type("XYZ");
    EXPECT_TRUE(shown("No atoms changed\n"));
    EXPECT_EQ(DNATOM(1), 4);
    EXPECT_EQ(SYM_NOP(1), 1);
    // An empty line at a question leaves SYMM; ADD starts again afterwards.
    lines({"ADD", ""});
    EXPECT_EQ(IFLOW, 0);
    out.clear();
    lines({"SYMM", "ADD"});
    EXPECT_TRUE(shown("SETSYM UTILITY"));
    EXPECT_EQ(PROMPT.trimmed(), "     Proceed? <Yes>");
}

TEST_F(Symm, AddRefusesAfterTheAtomsChanged) {
    inversion_store();
    check("P -1", "0.05");
    type("");
    type("ADD ATOM");
    type("X1 0.3,0.3,0.3");
    ASSERT_EQ(DNATOM(1), 5);
    out.clear();
    lines({"SYMM", "ADD"});
    EXPECT_TRUE(shown("NO SYMMETRY CHECK"));
    EXPECT_EQ(DNATOM(1), 5);
    // A new check makes ADD possible again.
    lines({"CHECK", "P -1", "0.05", "ADD", "Y", "F"});
    EXPECT_EQ(DNATOM(1), 4);
}

TEST_F(Symm, AddRefusesAfterATiltedBlockWasAppended) {
    read_cif(DATA_CIF + "/albite.cif");
    check("C -1", "0.05");
    float tilts[22] = {};
    float tol = 0.5f;
    ASSERT_EQ(TILT_MULTIPLE(tilts, 22, 1, 0, tol), TILT_APPENDED);
    ASSERT_EQ(NBLOCK, 2);
    out.clear();
    type("ADD");
    EXPECT_TRUE(shown("NO SYMMETRY CHECK"));
    EXPECT_EQ(IOPTION, 0);
}

TEST_F(Symm, AddLeavesBlocksTheCheckDidNotProcess) {
    inversion_store();
    check("P -1", "0.05");
    type("");
    IUSE(3) = 1;  // in use now, omitted when the check ran
    lines({"SYMM", "ADD", "Y", "F"});
    EXPECT_EQ(DNATOM(1), 3);
    EXPECT_EQ(DNATOM(3), 4);
    EXPECT_EQ(SYM_NOP(3), 1);
}

TEST_F(Symm, ReportLineWithManyEquivalentsContinues) {
    test::reset_store(1);
    test::set_cell(1, 10, 10, 10, 90, 90, 90);
    test::set_p1(1);
    IUSE(1) = 1;
    // S1 and nineteen of its images under P m -3 m: its coordinates in
    // other orders and with other signs.
    const float v[3] = {0.1f, 0.2f, 0.3f};
    const int perms[6][3] = {{0, 1, 2}, {1, 0, 2}, {2, 1, 0}, {0, 2, 1}, {1, 2, 0}, {2, 0, 1}};
    for (int n = 0; n < 20; ++n) {
        const int* p = perms[n / 8];
        float x[3];
        for (int k = 0; k < 3; ++k) x[k] = (n % 8) >> k & 1 ? 1.0f - v[p[k]] : v[p[k]];
        const int32_t a = test::add_atom(1, x[0], x[1], x[2]);
        DATOM_NAME(1, a) = "S" + std::to_string(n + 1);
    }
    check("P m -3 m", "0.01");
    std::string first = "      S1   :";
    for (int n = 2; n <= 17; ++n) first += "  " + std::string("S") + std::to_string(n) + std::string(n < 10 ? 3 : 2, ' ') + " 0.000,";
    const std::string second = std::string(12, ' ') + "  S18   0.000,  S19   0.000,  S20   0.000, AVE = 0.000\n";
    EXPECT_NE(out.find(first + "\n" + second), std::string::npos) << out;
}

TEST_F(Symm, ManyImagesWarnOnceAndTheCheckGoesOn) {
    // P -1, six atoms, a tolerance beyond the cell edge: every pair has the
    // 27 cell shifts of both its images within reach, 270 images from atom 1
    // over all its pairs but never more than 100 from one pair.
    test::reset_store(2);
    for (int32_t b = 1; b <= 2; ++b) {
        test::set_cell(b, 5, 5, 5, 90, 90, 90);
        test::set_p1(b);
        IUSE(b) = 1;
        for (int n = 0; n < 6; ++n) DATOM_NAME(b, test::add_atom(b, 0.1f * n, 0.05f, 0.05f)) = "A" + std::to_string(n);
    }
    check("P -1", "9");
    EXPECT_FALSE(shown("WARNING")) << out;
    EXPECT_EQ(IEQUIV(1, 6), 1);
    // Under F m -3 m one pair alone passes 100 images: the rest of the check
    // and its report, then one warning for the whole check.
    type("");
    out.clear();
    check("F m -3 m", "9");
    EXPECT_TRUE(shown("HAD MORE THAN 100 BONDS IN THE WINDOW, THE FIRST ATOM A0 IN DATA BLOCK 1: THE NEAREST 14 KEPT"))
        << out;
    EXPECT_EQ(out.find("MORE THAN 100"), out.rfind("MORE THAN 100"));
    EXPECT_GT(out.find("MORE THAN 100"), out.find("DATA BLOCK   2 AT"));
    EXPECT_TRUE(shown("DATA BLOCK   2 AT"));
    EXPECT_TRUE(shown("AVERAGE DEVIATION FOR THIS PHASE"));
    EXPECT_EQ(PROMPT.trimmed(), "SYMMETRY>");
}

// ---- APPLY (P 21/c, C 2/c, F d -3 m, R -3 c, I a -3 d, C -1) --------------------------------------------------------------------

TEST_F(Symm, ApplyGivesTheWyckoffMultiplicities) {
    const std::vector<std::string> expected = read_lines(TEST_DIR + "/symm_apply_expected.txt");
    std::map<std::string, std::vector<std::pair<std::string, int32_t>>> files;
    for (const std::string& l : expected) {
        if (l.empty() || l[0] == '#') continue;
        std::istringstream s(l);
        std::string file, bar, label;
        int32_t n = 0, mult = 0;
        s >> file >> bar >> n >> bar >> label >> bar >> mult;
        files[file].push_back({label, mult});
    }
    ASSERT_EQ(files.size(), 6u);
    for (const auto& [file, atoms] : files) {
        SCOPED_TRACE(file);
        read_cif((file.ends_with(".EXP") ? DATA_EXP : DATA_CIF) + "/" + file);
        out.clear();
        lines({"SYMM", "APPLY"});
        EXPECT_TRUE(shown(" ATOM COORDINATES GENERATED FOR COMPLETE UNIT CELL\nAND SYMMETRY SET TO P1\n"));
        EXPECT_EQ(PROMPT.trimmed(), "SYMMETRY>");
        type("");
        int32_t total = 0;
        for (const auto& a : atoms) total += a.second;
        ASSERT_EQ(DNATOM(1), total);
        // Images in source order, each run numbered from _1.
        int32_t n = 1;
        for (const auto& [label, mult] : atoms) {
            const std::string root = label.substr(0, std::min<std::size_t>(label.size(), 6));
            for (int32_t L = 1; L <= mult; ++L, ++n)
                EXPECT_EQ(fmt::upper(DATOM_NAME(1, n).trimmed()), root + "_" + std::to_string(L));
        }
        EXPECT_EQ(SYM_NOP(1), 1);
        EXPECT_EQ(SYM_NLAT(1), 1);
        EXPECT_EQ(DSPGP_SYMBOL(1).trimmed(), "P 1");
        for (int32_t i = 1; i <= total; ++i) EXPECT_EQ(DATOM_USE(i), 1);
        if (file != "microcline.cif") continue;
        // Microcline's mixed sites keep both atoms at every position.
        ASSERT_EQ(DATOM_NAME(1, 1).trimmed(), "KM_1");
        for (int32_t L = 0; L < 4; ++L) {
            EXPECT_EQ(DATOM_NAME(1, 5 + L).trimmed(), "NAM_" + std::to_string(L + 1));
            for (int k = 1; k <= 3; ++k) EXPECT_EQ(DATOM_XYZ(1, 1 + L, k, 1), DATOM_XYZ(1, 5 + L, k, 1));
            EXPECT_NEAR(DATOM_OCC(1, 1 + L, 1), 0.986f, 1.0e-6f);
            EXPECT_NEAR(DATOM_OCC(1, 5 + L, 1), 0.014f, 1.0e-6f);
        }
    }
}

// Sorted bond lengths of every atom of block 1 after CALC BONDS.
std::vector<std::vector<float>> bond_lengths() {
    std::vector<std::vector<float>> all;
    for (int32_t i = 1; i <= DNATOM(1); ++i) {
        std::vector<float> d;
        for (int32_t k = 1; k <= DNBONDS(1, i); ++k) d.push_back(DBONDS(1, i, k, 2));
        std::sort(d.begin(), d.end());
        all.push_back(d);
    }
    return all;
}

TEST_F(Symm, BondsAfterApplyEqualThoseBefore) {
    for (const std::string file : {"diopside.cif", "microcline.cif", "calcite.cif", "KRYPTONITE.EXP"}) {
        SCOPED_TRACE(file);
        read_cif((file.ends_with(".EXP") ? DATA_EXP : DATA_CIF) + "/" + file);
        lines({"CALC BONDS", "1.2,2.5"});
        const std::vector<std::vector<float>> before = bond_lengths();
        float xyz[MAXATOM][3];
        const int32_t n0 = DNATOM(1);
        for (int32_t i = 1; i <= n0; ++i)
            for (int k = 0; k < 3; ++k) xyz[i - 1][k] = DATOM_XYZ(1, i, k + 1, 1);
        lines({"SYMM", "APPLY", ""});
        ASSERT_GT(DNATOM(1), n0);
        for (int32_t i = 1; i <= DNATOM(1); ++i) EXPECT_EQ(DNBONDS(1, i), 0);
        lines({"CALC BONDS", "1.2,2.5"});
        const std::vector<std::vector<float>> after = bond_lengths();
        int32_t bonded = 0;
        int32_t j = 0;
        for (int32_t i = 1; i <= n0; ++i) {
            // The first image of atom i (named ..._1) is the atom itself.
            do ++j;
            while (j <= DNATOM(1) && !DATOM_NAME(1, j).trimmed().ends_with("_1"));
            ASSERT_LE(j, DNATOM(1)) << "atom " << i;
            const float p[3] = {DATOM_XYZ(1, j, 1, 1), DATOM_XYZ(1, j, 2, 1), DATOM_XYZ(1, j, 3, 1)};
            EXPECT_LT(distance(1, p, xyz[i - 1]), 1.0e-4f) << "atom " << i;
            if (!before[i - 1].empty()) ++bonded;
            ASSERT_EQ(after[j - 1].size(), before[i - 1].size()) << "atom " << i;
            for (std::size_t k = 0; k < before[i - 1].size(); ++k)
                EXPECT_NEAR(after[j - 1][k], before[i - 1][k], 1.0e-4f) << "atom " << i;
        }
        EXPECT_GE(bonded, n0 / 2);
    }
}

TEST_F(Symm, ApplyTakesTheWholeAtomRecordAndComparesAcrossCellFaces) {
    test::reset_store(2);
    for (int32_t b = 1; b <= 2; ++b) {
        test::set_cell(b, 5, 6, 7, 90, 100, 90);
        store_group(b, "P -1");
        IUSE(b) = 1;
    }
    // Block 1: O on the inversion centre at z = 1 - 1.0E-7 (its image lands
    // near z = 0), Oxygen12 at a general position, with displacements and esds.
    int32_t a = test::add_atom(1, 0.0f, 0.5f, 0.9999999f);
    DATOM_NAME(1, a) = "O";
    a = test::add_atom(1, -0.25f, 0.1f, 0.2f);
    DATOM_NAME(1, a) = "Oxygen12";
    DATOM_TYPE(1, a) = 8;
    DATOM_BTYPE(1, a) = 2;
    DATOM_OCC(1, a, 1) = 0.5f;
    DATOM_OCC(1, a, 2) = 0.01f;
    for (int k = 1; k <= 3; ++k) DATOM_XYZ(1, a, k, 2) = 0.001f * static_cast<float>(k);
    for (int k = 1; k <= 6; ++k) DATOM_B(1, a, k, 1) = 0.01f * static_cast<float>(k);
    DATOM_B(1, a, 1, 2) = 0.002f;
    DATOM_BISO(1, a, 1) = 0.02f;
    DATOM_BISO(1, a, 2) = 0.003f;
    DNBONDS(1, 1) = 2;
    // Block 2, the reference block, holds three atoms.
    for (int n = 0; n < 3; ++n) DATOM_NAME(2, test::add_atom(2, 0.1f * n + 0.1f, 0.2f, 0.3f)) = "S";
    IREF = 2;
    lines({"SYMM", "APPLY"});

    ASSERT_EQ(DNATOM(1), 3);
    EXPECT_EQ(DATOM_NAME(1, 1).trimmed(), "O_1");
    EXPECT_EQ(DATOM_NAME(1, 2).trimmed(), "Oxygen_1");
    EXPECT_EQ(DATOM_NAME(1, 3).trimmed(), "Oxygen_2");
    EXPECT_FLOAT_EQ(DATOM_XYZ(1, 2, 1, 1), 0.75f);
    EXPECT_FLOAT_EQ(DATOM_XYZ(1, 3, 1, 1), 0.25f);
    for (int32_t i = 2; i <= 3; ++i) {
        EXPECT_EQ(DATOM_TYPE(1, i), 8);
        EXPECT_EQ(DATOM_BTYPE(1, i), 2);
        EXPECT_EQ(DATOM_OCC(1, i, 1), 0.5f);
        EXPECT_EQ(DATOM_OCC(1, i, 2), 0.01f);
        for (int k = 1; k <= 3; ++k) EXPECT_FLOAT_EQ(DATOM_XYZ(1, i, k, 2), 0.001f * static_cast<float>(k));
        for (int k = 1; k <= 6; ++k) EXPECT_EQ(DATOM_B(1, i, k, 1), 0.01f * static_cast<float>(k));
        EXPECT_EQ(DATOM_B(1, i, 1, 2), 0.002f);
        EXPECT_EQ(DATOM_BISO(1, i, 1), 0.02f);
        EXPECT_EQ(DATOM_BISO(1, i, 2), 0.003f);
    }
    EXPECT_EQ(DNBONDS(1, 1), 0);
    EXPECT_EQ(DNATOM(2), 6);
    // The listing walks the atoms of the reference block, not block 1.
    std::size_t notes = 0;
    for (std::size_t p = out.find("NOTE THAT ATOM COORDS"); p != std::string::npos;
         p = out.find("NOTE THAT ATOM COORDS", p + 1))
        ++notes;
    EXPECT_EQ(notes, 6u);
}

// Feldspars with sites that two species share: APPLY, a CHECK with the
// structure's own group and ADD give back every atom of the source, the
// first image of each (the atom itself), its type and its position.
TEST_F(Symm, ApplyCheckAndAddKeepBothSpeciesOfASharedSite) {
    struct Case {
        const char* file;
        const char* group;
    };
    const Case cases[] = {
        {"sanidine.cif", "C 1 2/m 1"},
        {"orthoclase.cif", "C 1 2/m 1"},
        {"microcline.cif", "C -1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        type("");
        read_cif(DATA_CIF + "/" + c.file);
        const int32_t n0 = DNATOM(1);
        std::vector<int32_t> types;
        std::vector<std::string> names;
        float xyz[MAXATOM][3];
        for (int32_t i = 1; i <= n0; ++i) {
            types.push_back(DATOM_TYPE(1, i));
            names.push_back(DATOM_NAME(1, i).trimmed());
            for (int k = 0; k < 3; ++k) xyz[i - 1][k] = DATOM_XYZ(1, i, k + 1, 1);
        }
        lines({"SYMM", "APPLY"});
        ASSERT_GT(DNATOM(1), n0);
        lines({"CHECK", c.group, "0.05", "ADD", "YES", "F"});
        ASSERT_EQ(DNATOM(1), n0) << out;
        for (int32_t i = 1; i <= n0; ++i) {
            EXPECT_EQ(DATOM_NAME(1, i).trimmed(), names[i - 1].substr(0, 6) + "_1");
            EXPECT_EQ(DATOM_TYPE(1, i), types[i - 1]) << names[i - 1];
            const float p[3] = {DATOM_XYZ(1, i, 1, 1), DATOM_XYZ(1, i, 2, 1), DATOM_XYZ(1, i, 3, 1)};
            EXPECT_LT(distance(1, p, xyz[i - 1]), 1.0e-4f) << names[i - 1];
        }
    }
}

// Two atoms of one element at one site (Fe2+ 0.6 and Fe3+ 0.4) share that
// site: the identity, with or without a lattice translation, never pairs
// them, nor an operation whose special position the site is; each is still
// paired with an atom of every copy of the site that the other operations
// give, and ADD keeps both.
TEST_F(Symm, CheckNeverPairsTwoAtomsOfOneSite) {
    struct Atom {
        const char* name;
        float x, y, z;
    };
    struct Case {
        const char* what;
        const char* group;
        float gamma;
        std::vector<Atom> atoms;
        std::vector<int32_t> marks;  // IEQUIV of atoms 1, 2, ...
        const char* fe3_line;        // the report line of FE3
        int32_t kept;                // atoms left by ADD F
    };
    const char* alone = "      FE3  : AVE = 0.000\n";
    const Case cases[] = {
        {"one stored site", "P -1", 90.0f, {{"FE2", 0.1f, 0.2f, 0.3f}, {"FE3", 0.1f, 0.2f, 0.3f}}, {0, 0}, alone, 2},
        {"a cell apart", "P -1", 90.0f, {{"FE2", 0.1f, 0.2f, 0.3f}, {"FE3", 1.1f, 0.2f, -0.7f}}, {0, 0}, alone, 2},
        {"on a threefold axis", "P -3", 120.0f,
         {{"FE2", 0.3333f, 0.6667f, 0.2f}, {"FE3", 0.3333f, 0.6667f, 0.2f}}, {0, 0}, alone, 2},
        {"with the inversion copies", "P -1", 90.0f,
         {{"FE2", 0.1f, 0.2f, 0.3f}, {"FE3", 0.1f, 0.2f, 0.3f}, {"FE2I", 0.9f, 0.8f, 0.7f}, {"FE3I", 0.9f, 0.8f, 0.7f}},
         {0, 0, 1, 2}, "      FE3  :  FE3I  0.000, AVE = 0.000\n", 2},
        {"copies in operator order", "P -1", 90.0f,
         {{"FE2", 0.1f, 0.2f, 0.3f}, {"FE2I", 0.9f, 0.8f, 0.7f}, {"FE3", 0.1f, 0.2f, 0.3f}, {"FE3I", 0.9f, 0.8f, 0.7f}},
         {0, 1, 0, 3}, "      FE3  :  FE3I  0.000, AVE = 0.000\n", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        type("");
        test::reset_store(1);
        test::set_cell(1, 6, 6, 7, 90, 90, c.gamma);
        test::set_p1(1);
        IUSE(1) = 1;
        for (const Atom& a : c.atoms) {
            const int32_t i = test::add_atom(1, a.x, a.y, a.z);
            DATOM_NAME(1, i) = a.name;
            DATOM_TYPE(1, i) = 26;
            DATOM_OCC(1, i, 1) = std::string(a.name).starts_with("FE2") ? 0.6f : 0.4f;
        }
        out.clear();
        check(c.group, "0.05");
        for (std::size_t i = 0; i < c.marks.size(); ++i)
            EXPECT_EQ(IEQUIV(1, static_cast<int32_t>(i + 1)), c.marks[i]) << c.atoms[i].name << "\n" << out;
        EXPECT_TRUE(shown(c.fe3_line)) << out;
        lines({"ADD", "YES", "F"});
        EXPECT_EQ(DNATOM(1), c.kept) << out;
        EXPECT_EQ(DATOM_NAME(1, 1).trimmed(), "FE2");
        EXPECT_EQ(DATOM_NAME(1, 2).trimmed(), "FE3");
    }
}

// ---- Atoms a file lists twice ---------------------------------------------------

// One atom row of a CIF written for a test: label, position and occupancy
// (below 0: the file gives none).
struct Listed {
    const char* label;
    float x, y, z;
    float occ;
};
constexpr float NO_OCC = -1.0f;

// The CIF text of one block in a 5 x 6 x 7 A orthogonal cell with the
// symbol SYMBOL and the atoms ATOMS; the occupancy column is written only
// when every atom gives one.
std::string cif_of(const char* symbol, const std::vector<Listed>& atoms) {
    bool occ = true;
    for (const Listed& a : atoms) occ = occ && a.occ >= 0.0f;
    std::ostringstream s;
    s << "data_twice\n_cell_length_a 5\n_cell_length_b 6\n_cell_length_c 7\n"
      << "_cell_angle_alpha 90\n_cell_angle_beta 90\n_cell_angle_gamma 90\n"
      << "_symmetry_space_group_name_H-M '" << symbol << "'\n"
      << "loop_\n_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\n";
    if (occ) s << "_atom_site_occupancy\n";
    for (const Listed& a : atoms) {
        s << a.label << " " << a.x << " " << a.y << " " << a.z;
        if (occ) s << " " << a.occ;
        s << "\n";
    }
    return s.str();
}

// The names of block 1's atoms, in order.
std::vector<std::string> names_of_block1() {
    std::vector<std::string> names;
    for (int32_t i = 1; i <= DNATOM(1); ++i) names.push_back(DATOM_NAME(1, i).trimmed());
    return names;
}

// Two atoms of one element at one site (at one place, lattice vectors
// apart, or through an operation of the group) are one atom listed twice
// when their occupancies sum to more than 1 (no occupancy counts 1): CHECK
// pairs every such copy with the representative and ADD F keeps one. When
// they sum to at most 1 they share the site and both stay.
TEST_F(Symm, CheckAndAddKeepOneOfAnAtomListedTwice) {
    struct Case {
        const char* what;
        const char* group;  // the group checked (the file is in P 1)
        std::vector<Listed> atoms;
        const char* line;  // a report line of the check
        std::vector<std::string> kept;
    };
    const Case cases[] = {
        {"an inversion copy and the same copy a cell higher", "P -1",
         {{"Si1", 0.1f, 0.2f, 0.3f, NO_OCC}, {"Si1A", -0.1f, -0.2f, -0.3f, NO_OCC}, {"Si1B", -0.1f, -0.2f, 0.7f, NO_OCC}},
         "      SI1  :  SI1A  0.000,  SI1B  0.000, AVE = 0.000\n", {"SI1"}},
        {"a lattice vector apart", "P 1", {{"Si1", 0.1f, 0.2f, 0.3f, NO_OCC}, {"Si1A", 1.1f, 0.2f, 0.3f, NO_OCC}},
         "      SI1  :  SI1A  0.000, AVE = 0.000\n", {"SI1"}},
        {"again in two neighbouring cells", "P 1",
         {{"Te1", 0.1f, 0.2f, 0.3f, NO_OCC}, {"Te1_455", -0.9f, 0.2f, 0.3f, NO_OCC}, {"Te1_565", 0.1f, 1.2f, 0.3f, NO_OCC}},
         "      TE1  :  TE1_4 0.000,  TE1_5 0.000, AVE = 0.000\n", {"TE1"}},
        {"copies through the operation and lattice vectors", "P -1",
         {{"O1", 0.1f, 0.2f, 0.3f, NO_OCC},
          {"O1A", 0.9f, 0.8f, 0.7f, NO_OCC},
          {"O1B", 1.1f, 0.2f, 0.3f, NO_OCC},
          {"O1C", -0.1f, -0.2f, 0.7f, NO_OCC},
          {"O1D", -0.1f, 1.8f, -0.3f, NO_OCC}},
         "      O1   :  O1A   0.000,  O1B   0.000,  O1C   0.000,  O1D   0.000, AVE = 0.000\n", {"O1"}},
        {"on a centre of symmetry, with an atom elsewhere", "P -1",
         {{"Si1", 0.5f, 0.0f, 0.5f, NO_OCC}, {"O1", 0.1f, 0.2f, 0.3f, NO_OCC}, {"Si1A", 1.5f, 0.0f, -0.5f, NO_OCC}},
         "      SI1  :  SI1A  0.000, AVE = 0.000\n", {"SI1", "O1"}},
        {"partial occupancies summing above 1", "P 1",
         {{"Fe1", 0.1f, 0.2f, 0.3f, 0.7f}, {"Fe1A", 0.1f, 1.2f, 0.3f, 0.7f}}, "      FE1  :  FE1A  0.000, AVE = 0.000\n",
         {"FE1"}},
        {"a site two species of one element share, one listed again", "P 1",
         {{"Fe2", 0.1f, 0.2f, 0.3f, 0.6f}, {"Fe3", 0.1f, 0.2f, 0.3f, 0.4f}, {"Fe2A", 1.1f, 0.2f, 0.3f, 0.6f}},
         "      FE3  : AVE = 0.000\n", {"FE2", "FE3"}},
        {"a shared site and its inversion copies, one listed again", "P -1",
         {{"Fe2", 0.1f, 0.2f, 0.3f, 0.6f},
          {"Fe3", 0.1f, 0.2f, 0.3f, 0.4f},
          {"Fe2I", 0.9f, 0.8f, 0.7f, 0.6f},
          {"Fe3I", 0.9f, 0.8f, 0.7f, 0.4f},
          {"Fe2J", -0.1f, 0.8f, 0.7f, 0.6f}},
         "      FE2  :  FE2I  0.000,  FE2J  0.000, AVE = 0.000\n", {"FE2", "FE3"}},
        {"two elements at one site", "P 1", {{"Si1", 0.1f, 0.2f, 0.3f, NO_OCC}, {"Al1", 1.1f, 0.2f, 0.3f, NO_OCC}},
         "      AL1  : AVE = 0.000\n", {"SI1", "AL1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        type("");
        write_file("twice.cif", cif_of("P 1", c.atoms));
        keyboard("twice\n");
        type("READ CIF");
        ASSERT_EQ(DNATOM(1), static_cast<int32_t>(c.atoms.size())) << out;
        out.clear();
        check(c.group, "0.05");
        EXPECT_TRUE(shown(c.line)) << out;
        lines({"ADD", "YES", "F"});
        EXPECT_EQ(names_of_block1(), c.kept) << out;
    }
}

// APPLY gives each image of an atom the file lists twice once (the repeat
// gives no atom), keeps the images of atoms that share a site, and a CHECK
// with the file's group then gives back one atom of each.
TEST_F(Symm, ApplyExpandsAnAtomListedTwiceOnce) {
    struct Image {
        const char* name;
        float x, y, z;
    };
    struct Case {
        const char* what;
        const char* group;  // the file's group
        std::vector<Listed> atoms;
        std::vector<Image> applied;
        std::vector<std::string> kept;  // after CHECK with the group and ADD F
    };
    const Case cases[] = {
        {"an atom and its inversion image", "P -1",
         {{"Si1", 0.1f, 0.2f, 0.3f, NO_OCC}, {"Si1A", -0.1f, -0.2f, -0.3f, NO_OCC}},
         {{"SI1_1", 0.1f, 0.2f, 0.3f}, {"SI1_2", 0.9f, 0.8f, 0.7f}}, {"SI1_1"}},
        {"an atom a lattice vector apart", "P 1", {{"Si1", 0.1f, 0.2f, 0.3f, NO_OCC}, {"Si1A", 1.1f, 0.2f, 0.3f, NO_OCC}},
         {{"SI1_1", 0.1f, 0.2f, 0.3f}}, {"SI1_1"}},
        {"on a centre of symmetry, a cell apart", "P -1",
         {{"Si1", 0.5f, 0.0f, 0.5f, NO_OCC}, {"Si1A", 0.5f, 1.0f, 0.5f, NO_OCC}}, {{"SI1_1", 0.5f, 0.0f, 0.5f}},
         {"SI1_1"}},
        {"a molecule written out whole", "P -1",
         {{"C1", 0.1f, 0.2f, 0.3f, NO_OCC}, {"C2", 0.3f, 0.1f, 0.2f, NO_OCC}, {"C1I", 0.9f, 0.8f, 0.7f, NO_OCC},
          {"C2I", -0.3f, -0.1f, -0.2f, NO_OCC}},
         {{"C1_1", 0.1f, 0.2f, 0.3f}, {"C1_2", 0.9f, 0.8f, 0.7f}, {"C2_1", 0.3f, 0.1f, 0.2f}, {"C2_2", 0.7f, 0.9f, 0.8f}},
         {"C1_1", "C2_1"}},
        {"a site two species of one element share, one listed again", "P -1",
         {{"Fe2", 0.1f, 0.2f, 0.3f, 0.6f}, {"Fe3", 0.1f, 0.2f, 0.3f, 0.4f}, {"Fe2A", 1.1f, 0.2f, 0.3f, 0.6f}},
         {{"FE2_1", 0.1f, 0.2f, 0.3f}, {"FE2_2", 0.9f, 0.8f, 0.7f}, {"FE3_1", 0.1f, 0.2f, 0.3f}, {"FE3_2", 0.9f, 0.8f, 0.7f}},
         {"FE2_1", "FE3_1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        type("");
        write_file("twice.cif", cif_of(c.group, c.atoms));
        keyboard("twice\n");
        type("READ CIF");
        ASSERT_EQ(DNATOM(1), static_cast<int32_t>(c.atoms.size())) << out;
        out.clear();
        lines({"SYMM", "APPLY"});
        ASSERT_EQ(DNATOM(1), static_cast<int32_t>(c.applied.size())) << out;
        for (int32_t i = 1; i <= DNATOM(1); ++i) {
            const Image& want = c.applied[i - 1];
            EXPECT_EQ(DATOM_NAME(1, i).trimmed(), want.name);
            EXPECT_NEAR(DATOM_XYZ(1, i, 1, 1), want.x, 1.0e-6f) << want.name;
            EXPECT_NEAR(DATOM_XYZ(1, i, 2, 1), want.y, 1.0e-6f) << want.name;
            EXPECT_NEAR(DATOM_XYZ(1, i, 3, 1), want.z, 1.0e-6f) << want.name;
        }
        lines({"CHECK", c.group, "0.05", "ADD", "YES", "F"});
        EXPECT_EQ(names_of_block1(), c.kept) << out;
    }
}

// Quartz with every atom of its cell listed beside its group (the P 1 cell
// that APPLY leaves, given the file's operators again): APPLY gives the 9
// atoms of the cell once.
TEST_F(Symm, ApplyOfACellListedWholeBesideItsGroupGivesTheCellOnce) {
    read_cif(DATA_CIF + "/quartz_alpha.cif");
    ASSERT_EQ(DNATOM(1), 2);
    TRANSFER_SYM_TO_CCSL(1);
    ASSERT_EQ(NOP, 6);
    lines({"SYMM", "APPLY"});
    ASSERT_EQ(DNATOM(1), 9);
    float cell[9][3];
    for (int32_t i = 1; i <= 9; ++i)
        for (int k = 0; k < 3; ++k) cell[i - 1][k] = DATOM_XYZ(1, i, k + 1, 1);
    TRANSFER_SYM_FROM_CCSL(1);
    out.clear();
    type("APPLY");
    ASSERT_EQ(DNATOM(1), 9) << out;
    for (int32_t i = 1; i <= 9; ++i) {
        const float p[3] = {DATOM_XYZ(1, i, 1, 1), DATOM_XYZ(1, i, 2, 1), DATOM_XYZ(1, i, 3, 1)};
        int32_t matches = 0;
        for (const float* q : cell)
            if (distance(1, p, q) < 1.0e-3f) ++matches;
        EXPECT_EQ(matches, 1) << DATOM_NAME(1, i).trimmed();
    }
}

// APPLY searches the kept images near each new one; here its result is
// checked against the plain search over every kept image, by the same
// rule: an image is dropped within 0.01 A (nearest lattice translation
// taken off) of an image of its own atom or of an earlier atom of its
// element whose occupancy and its own sum to more than 1. Atoms are placed
// at general positions, on cell faces and at images of earlier atoms
// (lattice vectors apart, with rounding-sized shifts) in an oblique cell.
TEST_F(Symm, ApplyKeepsWhatThePlainSearchOfEveryImageKeeps) {
    test::reset_store(1);
    test::set_cell(1, 5.3f, 6.1f, 7.2f, 95.0f, 104.0f, 87.0f);
    store_group(1, "C 1 2/c 1");
    IUSE(1) = 1;
    uint32_t seed = 12345;
    const auto next = [&seed]() {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>(seed >> 8) / 16777216.0f;
    };
    const float occs[3] = {1.0f, 0.5f, 0.6f};
    for (int n = 1; n <= 24; ++n) {
        float x[3];
        for (float& v : x) v = next();
        if (n % 4 == 0) x[n % 3] = n % 8 == 0 ? 0.0f : 0.99999f;  // on a cell face
        if (n % 3 == 0 && n > 3) {
            // An image of an earlier atom, lattice vectors apart.
            const int32_t j = 1 + static_cast<int32_t>(next() * static_cast<float>(DNATOM(1)));
            const int pick = static_cast<int>(next() * 8.0f);
            SymOp op;
            int32_t iend = 0;
            GETSYMOP(1, 0, iend, op);
            const float from[3] = {DATOM_XYZ(1, j, 1, 1), DATOM_XYZ(1, j, 2, 1), DATOM_XYZ(1, j, 3, 1)};
            for (int k = 0; k <= pick && iend == 0; ++k) {
                GETSYMOP(1, 1, iend, op);
                SYM_XYZ(op, from, x);
            }
            while (iend == 0) GETSYMOP(1, 1, iend, op);
            for (int k = 0; k < 3; ++k) x[k] += std::floor(next() * 3.0f) - 1.0f + (next() - 0.5f) * 2.0e-5f;
        }
        const int32_t a = test::add_atom(1, x[0], x[1], x[2]);
        DATOM_NAME(1, a) = "A" + std::to_string(n);
        DATOM_TYPE(1, a) = n % 2 == 0 ? 8 : 14;
        DATOM_OCC(1, a, 1) = occs[n % 3];
    }
    // The plain search.
    struct Kept {
        int32_t source;
        float xyz[3];
    };
    std::vector<Kept> kept;
    for (int32_t I = 1; I <= DNATOM(1); ++I) {
        const float from[3] = {DATOM_XYZ(1, I, 1, 1), DATOM_XYZ(1, I, 2, 1), DATOM_XYZ(1, I, 3, 1)};
        SymOp op;
        int32_t iend = 0;
        GETSYMOP(1, 0, iend, op);
        do {
            GETSYMOP(1, 1, iend, op);
            Kept image{I, {}};
            SYM_XYZ(op, from, image.xyz);
            bool dropped = false;
            for (const Kept& m : kept) {
                const bool same_atom = m.source == I ||
                                       (DATOM_TYPE(1, m.source) == DATOM_TYPE(1, I) &&
                                        DATOM_OCC(1, m.source, 1) + DATOM_OCC(1, I, 1) > 1.005f);
                float d[3];
                for (int k = 0; k < 3; ++k) d[k] = image.xyz[k] - m.xyz[k] - std::nearbyint(image.xyz[k] - m.xyz[k]);
                if (same_atom && std::sqrt(SCALAR_METRIC(d, d, 1)) < 0.01f) dropped = true;
            }
            if (!dropped) kept.push_back(image);
        } while (iend == 0);
    }
    ASSERT_LE(kept.size(), 200u);
    std::vector<int32_t> types;
    for (const Kept& m : kept) types.push_back(DATOM_TYPE(1, m.source));
    lines({"SYMM", "APPLY"});
    ASSERT_EQ(DNATOM(1), static_cast<int32_t>(kept.size())) << out;
    ASSERT_LT(kept.size(), 24u * 8u);  // the repeats were dropped
    for (int32_t i = 1; i <= DNATOM(1); ++i) {
        const Kept& m = kept[i - 1];
        EXPECT_TRUE(DATOM_NAME(1, i).trimmed().starts_with("A" + std::to_string(m.source) + "_")) << i;
        EXPECT_EQ(DATOM_TYPE(1, i), types[i - 1]) << i;
        for (int k = 0; k < 3; ++k) EXPECT_EQ(DATOM_XYZ(1, i, k + 1, 1), m.xyz[k]) << i;
    }
}

// Names made from the first six characters of labels that share them are
// numbered within the block as the import numbers repeated labels.
TEST_F(Symm, ApplyNamesAreUniqueWithinEachBlock) {
    test::reset_store(1);
    test::set_cell(1, 5, 6, 7, 90, 100, 90);
    store_group(1, "P -1");
    IUSE(1) = 1;
    DATOM_NAME(1, test::add_atom(1, 0.1f, 0.2f, 0.3f)) = "OXYGEN1";
    DATOM_NAME(1, test::add_atom(1, 0.3f, 0.1f, 0.2f)) = "OXYGEN2";
    BLOCKNAME(1) = "OX";
    lines({"SYMM", "APPLY"});
    ASSERT_EQ(DNATOM(1), 4);
    const char* want[4] = {"OXYGEN_1", "OXYGEN_2", "OXYGEN_1_2", "OXYGEN_2_2"};
    for (int32_t i = 1; i <= 4; ++i) EXPECT_EQ(DATOM_NAME(1, i).trimmed(), want[i - 1]);
    EXPECT_TRUE(shown("DATA BLOCK OX: 2 ATOMS SHARED A LABEL; RENAMED OXYGEN_1 TO OXYGEN_1_2 ...\n")) << out;
    type("");

    // A second APPLY on microcline: ALT1O_1 to ALT1O_4 all give ALT1O__1.
    read_cif(DATA_CIF + "/microcline.cif");
    lines({"SYMM", "APPLY", "APPLY"});
    ASSERT_EQ(DNATOM(1), 72);
    std::vector<std::string> all;
    for (int32_t i = 1; i <= 72; ++i) all.push_back(DATOM_NAME(1, i).trimmed());
    EXPECT_EQ(all[8], "ALT1O__1");
    EXPECT_EQ(all[9], "ALT1O__1_2");
    EXPECT_EQ(all[11], "ALT1O__1_4");
    EXPECT_EQ(all[0], "KM_1_1");
    std::sort(all.begin(), all.end());
    EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end());
}

TEST_F(Symm, ApplyRefusesWhenABlockWouldPassTheAtomLimit) {
    test::reset_store(2);
    for (int32_t b = 1; b <= 2; ++b) {
        test::set_cell(b, 10, 10, 10, 90, 90, 90);
        test::set_p1(b);
        IUSE(b) = 1;
        DATOM_NAME(b, test::add_atom(b, 0.11f, 0.23f, 0.37f)) = "X";
    }
    store_group(2, "F m -3 m");
    DATOM_NAME(2, test::add_atom(2, 0.13f, 0.29f, 0.41f)) = "Y";
    BLOCKNAME(2) = "BIG";
    lines({"SYMM", "APPLY"});
    EXPECT_TRUE(shown("DATA BLOCK   2 BIG WOULD HOLD MORE THAN 200 ATOMS IN P 1: NOTHING CHANGED"));
    EXPECT_EQ(DNATOM(1), 1);
    EXPECT_EQ(DATOM_NAME(1, 1).trimmed(), "X");
    EXPECT_EQ(DNATOM(2), 2);
    EXPECT_EQ(SYM_NOP(2), 48);
    EXPECT_EQ(PROMPT.trimmed(), "SYMMETRY>");
}

}  // namespace
