// TABL BONDS and TABL ANGLES on the lawsonite temperature series after CALC
// BONDS: every filled column holds a bond (angle) of that block's atom to
// the ligand (pair) named in the header, no bond (angle) fills two columns,
// and no column stays blank while the block has an unused one of that name.
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "common/value_format.hpp"
#include "shell_fixture.hpp"

namespace qm_test {
namespace {

using namespace qm;

// Splits captured console text at newlines; a final newline adds no empty line, and a final line
// without one is still kept.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> v;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) v.push_back(l);
    return v;
}

// Returns the cell of width W that starts at 1-based column COL, with its blanks trimmed. A line
// ending before COL, or an all-blank cell, gives "".
std::string field(const std::string& line, std::size_t col, std::size_t w) {
    if (line.size() < col) return "";
    std::string s = line.substr(col - 1, w);
    std::size_t b = s.find_first_not_of(' '), e = s.find_last_not_of(' ');
    return b == std::string::npos ? "" : s.substr(b, e - b + 1);
}

// The bond and angle records hold the ligand's atom number as a float; it is truncated to an
// index. An index outside 1..DNATOM gives "", which matches no header. The name is cut to nine
// characters to match the column headers.
std::string name9(int32_t ib, float field_value) {
    const int32_t a = static_cast<int32_t>(field_value);
    if (a < 1 || a > DNATOM(ib)) return "";
    std::string n = DATOM_NAME(ib, a).trimmed();
    return n.substr(0, 9);
}

// A line that follows a table's last row: an empty line or the prompt.
bool table_ends(const std::string& line) {
    return line.empty() || line.find(":Quillmarker>") != std::string::npos;
}

// Compares the whole stored name, padding included, so callers pad a trimmed name to ten
// characters first. Returns 0 when the block has no such atom.
int32_t atom_named(int32_t ib, const std::string& name) {
    for (int32_t a = 1; a <= DNATOM(ib); ++a)
        if (DATOM_NAME(ib, a).str() == name) return a;
    return 0;
}

// Each test starts from the six lawsonite blocks with bonds found between 1.5 and 2.6; the console
// is cleared so only the table output is parsed.
class LawsoniteTables : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        std::filesystem::copy_file(std::string(QM_TEST_DATA) + "/cif/lawsonite_T_series.cif", "lawsonite_T_series.cif");
        keyboard("lawsonite_T_series\n");
        type("READ CIF");
        ASSERT_EQ(NBLOCK, 6);
        type("CALC BONDS");
        // The answer to the distance question that CALC BONDS asks.
        type("1.5,2.6");
        out.clear();
    }
};

TEST_F(LawsoniteTables, BondColumnsHoldOneLigandName) {
    type("TABL BONDS");
    const std::vector<std::string> v = lines_of(out);
    int sections = 0;
    for (std::size_t k = 0; k < v.size(); ++k) {
        const std::string title = "     BONDS FROM CENTRAL ATOM ";
        if (v[k].rfind(title, 0) != 0) continue;
        const std::string centre = v[k].substr(title.size());
        // The title shows the trimmed name; padding it back to ten characters lets it match the
        // stored name.
        const int32_t c = atom_named(1, centre + std::string(10 - centre.size(), ' '));
        ASSERT_GT(c, 0) << centre;
        const int32_t nb = DNBONDS(1, c);
        const std::string& head = v[k + 2];
        std::vector<std::string> ligands;
        // Block 1's bond count for this atom sets the number of columns; column n starts at
        // character 23 + 10(n-1), so column 3 starts at 43.
        for (int32_t n = 1; n <= nb; ++n) ligands.push_back(field(head, 23 + 10 * (n - 1), 10));
        ++sections;
        // One row per block that holds the atom, none for the others.
        std::size_t r = k + 2;
        // r starts on the header line, so the first pre-increment reads the row right below it.
        for (int32_t ib = 1; ib <= NBLOCK; ++ib) {
            const int32_t a = atom_named(ib, DATOM_NAME(1, c).str());
            if (a == 0) continue;
            const std::string& row = v[++r];
            std::set<int32_t> used;
            std::map<std::string, int> shown, available;
            for (int32_t n = 1; n <= nb; ++n) {
                const std::string text = field(row, 23 + 10 * (n - 1), 10);
                if (text.empty()) continue;
                bool found = false;
                for (int32_t m = 1; m <= DNBONDS(ib, a) && !found; ++m) {
                    // A cell must match a bond that has not been matched yet, on both the ligand
                    // name and the formatted value. Without the used set, one bond could fill two
                    // columns of the same ligand.
                    if (used.count(m) || name9(ib, DBONDS(ib, a, m, 1)) != ligands[n - 1]) continue;
                    if (field(format_value(DBONDS(ib, a, m, 2), DBONDS(ib, a, m, 3)), 1, 10) != text) continue;
                    used.insert(m);
                    found = true;
                }
                EXPECT_TRUE(found) << centre << " block " << ib << " column " << n << ": " << text;
                ++shown[ligands[n - 1]];
            }
            // Counts this block's bonds per nine-character ligand name.
            for (int32_t m = 1; m <= DNBONDS(ib, a); ++m) ++available[name9(ib, DBONDS(ib, a, m, 1))];
            std::map<std::string, int> wanted;
            for (const std::string& l : ligands) ++wanted[l];
            // Each ligand name must fill min(header columns, bonds available) cells. For example,
            // two O1 columns and one O1 bond must give exactly one filled O1 cell.
            for (const auto& [name, count] : wanted)
                EXPECT_EQ(shown[name], std::min(count, available[name])) << centre << " block " << ib << " " << name;
        }
        // No further row: a block without the atom has none.
        if (r + 1 < v.size()) {
            // The line after the last expected row must end the table, so no extra row was
            // printed.
            EXPECT_TRUE(table_ends(v[r + 1])) << centre << ": " << v[r + 1];
        }
    }
    // Every atom of block 1 with bonds has its table.
    int with_bonds = 0;
    // DNBONDS(1, c) != 0 counts each atom of block 1 that has bonds; each one must have exactly
    // one table.
    for (int32_t c = 1; c <= DNATOM(1); ++c) with_bonds += DNBONDS(1, c) != 0;
    EXPECT_EQ(sections, with_bonds);
}

TEST_F(LawsoniteTables, AngleColumnsHoldOneLigandPairOverAllGroups) {
    type("TABL ANGLES");
    const std::vector<std::string> v = lines_of(out);
    int sections = 0;
    for (std::size_t k = 0; k < v.size(); ++k) {
        const std::string title = "     ANGLES AROUND CENTRAL ATOM ";
        if (v[k].rfind(title, 0) != 0) continue;
        const std::string centre = v[k].substr(title.size());
        const int32_t c = atom_named(1, centre + std::string(10 - centre.size(), ' '));
        ASSERT_GT(c, 0) << centre;
        // Angles are shown in groups of ten columns. For example, 23 angles give the groups 1-10,
        // 11-20 and 21-23, each with its own two header lines.
        const int32_t n = DNANGLES(1, c);
        ++sections;
        // The matched angles are kept per block across all groups, so one angle cannot appear in
        // two groups.
        std::map<int32_t, std::set<int32_t>> used;  // per block, over all groups
        std::size_t at = k + 2;
        for (int32_t first = 1; first <= n; first += 10) {
            const int32_t last = std::min(first + 9, n);
            const std::string& h1 = v[at];
            const std::string& h2 = v[at + 1];
            std::size_t r = at + 1;
            for (int32_t ib = 1; ib <= NBLOCK; ++ib) {
                const int32_t a = atom_named(ib, DATOM_NAME(1, c).str());
                if (a == 0) continue;  // no row
                const std::string& row = v[++r];
                for (int32_t col = first; col <= last; ++col) {
                    // The first column of each group starts at character 23, like the bond tables.
                    const int cpos = 13 + 10 * (col - first + 1);
                    const std::string text = field(row, cpos, 10);
                    if (text.empty()) continue;
                    const std::string l1 = field(h1, cpos, 10), l2 = field(h2, cpos, 10);
                    bool found = false;
                    for (int32_t m = 1; m <= DNANGLES(ib, a) && !found; ++m) {
                        if (used[ib].count(m)) continue;
                        // The angle headers show each ligand name cut to seven characters, so both
                        // names are compared on seven.
                        if (name9(ib, DANGLES(ib, a, m, 1)).substr(0, 7) != l1 ||
                            name9(ib, DANGLES(ib, a, m, 2)).substr(0, 7) != l2)
                            continue;
                        if (field(format_value(DANGLES(ib, a, m, 3), DANGLES(ib, a, m, 4)), 1, 10) != text) continue;
                        used[ib].insert(m);
                        found = true;
                    }
                    EXPECT_TRUE(found) << centre << " block " << ib << " column " << col << ": " << text;
                }
            }
            // The next group's two header lines follow directly after this group's last row.
            at = r + 1;
            if (at < v.size() && first + 10 > n) {
                EXPECT_TRUE(table_ends(v[at])) << centre << ": " << v[at];
            }
        }
    }
    int with_angles = 0;
    // DNANGLES(1, c) > 0 counts each atom of block 1 that has angles; each one must have exactly
    // one angle table.
    for (int32_t c = 1; c <= DNATOM(1); ++c) with_angles += DNANGLES(1, c) > 0;
    EXPECT_EQ(sections, with_angles);
}

}  // namespace
}  // namespace qm_test
