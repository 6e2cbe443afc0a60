// The shared block listings that READ, SET REF and the other commands show.
#include <sstream>
#include <string>
#include <vector>

#include "reports/block_lists.hpp"
#include "shell_fixture.hpp"

namespace qm_test {
namespace {

using namespace qm;

// Splits on newlines with getline, so a final newline adds no empty element: "a\n\n" gives {"a",
// ""}.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

class Lists : public ShellTest {
protected:
    // Fills block B as the listings read it: (B,1,1) holds the temperature, (B,2,1) the pressure,
    // and its NATOM atoms are named A1, A2 and so on.
    void block(int b, const char* name, float t, float p, int use, int natom) {
        BLOCKNAME(b).assign(name);
        DCONDITIONS(b, 1, 1) = t;
        DCONDITIONS(b, 2, 1) = p;
        IUSE(b) = use;
        DNATOM(b) = natom;
        for (int j = 1; j <= natom; ++j) DATOM_NAME(b, j).assign("A" + std::to_string(j));
    }
};

TEST_F(Lists, NamesInDisplayOrderWithTheReferenceBlock) {
    NBLOCK = 3;
    block(1, "AMBIENT", 298.0f, 0.0001f, 1, 0);
    block(2, "HOT_SAMPLE_LONG_NAME", 10000.0f, 0.5f, 0, 0);
    block(3, "QUARTZ_1GPA", 298.0f, 1.0f, 1, 0);
    // Swapping the first and last display positions lists block 3 first, then 2, then 1.
    IPOINT(1) = 3;
    IPOINT(3) = 1;
    IREF = 2;
    SHOW_NAMES();
    // The name is cut to ten characters, a temperature of 10000 overflows its field as ******, and
    // the reference block is shown again without its USE column.
    const std::vector<std::string> expected = {
        "", "", "    BLOCKNAME  T       P      USE",
        "  3: QUARTZ_1GP  298.0   1.000    1",
        "  2: HOT_SAMPLE ******   0.500    0",
        "  1: AMBIENT     298.0   0.000    1",
        "", "CURRENT REFERENCE DATA BLOCK IS:",
        "  2: HOT_SAMPLE ******   0.500", ""};
    EXPECT_EQ(lines_of(out), expected);
}

TEST_F(Lists, CellTable) {
    NBLOCK = 1;
    block(1, "RUTILE", 298.0f, 0.0001f, 1, 0);
    const float cell[7] = {4.5937f, 4.5937f, 2.9587f, 90.0f, 90.0f, 120.0f, 62.435f};
    for (int k = 1; k <= 7; ++k) DCELL(1, k, 1) = cell[k - 1];
    SHOW_CELL();
    // Lengths show four decimals, angles and volume three; nothing follows the single block line.
    const std::vector<std::string> expected = {
        "", "",
        "    BLOCKNAME   T      P      A         B         C      ALPHA   BETA     GAMMA         V",
        "  1: RUTILE      298.0   0.000   4.5937   4.5937   2.9587  90.000  90.000 120.000   62.435"};
    EXPECT_EQ(lines_of(out), expected);
}

TEST_F(Lists, AtomNamesWithDeletionMarks) {
    NBLOCK = 2;
    block(2, "ALBITE", 298.0f, 0.0001f, 1, 3);
    DATOM_NAME(2, 1).assign("NA");
    DATOM_NAME(2, 2).assign("AL1");
    DATOM_NAME(2, 3).assign("SI2");
    block(1, "BIG", 300.0f, 2.0f, 1, 12);
    IPOINT(1) = 2;
    IPOINT(2) = 1;
    // DATOM_USE takes an atom number alone, so the marks on atoms 2 and 11 apply to atom 2 in both
    // blocks.
    for (int j = 1; j <= 12; ++j) DATOM_USE(j) = 1;
    DATOM_USE(2) = 0;
    DATOM_USE(11) = 0;  // deleted beyond block 2's atoms: shown in block 1
    // Block 1's twelve names run past the first line; the rest go on a line indented by thirty
    // blanks.
    SHOW_ATOMS();
    const std::vector<std::string> expected = {
        "", "", "  CURRENT ATOM NAMES (* MEANS DELETED):",
        "        BLOCKNAME  T      P      ATOM NAMES",
        "  2: ALBITE      298.0   0.000    NA        *AL1        SI2",
        "  1: BIG         300.0   2.000    A1        *A2         A3         A4         A5         A6"
        "         A7         A8",
        std::string(30, ' ') + " A9         A10       *A11        A12",
        "", ""};
    EXPECT_EQ(lines_of(out), expected);
}

TEST_F(Lists, AtomLinesPerBlockSize) {
    const int sizes[] = {0, 8, 10, 11, 16, 17};
    const int records[] = {1, 1, 1, 2, 2, 3};
    for (int k = 0; k < 6; ++k) {
        // SHOW_ATOMS appends to out, so each size starts from an empty output.
        out.clear();
        NBLOCK = 1;
        block(1, "B", 0.0f, 0.0f, 1, sizes[k]);
        SHOW_ATOMS();
        // Four heading lines, the name lines that records gives for this size, then two closing
        // blank lines.
        EXPECT_EQ(static_cast<int>(lines_of(out).size()), 4 + records[k] + 2) << sizes[k] << " atoms";
    }
}

}  // namespace
}  // namespace qm_test
