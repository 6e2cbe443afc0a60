// The GSAS EXP import: every phase of the real files, sections of our own,
// the title temperatures, the phase question, and the faults that end an
// import with the blocks read before it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

#include "cif_test_util.hpp"
#include "ciflib/exp_import.hpp"
#include "console/console.hpp"
#include "records/records.hpp"

using namespace qm;

namespace {

std::string exp_file(const std::string& name) { return std::string(QM_TEST_DATA) + "/exp/" + name; }

// Runs the import on the file at PATH, answering the phase question with the
// lines of ANSWERS; the console output goes to *console.
int32_t import_exp_file(const std::string& path, const std::string& answers, std::string* console = nullptr) {
    LROOT = 0;
    ICIFIN = 3;
    // When the channel cannot be opened, -1 is returned before the keyboard or console is
    // redirected, so there is nothing to undo.
    if (!channel_open(3, path, "r")) return -1;
    // The answers are read as typed lines: "2\n" answers the phase question with phase 2. The
    // stream lives only until this function returns, which is why the keyboard is reset below
    // before leaving.
    std::istringstream keys(answers);
    set_keyboard(&keys);
    std::string sink;
    // Console text goes to the caller's string, or to a local sink that is thrown away. Both
    // redirections are undone before returning, so later tests see neither.
    capture_console(console ? console : &sink);
    int32_t ierr = -1;
    READ_EXP_FOR_QUILLMARKER(ierr);
    capture_console(nullptr);
    set_keyboard(nullptr);
    channel_close(3);
    return ierr;
}

// The same on a text written to a file of its own.
int32_t import_exp_text(const std::string& text, const std::string& answers = "1\n", std::string* console = nullptr) {
    // Tests run in parallel processes: a file name of this test's own.
    const ::testing::TestInfo* t = ::testing::UnitTest::GetInstance()->current_test_info();
    // The suite name, test name and process id keep files from parallel test processes apart, e.g.
    // "exp_ExpImportFaults_FiveHundredSectionsThenCode15_4242.exp".
    const std::string path = ::testing::TempDir() + "exp_" + t->test_suite_name() + "_" + t->name() + "_" +
                             std::to_string(static_cast<long>(getpid())) + ".exp";
    {
        // Binary mode writes every byte as given. The line-end tests depend on the CR and LF bytes
        // reaching the file unchanged.
        std::ofstream out(path, std::ios::binary);
        out << text;
    }
    // The stream was closed at the end of the block above, so the file is complete before the
    // import opens it.
    const int32_t ierr = import_exp_file(path, answers, console);
    // The file is removed after the import even when the import fails, because the return code is
    // only passed on.
    std::remove(path.c_str());
    return ierr;
}

// One EXP record: TEXT padded to 80 columns, with its line end.
std::string rec(const std::string& text) { return text + std::string(text.size() < 80 ? 80 - text.size() : 0, ' ') + "\r\n"; }

// Four phase-prefixed cell records: lengths, their sigmas 0.0001/0.0002/0.0003, angles, and angle
// sigmas 0.001/0.002/0.003. The sigma values are what the section tests compare against
// DCELL(b,k,2).
std::string cell_records(int phase, const char* abc, const char* angles) {
    const std::string p = "CRS" + std::to_string(phase);
    return rec(p + "  ABC   " + abc) + rec(p + "  ABCSIG  0.000100  0.000200  0.000300") +
           rec(p + "  ANGLES" + angles) + rec(p + "  ANGSIG    0.0010    0.0020    0.0030");
}

// An atom record: number, type, x, y, z, occupancy, label.
std::string atom_record(int phase, int n, const char* type, const char* xyzo, const char* label) {
    // "%3d" needs at most three digits plus the terminator. Atom numbers must stay below 1000,
    // which is why the 201-atom case passes n % 1000.
    char num[4];
    std::snprintf(num, sizeof num, "%3d", n);
    // The type is padded to ten characters and then cut to eight. "O" thus becomes "O" followed by
    // seven blanks, filling an eight-column type field after "CRSn  ATnnnA  ".
    std::string t = std::string(type) + std::string(10 - std::string(type).size(), ' ');
    return rec("CRS" + std::to_string(phase) + "  AT" + num + "A  " + t.substr(0, 8) + xyzo + label) +
           rec("CRS" + std::to_string(phase) + "  AT" + num + "B  0.010000");
}

// The end-of-section record. Every section the tests build is closed with it, except where a
// missing end is the case under test.
const std::string ZZZ = rec("ZZZZZZZZZZZZ  Last EXP file record");

// One section of phase 1: a title, the cell, two atoms, a symbol record.
std::string section(const std::string& title, const char* symbol = "P 21/c") {
    // The title starts at column 15. Block names keep the blanks before it, e.g. "   Albite 300K",
    // because trimmed() drops trailing blanks only.
    std::string s = rec("      DESCR   " + title);
    // Cell 5, 6, 7 Å with beta 100°. The volume check later expects 5·6·7·sin(100°) ≈ 206.8.
    s += cell_records(1, " 5.000000  6.000000  7.000000", "   90.0000  100.0000   90.0000");
    s += atom_record(1, 1, "SI", "  0.100000  0.200000  0.300000  1.000000", "SI1");
    s += atom_record(1, 2, "O", "  0.400000  0.500000  0.600000  0.500000", "O1");
    // Passing nullptr leaves out the symbol record. The tests use this to see which symmetry such
    // a section inherits.
    if (symbol) s += rec(std::string("CRS1  SG SYM  ") + symbol);
    return s;
}

// Expected values for one phase of a real file. Lengths, sigmas and angles line up with DCELL
// entries 1–3 and 4–6, and first_z/last_z are atomic numbers.
struct RealPhase {
    const char* file;
    int phase;
    float abc[3], abcsig[3], angles[3];
    int atoms;
    const char* first_label;
    int first_z;
    float first_xyz[3];
    const char* last_label;
    int last_z;
    float last_xyz[3];
    float last_occ;
    int operations;  // NOP x NLAT: the order of the group
    int centric;     // NCENT
    float temperature;
};

// Two files give several phases each, and each row is imported on its own by answering its phase
// number.
const RealPhase PHASES[] = {
    {"GARNET.EXP", 1, {12.18772f, 12.18772f, 12.18772f}, {0.00065f, 0.00065f, 0.00065f}, {90, 90, 90}, 6, "Y1", 39,
     {0.125f, 0, 0.25f}, "O6", 8, {-0.029366f, 0.053912f, 0.150731f}, 1.0f, 96, 2, 0.0f},
    {"PBSO4X.EXP", 1, {8.482371f, 5.400051f, 6.961979f}, {0.000117f, 0.000077f, 0.0001f}, {90, 90, 90}, 5, "PB1",
     82, {0.1882f, 0.25f, 0.167f}, "O5", 8, {0.085f, 0.026f, 0.806f}, 1.0f, 8, 2, 0.0f},
    {"KRYPTONITE.EXP", 1, {6.763493f, 13.803014f, 7.689354f}, {0.000007f, 0.000018f, 0.000009f},
     {90, 124.0869f, 90}, 15, "Li1", 3, {0.457076f, 0.199267f, 0.123318f}, "H1", 1, {0.699f, 0.3993f, 0.936f}, 1.0f,
     4, 2, 0.0f},
    {"A_SI3N4X.EXP", 1, {7.753888f, 7.753888f, 5.620424f}, {0.000154f, 0.000154f, 0.000129f}, {90, 90, 120}, 6,
     "SI1", 14, {0.081689f, 0.511482f, 0.205036f}, "N6", 7, {0, 0, 0.5f}, 1.0f, 6, 1, 0.0f},
    {"A_SI3N4X.EXP", 2, {7.60173f, 7.60173f, 2.906304f}, {0.000245f, 0.000245f, 0.000149f}, {90, 90, 120}, 3, "SI1",
     14, {0.77f, 0.175f, 0.25f}, "N3", 7, {0.666667f, 0.333333f, 0.25f}, 1.0f, 12, 2, 0.0f},
    {"cpd4.exp", 1, {4.75745f, 4.757464f, 12.98707f}, {0.000082f, 0.000082f, 0.000313f}, {90, 90, 120}, 2, "AL1", 13,
     {0, 0, 0.35228f}, "O2", 8, {0.3064f, 0, 0.25f}, 1.0f, 36, 2, 0.0f},
    {"cpd4.exp", 2, {8.392599f, 8.392599f, 8.392599f}, {0.000318f, 0.000318f, 0.000318f}, {90, 90, 90}, 3, "FE1",
     26, {0.125f, 0.125f, 0.125f}, "O3", 8, {0.2548f, 0.2548f, 0.2548f}, 1.0f, 192, 2, 0.0f},
    {"cpd4.exp", 3, {6.604866f, 6.604866f, 5.993814f}, {0.000162f, 0.000162f, 0.000377f}, {90, 90, 90}, 3, "ZR1", 40,
     {0, 0.75f, 0.125f}, "O3", 8, {0, 0.066f, 0.1951f}, 1.0f, 32, 2, 0.0f},
};

}  // namespace

TEST(ExpImportRealFiles, EveryPhaseStoresItsCellAtomsAndSymmetry) {
    for (const RealPhase& c : PHASES) {
        std::string console;
        const std::string what = std::string(c.file) + " phase " + std::to_string(c.phase);
        // Return code 2 is the normal end of an import here. The answer string picks the phase,
        // e.g. "2\n" for the second A_SI3N4X.EXP row.
        ASSERT_EQ(import_exp_file(exp_file(c.file), std::to_string(c.phase) + "\n", &console), 2) << what;
        // The console must hold only the phase prompt, so a clean real file produces no warnings.
        EXPECT_EQ(console, " Input phase number required:") << what;
        // One phase is asked for, so exactly one block results.
        ASSERT_EQ(NBLOCK, 1) << what;
        EXPECT_EQ(IUSE(1), 1) << what;
        for (int k = 1; k <= 3; ++k) {
            EXPECT_FLOAT_EQ(DCELL(1, k, 1), c.abc[k - 1]) << what;
            EXPECT_FLOAT_EQ(DCELL(1, k, 2), c.abcsig[k - 1]) << what;
            EXPECT_FLOAT_EQ(DCELL(1, k + 3, 1), c.angles[k - 1]) << what;
        }
        // The seventh cell entry is only bounded here. The section tests check it against
        // a·b·c·sin β, and its sigma is expected to stay 0.
        EXPECT_GT(DCELL(1, 7, 1), 1.0f) << what;
        EXPECT_EQ(DCELL(1, 7, 2), 0.0f) << what;
        EXPECT_GT(RCELL(1, 1), 0.0f) << what;
        // The real titles hold no temperature, so every row expects 0.
        EXPECT_FLOAT_EQ(DCONDITIONS(1, 1, 1), c.temperature) << what;
        EXPECT_EQ(DCONDITIONS(1, 2, 1), 0.0f) << what;
        ASSERT_EQ(DNATOM(1), c.atoms) << what;
        EXPECT_EQ(DATOM_NAME(1, 1).trimmed(), c.first_label) << what;
        EXPECT_EQ(DATOM_TYPE(1, 1), c.first_z) << what;
        // Only the first and last atoms are checked in detail, and n indexes the last one.
        const int n = c.atoms;
        EXPECT_EQ(DATOM_NAME(1, n).trimmed(), c.last_label) << what;
        EXPECT_EQ(DATOM_TYPE(1, n), c.last_z) << what;
        EXPECT_FLOAT_EQ(DATOM_OCC(1, n, 1), c.last_occ) << what;
        for (int k = 1; k <= 3; ++k) {
            EXPECT_FLOAT_EQ(DATOM_XYZ(1, 1, k, 1), c.first_xyz[k - 1]) << what;
            EXPECT_FLOAT_EQ(DATOM_XYZ(1, n, k, 1), c.last_xyz[k - 1]) << what;
        }
        // Every atom must get a positive atomic number, and no bonds are made by this import.
        for (int i = 1; i <= n; ++i) {
            EXPECT_GT(DATOM_TYPE(1, i), 0) << what << " atom " << i;
            EXPECT_EQ(DNBONDS(1, i), 0) << what;
        }
        // The group order is checked as the product, e.g. cubic F groups give 192 in cpd4 phase 2.
        EXPECT_EQ(SYM_NOP(1) * SYM_NLAT(1), c.operations) << what;
        EXPECT_EQ(SYM_NCENT(1), c.centric) << what;
        // Symmetry is stored as operations, but no symbol text is kept for the block.
        EXPECT_TRUE(DSPGP_SYMBOL(1).is_blank()) << what;
    }
}

TEST(ExpImportRealFiles, GarnetSharedSitesTitleAndOccupancies) {
    ASSERT_EQ(import_exp_file(exp_file("GARNET.EXP"), "1\n"), 2);
    // The HNAM title comes after DESCR in the file, so it names the block.
    EXPECT_EQ(BLOCKNAME(1).trimmed(), "  Y3FE2(ALO4)3 RT 1.909");
    // The garnet file shares sites, so occupancies such as 0.728206, 0 and 1.516663 are stored as
    // read, without limiting them to 0..1.
    EXPECT_FLOAT_EQ(DATOM_OCC(1, 2, 1), 0.728206f);
    EXPECT_EQ(DATOM_OCC(1, 3, 1), 0.0f);
    EXPECT_FLOAT_EQ(DATOM_OCC(1, 4, 1), 1.516663f);
    // Atom 3 is aluminium with occupancy 0, and atom 5 is iron.
    EXPECT_EQ(DATOM_TYPE(1, 3), 13);
    EXPECT_EQ(DATOM_TYPE(1, 5), 26);
}

TEST(ExpImportRealFiles, PhaseWithoutAtomsInTheFileStoresNothing) {
    std::string console;
    // GARNET.EXP has one phase. Asking for phase 2 finds no matching records, yet the import still
    // ends with code 2 and no block.
    EXPECT_EQ(import_exp_file(exp_file("GARNET.EXP"), "2\n", &console), 2);
    EXPECT_EQ(NBLOCK, 0);
}

// Each title goes through both the DESCR and the HNAM extractor, and every case expects the same
// value from both.
TEST(ExpImportTemperature, TitleTexts) {
    struct Case {
        const char* text;
        float descr, hnam;
    } cases[] = {
        {"Albite 300K", 300, 300},
        {"Albite 500 K", 500, 500},
        {"Albite 773oK", 773, 773},
        {"Albite 773 O K", 773, 773},
        {"Quartz 25 C", 25, 25},
        {"Sample at 298.15 K", 298.15f, 298.15f},
        {"Sample at 298. K", 298, 298},
        {"at 5 K and 300 K", 5, 5},
        {"KAlSi3O8 at 500K", 500, 500},
        {"Bank 2 298K", 298, 298},
        {"SF6 190K", 190, 190},
        {"garnet", 0, 0},
        {"K", 0, 0},
        {"   .K", 0, 0},
        // Titles of the real files: words, formulas and dates hold no temperature.
        {"Sample 4 Corundum, Magenitite & Zircon", 0, 0},
        {"Y3FE2(ALO4)3 RT 1.909", 0, 0},
        {"From jun10/11bmb_6231.mda processed @ 10-06-11 14:18", 0, 0},
        {"  10.000   0.025 159.00  CPD RRRR   PbSO4  Cu Ka X-ray data  22.9.", 0, 0},
        {"ALPHA SI3N4 40MA 4SEC STEP               7/19/1990   8: 6: 0", 0, 0},
        // A K or C that begins a word is no unit; a formula's count is no number of degrees.
        {"Quartz 10 KBAR 25 C", 25, 25},
        {"Na2CO3 at 25 C", 25, 25},
        {"Fe3C at 25 C", 25, 25},
        {"Fe3C 5C", 5, 5},
        // Only the first 80 columns are read.
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890123K", 0, 0},
    };
    for (const Case& c : cases) {
        // Starting from -1 shows that the extractor wrote its result even when that result is 0.
        float t = -1;
        EXTRACT_TEMP_EXP(c.text, t);
        EXPECT_FLOAT_EQ(t, c.descr) << c.text;
        t = -1;
        EXTRACT_TEMP_EXP_HNAM(c.text, t);
        EXPECT_FLOAT_EQ(t, c.hnam) << c.text;
    }
}

TEST(ExpImportSections, ThreeSectionsThreeBlocks) {
    // Three sections build three blocks: the first with P 21/c, the second with no symbol record,
    // and the third with C -1.
    const std::string text = section("Albite 300K") + ZZZ + section("Albite 500 K", nullptr) + ZZZ +
                             section("Albite 773oK", "C -1") + ZZZ;
    ASSERT_EQ(import_exp_text(text), 2);
    ASSERT_EQ(NBLOCK, 3);
    const float temps[] = {300, 500, 773};
    for (int b = 1; b <= 3; ++b) {
        EXPECT_FLOAT_EQ(DCONDITIONS(b, 1, 1), temps[b - 1]);
        EXPECT_EQ(DCONDITIONS(b, 1, 2), 0.0f);
        EXPECT_EQ(DCONDITIONS(b, 2, 1), 0.0f);
        EXPECT_EQ(IUSE(b), 1);
        EXPECT_EQ(DNATOM(b), 2);
        EXPECT_FLOAT_EQ(DCELL(b, 5, 1), 100.0f);
        EXPECT_FLOAT_EQ(DCELL(b, 5, 2), 0.002f);
        EXPECT_FLOAT_EQ(DCELL(b, 3, 2), 0.0003f);
        // With a=5, b=6, c=7 and beta 100°, the volume is 210·0.9848 ≈ 206.8, within 0.01.
        EXPECT_NEAR(DCELL(b, 7, 1), 5.0f * 6.0f * 7.0f * std::sin(100.0f * 0.017453292f), 0.01f);
    }
    EXPECT_EQ(BLOCKNAME(1).trimmed(), "   Albite 300K");
    EXPECT_EQ(BLOCKNAME(3).trimmed(), "   Albite 773oK");
    // The section without a symbol record keeps the symmetry of the one before.
    EXPECT_EQ(SYM_NOP(1), 4);
    EXPECT_EQ(SYM_NOP(2), 4);
    // C -1 is stored as two operations and two lattice translations.
    EXPECT_EQ(SYM_NOP(3), 2);
    EXPECT_EQ(SYM_NLAT(3), 2);
    EXPECT_EQ(DATOM_NAME(2, 2).trimmed(), "O1");
    EXPECT_EQ(DATOM_TYPE(2, 2), 8);
    EXPECT_FLOAT_EQ(DATOM_OCC(2, 2, 1), 0.5f);
    EXPECT_FLOAT_EQ(DATOM_XYZ(2, 2, 3, 1), 0.6f);
}

TEST(ExpImportSections, WhatEachSectionStartsFrom) {
    // An earlier CIF import leaves types, displacements, a symbol and a
    // reference block beyond the blocks of the EXP file.
    ASSERT_EQ(qm::test::import_file(qm::test::data_file("lawsonite_T_series.cif")), 2);
    // The EXP import is expected to set the reference block back to 1.
    IREF = 5;
    // No title in the second section: it keeps the name of the first; no
    // symbol record in the first section: P 1.
    const std::string text = section("first 300K", nullptr) + ZZZ + section("", "P 21/c").substr(82) + ZZZ;
    ASSERT_EQ(import_exp_text(text), 2);
    ASSERT_EQ(NBLOCK, 2);
    EXPECT_EQ(IREF, 1);
    EXPECT_EQ(SYM_NOP(1), 1);
    EXPECT_EQ(SYM_NLAT(1), 1);
    EXPECT_EQ(SYM_NOP(2), 4);
    EXPECT_EQ(BLOCKNAME(2).str(), BLOCKNAME(1).str());
    // With no title there is no temperature, so the inherited name does not carry one over.
    EXPECT_EQ(DCONDITIONS(2, 1, 1), 0.0f);
    for (int b = 1; b <= 2; ++b) {
        EXPECT_TRUE(DSPGP_SYMBOL(b).is_blank());
        for (int i = 1; i <= 2; ++i) {
            EXPECT_EQ(DATOM_BTYPE(b, i), 0);
            EXPECT_EQ(DATOM_BISO(b, i, 1), 0.0f);
            EXPECT_EQ(DATOM_BISO(b, i, 2), 0.0f);
            EXPECT_EQ(DATOM_OCC(b, i, 2), 0.0f);
            for (int k = 1; k <= 6; ++k) EXPECT_EQ(DATOM_B(b, i, k, 1), 0.0f);
            for (int k = 1; k <= 3; ++k) EXPECT_EQ(DATOM_XYZ(b, i, k, 2), 0.0f);
            EXPECT_EQ(DNANGLES(b, i), 0);
        }
        // With alpha and gamma at 90°, the reciprocal length along b is 1/b = 1/6.
        EXPECT_NEAR(RCELL(b, 2), 1.0f / 6.0f, 1e-5f);
    }
}

TEST(ExpImportSections, RecordsOfOtherPhasesAndOtherKinds) {
    // One section holds records of phases 1 and 2. The answer to the phase question picks which
    // records build the block.
    std::string text = rec("      DESCR   two phases");
    text += cell_records(1, " 5.000000  5.000000  5.000000", "   90.0000   90.0000   90.0000");
    text += atom_record(1, 1, "NA", "  0.000000  0.000000  0.000000  1.000000", "NA1");
    text += cell_records(2, " 4.000000  4.000000  4.000000", "   90.0000   90.0000   90.0000");
    text += atom_record(2, 1, "CL", "  0.500000  0.500000  0.500000  1.000000", "CL1");
    // A B record of the atom, and a key beyond column 10, are passed over.
    text += rec("CRS2  AT  1B  0.500000  0.500000  0.500000  1.000000XX");
    text += rec("           CRS2  AT  2A  0.1 0.1 0.1");
    text += rec("CRS2  SG SYM  F m 3 m");
    text += ZZZ;
    // Answering 2 keeps only CL1, the phase-2 cell of 4 Å, and F m 3 m with order 192.
    ASSERT_EQ(import_exp_text(text, "2\n"), 2);
    ASSERT_EQ(NBLOCK, 1);
    ASSERT_EQ(DNATOM(1), 1);
    EXPECT_EQ(DATOM_NAME(1, 1).trimmed(), "CL1");
    EXPECT_EQ(DATOM_TYPE(1, 1), 17);
    EXPECT_FLOAT_EQ(DCELL(1, 1, 1), 4.0f);
    EXPECT_EQ(SYM_NOP(1) * SYM_NLAT(1), 192);
    // Phase 1 of the same file has no symbol record: P 1.
    ASSERT_EQ(import_exp_text(text, "1\n"), 2);
    ASSERT_EQ(NBLOCK, 1);
    EXPECT_EQ(DATOM_NAME(1, 1).trimmed(), "NA1");
    EXPECT_EQ(SYM_NOP(1), 1);
}

TEST(ExpImportSections, LinesOfAnyLengthAndLineEnd) {
    // Unix line ends, a line far beyond 80 columns, columns 81 on ignored.
    std::string text = section("long lines 300K");
    // Turns every CR LF into LF, so this section uses Unix line ends throughout.
    for (std::size_t p; (p = text.find("\r\n")) != std::string::npos;) text.replace(p, 2, "\n");
    const std::string atom3 = "CRS1  AT  3A  O         0.700000  0.800000  0.900000  1.000000O2        ";
    // The third atom line runs far past 80 columns. The import must still take its name and
    // coordinates from the leading columns.
    text += atom3 + "12345678" + std::string(20000, 'X') + "\n";
    text += "CRS1  AT  4A  O         0.1       0.2       0.3       1.0     O3\r\r\n";  // CR, then CR LF
    // The last line has no line end, yet it still counts as an end record here.
    text += "ZZZZZZ";  // the last line without its line end
    ASSERT_EQ(import_exp_text(text), 2);
    ASSERT_EQ(NBLOCK, 1);
    ASSERT_EQ(DNATOM(1), 4);
    EXPECT_EQ(DATOM_NAME(1, 3).trimmed(), "O2");
    EXPECT_FLOAT_EQ(DATOM_XYZ(1, 3, 3, 1), 0.9f);
    // A CR ends the line: the name is O3, and an empty line follows it.
    EXPECT_EQ(DATOM_NAME(1, 4).trimmed(), "O3");
    // A file whose lines all end at a CR alone reads as one with LF ends.
    std::string cr = section("cr line ends 300K") + ZZZ;
    // Turns every CR LF into a lone CR.
    for (std::size_t p; (p = cr.find("\r\n")) != std::string::npos;) cr.replace(p, 2, "\r");
    // Guards that no LF is left, so the import sees lines ended by CR only.
    ASSERT_EQ(cr.find('\n'), std::string::npos);
    ASSERT_EQ(import_exp_text(cr), 2);
    ASSERT_EQ(NBLOCK, 1);
    EXPECT_EQ(DNATOM(1), 2);
    EXPECT_FLOAT_EQ(DCONDITIONS(1, 1, 1), 300.0f);
    EXPECT_FLOAT_EQ(DCELL(1, 1, 1), 5.0f);
    EXPECT_EQ(DATOM_NAME(1, 2).trimmed(), "O1");
    EXPECT_EQ(SYM_NOP(1), 4);
}

TEST(ExpImportPhaseQuestion, AskedAgainUntilAWholeNumberOneToNine) {
    std::string console;
    // Eight answer lines in which only the final "1" is accepted. Blank, letters, 0, 12, 2.5 and
    // "/" are all rejected.
    ASSERT_EQ(import_exp_text(section("q") + ZZZ, "\n   \nx\n0\n12\n2.5\n/\n1\n", &console), 2);
    EXPECT_EQ(NBLOCK, 1);
    std::size_t asked = 0;
    for (std::size_t p = 0; (p = console.find("Input phase number required:", p)) != std::string::npos; ++p) ++asked;
    // Seven lines are rejected, but only six prompts appear, so not every rejected line brings a
    // new prompt.
    EXPECT_EQ(asked, 6u);
    // The first item decides.
    ASSERT_EQ(import_exp_text(section("q") + ZZZ, "1 2 3\n", &console), 2);
    EXPECT_EQ(NBLOCK, 1);
}

TEST(ExpImportFaults, EachEndsWithItsCodeAndKeepsTheBlocksBefore) {
    std::string big = rec("      DESCR   big");
    big += cell_records(1, " 9.000000  9.000000  9.000000", "   90.0000   90.0000   90.0000");
    // 201 atom records in one section. Going over the limit ends the import with code 10 and the
    // earlier two blocks kept.
    for (int n = 1; n <= 201; ++n) big += atom_record(1, n % 1000, "C", "  0.100000  0.100000  0.100000  1.000000", "C");
    // Two complete sections come first in most cases, so each fault can be shown to keep the
    // blocks read before it.
    const std::string ok = section("first") + ZZZ + section("second") + ZZZ;
    const std::string third = section("third");
    const std::string cut_off = " **********WARNING**********\nTHE FILE ENDS WITHIN THE SECTION OF DATA BLOCK third "
                                "(PHASE 1), WITHOUT ITS ZZZZZZ RECORD: THE SECTION IS READ AS IT STANDS\n";
    struct Case {
        const char* what;
        std::string text;
        int32_t ierr;
        int blocks;
        std::string message;
        int last_atoms = 2;  // atoms of the last block
    } cases[] = {
        {"201 atoms", ok + big + ZZZ, 10, 2, " **********WARNING**********\nIERR = 10 ARRAY BOUNDS EXCEEDED\n"},
        {"letters in a coordinate", ok + section("bad").replace(section("bad").find("0.200000"), 8, "0.2OOOOO"), 1, 2,
         ""},
        {"letters in a cell field", ok + section("bad").replace(section("bad").find("6.000000"), 8, "six     "), 1, 2,
         ""},
        {"letters in an occupancy", ok + section("bad").replace(section("bad").find("0.500000"), 8, "half    "), 1, 2,
         ""},
        {"a coordinate beyond the range of a real", ok + section("bad").replace(section("bad").find("0.200000"), 8,
                                                                                  " 1.0E+39"),
         1, 2, ""},
        {"a cell length beyond it", ok + section("bad").replace(section("bad").find("6.000000"), 8, "  -1E+50"), 1, 2,
         ""},
        {"cut in a record", ok + third.substr(0, third.find("0.500000  0.600000") + 4), 2, 3,
         " **********WARNING**********\nDATA BLOCK third (PHASE 1): ATOM RECORD SHORTER THAN ITS FIELDS, NOT STORED AS "
         "AN ATOM: CRS1  AT  2A  O         0.400000  0.50\n" +
             cut_off,
         1},
        {"cut before the label", ok + third.substr(0, third.find("O1")), 2, 3,
         " **********WARNING**********\nDATA BLOCK third (PHASE 1): ATOM RECORD SHORTER THAN ITS FIELDS, NOT STORED AS "
         "AN ATOM: CRS1  AT  2A  O         0.400000  0.500000  0.600000  0.500000\n" +
             cut_off,
         1},
        {"cut in a section", ok + third.substr(0, third.find("CRS1  SG SYM")), 2, 3, cut_off},
        {"cut before ZZZZZZ", ok + third, 2, 3, cut_off},
        {"cut in the first title", section("x").substr(0, 20), 2, 0, ""},
        {"no ZZZZZZ at all", section("only"), 2, 1,
         " **********WARNING**********\nTHE FILE ENDS WITHIN THE SECTION OF DATA BLOCK only (PHASE 1), WITHOUT ITS "
         "ZZZZZZ RECORD: THE SECTION IS READ AS IT STANDS\n"},
        {"empty file", "", 2, 0, ""},
    };
    for (const Case& c : cases) {
        std::string console;
        // The same phase answer "1\n" is used for every case.
        EXPECT_EQ(import_exp_text(c.text, "1\n", &console), c.ierr) << c.what;
        EXPECT_EQ(NBLOCK, c.blocks) << c.what;
        for (int b = 1; b <= NBLOCK; ++b) {
            EXPECT_EQ(IUSE(b), 1) << c.what;
            EXPECT_EQ(DNATOM(b), b == NBLOCK ? c.last_atoms : 2) << c.what;
        }
        // The text after the prompt's colon must equal the message. A non-empty message is
        // preceded by a line end.
        EXPECT_EQ(console.substr(console.find(':') + 1), (c.message.empty() ? "" : "\n") + c.message) << c.what;
    }
}

// A section whose cell cannot be used is not stored; the sections after it are.
TEST(ExpImportFaults, SectionsWhoseCellCannotBeUsedAreNotStored) {
    const std::string good = section("good") + ZZZ;
    const std::string plain = section("bad");
    auto without = [&plain](const char* key) {
        // Start of the line holding KEY: one past the LF before it.
        const std::size_t b = plain.rfind('\n', plain.find(key)) + 1;
        // Joins the text before that line to the text after its LF, removing the whole record.
        return plain.substr(0, b) + plain.substr(plain.find('\n', b) + 1);
    };
    auto with_angles = [&plain](const char* angles) {
        std::string s = plain;
        // The angle fields start right after "ANGLES" and span 30 columns, three fields of 10.
        const std::size_t b = s.find("ANGLES") + 6;
        return s.replace(b, 30, angles);
    };
    struct Case {
        std::string bad;
        const char* fault;
    } cases[] = {
        {without("ANGLES"), "CELL ANGLE ALPHA IS MISSING, CELL ANGLE BETA IS MISSING, CELL ANGLE GAMMA IS MISSING"},
        {without("ABC   "), "CELL LENGTH A IS MISSING, CELL LENGTH B IS MISSING, CELL LENGTH C IS MISSING"},
        {with_angles("   90.0000    0.0000  180.0000"),
         "CELL ANGLE BETA 0.0000 IS NOT STRICTLY BETWEEN 0 AND 180 DEGREES, CELL ANGLE GAMMA 180.0000 IS NOT STRICTLY "
         "BETWEEN 0 AND 180 DEGREES"},
        {with_angles("  120.0000  120.0000  120.0000"), "THE CELL ANGLES GIVE A METRIC DETERMINANT THAT IS NOT ABOVE 0"},
        {std::string(plain).replace(plain.find("5.000000"), 8, "-5.00000"), "CELL LENGTH A -5.0000 IS NOT ABOVE 0"},
    };
    for (const Case& c : cases) {
        std::string console;
        // Each bad section sits between a good one and a later one. Both of those are stored and
        // the import still returns 2.
        EXPECT_EQ(import_exp_text(good + c.bad + ZZZ + section("after") + ZZZ, "1\n", &console), 2) << c.fault;
        ASSERT_EQ(NBLOCK, 2) << c.fault;
        EXPECT_EQ(BLOCKNAME(2).trimmed(), "   after");
        EXPECT_EQ(console.substr(console.find(':') + 1),
                  std::string("\n **********WARNING**********\nDATA BLOCK bad (PHASE 1) NOT STORED: ") + c.fault + "\n");
    }
}

TEST(ExpImportFaults, FiveHundredSectionsThenCode15) {
    std::string text;
    const std::string one = section("s") + ZZZ;
    for (int k = 0; k < 501; ++k) text += one;
    std::string console;
    // 501 sections exceed the limit of 500. The first 500 are kept and the import returns 15.
    EXPECT_EQ(import_exp_text(text, "1\n", &console), 15);
    EXPECT_EQ(NBLOCK, 500);
    EXPECT_NE(console.find("MORE THAN 500 PHASE BLOCKS. TRUNCATED TO 500"), std::string::npos);
    // Exactly 500 are stored whole.
    text.resize(text.size() - one.size());
    EXPECT_EQ(import_exp_text(text, "1\n"), 2);
    EXPECT_EQ(NBLOCK, 500);
}

TEST(ExpImportFaults, UnsupportedSymbolGivesP1WithAWarning) {
    std::string console;
    // The first section sets P 21/c, but the unsupported "Q 9 x" of the second is not inherited
    // from or mixed with it.
    ASSERT_EQ(import_exp_text(section("one", "P 21/c") + ZZZ + section("two", "Q 9 x") + ZZZ, "1\n", &console), 2);
    ASSERT_EQ(NBLOCK, 2);
    EXPECT_EQ(SYM_NOP(1), 4);
    EXPECT_EQ(SYM_NOP(2), 1);
    EXPECT_EQ(SYM_NLAT(2), 1);
    EXPECT_NE(console.find("WARNING"), std::string::npos);
    EXPECT_NE(console.find("This phase is stored with the symmetry P 1."), std::string::npos);
}

TEST(ExpImportSections, RepeatedLabelsAreNumberedOn) {
    std::string text = section("labels");
    // A third atom reuses the label O1, so the import gives it a new name and reports the change.
    text += atom_record(1, 3, "O", "  0.700000  0.800000  0.900000  1.000000", "O1");
    std::string console;
    ASSERT_EQ(import_exp_text(text + ZZZ, "1\n", &console), 2);
    ASSERT_EQ(DNATOM(1), 3);
    EXPECT_EQ(DATOM_NAME(1, 2).trimmed(), "O1");
    EXPECT_EQ(DATOM_NAME(1, 3).trimmed(), "O1_2");
    EXPECT_NE(console.find("RENAMED O1 TO O1_2"), std::string::npos);
}
