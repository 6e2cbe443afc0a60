// Forms that real CIFs write, one small fixture each (fixtures/forms): the
// import stores what an independent reader finds in them (expected.txt,
// written by independent/forms_expected.py from python3-gemmi), and says so where
// it leaves something out.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "../symmetry/group_sets.hpp"
#include "cif_test_util.hpp"

using namespace qm;
using qm::test::fixture;
using qm::test::import_file;

namespace {

// One ATOM line of expected.txt. check_file compares the position and occupancy of every atom. It
// compares BISO only when uiso is 0 or above, and one DATOM_B value per aniso entry, so an empty
// aniso checks nothing.
struct Atom {
    std::string label;
    std::vector<double> xyz, aniso;  // aniso empty when the file gives none
    double occ = 1;
    double uiso = -1;  // -1 when the file gives none
};

// One BOND line. The trimmed store names of an atom and of its partner are compared with from and
// to, and the distance within 1e-6.
struct Bond {
    std::string from, to;
    double distance;
};

// One BLOCK line with the SYM, ATOM and BOND lines that follow it. cell holds the seven numbers
// compared with DCELL 1 to 7, and t and p are compared with DCONDITIONS rows 1 and 2. cen and ops
// are what qmtest::expected_set turns into the expected group.
struct Block {
    std::string name;
    double t = 0, p = 0;
    std::vector<double> cell;
    std::string cen, ops;
    std::vector<Atom> atoms;
    std::vector<Bond> bonds;
};

// Splits at each '|' and trims every piece, so "A | 0 0 0 |1" gives {"A", "0 0 0", "1"}. A '|' at
// the very end adds no empty field, while "a||b" gives an empty middle one.
std::vector<std::string> fields(const std::string& s) {
    std::vector<std::string> out;
    std::stringstream in(s);
    std::string f;
    while (std::getline(in, f, '|')) out.push_back(qmtest::trim(f));
    return out;
}

// Reads whitespace-separated numbers until the first token that is not one: "1 2 x 3" gives {1,
// 2}, and "-" gives an empty list.
std::vector<double> numbers(const std::string& s) {
    std::vector<double> out;
    std::stringstream in(s);
    double v;
    while (in >> v) out.push_back(v);
    return out;
}

// The files of expected.txt in order, each with its blocks.
std::vector<std::pair<std::string, std::vector<Block>>> read_expected() {
    std::vector<std::pair<std::string, std::vector<Block>>> files;
    std::ifstream in(fixture("forms/expected.txt"));
    std::string line;
    while (std::getline(in, line)) {
        // Empty lines and lines starting with '#' carry nothing to check.
        if (line.empty() || line[0] == '#') continue;
        // The kind is the text before the first space; the rest, split at '|', holds the fields.
        const std::size_t sp = line.find(' ');
        const std::string kind = line.substr(0, sp), rest = line.substr(sp + 1);
        const std::vector<std::string> f = fields(rest);
        // A FILE line keeps its whole rest, unsplit, as the fixture name and opens a new list of
        // blocks.
        if (kind == "FILE") {
            files.push_back({rest, {}});
        } else if (kind == "BLOCK") {
            Block b;
            b.name = f.at(0);
            b.t = std::stod(f.at(1));
            b.p = std::stod(f.at(2));
            b.cell = numbers(f.at(3));
            files.back().second.push_back(b);
        } else if (kind == "SYM") {
            files.back().second.back().cen = f.at(0);
            files.back().second.back().ops = f.at(1);
        } else if (kind == "ATOM") {
            Atom a;
            a.label = f.at(0);
            a.xyz = numbers(f.at(1));
            a.occ = std::stod(f.at(2));
            // "-" marks a value the file does not give and leaves the Atom defaults in place: uiso
            // -1 and aniso empty.
            if (f.at(3) != "-") a.uiso = std::stod(f.at(3));
            if (f.at(4) != "-") a.aniso = numbers(f.at(4));
            files.back().second.back().atoms.push_back(a);
        } else if (kind == "BOND") {
            files.back().second.back().bonds.push_back({f.at(0), f.at(1), std::stod(f.at(2))});
        }
    }
    return files;
}

// The symmetry of stored block IB as a set of operations.
qmtest::OpSet block_set(int32_t IB) {
    // Rotations come from SYMOPS and translations from SYMTRANS, both with 1-based indices, and
    // the SYM_NLAT centring vectors from SYMLAT. All go to qmtest::combine, whose set compares
    // with the expected one whatever order the store keeps them in.
    std::vector<qmtest::RealOp> ops;
    for (int n = 1; n <= SYM_NOP(IB); ++n) {
        qmtest::RealOp o;
        for (int i = 0; i < 3; ++i) {
            o.t[i] = SYMTRANS(IB, i + 1, n);
            for (int j = 0; j < 3; ++j) o.r[i][j] = SYMOPS(IB, i + 1, j + 1, n);
        }
        ops.push_back(o);
    }
    std::vector<std::array<float, 3>> cen;
    for (int v = 1; v <= SYM_NLAT(IB); ++v) cen.push_back({SYMLAT(IB, 1, v), SYMLAT(IB, 2, v), SYMLAT(IB, 3, v)});
    // count and exact are handed to combine and not read afterwards.
    std::size_t count = 0;
    bool exact = true;
    return qmtest::combine(ops, cen, count, exact);
}

// What the import says of each fixture besides what it stores: the lines its
// console output must hold (empty: no warning at all).
const std::map<std::string, std::vector<std::string>> MESSAGES = {
    {"cr_line_ends.cif", {}},
    {"data_and_loop_in_values.cif", {"DATA BLOCK VALUES: NO SYMMETRY OPERATORS AND NO HERMANN-MAUGUIN SYMBOL: STORED IN P 1"}},
    {"fractions_and_exponents.cif", {"DATA BLOCK FRACTIONS: NO SYMMETRY OPERATORS AND NO HERMANN-MAUGUIN SYMBOL: STORED IN P 1"}},
    {"global_numbered.cif",
     {"DATA BLOCK GLOBAL_00001: NO SYMMETRY OPERATORS AND NO HERMANN-MAUGUIN SYMBOL: STORED IN P 1", "DATA BLOCK GLOBAL_00002: NO SYMMETRY OPERATORS AND NO HERMANN-MAUGUIN SYMBOL: STORED IN P 1"}},
    {"loop_name_on_loop_line.cif", {}},
    {"many_bonds.cif", {"MORE THAN 15 BONDS LISTED ON ATOM SI1 IN DATA BLOCK BONDS: THE FIRST 15 ARE KEPT"}},
    {"operators_on_one_row.cif", {}},
    {"quoted_loop_values.cif", {}},
    {"refused_operator_list.cif", {"DATA BLOCK BIG REFUSED: MORE THAN 4 CENTRING VECTORS"}},
    {"symbols_real_files_write.cif",
     {" Space group symbol \"R -3 M\" stands on a rhombohedral cell (a = b = c, equal angles",
      "The block RHOMB has no operator list: it is stored with the symmetry P 1."}},
    {"temperature_in_celsius.cif", {"TEMPERATURE -300 C IS BELOW 0 K IN DATA BLOCK WRONG: NOT STORED"}},
    {"unquoted_symbol.cif",
     {" Space group symbol \"CMCE\" is not supported.",
      "The block CMCE has no operator list: it is stored with the symmetry P 1."}},
    {"whole_names.cif", {}},
};

// One fixture: its blocks against the independent reader's, its messages.
void check_file(const std::string& file, const std::vector<Block>& blocks) {
    std::string console;
    // 2 is the code a completed import returns throughout these tests. The console text is
    // captured for the message checks below.
    EXPECT_EQ(import_file(fixture("forms/" + file), &console), 2);
    // at throws std::out_of_range for a fixture missing from MESSAGES, so every FILE in
    // expected.txt needs an entry there.
    const auto& messages = MESSAGES.at(file);
    // An empty list asks more than the absence of listed lines: the console may hold no "WARNING"
    // at all.
    if (messages.empty()) {
        EXPECT_EQ(console.find("WARNING"), std::string::npos) << console;
    }
    // Each message must be followed by a newline, so it has to end a console line. Leading blanks
    // are part of the text.
    for (const std::string& m : messages) EXPECT_NE(console.find(m + "\n"), std::string::npos) << m << "\n" << console;
    // Asserted, not expected, because the loop below indexes blocks by the store's count.
    ASSERT_EQ(NBLOCK, static_cast<int32_t>(blocks.size()));
    for (int32_t b = 1; b <= NBLOCK; ++b) {
        // Store numbers start at 1, the vector at 0.
        const Block& e = blocks[static_cast<std::size_t>(b - 1)];
        SCOPED_TRACE(e.name);
        EXPECT_EQ(BLOCKNAME(b).trimmed(), e.name);
        // Seven cell values, the seventh being the volume, each within 2e-3.
        for (int k = 1; k <= 7; ++k) EXPECT_NEAR(DCELL(b, k, 1), e.cell[static_cast<std::size_t>(k - 1)], 2e-3) << k;
        EXPECT_NEAR(DCONDITIONS(b, 1, 1), e.t, 1e-3);
        // A relative tolerance: for p = 5 it is 1e-9 + 5e-6, and for p = 0 only 1e-9.
        EXPECT_NEAR(DCONDITIONS(b, 2, 1), e.p, 1e-9 + 1e-6 * e.p);
        EXPECT_EQ(block_set(b), qmtest::expected_set(e.cen, e.ops));
        ASSERT_EQ(DNATOM(b), static_cast<int32_t>(e.atoms.size()));
        for (int32_t i = 1; i <= DNATOM(b); ++i) {
            const Atom& a = e.atoms[static_cast<std::size_t>(i - 1)];
            EXPECT_EQ(DATOM_NAME(b, i).trimmed(), a.label);
            for (int k = 1; k <= 3; ++k) EXPECT_NEAR(DATOM_XYZ(b, i, k, 1), a.xyz[static_cast<std::size_t>(k - 1)], 1e-6);
            EXPECT_NEAR(DATOM_OCC(b, i, 1), a.occ, 1e-6);
            if (a.uiso >= 0) {
                EXPECT_NEAR(DATOM_BISO(b, i, 1), a.uiso, 1e-6);
            }
            for (std::size_t k = 0; k < a.aniso.size(); ++k)
                EXPECT_NEAR(DATOM_B(b, i, static_cast<int>(k) + 1, 1), a.aniso[k], 1e-6);
        }
        // The bonds atom by atom, each atom's in file order, with their partners.
        std::vector<Bond> got;
        // DBONDS column 1 holds the partner's atom number as a float and column 2 the distance.
        // The list is built atom by atom, so expected.txt must give the bonds in that same order.
        for (int32_t i = 1; i <= DNATOM(b); ++i)
            for (int32_t j = 1; j <= DNBONDS(b, i); ++j)
                got.push_back({DATOM_NAME(b, i).trimmed(),
                               DATOM_NAME(b, static_cast<int32_t>(DBONDS(b, i, j, 1))).trimmed(), DBONDS(b, i, j, 2)});
        ASSERT_EQ(got.size(), e.bonds.size());
        for (std::size_t k = 0; k < got.size(); ++k) {
            EXPECT_EQ(got[k].from, e.bonds[k].from);
            EXPECT_EQ(got[k].to, e.bonds[k].to);
            EXPECT_NEAR(got[k].distance, e.bonds[k].distance, 1e-6);
        }
    }
}

}  // namespace

TEST(CifRealForms, EachFixtureStoresWhatAnIndependentReaderReads) {
    const auto files = read_expected();
    // Equal counts, with every FILE found in MESSAGES, mean both lists name the same fixtures, as
    // long as expected.txt names none twice.
    EXPECT_EQ(files.size(), MESSAGES.size()) << "expected.txt and the message table list other fixtures";
    // Each fixture runs under its own trace, so a failure names the file and, within it, the
    // block.
    for (const auto& [file, blocks] : files) {
        SCOPED_TRACE(file);
        check_file(file, blocks);
    }
}
