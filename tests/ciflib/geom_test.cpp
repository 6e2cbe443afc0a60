// The bond and angle loops.
#include <gtest/gtest.h>

#include <string>

#include "cif_test_util.hpp"
#include "ciflib/cif_geom.hpp"
#include "ciflib/cif_phase.hpp"

using namespace qm;
using qm::test::load;

namespace {

const char* const ATOMS =
    "data_a\n_symmetry_space_group_name_H-M 'P 1'\n"
    "loop_\n_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\n"
    "SI1 0 0 0\nO11 0.1 0 0\nO1 0.2 0 0\nO2 0.3 0 0\nO_3 0.4 0 0\n";
const char* const BOND_HEADER =
    "loop_\n_geom_bond_atom_site_label_1\n_geom_bond_atom_site_label_2\n_geom_bond_distance\n"
    "_geom_bond_site_symmetry_2\n";
const char* const ANGLE_HEADER =
    "loop_\n_geom_angle_atom_site_label_1\n_geom_angle_atom_site_label_2\n_geom_angle_atom_site_label_3\n"
    "_geom_angle\n_geom_angle_site_symmetry_1\n";

int32_t read_block(const std::string& text) {
    load(text);
    std::string sink;
    capture_console(&sink);
    int32_t ierr = 0;
    READ_ONEPHASE_CIF(ierr);
    capture_console(nullptr);
    return ierr;
}

}  // namespace

TEST(CifBonds, RowsStoreOnTheFirstAtom) {
    read_block(std::string(ATOMS) + BOND_HEADER +
               "Si1 O1 1.612(2) 1_555\nSi1 O1 1.615(2) 2_655\nSi1 O2 ? .\nSi1 O_3\n 1.620(3) .\nO2 O1 2.61 .\n"
               "_other 1\n");
    ASSERT_EQ(NBONDS(1), 3);
    EXPECT_EQ(BONDS(1, 1, 1), 3.0f);  // O1 is atom 3: the equal label wins over O11
    EXPECT_FLOAT_EQ(BONDS(1, 1, 2), 1.612f);
    EXPECT_FLOAT_EQ(BONDS(1, 1, 3), 0.002f);
    EXPECT_EQ(BONDS(1, 2, 1), 3.0f);
    EXPECT_FLOAT_EQ(BONDS(1, 2, 2), 1.615f);
    EXPECT_EQ(BONDS(1, 3, 1), 5.0f);  // O_3, its row split over two lines
    EXPECT_FLOAT_EQ(BONDS(1, 3, 2), 1.620f);
    EXPECT_EQ(BONDS(1, 4, 1), 0.0f);
    EXPECT_EQ(NBONDS(3), 0);
    EXPECT_EQ(NBONDS(4), 1);
}

// A row naming an atom that the atom list leaves out (a hydrogen, a label
// written otherwise) is skipped and the rows after it are read; one warning
// per loop names the first such label and counts the rows.
TEST(CifBonds, RowsNamingNoAtomAreSkippedWithOneWarningPerLoop) {
    struct Case {
        const char* what;
        std::string rows;
        int bonds_si1, angles_si1;
        std::string console;
    } cases[] = {
        {"bond rows", std::string(BOND_HEADER) + "Si1 O1 1.6 .\nSi9 O1 1.7 .\nSi1 H1 1.0 .\nSi1 O2 1.8 .\n", 2, 0,
         " **********WARNING**********\nLOOP _GEOM_BOND_ATOM_SITE_LABEL_1 IN DATA BLOCK A: 2 ROWS NAME AN ATOM NOT IN THE "
         "ATOM LIST (FIRST SI9): SKIPPED\n"},
        {"angle rows, one skipped", std::string(ANGLE_HEADER) + "O1 Si1 H2 100 .\nO1 Si1 O2 109.5(1) .\n", 0, 1,
         " **********WARNING**********\nLOOP _GEOM_ANGLE_ATOM_SITE_LABEL_1 IN DATA BLOCK A: 1 ROW NAMES AN ATOM NOT IN "
         "THE ATOM LIST (FIRST H2): SKIPPED\n"},
        {"both loops", std::string(BOND_HEADER) + "H1 O1 1.0 .\nSi1 O1 1.6 .\n" + ANGLE_HEADER +
                           "O1 Si1 O2 109 .\nO1 Si1 H1 100 .\nO1 H3 O2 100 .\nO2 Si1 O1 108 .\n",
         1, 2,
         " **********WARNING**********\nLOOP _GEOM_BOND_ATOM_SITE_LABEL_1 IN DATA BLOCK A: 1 ROW NAMES AN ATOM NOT IN "
         "THE ATOM LIST (FIRST H1): SKIPPED\n"
         " **********WARNING**********\nLOOP _GEOM_ANGLE_ATOM_SITE_LABEL_1 IN DATA BLOCK A: 2 ROWS NAME AN ATOM NOT IN "
         "THE ATOM LIST (FIRST H1): SKIPPED\n"},
        {"every row known", std::string(BOND_HEADER) + "Si1 O1 1.6 .\nSi1 O2 1.8 .\n", 2, 0, ""},
    };
    for (const Case& c : cases) {
        load(std::string(ATOMS) + c.rows);
        std::string console;
        capture_console(&console);
        int32_t ierr = 0;
        READ_ONEPHASE_CIF(ierr);
        capture_console(nullptr);
        EXPECT_EQ(ierr, 2) << c.what;
        EXPECT_EQ(NBONDS(1), c.bonds_si1) << c.what;
        EXPECT_EQ(NANGLES(1), c.angles_si1) << c.what;
        EXPECT_EQ(console, c.console) << c.what;
    }
    EXPECT_EQ(BONDS(1, 1, 1), 3.0f);
}

// Bonds beyond 15 on one atom are passed over with one warning for that atom;
// the rows after them are still read and the block ends as usual.
TEST(CifBonds, BondsBeyondFifteenKeepTheFirstFifteen) {
    std::string text = std::string(ATOMS) + BOND_HEADER;
    for (int k = 0; k < 17; ++k) text += "Si1 O1 1." + std::to_string(k + 10) + " .\n";
    text += "O2 O1 2.61 .\n";
    load(text);
    std::string console;
    capture_console(&console);
    int32_t ierr = 0;
    READ_ONEPHASE_CIF(ierr);
    capture_console(nullptr);
    EXPECT_EQ(ierr, 2);
    EXPECT_EQ(NBONDS(1), 15);
    EXPECT_FLOAT_EQ(BONDS(1, 15, 2), 1.24f);
    EXPECT_EQ(NBONDS(4), 1);
    EXPECT_EQ(console, " **********WARNING**********\nMORE THAN 15 BONDS LISTED ON ATOM SI1 IN DATA BLOCK A: THE "
                       "FIRST 15 ARE KEPT\n");
}

TEST(CifBonds, LoopWithoutItsColumnsIsPassedOver) {
    read_block(std::string(ATOMS) +
               "loop_\n_geom_bond_atom_site_label_1\n_geom_bond_distance\nSi1 1.6\n" + BOND_HEADER +
               "Si1 O2 1.7 .\n");
    ASSERT_EQ(NBONDS(1), 1);
    EXPECT_EQ(BONDS(1, 1, 1), 4.0f);
}

TEST(CifAngles, RowsStoreOnTheCentralAtom) {
    read_block(std::string(ATOMS) + ANGLE_HEADER +
               "O1 Si1 O2 109.5(1) .\nO2 SI1 O1 ? .\nO11 Si1 O_3 110.2(2) .\nO1 Si1\n");
    ASSERT_EQ(NANGLES(1), 2);
    EXPECT_EQ(ANGLES(1, 1, 1), 3.0f);
    EXPECT_EQ(ANGLES(1, 1, 2), 4.0f);
    EXPECT_FLOAT_EQ(ANGLES(1, 1, 3), 109.5f);
    EXPECT_FLOAT_EQ(ANGLES(1, 1, 4), 0.1f);
    EXPECT_EQ(ANGLES(1, 2, 1), 2.0f);
    EXPECT_EQ(ANGLES(1, 2, 2), 5.0f);
    EXPECT_EQ(NANGLES(3), 0);
}

// Angles beyond 112 on one central atom are passed over with one warning for
// that atom; the rows after them are read and the block is complete.
TEST(CifAngles, AnglesBeyondOneHundredTwelveKeepTheFirst112) {
    std::string text = std::string(ATOMS) + ANGLE_HEADER;
    for (int k = 0; k < 115; ++k) text += "O1 Si1 O2 " + std::to_string(100 + k) + ".5 .\n";
    text += "O1 O2 O11 95.0 .\n_cell_length_a 5\n";
    load(text);
    std::string console;
    capture_console(&console);
    int32_t ierr = 0;
    READ_ONEPHASE_CIF(ierr);
    capture_console(nullptr);
    EXPECT_EQ(ierr, 2);
    EXPECT_EQ(NANGLES(1), 112);
    EXPECT_FLOAT_EQ(ANGLES(1, 112, 3), 211.5f);
    ASSERT_EQ(NANGLES(4), 1);
    EXPECT_FLOAT_EQ(ANGLES(4, 1, 3), 95.0f);
    EXPECT_FLOAT_EQ(UNITCELL(1, 1), 5.0f);
    EXPECT_EQ(console, " **********WARNING**********\nMORE THAN 112 ANGLES LISTED ON ATOM SI1 IN DATA BLOCK A: THE "
                       "FIRST 112 ARE KEPT\n");
}

// Bond and angle rows are a stream of values: a row may run over lines, and
// the next row may begin on the line where one ends.
TEST(CifGeom, RowsOverSeveralLinesAndSeveralRowsOnALine) {
    read_block(std::string(ATOMS) + BOND_HEADER + "Si1 O1\n1.61(1)\n.\nSi1 O2 1.62(1) . Si1\nO_3 1.63(1) .\n" +
               ANGLE_HEADER + "O1 Si1\n O2 109.5(1) . O2 Si1 O_3\n110.5(2)\n.\n");
    ASSERT_EQ(NBONDS(1), 3);
    const float d[] = {1.61f, 1.62f, 1.63f};
    const float partner[] = {3, 4, 5};
    for (int n = 1; n <= 3; ++n) {
        EXPECT_EQ(BONDS(1, n, 1), partner[n - 1]) << n;
        EXPECT_FLOAT_EQ(BONDS(1, n, 2), d[n - 1]) << n;
        EXPECT_FLOAT_EQ(BONDS(1, n, 3), 0.01f) << n;
    }
    ASSERT_EQ(NANGLES(1), 2);
    EXPECT_FLOAT_EQ(ANGLES(1, 1, 3), 109.5f);
    EXPECT_EQ(ANGLES(1, 2, 1), 4.0f);
    EXPECT_EQ(ANGLES(1, 2, 2), 5.0f);
    EXPECT_FLOAT_EQ(ANGLES(1, 2, 3), 110.5f);
    EXPECT_FLOAT_EQ(ANGLES(1, 2, 4), 0.2f);
}

TEST(CifGeom, BlockWithoutLoopsHasEmptyListsAndIsReadOn) {
    EXPECT_EQ(read_block(std::string(ATOMS) + "_cell_length_a 5\n"), 2);
    EXPECT_EQ(NATOM, 5);
    EXPECT_EQ(NBONDS(1), 0);
    EXPECT_EQ(NANGLES(1), 0);
    EXPECT_FLOAT_EQ(UNITCELL(1, 1), 5.0f);
}
