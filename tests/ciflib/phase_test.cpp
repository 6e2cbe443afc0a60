// The phase reader: atom sites, anisotropic displacements, cell, conditions,
// the element table and the buffer reset.
#include <gtest/gtest.h>

#include <string>

#include "cif_test_util.hpp"
#include "ciflib/cif_phase.hpp"
#include "common/elements.hpp"

using namespace qm;
using qm::test::load;

namespace {

// Reads the first block of TEXT into the buffer; returns the phase reader's code.
int32_t read_phase(std::string_view text) {
    // Loads TEXT as the buffer. READ_ONEPHASE_CIF then reads the first block into the shared atom,
    // cell and conditions globals, which each test inspects afterwards.
    load(text);
    int32_t ierr = 0;
    std::string sink;
    // Console output is captured into a local string and then dropped, so warnings stay quiet
    // here. Tests that check warnings call the reader directly and capture the output themselves.
    capture_console(&sink);
    READ_ONEPHASE_CIF(ierr);
    capture_console(nullptr);
    return ierr;
}

// The header has seven names, so every row after it must supply seven values: label, type symbol,
// x, y, z, U_iso and occupancy.
const char* const ATOM_HEADER =
    "loop_\n_atom_site_label\n_atom_site_type_symbol\n_atom_site_fract_x\n_atom_site_fract_y\n"
    "_atom_site_fract_z\n_atom_site_U_iso_or_equiv\n_atom_site_occupancy\n";

}  // namespace

TEST(CifBuffer, ClearEmptiesEveryAtomSlot) {
    // Fills all 200 atom slots, including the last index the test reaches in each bond and angle
    // array, so the clear is checked at the far ends of its arrays.
    NATOM = 200;
    for (int i = 1; i <= 200; ++i) {
        ATOM_NAME(i) = "X";
        ATOM_OCC(i, 2) = 0.5f;
        NBONDS(i) = 3;
        BONDS(i, 15, 3) = 1.0f;
        ANGLES(i, 112, 4) = 1.0f;
    }
    UNITCELL(7, 2) = 1.0f;
    CONDITIONS(5, 2) = 1.0f;
    SPGP_SYMBOL = "P 1";
    CURRENT_DATA_BLOCK = "DATA_X";
    // The clear must zero the atom arrays, the cell and the conditions, yet leave the space-group
    // symbol and the block name as they were.
    CLEAR_CIFATOMS();
    EXPECT_EQ(NATOM, 0);
    for (int i = 1; i <= 200; ++i) {
        EXPECT_TRUE(ATOM_NAME(i).is_blank());
        EXPECT_EQ(ATOM_OCC(i, 2), 0.0f);
        EXPECT_EQ(NBONDS(i), 0);
        EXPECT_EQ(BONDS(i, 15, 3), 0.0f);
        EXPECT_EQ(ANGLES(i, 112, 4), 0.0f);
    }
    EXPECT_EQ(UNITCELL(7, 2), 0.0f);
    EXPECT_EQ(CONDITIONS(5, 2), 0.0f);
    EXPECT_EQ(SPGP_SYMBOL.trimmed(), "P 1");
    EXPECT_EQ(CURRENT_DATA_BLOCK.trimmed(), "DATA_X");
}

TEST(CifElements, TableAndLookups) {
    // The table holds two characters per symbol, so 206 characters cover Z 1 to 103. That is the
    // range GET_ELEMENT answers below, since Z 104 gives blanks.
    EXPECT_EQ(std::string(ELEMENTSTRING).size(), 206u);
    struct Case {
        const char* in;
        int32_t z;
        const char* after;
    } cases[] = {{"SI", 14, "SI"}, {"CA", 20, "CA"}, {"O ", 8, "O "}, {"O2", 8, "O "}, {"OW", 8, "OW"},
                 {"CX", 6, "CX"},  {"T1", 14, "T "}, {"T ", 14, "T "}, {"D ", DEUTERIUM, "D "}, {"Q ", 0, "Q "},
                 {"  ", 0, "  "},  {"1+", 0, "  "}, {"NA", 11, "NA"}, {"U ", 92, "U "}, {"HW", 1, "HW"},
                 // The elements beyond uranium are their own, not those of their first letter.
                 {"NP", 93, "NP"}, {"PU", 94, "PU"}, {"AM", 95, "AM"}, {"CM", 96, "CM"}, {"BK", 97, "BK"},
                 {"CF", 98, "CF"}, {"ES", 99, "ES"}, {"FM", 100, "FM"}, {"MD", 101, "MD"}, {"NO", 102, "NO"},
                 {"LR", 103, "LR"}, {"P3", 15, "P "},
                 // Deuterium is a one-letter symbol of its own; DY stays dysprosium.
                 {"D1", DEUTERIUM, "D "}, {"DW", DEUTERIUM, "DW"}, {"DY", 66, "DY"}, {"D+", DEUTERIUM, "D "}};
    // IGET_ATOM_TYPE rewrites its argument. A digit or sign in the second place is blanked: O2
    // becomes 'O ', and 1+ becomes blanks with Z 0. An unknown second letter is kept and the first
    // letter decides, so OW reads as oxygen and CX as carbon.
    for (const Case& c : cases) {
        std::string x = c.in;
        EXPECT_EQ(IGET_ATOM_TYPE(x), c.z) << c.in;
        EXPECT_EQ(x, c.after) << c.in;
    }
    std::string el;
    GET_ELEMENT(1, el);
    EXPECT_EQ(el, "H ");
    GET_ELEMENT(92, el);
    EXPECT_EQ(el, "U ");
    GET_ELEMENT(14, el);
    EXPECT_EQ(el, "SI");
    // Z 0 and Z 104 both lie outside the table, and both give two blanks.
    GET_ELEMENT(0, el);
    EXPECT_EQ(el, "  ");
    GET_ELEMENT(93, el);
    EXPECT_EQ(el, "NP");
    GET_ELEMENT(94, el);
    EXPECT_EQ(el, "PU");
    GET_ELEMENT(103, el);
    EXPECT_EQ(el, "LR");
    GET_ELEMENT(104, el);
    EXPECT_EQ(el, "  ");
    // Deuterium keeps its symbol; its element is hydrogen.
    GET_ELEMENT(DEUTERIUM, el);
    EXPECT_EQ(el, "D ");
    // element_of folds deuterium into hydrogen and passes the other Z values shown through
    // unchanged, zero included.
    EXPECT_EQ(element_of(DEUTERIUM), 1);
    EXPECT_EQ(element_of(1), 1);
    EXPECT_EQ(element_of(8), 8);
    EXPECT_EQ(element_of(0), 0);
}

TEST(CifAtoms, AnyColumnOrderFillsTheBufferAlike) {
    const std::string a = std::string("data_a\n") + ATOM_HEADER + "Si1 Si4+ 0.1(1) 0.2 0.3 0.01(2) 0.5(1)\n";
    const std::string b =
        "data_b\nloop_\n_atom_site_occupancy\n_atom_site_fract_z\n_atom_site_U_iso_or_equiv\n"
        "_atom_site_fract_y\n_atom_site_type_symbol\n_atom_site_label\n_atom_site_fract_x\n"
        "0.5(1) 0.3 0.01(2) 0.2 Si4+ Si1 0.1(1)\n";
    // Values go to their fields by data name, not by position. An esd in parentheses counts in
    // units of the value's last decimal: 0.1(1) gives 0.1 and 0.01(2) gives 0.02. The label is
    // stored upper-cased, as SI1.
    for (const std::string& text : {a, b}) {
        read_phase(text);
        ASSERT_EQ(NATOM, 1) << text;
        EXPECT_EQ(ATOM_NAME(1).trimmed(), "SI1");
        EXPECT_EQ(ATOM_TYPE(1), 14);
        EXPECT_FLOAT_EQ(ATOM_XYZ(1, 1, 1), 0.1f);
        EXPECT_FLOAT_EQ(ATOM_XYZ(1, 1, 2), 0.1f);
        EXPECT_FLOAT_EQ(ATOM_XYZ(1, 3, 1), 0.3f);
        EXPECT_FLOAT_EQ(ATOM_BISO(1, 1), 0.01f);
        EXPECT_FLOAT_EQ(ATOM_BISO(1, 2), 0.02f);
        EXPECT_FLOAT_EQ(ATOM_OCC(1, 1), 0.5f);
        EXPECT_FLOAT_EQ(ATOM_OCC(1, 2), 0.1f);
    }
}

TEST(CifAtoms, ElementFromLabelBIsoAndDefaults) {
    read_phase(
        "data_a\nloop_\n_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\n"
        "_atom_site_B_iso_or_equiv\nCA1 0 0 0 0.7896\nC1 0 0 0 ?\nT2 0 0 0 .\nO_1 0.5 0.5 0.5 1\n");
    // Without a type-symbol column the element comes from the label. CA1 is calcium (20), not
    // carbon, and T2 takes Z 14, as T does in the element table.
    ASSERT_EQ(NATOM, 4);
    EXPECT_EQ(ATOM_TYPE(1), 20);
    EXPECT_EQ(ATOM_TYPE(2), 6);
    EXPECT_EQ(ATOM_TYPE(3), 14);
    // B values are turned into U by dividing by 78.957, so 0.7896 / 78.957 gives 0.0100. A '?'
    // leaves the value at zero.
    EXPECT_NEAR(ATOM_BISO(1, 1), 0.0100f, 1e-6f);
    EXPECT_EQ(ATOM_BISO(2, 1), 0.0f);
    // A label with an underscore is an atom; a one-digit number is its value.
    EXPECT_EQ(ATOM_NAME(4).trimmed(), "O_1");
    EXPECT_FLOAT_EQ(ATOM_BISO(4, 1), 1.0f / 78.957f);
    // With no occupancy column each occupancy defaults to 1. With no temperature or pressure
    // given, the conditions hold 298 and 0.
    for (int i = 1; i <= 4; ++i) EXPECT_FLOAT_EQ(ATOM_OCC(i, 1), 1.0f);
    EXPECT_FLOAT_EQ(CONDITIONS(1, 1), 298.0f);
    EXPECT_FLOAT_EQ(CONDITIONS(2, 1), 0.0f);
}

TEST(CifAtoms, OneCharacterOccupanciesAreRead) {
    read_phase(std::string("data_a\n") + ATOM_HEADER + "Na1 Na 0 0 0 0.01 1\nK1 K 0 0 0 0.01 0\n");
    ASSERT_EQ(NATOM, 2);
    EXPECT_FLOAT_EQ(ATOM_OCC(1, 1), 1.0f);
    EXPECT_FLOAT_EQ(ATOM_OCC(2, 1), 0.0f);
}

TEST(CifAtoms, RowsSplitOverLinesAndRowEnds) {
    read_phase(std::string("data_a\n") + ATOM_HEADER +
               "Si1 Si 0.1 0.2\n 0.3 0.01 1.0\n\nO1 O 0.4 0.5 0.6 0.02 1.0\n_cell_length_a 5\n");
    // The first row runs over two lines and a blank line follows it. The loop still yields two
    // atoms and stops at the data name, which is then read as the cell length.
    ASSERT_EQ(NATOM, 2);
    EXPECT_FLOAT_EQ(ATOM_XYZ(1, 3, 1), 0.3f);
    EXPECT_FLOAT_EQ(UNITCELL(1, 1), 5.0f);
    // A row cut short by the next data name is dropped.
    read_phase(std::string("data_a\n") + ATOM_HEADER + "Si1 Si 0.1 0.2 0.3 0.01 1.0\nO1 O 0.4\n_x 1\n");
    EXPECT_EQ(NATOM, 1);
    // A row cut short by the next block is dropped, and the block ends there.
    EXPECT_EQ(read_phase(std::string("data_a\n") + ATOM_HEADER + "Si1 Si 0.1 0.2 0.3 0.01 1.0\nO1 O\ndata_b\n"), 4);
    EXPECT_EQ(NATOM, 1);
}

// The atom rows are a stream of values: however the lines break, every row
// takes as many values as the loop has names, and a text field is one value.
TEST(CifAtoms, RowsAreAStreamOfValues) {
    const std::string header =
        "data_a\n_symmetry_space_group_name_H-M 'P 1'\n"
        "loop_\n_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\n";
    struct Case {
        const char* what;
        std::string rows;
    } cases[] = {
        {"each z on the next line", "C1 -.0010(3) -.01550(10)\n.05890(10)\nC2 0.1 0.2\n0.3\nO1 0.4 0.5\n0.6\n"},
        {"a row ends where the next begins", "C1 -.0010(3) -.01550(10)\n.05890(10) C2\n0.1 0.2 0.3 O1 0.4\n0.5 0.6\n"},
        {"all rows on one line", "C1 -.0010(3) -.01550(10) .05890(10) C2 0.1 0.2 0.3 O1 0.4 0.5 0.6\n"},
        {"one value a line, blank lines between", "C1\n-.0010\n(3)\n\n-.01550(10)\n.05890(10)\nC2\n0.1\n0.2\n0.3\n"
                                                 "O1\n0.4\n0.5\n0.6\n"},
    };
    // Every layout has four names in the loop, so values are taken in fours whatever the line
    // breaks. The esd of -.0010(3) is 0.0003 and that of .05890(10) is 0.0001, and a '(3)' alone
    // on its line still joins the value before it.
    for (const Case& c : cases) {
        std::string console;
        // The reader is called directly so the code and the console text can be checked: 2 for a
        // single block, and no warning.
        load(header + c.rows + "_cell_length_a 5\n");
        capture_console(&console);
        int32_t ierr = 0;
        READ_ONEPHASE_CIF(ierr);
        capture_console(nullptr);
        EXPECT_EQ(ierr, 2) << c.what;
        ASSERT_EQ(NATOM, 3) << c.what;
        EXPECT_EQ(ATOM_NAME(1).trimmed(), "C1") << c.what;
        EXPECT_FLOAT_EQ(ATOM_XYZ(1, 1, 1), -0.001f) << c.what;
        EXPECT_FLOAT_EQ(ATOM_XYZ(1, 1, 2), 0.0003f) << c.what;
        EXPECT_FLOAT_EQ(ATOM_XYZ(1, 2, 1), -0.0155f) << c.what;
        EXPECT_FLOAT_EQ(ATOM_XYZ(1, 3, 1), 0.0589f) << c.what;
        EXPECT_FLOAT_EQ(ATOM_XYZ(1, 3, 2), 0.0001f) << c.what;
        EXPECT_EQ(ATOM_NAME(2).trimmed(), "C2") << c.what;
        EXPECT_FLOAT_EQ(ATOM_XYZ(2, 3, 1), 0.3f) << c.what;
        EXPECT_EQ(ATOM_NAME(3).trimmed(), "O1") << c.what;
        EXPECT_FLOAT_EQ(ATOM_XYZ(3, 1, 1), 0.4f) << c.what;
        EXPECT_FLOAT_EQ(ATOM_XYZ(3, 3, 1), 0.6f) << c.what;
        EXPECT_FLOAT_EQ(UNITCELL(1, 1), 5.0f) << c.what;
        EXPECT_EQ(console, "") << c.what;
    }
}

TEST(CifAtoms, TextFieldInARowIsOneValue) {
    // The flag column holds a text field in the first row and ends the
    // second; the coordinates after it stay in their columns.
    read_phase("data_a\nloop_\n_atom_site_label\n_atom_site_refinement_flags\n_atom_site_fract_x\n"
               "_atom_site_fract_y\n_atom_site_fract_z\nSi1\n;\n a flag written as text\n;\n0.1 0.2 0.3\n"
               "O1 . 0.4 0.5 0.6\nO2\n;\nx\n;\n0.7 0.8 0.9\n");
    // The text field between the semicolon lines counts as one value of the flags column, so Si1's
    // coordinates come from the line after it. O1's '.' fills that same column.
    ASSERT_EQ(NATOM, 3);
    EXPECT_FLOAT_EQ(ATOM_XYZ(1, 1, 1), 0.1f);
    EXPECT_FLOAT_EQ(ATOM_XYZ(1, 3, 1), 0.3f);
    EXPECT_EQ(ATOM_NAME(2).trimmed(), "O1");
    EXPECT_FLOAT_EQ(ATOM_XYZ(2, 3, 1), 0.6f);
    EXPECT_EQ(ATOM_NAME(3).trimmed(), "O2");
    EXPECT_FLOAT_EQ(ATOM_XYZ(3, 1, 1), 0.7f);
    // A text field that completes the last row before the next data name.
    read_phase("data_a\nloop_\n_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\n"
               "_atom_site_refinement_flags\nSi1 0.1 0.2 0.3\n;\ntext\n;\n_cell_length_a 5\n");
    // Here the text field is the fifth value of the only row, so the row is whole. The data name
    // after it still reaches the cell reader.
    EXPECT_EQ(NATOM, 1);
    EXPECT_FLOAT_EQ(UNITCELL(1, 1), 5.0f);
}

// Values that run out within a row: the rows before it stay, and the warning
// names the loop and the block.
TEST(CifAtoms, ValuesEndingWithinARowKeepTheRowsBefore) {
    const std::string header =
        "data_cut\n_symmetry_space_group_name_H-M 'P 1'\n"
        "loop_\n_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\n";
    const std::string warning =
        " **********WARNING**********\nTHE VALUES OF LOOP _ATOM_SITE_LABEL IN DATA BLOCK CUT END WITHIN A ROW: THE ROWS "
        "BEFORE IT ARE KEPT\n";
    // Each text ends the short O1 row a different way: a data name, a new loop, a new block or the
    // end of the text. In each case the complete Si1 row stays and the same warning is printed.
    // The warning names the loop by its first name and the block without its data_ prefix, both
    // upper-cased.
    for (const char* end : {"_cell_length_a 5\n", "loop_\n_x\n1\n", "data_b\n", ""}) {
        std::string console;
        load(header + "Si1 0.1 0.2 0.3 O1 0.4\n0.5\n" + end);
        capture_console(&console);
        int32_t ierr = 0;
        READ_ONEPHASE_CIF(ierr);
        capture_console(nullptr);
        EXPECT_EQ(NATOM, 1) << end;
        EXPECT_FLOAT_EQ(ATOM_XYZ(1, 3, 1), 0.3f) << end;
        EXPECT_EQ(console, warning) << end;
    }
}

TEST(CifAtoms, AnisotropicLoopWhereverItStands) {
    const char* const aniso =
        "loop_\n_atom_site_aniso_label\n_atom_site_aniso_U_11\n_atom_site_aniso_U_22\n_atom_site_aniso_U_33\n"
        "_atom_site_aniso_U_12\n_atom_site_aniso_U_13\n_atom_site_aniso_U_23\n"
        "O1 0.011(1) 0.022 0.033 0.004 0.005 0.006\nO 0.1 0.1 0.1 0 0 0\n";
    const std::string atoms = std::string(ATOM_HEADER) + "O10 O 0 0 0 0.01 1\nO1 O 0.5 0.5 0.5 0.01 1\n";
    // After the atom sites; before them; after them with the atom sites ending the block.
    for (const std::string& text : {"data_a\n" + atoms + aniso + "_cell_length_a 5\n",
                                    "data_a\n" + std::string(aniso) + atoms, "data_a\n" + atoms + aniso,
                                    "data_a\n" + std::string(aniso) + atoms + "data_b\n"}) {
        read_phase(text);
        ASSERT_EQ(NATOM, 2);
        // Labels match whole: the O1 row fills only the second atom, and O10 stays zero. A last
        // index of 2 holds the esd, so 0.011(1) gives 0.001, and component 6 is U_23.
        EXPECT_EQ(ATOM_B(1, 1, 1), 0.0f) << text;  // O10 is not O1
        EXPECT_FLOAT_EQ(ATOM_B(2, 1, 1), 0.011f) << text;
        EXPECT_FLOAT_EQ(ATOM_B(2, 1, 2), 0.001f) << text;
        EXPECT_FLOAT_EQ(ATOM_B(2, 6, 1), 0.006f) << text;
    }
}

// Numbers longer than 20 characters, as Python writes them, are read whole
// in every place a number is read: atom rows, the anisotropic loop, the
// cell and the conditions. None is dropped and nothing is said.
TEST(CifAtoms, LongNumbersAreReadWholeEverywhere) {
    // Every number here has more than 20 characters, and each must be read whole and rounded to
    // float, so the checks compare exactly. For example, 1.01325E+02 gives 101.325 and
    // 0.99999999999999999999 rounds to 1.
    const std::string text =
        std::string("data_a\n_symmetry_space_group_name_H-M 'P 1'\n_cell_length_a 5.43090000000000000001\n_cell_length_b 5.0000000000000000000E+00\n"
                    "_cell_length_c 0.123456789012345678E+01\n_cell_angle_alpha 90.000000000000000000001\n"
                    "_cell_angle_beta 90\n_cell_angle_gamma 120.00000000000000000000\n"
                    "_diffrn_ambient_temperature 293.15000000000000000000\n"
                    "_diffrn_ambient_pressure 1.0132500000000000000E+02\n") +
        ATOM_HEADER +
        "H1 H -1.1783946138565258e-17 0.5 -1.9999999994128028e-07 0.012000000000000000000 "
        "0.99999999999999999999\n"
        "O1 O 0.123456789012345678E-05 0.25 0.75 0.01 1\n"
        "loop_\n_atom_site_aniso_label\n_atom_site_aniso_U_11\n_atom_site_aniso_U_22\n_atom_site_aniso_U_33\n"
        "O1 0.010000000000000000000 2.0000000000000000000e-02 0.03\n";
    std::string out;
    load(text);
    int32_t ierr = 0;
    capture_console(&out);
    READ_ONEPHASE_CIF(ierr);
    capture_console(nullptr);
    // An empty console means no value was dropped with a warning.
    EXPECT_EQ(out, "");
    ASSERT_EQ(NATOM, 2);
    EXPECT_EQ(ATOM_XYZ(1, 1, 1), -1.1783946138565258e-17f);
    EXPECT_EQ(ATOM_XYZ(1, 3, 1), -1.9999999994128028e-07f);
    EXPECT_EQ(ATOM_BISO(1, 1), 0.012f);
    EXPECT_EQ(ATOM_OCC(1, 1), 1.0f);
    EXPECT_EQ(ATOM_XYZ(2, 1, 1), 0.123456789012345678e-05f);
    EXPECT_EQ(ATOM_B(2, 1, 1), 0.01f);
    EXPECT_EQ(ATOM_B(2, 2, 1), 0.02f);
    EXPECT_EQ(UNITCELL(1, 1), 5.4309f);
    EXPECT_EQ(UNITCELL(2, 1), 5.0f);
    EXPECT_EQ(UNITCELL(3, 1), 1.23456789f);
    EXPECT_EQ(UNITCELL(4, 1), 90.0f);
    EXPECT_EQ(UNITCELL(6, 1), 120.0f);
    EXPECT_EQ(CONDITIONS(1, 1), 293.15f);
    EXPECT_EQ(CONDITIONS(2, 1), 101.325f);
}

TEST(CifAtoms, AnisotropicRowsOfRepeatedOrRewrittenLabels) {
    const char* const aniso_header =
        "loop_\n_atom_site_aniso_label\n_atom_site_aniso_U_11\n_atom_site_aniso_U_22\n_atom_site_aniso_U_33\n";
    const char* const site_header =
        "loop_\n_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\n";
    struct Case {
        const char* what;
        const char* atoms;   // labels of the atom sites, one row each
        const char* rows;    // anisotropic rows
        float u11[6];        // U11 of atoms 1..
    } cases[] = {
        // Both loops in the same order, labels repeated or written otherwise
        // in the anisotropic loop: each row fills the atom in its place.
        {"same order", "Ca Ca Al1ozo Al O O",
         "Ca 0.01 1 1\nCa 0.02 1 1\nAl 0.03 1 1\nAl 0.04 1 1\nO 0.05 1 1\nOcooi 0.06 1 1\n",
         {0.01f, 0.02f, 0.03f, 0.04f, 0.05f, 0.06f}},
        // A repeated label in a loop that leaves atoms out: the next atom of
        // that name that no earlier row filled.
        {"subset", "O H O", "O 0.01 1 1\nO 0.03 1 1\n", {0.01f, 0.0f, 0.03f}},
        // Unique labels in another order go by label.
        {"by label", "O1 O2 O3", "O3 0.03 1 1\nO1 0.01 1 1\nO2 0.02 1 1\n", {0.01f, 0.02f, 0.03f}},
    };
    for (const Case& c : cases) {
        std::string text = std::string("data_a\n") + site_header;
        int n = 0;
        // Splits the space-separated labels into one site row each, with zero coordinates,
        // counting them in n.
        for (const char* p = c.atoms; *p;) {
            const char* e = p;
            while (*e && *e != ' ') ++e;
            text += std::string(p, e) + " 0 0 0\n";
            ++n;
            // Steps past the space, or stays on the terminator so the loop ends after the last
            // label.
            p = *e ? e + 1 : e;
        }
        // The anisotropic loop follows the sites. With repeated or rewritten labels, each row
        // fills the atom in the same place. In 'subset' the second O row skips H and fills the
        // third atom, the next O not yet filled.
        read_phase(text + aniso_header + c.rows);
        ASSERT_EQ(NATOM, n) << c.what;
        for (int i = 1; i <= n; ++i) EXPECT_FLOAT_EQ(ATOM_B(i, 1, 1), c.u11[i - 1]) << c.what << " atom " << i;
    }
}

TEST(CifAtoms, LimitsAndMissingLoop) {
    std::string text = std::string("data_a\n") + ATOM_HEADER;
    for (int i = 1; i <= 201; ++i) text += "O" + std::to_string(i) + " O 0 0 0 0 1\n";
    // 201 rows exceed the 200-atom limit, so the reader returns 10 and keeps the first 200.
    EXPECT_EQ(read_phase(text), 10);
    EXPECT_EQ(NATOM, 200);
    // A site loop with a label and x but no y or z returns 5 and keeps nothing, not even the cell
    // length read before it.
    EXPECT_EQ(read_phase("data_a\n_cell_length_a 5\nloop_\n_atom_site_label\n_atom_site_fract_x\nO1 0\n"), 5);
    EXPECT_EQ(NATOM, 0);
    EXPECT_EQ(UNITCELL(1, 1), 0.0f);
}

TEST(CifCell, ValuesWithEsdsOnTheirLineOrAloneOnTheNext) {
    read_phase(std::string("data_a\n_cell_length_a 8.1372(3)\n_cell_length_b\n12.7870(4)\n_cell_length_c 7.1574\n"
                           "_cell_angle_alpha 94.245(2)\n_cell_angle_beta\n  116.605\n_cell_angle_gamma 87.809\n"
                           "_cell_volume 664.037(50)\n_cell_length_x 99\n_cell_measurement_temperature 100\n") +
               ATOM_HEADER + "O1 O 0 0 0 0 1\n");
    // Each esd comes from its parentheses in units of the value's last decimal: 8.1372(3) gives
    // 0.0003 and 664.037(50) gives 0.05. A value alone on the line after its name is read the same
    // way.
    EXPECT_FLOAT_EQ(UNITCELL(1, 1), 8.1372f);
    EXPECT_FLOAT_EQ(UNITCELL(1, 2), 0.0003f);
    EXPECT_FLOAT_EQ(UNITCELL(2, 1), 12.787f);
    EXPECT_FLOAT_EQ(UNITCELL(2, 2), 0.0004f);
    EXPECT_FLOAT_EQ(UNITCELL(3, 1), 7.1574f);
    EXPECT_FLOAT_EQ(UNITCELL(4, 2), 0.002f);
    EXPECT_FLOAT_EQ(UNITCELL(5, 1), 116.605f);
    EXPECT_FLOAT_EQ(UNITCELL(6, 1), 87.809f);
    EXPECT_FLOAT_EQ(UNITCELL(7, 1), 664.037f);
    EXPECT_FLOAT_EQ(UNITCELL(7, 2), 0.05f);
    // Without _diffrn_ambient_temperature the cell-measurement temperature counts.
    EXPECT_FLOAT_EQ(CONDITIONS(1, 1), 100.0f);
}

TEST(CifCell, ANameWithoutValueReadsNothing) {
    read_phase(std::string("data_a\n_cell_length_a\n_cell_length_b 5\n_cell_length_c\n") + ATOM_HEADER +
               "O1 O 0 0 0 0 1\n");
    // A name with no value on its line, followed on the next line by another name, leaves its cell
    // entry at zero.
    EXPECT_EQ(UNITCELL(1, 1), 0.0f);
    EXPECT_FLOAT_EQ(UNITCELL(2, 1), 5.0f);
    EXPECT_EQ(UNITCELL(3, 1), 0.0f);
}

TEST(CifConditions, TemperatureAndPressureAsRead) {
    read_phase(std::string("data_a\n_diffrn_ambient_temperature 110(2)\n_diffrn_ambient_pressure\n101.325\n") +
               ATOM_HEADER + "O1 O 0 0 0 0 1\n_diffrn_ambient_temperature 120\n");
    // The later temperature, given without an esd, replaces both the value and the esd of the
    // earlier 110(2).
    EXPECT_FLOAT_EQ(CONDITIONS(1, 1), 120.0f);  // the later value stays
    EXPECT_FLOAT_EQ(CONDITIONS(1, 2), 0.0f);
    EXPECT_FLOAT_EQ(CONDITIONS(2, 1), 101.325f);
}

TEST(CifPhase, BlockCodes) {
    const std::string block = std::string(ATOM_HEADER) + "O1 O 0 0 0 0 1\n";
    EXPECT_EQ(read_phase("data_a\n" + block), 2);
    EXPECT_EQ(read_phase("data_a\n" + block + "data_b\n" + block), 4);
    // Text without a data_ header still returns 2 and leaves the block name blank.
    EXPECT_EQ(read_phase("_x 1\n"), 2);
    EXPECT_TRUE(CURRENT_DATA_BLOCK.is_blank());
}

TEST(CifCellVolume, SinglePrecisionFormula) {
    const float cubic[6] = {2.0f, 3.0f, 4.0f, 90.0f, 90.0f, 90.0f};
    // The second argument picks the angle unit: 0 for degrees and 1 for radians, where 1.5707964
    // is pi/2 in single precision. Right angles give a*b*c = 24. The triclinic cell gives 664.04,
    // the same volume the cell test reads for it.
    EXPECT_NEAR(GETCELLVOL(cubic, 0), 24.0f, 1e-4f);
    const float radians[6] = {2.0f, 3.0f, 4.0f, 1.5707964f, 1.5707964f, 1.5707964f};
    EXPECT_NEAR(GETCELLVOL(radians, 1), 24.0f, 1e-4f);
    const float albite[6] = {8.1372f, 12.787f, 7.1574f, 94.245f, 116.605f, 87.809f};
    EXPECT_NEAR(GETCELLVOL(albite, 0), 664.04f, 0.05f);
}
