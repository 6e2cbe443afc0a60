// The symmetry reader: operator lists in their written forms, the symbol
// path, and the limits of an operator list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cif_test_util.hpp"
#include "ciflib/cif_symmetry.hpp"

using namespace qm;
using qm::test::load;

namespace {

// Reads the symmetry of the first block of TEXT, with the warning the
// import gives when it stores the block; the console goes to *out.
int32_t read_sym(const std::string& text, std::string* out = nullptr) {
    load(text);
    int32_t ierr = 0;
    READ_DATA_BLOCK_HEADER(ierr);
    std::string sink;
    capture_console(out ? out : &sink);
    READ_SYMMETRY_CIF(ierr);
    cif_give_p1_warning();
    capture_console(nullptr);
    return ierr;
}

std::string loop_of(const char* name, std::initializer_list<const char*> rows) {
    std::string s = std::string("loop_\n") + name + "\n";
    for (const char* r : rows) s += std::string(r) + "\n";
    return s;
}

void expect_op(int op, std::vector<float> rot, std::vector<float> t) {
    for (int r = 1; r <= 3; ++r) {
        for (int c = 1; c <= 3; ++c)
            EXPECT_EQ(SYM(r, c, op), rot[static_cast<std::size_t>(3 * (r - 1) + c - 1)]) << "op " << op;
        EXPECT_FLOAT_EQ(TRANS(r, op), t[static_cast<std::size_t>(r - 1)]) << "op " << op;
    }
}

const std::vector<float> ID = {1, 0, 0, 0, 1, 0, 0, 0, 1};
const std::vector<float> INV = {-1, 0, 0, 0, -1, 0, 0, 0, -1};
const std::vector<float> TWO_Y = {-1, 0, 0, 0, 1, 0, 0, 0, -1};
const std::vector<float> M_Y = {1, 0, 0, 0, -1, 0, 0, 0, 1};

const char* const ATOMS = "loop_\n_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\n"
                          "O1 0 0 0\n";

}  // namespace

TEST(CifSymmetry, FullListInOrder) {
    read_sym("data_a\n" +
             loop_of("_symmetry_equiv_pos_as_xyz", {"x,y,z", "-x,y+1/2,-z+1/2", "-x,-y,-z", "x,-y+1/2,z+1/2"}) +
             ATOMS);
    ASSERT_EQ(NOP, 4);
    EXPECT_EQ(NLAT, 1);
    EXPECT_EQ(NCENT, 1);
    expect_op(1, ID, {0, 0, 0});
    expect_op(2, TWO_Y, {0, 0.5f, 0.5f});
    expect_op(3, INV, {0, 0, 0});
    expect_op(4, M_Y, {0, 0.5f, 0.5f});
}

TEST(CifSymmetry, GeneratorsGiveTheWholeGroup) {
    read_sym("data_a\n" + loop_of("_symmetry_equiv_pos_as_xyz", {"x,y,z", "-x,y+1/2,-z+1/2", "-x,-y,-z"}) + ATOMS);
    ASSERT_EQ(NOP, 4);
    expect_op(4, M_Y, {0, 0.5f, 0.5f});
}

TEST(CifSymmetry, CentringTranslationsBecomeCentringVectors) {
    read_sym("data_a\n" + loop_of("_symmetry_equiv_pos_as_xyz", {"x,y,z", "x+1/2,y+1/2,z"}) + ATOMS);
    EXPECT_EQ(NOP, 1);
    ASSERT_EQ(NLAT, 2);
    EXPECT_FLOAT_EQ(ALAT(1, 2), 0.5f);
    EXPECT_FLOAT_EQ(ALAT(2, 2), 0.5f);
    EXPECT_FLOAT_EQ(ALAT(3, 2), 0.0f);
}

TEST(CifSymmetry, CurrentFormLoopsWithIdColumns) {
    const char* rows_id_first[] = {"1  x,y,z", "2  1/2-x,1/2+y,1/2+z", "3 x,1/2-y,z", "4 1/2-x,-y,1/2+z",
                                   "5 -x,-y,-z", "6 1/2+x,1/2-y,1/2-z", "7 -x,1/2+y,-z", "8 1/2+x,y,1/2-z"};
    std::string a = "data_a\nloop_\n_space_group_symop_id\n_space_group_symop_operation_xyz\n";
    std::string b = "data_a\nloop_\n_space_group_symop_operation_xyz\n_space_group_symop_id\n";
    for (const char* r : rows_id_first) {
        a += std::string(r) + "\n";
        std::string s(r);
        std::size_t sp = s.find(' ');
        b += "'" + s.substr(s.find_first_not_of(' ', sp)) + "' " + s.substr(0, sp) + "\n";
    }
    for (const std::string& text : {a, b}) {
        read_sym(text + ATOMS + "_symmetry_space_group_name_H-M 'P 1'\n");
        EXPECT_EQ(NOP, 8) << text;
        EXPECT_EQ(NLAT, 1) << text;
        expect_op(2, {-1, 0, 0, 0, 1, 0, 0, 0, 1}, {0.5f, 0.5f, 0.5f});
    }
}

TEST(CifSymmetry, QuotedOperatorsWithBlanks) {
    read_sym("data_a\nloop_\n_space_group_symop_id\n_space_group_symop_operation_xyz\n"
             "1 'x, y, z'\n2 '-x+1/2, y+1/2, -z+1/2'\n3 \"-x, -y, -z\"\n" +
             std::string(ATOMS));
    ASSERT_EQ(NOP, 4);
    expect_op(2, TWO_Y, {0.5f, 0.5f, 0.5f});
}

// A loop of id and operator is a stream of values: a row may end on the line
// where the next begins, or run on to the next line.
TEST(CifSymmetry, OperatorRowsOverLines) {
    read_sym("data_a\nloop_\n_space_group_symop_id\n_space_group_symop_operation_xyz\n"
             "1 'x, y, z' 2\n'-x+1/2, y+1/2, -z+1/2' 3\n\n\"-x, -y, -z\"\n4 x+1/2,-y+1/2,z+1/2\n" +
             std::string(ATOMS));
    ASSERT_EQ(NOP, 4);
    expect_op(2, TWO_Y, {0.5f, 0.5f, 0.5f});
    expect_op(3, INV, {0, 0, 0});
    expect_op(4, M_Y, {0.5f, 0.5f, 0.5f});
}

TEST(CifSymmetry, OperatorLoopWinsAlsoAsTheBlocksLastItem) {
    read_sym("data_a\n_symmetry_space_group_name_H-M 'P 21/c'\n" + std::string(ATOMS) +
             loop_of("_symmetry_equiv_pos_as_xyz", {"x,y,z", "-x,-y,-z"}));
    EXPECT_EQ(NOP, 2);
    EXPECT_EQ(SPGP_SYMBOL.trimmed(), "P 21/C");
}

TEST(CifSymmetry, SymbolWhenNoOperatorLoop) {
    EXPECT_EQ(read_sym("data_a\n_symmetry_space_group_name_H-M 'P 21/c'\n" + std::string(ATOMS)), 0);
    EXPECT_EQ(SPGP_SYMBOL.trimmed(), "P 21/C");
    EXPECT_EQ(NOP, 4);
    // Written without quotes the symbol is read as the item it is.
    read_sym("data_a\n_symmetry_space_group_name_H-M P21/c\n" + std::string(ATOMS));
    EXPECT_EQ(SPGP_SYMBOL.trimmed(), "P21/C");
    EXPECT_EQ(NOP, 4);
    // The quoted symbol alone on the next line.
    read_sym("data_a\n_symmetry_space_group_name_H-M\n   'C 1 2/m 1'\n" + std::string(ATOMS));
    EXPECT_EQ(SPGP_SYMBOL.trimmed(), "C 1 2/M 1");
    EXPECT_EQ(NLAT, 2);
    // No symbol line at all: P 1, and the code the search ended on.
    EXPECT_EQ(read_sym("data_a\n" + std::string(ATOMS)), 2);
    EXPECT_EQ(NOP, 1);
    EXPECT_EQ(NLAT, 1);
}

TEST(CifSymmetry, HermannMauguinAltWhenTheOlderNameIsAbsent) {
    read_sym("data_a\n_space_group_name_H-M_alt 'P b n m'\n_space_group_IT_number 62\n" + std::string(ATOMS));
    EXPECT_EQ(SPGP_SYMBOL.trimmed(), "P B N M");
    EXPECT_EQ(NOP, 8);
    read_sym("data_a\n_space_group_name_H-M_alt 'P b n m'\n_symmetry_space_group_name_H-M 'P -1'\n" +
             std::string(ATOMS));
    EXPECT_EQ(SPGP_SYMBOL.trimmed(), "P -1");
    EXPECT_EQ(NOP, 2);
}

TEST(CifSymop, TranslationsInEveryWrittenForm) {
    struct Case {
        const char* text;
        std::vector<float> rot;
        std::vector<float> t;
    } cases[] = {
        {"x+1/8,5/12-y,z", {1, 0, 0, 0, -1, 0, 0, 0, 1}, {0.125f, 5.0f / 12.0f, 0}},
        {"x+0.5, 0.25-z, y", {1, 0, 0, 0, 0, -1, 0, 1, 0}, {0.5f, 0.25f, 0}},
        {"-1/4+z,y-x,-x+1/2", {0, 0, 1, -1, 1, 0, -1, 0, 0}, {-0.25f, 0, 0.5f}},
        {"'X+.5','Y','Z+1/3'", ID, {0.5f, 0, 1.0f / 3.0f}},
        {"x+3/2,y,z", ID, {1.5f, 0, 0}},
        {"x, y, z, +1", ID, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        float R[3][3], T[3];
        ASSERT_TRUE(parse_symop(c.text, R, T)) << c.text;
        for (int r = 0; r < 3; ++r) {
            for (int k = 0; k < 3; ++k) EXPECT_EQ(R[r][k], c.rot[static_cast<std::size_t>(3 * r + k)]) << c.text;
            EXPECT_FLOAT_EQ(T[r], c.t[static_cast<std::size_t>(r)]) << c.text;
        }
    }
}

TEST(CifSymop, InvalidOperatorTexts) {
    for (const char* text : {"2x,y,z", "x,y", "x,y,y", "x+x,y,z", "x+1/0,y,z", "x,1/2y,z", "x,y,z+1/", "x,y,z+1.2.3",
                             "0.5 x,y,z", "", "1,2,3"}) {
        float R[3][3], T[3];
        EXPECT_FALSE(parse_symop(text, R, T)) << text;
    }
}

TEST(CifSymmetry, InvalidRowIsSkippedWithAWarning) {
    std::string out;
    read_sym("data_bad\n" + loop_of("_symmetry_equiv_pos_as_xyz", {"x,y,z", "2x,y,z", "-x,-y,-z"}) + ATOMS, &out);
    EXPECT_EQ(NOP, 2);
    EXPECT_EQ(out,
              " **********WARNING**********\n"
              "SYMMETRY OPERATOR 2X,Y,Z IS NOT VALID: SKIPPED IN DATA BLOCK BAD\n");
}

TEST(CifSymmetry, ListsBeyondTheLimitsAreRefusedWithoutEndingTheProgram) {
    std::string out;
    EXPECT_EQ(read_sym("data_mixed\n" + loop_of("_symmetry_equiv_pos_as_xyz", {"x,y,z", "-y,x-y,z", "z,x,y"}) + ATOMS,
                       &out),
              16);
    EXPECT_EQ(out,
              " **********WARNING**********\n"
              "DATA BLOCK MIXED REFUSED: MORE THAN 48 SYMMETRY OPERATORS\n");
    out.clear();
    EXPECT_EQ(read_sym("data_c5\n" +
                           loop_of("_symmetry_equiv_pos_as_xyz",
                                   {"x,y,z", "x+1/2,y,z", "x,y+1/2,z", "x,y,z+1/2", "x+1/2,y+1/2,z"}) +
                           ATOMS,
                       &out),
              16);
    EXPECT_EQ(out,
              " **********WARNING**********\n"
              "DATA BLOCK C5 REFUSED: MORE THAN 4 CENTRING VECTORS\n");
}

TEST(CifSymmetry, UnreadableSymbolWithoutOperatorsGivesP1AndSaysSo) {
    struct Case { const char* symbol; bool refused; };
    const Case cases[] = {
        {"Cmce", true},                       // the newer glide letter e
        {"P 21/c              X", true},  // a stray part after the blanks
        {"P n m a", false},
        {"Pnma", false},                      // without blanks: the one table symbol of that form
    };
    for (const Case& c : cases) {
        std::string out;
        read_sym(std::string("data_blk\n_symmetry_space_group_name_H-M '") + c.symbol + "'\n" + ATOMS, &out);
        if (c.refused) {
            EXPECT_EQ(NOP, 1) << c.symbol;
            EXPECT_EQ(NLAT, 1) << c.symbol;
            EXPECT_NE(out.find("**********WARNING**********"), std::string::npos) << c.symbol;
            EXPECT_NE(out.find("stored with the symmetry P 1"), std::string::npos) << out;
        } else {
            EXPECT_EQ(NOP, 8) << c.symbol;
            EXPECT_EQ(out.find("WARNING"), std::string::npos) << out;
        }
    }
    // With an operator list the symbol is not needed, and nothing is said.
    std::string out;
    read_sym("data_blk\n_symmetry_space_group_name_H-M 'Pnma'\n" +
                 loop_of("_symmetry_equiv_pos_as_xyz", {"'x,y,z'", "'-x,-y,-z'"}) + ATOMS,
             &out);
    EXPECT_EQ(NOP, 2);
    EXPECT_EQ(out.find("WARNING"), std::string::npos) << out;
}

// A block without operators and without a Hermann-Mauguin symbol is stored in
// P 1, and the warning quotes what else the file says of its group.
TEST(CifSymmetry, NeitherOperatorsNorSymbolGivesP1AndSaysWhatTheFileGives) {
    const std::string p1 = ": STORED IN P 1\n";
    const std::string head = " **********WARNING**********\nDATA BLOCK BLK: NO SYMMETRY OPERATORS AND NO HERMANN-MAUGUIN SYMBOL";
    struct Case {
        const char* items;
        std::string console;
    } cases[] = {
        {"", head + p1},
        {"_space_group_IT_number 62\n", head + ", ONLY SPACE-GROUP NUMBER 62" + p1},
        {"_symmetry_Int_Tables_number\n14\n", head + ", ONLY SPACE-GROUP NUMBER 14" + p1},
        {"_symmetry_space_group_name_Hall '-P 2ac 2n'\n", head + ", ONLY HALL SYMBOL '-P 2AC 2N'" + p1},
        {"_space_group_name_Hall  '-P 2ybc'\n_space_group_IT_number 14\n",
         head + ", ONLY SPACE-GROUP NUMBER 14 AND HALL SYMBOL '-P 2YBC'" + p1},
        {"_symmetry_space_group_name_H-M ?\n_space_group_IT_number 2\n", head + ", ONLY SPACE-GROUP NUMBER 2" + p1},
        {"_symmetry_space_group_name_H-M ''\n_space_group_IT_number ?\n", head + p1},
        // A symbol or an operator list: nothing to say.
        {"_symmetry_space_group_name_H-M 'P -1'\n_space_group_IT_number 2\n", ""},
        {"_space_group_IT_number 2\nloop_\n_symmetry_equiv_pos_as_xyz\nx,y,z\n-x,-y,-z\n", ""},
    };
    for (const Case& c : cases) {
        std::string out;
        read_sym(std::string("data_blk\n") + c.items + ATOMS, &out);
        EXPECT_EQ(out, c.console) << c.items;
        if (!c.console.empty()) {
            EXPECT_EQ(NOP, 1) << c.items;
            EXPECT_EQ(NLAT, 1) << c.items;
            EXPECT_TRUE(SPGP_SYMBOL.is_blank()) << c.items;
        }
    }
}

// A block without operators whose Hall symbol names origin choice 1 or
// rhombohedral axes, where its symbol would be read in origin choice 2 or on
// hexagonal axes, is stored in P 1 with a warning, as a ":1" or ":R" symbol
// is; a Hall symbol of the setting read changes nothing.
TEST(CifSymmetry, HallSymbolOfAnotherSettingThanTheSymbolIsReadIn) {
    const std::string stored = "The block BLK has no operator list: it is stored with the symmetry P 1.\n";
    auto refused = [&stored](const char* symbol, const char* hall, bool origin) {
        return std::string(" **********WARNING**********\n Space group symbol \"") + symbol +
               "\" comes with the Hall symbol \"" + hall + "\" of\n" +
               (origin ? " origin choice 1: only origin choice 2 can be built.\n"
                       : " rhombohedral axes: only its hexagonal axes can be built.\n") +
               stored;
    };
    struct Case {
        const char* items;
        std::string console;
        int order;  // NOP x NLAT
    } cases[] = {
        {"_symmetry_space_group_name_H-M 'F d -3 m'\n_symmetry_space_group_name_Hall 'F 4d 2 3 -1d'\n",
         refused("F D -3 M", "F 4D 2 3 -1D", true), 1},
        {"_space_group_name_Hall 'F 4d 2 3 -1d'\n_space_group_name_H-M_alt 'Fd-3m'\n",
         refused("FD-3M", "F 4D 2 3 -1D", true), 1},
        {"_symmetry_space_group_name_H-M 'F d -3 m :2'\n_space_group_name_Hall \"F 4d  2 3 -1d\"\n",
         refused("F D -3 M :2", "F 4D  2 3 -1D", true), 1},
        {"_symmetry_space_group_name_H-M 'P n n n'\n_symmetry_space_group_name_Hall\n'P 2 2 -1n'\n",
         refused("P N N N", "P 2 2 -1N", true), 1},
        {"_symmetry_space_group_name_H-M 'R -3 m'\n_symmetry_space_group_name_Hall '-P 3* 2'\n",
         refused("R -3 M", "-P 3* 2", false), 1},
        // The Hall symbol of the setting read, or none that names a setting.
        {"_symmetry_space_group_name_H-M 'F d -3 m'\n_symmetry_space_group_name_Hall '-F 4vw 2vw 3'\n", "", 192},
        {"_symmetry_space_group_name_H-M 'R -3 m'\n_symmetry_space_group_name_Hall '-R 3 2\"'\n", "", 36},
        {"_symmetry_space_group_name_H-M 'P n n n'\n_symmetry_space_group_name_Hall ?\n", "", 8},
        {"_symmetry_space_group_name_H-M 'P n m a'\n_symmetry_space_group_name_Hall '-P 2ac 2n'\n", "", 8},
        // With an operator list the symbols are not read.
        {"_symmetry_space_group_name_H-M 'F d -3 m'\n_symmetry_space_group_name_Hall 'F 4d 2 3 -1d'\nloop_\n"
         "_symmetry_equiv_pos_as_xyz\nx,y,z\n-x,-y,-z\n_cell_length_a 5\n",
         "", 2},
    };
    for (const Case& c : cases) {
        std::string out;
        read_sym(std::string("data_blk\n") + c.items + ATOMS, &out);
        EXPECT_EQ(out, c.console) << c.items;
        EXPECT_EQ(NOP * NLAT, c.order) << c.items;
        if (!c.console.empty()) {
            EXPECT_EQ(SPGP_SYMBOL.trimmed(), "P 1") << c.items;
        }
    }
    // A symbol refused for its own suffix gives the warning it gives today.
    std::string out;
    read_sym("data_blk\n_symmetry_space_group_name_H-M 'F d -3 m :1'\n_symmetry_space_group_name_Hall "
             "'F 4d 2 3 -1d'\n" + std::string(ATOMS),
             &out);
    EXPECT_EQ(out.find("comes with the Hall symbol"), std::string::npos) << out;
    EXPECT_NE(out.find(" Space group symbol \"F D -3 M :1\" is not supported."), std::string::npos) << out;
    EXPECT_EQ(NOP * NLAT, 1);
}

// The block of such a file is stored in P 1: expanded, its Yb atom at the
// origin would stand on 16 sites of the wrong origin where the file's
// setting has 8.
TEST(CifSymmetry, OriginChoiceOneHallBlockIsStoredInP1) {
    std::string console;
    ASSERT_EQ(qm::test::import_text("data_yb\n_symmetry_space_group_name_H-M 'F d -3 m'\n"
                                    "_symmetry_space_group_name_Hall 'F 4d 2 3 -1d'\n_cell_length_a 10.5\n"
                                    "_cell_length_b 10.5\n_cell_length_c 10.5\n_cell_angle_alpha 90\n"
                                    "_cell_angle_beta 90\n_cell_angle_gamma 90\nloop_\n_atom_site_label\n"
                                    "_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\nYb1 0 0 0\n",
                                    &console),
              2);
    ASSERT_EQ(NBLOCK, 1);
    EXPECT_EQ(SYM_NOP(1), 1);
    EXPECT_EQ(SYM_NLAT(1), 1);
    EXPECT_EQ(DSPGP_SYMBOL(1).trimmed(), "P 1");
    EXPECT_EQ(console,
              " **********WARNING**********\n Space group symbol \"F D -3 M\" comes with the Hall symbol \"F 4D 2 3 -1D\" "
              "of\n origin choice 1: only origin choice 2 can be built.\n"
              "The block YB has no operator list: it is stored with the symmetry P 1.\n");
}

// Blanks beside a slash and repeated blanks carry no meaning: they are dropped
// before the symbol is cut to its 20 characters.
TEST(CifSymmetry, SymbolBlanksBesideSlashesAreDroppedBeforeTheCut) {
    struct Case {
        const char* written;
        const char* stored;
        int order;  // NOP x NLAT
    } cases[] = {
        {"P 21 / n 21 / m 21 / a", "P 21/N 21/M 21/A", 8},
        {"C 2 / m  2 / c  21 / m", "C 2/M 2/C 21/M", 16},
        {"P  21/c", "P 21/C", 4},
        {" P -1 ", "P -1", 2},
    };
    for (const Case& c : cases) {
        std::string out;
        read_sym(std::string("data_blk\n_symmetry_space_group_name_H-M '") + c.written + "'\n" + ATOMS, &out);
        EXPECT_EQ(SPGP_SYMBOL.trimmed(), c.stored) << c.written;
        EXPECT_EQ(NOP * NLAT, c.order) << c.written;
        EXPECT_EQ(out, "") << c.written;
    }
}
