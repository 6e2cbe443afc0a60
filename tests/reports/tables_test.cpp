// The TABL command and its four value(esd) tables: option words, column
// ranges, ligand matching by name, angle columns over the whole list, no
// rows for blocks that lack the atom, atoms beyond a block's count; the
// lookup of each block's atom by name against searching atom by atom.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "commands/commands.hpp"
#include "records/records.hpp"
#include "report_fixture.hpp"
#include "reports/tables.hpp"

namespace qm {
namespace {

using test::add_angle;
using test::add_atom;
using test::add_bond;
using test::lines;

std::string run_tables(const char* text) {
    STRINGIN.assign(text);
    int32_t ierr = 0;
    return test::console_of([&] { RUN_TABLES(ierr); });
}

// Pads a text to W columns (a table column of the expected lines).
std::string col(const std::string& s, std::size_t w) { return s + std::string(w - s.size(), ' '); }
// A line as written: without trailing blanks.
std::string trim(const std::string& s) { return s.substr(0, s.find_last_not_of(' ') + 1); }

TEST(Tables, OptionWords) {
    test::reset_store(0);
    const std::string options =
        lines({"", " OPTIONS FOR THE TABLES COMMAND ARE:", "", "BONDS     ANGLES    COORDS  CELL"});
    EXPECT_EQ(run_tables(" "), options);
    EXPECT_EQ(run_tables("     CELL"), options);
    // TABLES: ES follows the command word, so the text is parsed.
    EXPECT_EQ(run_tables("ES"), lines({" OPTION NOT RECOGNISED"}));
    EXPECT_EQ(run_tables("ES cell"), lines({"", "",
                                           "    BLOCKNAME   T       P      A         B         C      ALPHA   BETA  "
                                           "   GAMMA         V"}));
    // CO is tested before CELL, BON and ANG before both.
    EXPECT_NE(run_tables(" CELL COORDS").find("ATOM     TYPE"), std::string::npos);
    EXPECT_NE(run_tables(" CONSTANTS").find("ATOM     TYPE"), std::string::npos);
    EXPECT_EQ(run_tables(" COORDS BONDS"), "");  // bond table of an empty store
    EXPECT_EQ(IFLOW, 0);
}

TEST(Tables, CellTableColumns) {
    test::reset_store(2);
    test::set_block(1, "QUARTZ_1GPA_LONG", 1.0f, 298.0f);
    DCONDITIONS(1, 2, 2) = 0.05f;
    test::set_block(2, "HOT", 2.5f, 400.0f);
    IUSE(2) = 0;  // omitted blocks are listed
    const float cell[7][2] = {{4.9134f, 0.0002f}, {4.9134f, 0.0002f}, {5.4052f, 0.0003f}, {90.0f, 0.0f},
                              {90.0f, 0.0f},      {120.0f, 0.0f},     {113.01f, 0.02f}};
    for (int b = 1; b <= 2; ++b)
        for (int k = 1; k <= 7; ++k)
            for (int v = 1; v <= 2; ++v) DCELL(b, k, v) = cell[k - 1][v - 1];
    IPOINT(1) = 2;
    IPOINT(2) = 1;
    const std::string values = col("4.9134(2)", 12) + col("4.9134(2)", 12) + col("5.4052(3)", 12) + col("  90", 12) +
                               col("  90", 12) + col("  120", 12) + "113.01(2)";
    EXPECT_EQ(test::console_of(TABLE_CELL),
              lines({"", "",
                     "    BLOCKNAME   T       P      A         B         C      ALPHA   BETA     GAMMA         V",
                     "  2: HOT         400.0  2.50 " + values, "  1: QUARTZ_1GP  298.0  1.00 " + values}));
    // Nothing in the store is rounded.
    EXPECT_EQ(DCELL(1, 1, 1), 4.9134f);
    EXPECT_EQ(DCELL(1, 1, 2), 0.0002f);
}

// Block 1: SI1 bonded to O1 twice, O2 and O3; O1 a duplicate (count -1).
// Block 2: atoms in another order, SI1 with one bond to O1. Block 3
// (omitted) has no SI1.
void bond_series() {
    test::reset_store(3);
    test::set_block(1, "A", 0.0f, 298.0f);
    test::set_block(2, "B", 2.5f, 400.0f);
    DCONDITIONS(2, 2, 2) = 0.1f;
    test::set_block(3, "C", 0.0f, 500.0f);
    IUSE(3) = 0;
    for (const char* n : {"SI1", "O1", "O2", "O3"}) add_atom(1, n, 0.0f, 0.0f, 0.0f);
    for (const char* n : {"O1", "SI1", "O2", "O3"}) add_atom(2, n, 0.0f, 0.0f, 0.0f);
    for (const char* n : {"SI2", "O1"}) add_atom(3, n, 0.0f, 0.0f, 0.0f);
    add_bond(1, 1, 2, 1.6081f, 0.0011f);
    add_bond(1, 1, 2, 1.6102f, 0.0012f);
    add_bond(1, 1, 3, 1.6050f);
    add_bond(1, 1, 4, 1.6200f, 0.0011f);
    test::set_poly(1, 1, 1.6108f, 1.0042f, 16.812f, 2.137f);
    DNBONDS(1, 2) = -1;
    add_bond(2, 2, 4, 1.6210f, 0.0011f);
    add_bond(2, 2, 1, 1.6090f, 0.0011f);
    add_bond(2, 2, 3, 1.6060f);
    test::set_poly(2, 2, 1.6120f, 1.0051f, 20.344f, 2.121f);
}

TEST(Tables, BondColumnsHoldOneLigandName) {
    bond_series();
    const std::string out = test::console_of(TABLE_BONDS);
    const std::string head = "  Press       Temp    " + col(" O1", 10) + col(" O1", 10) + col(" O2", 10) +
                             col(" O3", 10) + "  N  AVERAGE   QE      AV    VOLUME";
    const std::string b1 = "  " + col("0.00000", 10) + col("  298", 10) + "1.6081(11)1.6102(12)" + col("1.60500", 10) +
                           "1.6200(11)" + "  4  1.6108  1.0042  16.812   2.137";
    const std::string b2 = "  " + col("2.50(10)", 10) + col("  400", 10) + "1.6090(11)" + std::string(10, ' ') +
                           col("1.60600", 10) + "1.6210(11)" + "  3  1.6120  1.0051  20.344   2.121";
    // Block 3 has no SI1: no row.
    const std::string expected =
        lines({"", "", "     BONDS FROM CENTRAL ATOM SI1", "", head, b1, b2}) +
        // The duplicate: no bond columns; only block 1 has bonds stored.
        lines({"", "", "     BONDS FROM CENTRAL ATOM O1", "",
               "  Press       Temp      N  AVERAGE   QE      AV    VOLUME",
               "  " + col("0.00000", 10) + col("  298", 10) + " -1  0.0000  0.0000   0.000   0.000",
               "  " + col("2.50(10)", 10) + col("  400", 10) + "  0  0.0000  0.0000   0.000   0.000",
               "  " + col("0.00000", 10) + col("  500", 10) + "  0  0.0000  0.0000   0.000   0.000"}) +
        lines({"", "", "     NO BONDS FOUND FROM CENTRAL ATOM O2", "", "", "     NO BONDS FOUND FROM CENTRAL ATOM O3"});
    EXPECT_EQ(out, expected);
    // The same again: nothing was changed.
    EXPECT_EQ(test::console_of(TABLE_BONDS), out);
}

TEST(Tables, AngleColumnsAreAssignedOverTheWholeList) {
    test::reset_store(2);
    test::set_block(1, "A", 0.0f, 298.0f);
    test::set_block(2, "B", 0.0f, 400.0f);
    // Twelve angles between ligands of one name (as in rock salt).
    for (int b = 1; b <= 2; ++b) {
        add_atom(b, "NA1", 0.0f, 0.0f, 0.0f);
        add_atom(b, "CL1", 0.5f, 0.0f, 0.0f);
        for (int k = 1; k <= 12; ++k) {
            add_angle(b, 1, 2, 2, (b == 1 ? 90.5f : 100.5f) + static_cast<float>(k));
            DANGLES(b, 1, k, 4) = 0.05f;
        }
    }
    const std::string out = test::console_of(TABLE_ANGLES);
    std::string h1 = "  Press       Temp    ", h2 = std::string(22, ' '), r1 = "  0.00000     298     ",
                r2 = "  0.00000     400     ";
    for (int k = 1; k <= 10; ++k) {
        h1 += col("   CL1", 10);
        h2 += col("   CL1", 10);
        r1 += col(std::to_string(90 + k) + ".50(5)", 10);
        r2 += col(std::to_string(100 + k) + ".50(5)", 10);
    }
    const std::string g2h1 = std::string(22, ' ') + col("   CL1", 10) + "   CL1";
    const std::string g2h2 = g2h1;
    EXPECT_EQ(out, lines({"", "", "     ANGLES AROUND CENTRAL ATOM NA1", "", trim(h1), trim(h2), trim(r1), trim(r2), g2h1, g2h2,
                          "  0.00000     298     " + col("101.50(5)", 10) + "102.50(5)",
                          "  0.00000     400     " + col("111.50(5)", 10) + "112.50(5)", "", "",
                          "     NO ANGLES FOUND AROUND CENTRAL ATOM CL1"}));
}

TEST(Tables, AngleLigandsMatchInOrder) {
    test::reset_store(2);
    for (int b = 1; b <= 2; ++b) {
        add_atom(b, "SI1", 0.0f, 0.0f, 0.0f);
        add_atom(b, "O1", 0.3f, 0.0f, 0.0f);
        add_atom(b, "O2", 0.0f, 0.3f, 0.0f);
    }
    add_angle(1, 1, 2, 3, 109.5f);
    add_angle(2, 1, 3, 2, 108.5f);  // the reversed pair
    const std::string out = test::console_of(TABLE_ANGLES);
    EXPECT_NE(out.find("\n  0.00000   0.00000   109.50000\n  0.00000   0.00000\n"), std::string::npos) << out;
}

// A block without an atom of the central atom's name gets no angle row (a
// row of its conditions alone would read as a block whose atom has no
// angles); the others keep theirs, in display order.
TEST(Tables, BlockWithoutTheCentralAtomHasNoAngleRow) {
    test::reset_store(3);
    test::set_block(1, "A", 0.0f, 298.0f);
    test::set_block(2, "B", 1.5f, 400.0f);
    test::set_block(3, "C", 3.0f, 500.0f);
    for (int b = 1; b <= 3; ++b) {
        if (b != 2) add_atom(b, "SI1", 0.0f, 0.0f, 0.0f);
        add_atom(b, "O1", 0.3f, 0.0f, 0.0f);
        add_atom(b, "O2", 0.0f, 0.3f, 0.0f);
    }
    add_angle(1, 1, 2, 3, 109.5f);
    add_angle(3, 1, 2, 3, 108.25f);
    const std::string out = test::console_of(TABLE_ANGLES);
    EXPECT_EQ(out, lines({"", "", "     ANGLES AROUND CENTRAL ATOM SI1", "",
                          "  Press       Temp       O1", std::string(22, ' ') + "   O2",
                          "  " + col("0.00000", 10) + col("  298", 10) + "109.50000",
                          "  " + col("  3", 10) + col("  500", 10) + "108.25000",
                          "", "", "     NO ANGLES FOUND AROUND CENTRAL ATOM O1",
                          "", "", "     NO ANGLES FOUND AROUND CENTRAL ATOM O2"}));
}

TEST(Tables, CoordinatesByAtomNumberInBlocksInUse) {
    test::reset_store(3);
    test::set_block(1, "A", 0.0f, 298.0f);
    test::set_block(2, "B", 1.25f, 400.0f);
    test::set_block(3, "C", 0.0f, 500.0f);
    IUSE(3) = 0;
    for (int b = 1; b <= 3; ++b) {
        add_atom(b, "SI1", 0.1234f, 0.25f, -0.0321f);
        add_atom(b, "O1", 0.3f, 0.6f, 0.0f);
        DATOM_TYPE(b, 1) = 14;
        DATOM_TYPE(b, 2) = 8;
        for (int a = 1; a <= 2; ++a) {
            DATOM_XYZ(b, a, 1, 2) = a == 1 ? 0.0005f : 0.001f;
            DATOM_XYZ(b, a, 2, 2) = 0.0f;
            DATOM_XYZ(b, a, 3, 2) = a == 1 ? 0.00045f : 0.0f;
            DATOM_OCC(b, a, 1) = a == 1 ? 0.875f : 1.0f;
            DATOM_OCC(b, a, 2) = a == 1 ? 0.012f : 0.0f;
        }
    }
    add_atom(1, "H1", 0.5f, 0.5f, 0.5f);  // only block 1 has a third atom
    const std::string si = col("0.1234(5)", 12) + col("0.25000", 12) + col("-.0321(5)", 12) + "0.875(12)";  // longer than its column: whole
    const std::string o = col("0.3000(10)", 12) + col("0.60000", 12) + col("0.00000", 12) + "1.00000";
    EXPECT_EQ(test::console_of(TABLE_COORDS),
              lines({"", "", "        T    P     ATOM     TYPE     X           Y           Z         OCC",
                     "  1:  298.0  0.00 :SI1       (SI)  " + si, "  2:  400.0  1.25 :SI1       (SI)  " + si, "",
                     "  1:  298.0  0.00 :O1        (O )  " + o, "  2:  400.0  1.25 :O1        (O )  " + o, "",
                     "  1:  298.0  0.00 :H1        (  )  0.50000     0.50000     0.50000     0.00000", ""}));
}


// A value(esd) text longer than its column is written whole, with one blank
// behind it, and the columns after it on that line move right; the other
// lines keep their columns.
TEST(Tables, TextsLongerThanTheirColumnStayWhole) {
    test::reset_store(1);
    test::set_block(1, "A", 0.0f, 298.0f);
    add_atom(1, "SI1", -0.852215f, 0.1234567f, 0.5f);
    add_atom(1, "O1", 0.3f, 0.6f, 0.0f);
    DATOM_TYPE(1, 1) = 14;
    DATOM_TYPE(1, 2) = 8;
    for (int a = 1; a <= 2; ++a) {
        for (int k = 1; k <= 3; ++k) DATOM_XYZ(1, a, k, 2) = 0.0f;
        DATOM_OCC(1, a, 1) = 1.0f;
        DATOM_OCC(1, a, 2) = 0.0f;
    }
    DATOM_XYZ(1, 1, 1, 2) = 0.0000019f;
    DATOM_XYZ(1, 1, 2, 2) = 0.0000012f;
    EXPECT_EQ(test::console_of(TABLE_COORDS),
              lines({"", "", "        T    P     ATOM     TYPE     X           Y           Z         OCC",
                     "  1:  298.0  0.00 :SI1       (SI)  -.8522150(19) 0.1234567(12) " + col("0.50000", 12) + "1.00000",
                     "",
                     "  1:  298.0  0.00 :O1        (O )  " + col("0.30000", 12) + col("0.60000", 12) +
                         col("0.00000", 12) + "1.00000",
                     ""}));
}


// ---- The name lookup against the plain form --------------------------------------------

// The first atom of block IB whose 10-character name (zero bytes read as
// blanks) equals that of atom C of block 1, looked for atom by atom; 0 none.
int32_t plain_first_named(int32_t ib, int32_t c) {
    auto key = [](int32_t b, int32_t a) {
        std::string k(DATOM_NAME(b, a).raw(), 10);
        for (char& ch : k)
            if (ch == '\0') ch = ' ';
        return k;
    };
    const int32_t n = DNATOM(ib) < 0 ? 0 : (DNATOM(ib) > MAXATOM ? MAXATOM : DNATOM(ib));
    for (int32_t a = 1; a <= n; ++a)
        if (key(ib, a) == key(1, c)) return a;
    return 0;
}

// The rows of each centre's section of TABL BONDS as (temperature, mean
// bond length) pairs: here the block's number + 100 and the atom found.
std::vector<std::vector<std::pair<int, int>>> bond_rows(const std::string& out) {
    std::vector<std::vector<std::pair<int, int>>> sections;
    std::size_t at = 0;
    while (at < out.size()) {
        const std::size_t end = out.find('\n', at);
        const std::string line = out.substr(at, end - at);
        at = end == std::string::npos ? out.size() : end + 1;
        if (line.rfind("     BONDS FROM CENTRAL ATOM", 0) == 0) sections.emplace_back();
        else if (line.size() > 43 && line.rfind("  ", 0) == 0 && line[2] != ' ' && line.rfind("  Press", 0) != 0 &&
                 !sections.empty())
            sections.back().emplace_back(std::stoi(line.substr(12, 10)),
                                         static_cast<int>(std::stof(line.substr(35, 8)) + 0.5f));
    }
    return sections;
}

struct NameCase {
    const char* what;
    std::vector<std::vector<std::string>> blocks;  // the atom names of each block (10 bytes: stored as they are)
    bool reversed = false;                         // display order last block first
};

std::vector<NameCase> name_cases() {
    const std::string zero(10, '\0');
    std::vector<NameCase> cases = {
        {"the same names in another order", {{"SI1", "O1", "O2", "O3"}, {"O3", "O2", "O1", "SI1"}, {"O1"}}},
        {"repeated names, in block 1 too", {{"O1", "O1", "SI1"}, {"SI1", "O1", "SI1", "O1"}, {}}},
        {"ten characters, the last one differing",
         {{"ABCDEFGHIJ", "ABCDEFGHIK", "ABCDEFGHI"}, {"ABCDEFGHIK", "ABCDEFGHI", "ABCDEFGHIJ"}}},
        {"zero bytes and blanks, blank names",
         {{zero, "O1", "", std::string("O1\0\0\0\0\0\0\0\0", 10)}, {"O1", "", zero}, {zero}}},
        {"upper and lower case", {{"o1", "O1"}, {"O1", "o1"}}},
        {"odd bytes", {{"\xff" "1", "\x01", "A\x80", "~~"}, {"\x01", "A\x80", "\xff" "1", "~"}}},
        {"a block without atoms between", {{"O1", "O2"}, {}, {"O2"}, {}}, true},
    };
    // Full blocks: another order, every other name, one name throughout.
    NameCase full{"full blocks", {{}, {}, {}, {}, {}}, true};
    for (int a = 1; a <= MAXATOM; ++a) {
        full.blocks[0].push_back("A" + std::to_string(a));
        full.blocks[1].push_back("A" + std::to_string(MAXATOM + 1 - a));
        if (a % 2) full.blocks[2].push_back("A" + std::to_string(a));
        full.blocks[3].push_back("A7");
        full.blocks[4].push_back("A" + std::to_string((a * 37) % MAXATOM + 1));
    }
    cases.push_back(full);
    // Many blocks, each a rotation of block 1's names with repeats.
    NameCase many{"many blocks", {}, false};
    for (int b = 0; b < 40; ++b) {
        std::vector<std::string> names;
        for (int a = 0; a < 12 + b % 5; ++a) names.push_back("N" + std::to_string((a + b) % 13));
        many.blocks.push_back(names);
    }
    cases.push_back(many);
    return cases;
}

// TABL's lookup of each block's atom by the names of block 1 (made once
// per table) finds the atom the plain search finds, in every block.
TEST(Tables, NameLookupAgreesWithSearchingAtomByAtom) {
    for (const NameCase& c : name_cases()) {
        const int nb = static_cast<int>(c.blocks.size());
        test::reset_store(nb);
        for (int b = 1; b <= nb; ++b) {
            test::set_block(b, "B", 0.0f, static_cast<float>(100 + b));
            if (c.reversed) IPOINT(b) = nb + 1 - b;
            const auto& names = c.blocks[static_cast<std::size_t>(b - 1)];
            for (std::size_t a = 0; a < names.size(); ++a) {
                const int k = add_atom(b, "", 0.0f, 0.0f, 0.0f);
                DATOM_NAME(b, k).assign(names[a]);
                test::set_poly(b, k, static_cast<float>(k), 0.0f, 0.0f, 0.0f);
            }
            // Names left beyond the block's atoms are not its atoms.
            if (b > 1 && DNATOM(b) + 2 <= MAXATOM) {
                DATOM_NAME(b, DNATOM(b) + 1).assign(c.blocks[0].empty() ? "X" : c.blocks[0].front());
                DATOM_NAME(b, DNATOM(b) + 2).assign(c.blocks[0].empty() ? "X" : c.blocks[0].back());
            }
        }
        for (int a = 1; a <= DNATOM(1); ++a) add_bond(1, a, a, 1.5f);
        std::vector<std::vector<std::pair<int, int>>> want(static_cast<std::size_t>(DNATOM(1)));
        for (int a = 1; a <= DNATOM(1); ++a)
            for (int i = 1; i <= nb; ++i) {
                const int32_t found = plain_first_named(IPOINT(i), a);
                if (found != 0) want[static_cast<std::size_t>(a - 1)].emplace_back(100 + IPOINT(i), found);
            }
        EXPECT_EQ(bond_rows(test::console_of(TABLE_BONDS)), want) << c.what;
    }
}

}  // namespace
}  // namespace qm
