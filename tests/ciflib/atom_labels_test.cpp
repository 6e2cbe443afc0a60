// Unique atom labels within a stored block: the numbering, the cut to 10
// characters, names already in the block, the one warning; and through the
// import, a series whose blocks repeat labels alike and the file's bonds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cif_test_util.hpp"
#include "ciflib/atom_labels.hpp"

using namespace qm;
using qm::test::data_file;
using qm::test::import_file;
using qm::test::import_text;

namespace {

struct LabelCase {
    const char* what;
    std::vector<std::string> labels;    // as the file gives them
    std::vector<std::string> expected;  // as stored
    std::string warning;                // the message after the banner, "" none
};

const LabelCase CASES[] = {
    {"unique labels stay", {"SI1", "O1", "O2"}, {"SI1", "O1", "O2"}, ""},
    {"one repeat, no ellipsis", {"SI", "SI"}, {"SI", "SI_2"}, "DATA BLOCK B: 1 ATOMS SHARED A LABEL; RENAMED SI TO SI_2"},
    {"numbered in file order, labels interleaved",
     {"O", "SI", "O", "SI", "O"},
     {"O", "SI", "O_2", "SI_2", "O_3"},
     "DATA BLOCK B: 3 ATOMS SHARED A LABEL; RENAMED O TO O_2 ..."},
    {"a name a later atom bears is skipped",
     {"CA", "CA", "CA_2"},
     {"CA", "CA_3", "CA_2"},
     "DATA BLOCK B: 1 ATOMS SHARED A LABEL; RENAMED CA TO CA_3"},
    {"a name an earlier atom bears is skipped",
     {"CA_2", "CA", "CA"},
     {"CA_2", "CA", "CA_3"},
     "DATA BLOCK B: 1 ATOMS SHARED A LABEL; RENAMED CA TO CA_3"},
    {"cut on the right to fit ten characters",
     {"ABCDEFGHIJ", "ABCDEFGHIJ"},
     {"ABCDEFGHIJ", "ABCDEFGH_2"},
     "DATA BLOCK B: 1 ATOMS SHARED A LABEL; RENAMED ABCDEFGHIJ TO ABCDEFGH_2"},
};

void load_block(const std::vector<std::string>& labels) {
    NBLOCK = 1;
    BLOCKNAME(1).assign("B");
    DNATOM(1) = static_cast<int32_t>(labels.size());
    for (std::size_t i = 0; i < labels.size(); ++i) DATOM_NAME(1, static_cast<int>(i) + 1).assign(labels[i]);
}

}  // namespace

TEST(AtomLabels, TableOfRenamings) {
    LROOT = 0;
    for (const LabelCase& c : CASES) {
        load_block(c.labels);
        std::string console;
        capture_console(&console);
        UNIQUE_ATOM_LABELS(1);
        capture_console(nullptr);
        for (std::size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_EQ(DATOM_NAME(1, static_cast<int>(i) + 1).trimmed(), c.expected[i]) << c.what << " atom " << i + 1;
        EXPECT_EQ(console, c.warning.empty() ? "" : " **********WARNING**********\n" + c.warning + "\n") << c.what;
    }
}

TEST(AtomLabels, TwoDigitNumbersAndAFullBlock) {
    // Twelve atoms of a ten-character label: the tenth and later keep one
    // character fewer of it.
    std::vector<std::string> labels(12, "ABCDEFGHIJ");
    load_block(labels);
    std::string console;
    capture_console(&console);
    EXPECT_EQ(UNIQUE_ATOM_LABELS(1), 11);
    capture_console(nullptr);
    EXPECT_EQ(DATOM_NAME(1, 9).trimmed(), "ABCDEFGH_9");
    EXPECT_EQ(DATOM_NAME(1, 10).trimmed(), "ABCDEFG_10");
    EXPECT_EQ(DATOM_NAME(1, 12).trimmed(), "ABCDEFG_12");
    // 200 atoms of one label: every name distinct.
    load_block(std::vector<std::string>(MAXATOM, "O"));
    capture_console(&console);
    EXPECT_EQ(UNIQUE_ATOM_LABELS(1), MAXATOM - 1);
    capture_console(nullptr);
    EXPECT_EQ(DATOM_NAME(1, MAXATOM).trimmed(), "O_200");
    for (int i = 2; i <= MAXATOM; ++i) EXPECT_NE(DATOM_NAME(1, i).str(), DATOM_NAME(1, i - 1).str());
}

TEST(AtomLabels, ImportedSeriesKeepsTheSameNamesAndTheFileBondsTheFirstAtom) {
    // Two blocks that repeat labels alike; the bond loop names the repeated
    // label O, which keeps meaning the first O of the block.
    auto blk = [](const std::string& name, const std::string& z) {
        return "data_" + name +
               "\n_symmetry_space_group_name_H-M 'P 1'\n_cell_length_a 5\n_cell_length_b 5\n_cell_length_c 5\n"
               "_cell_angle_alpha 90\n_cell_angle_beta 90\n_cell_angle_gamma 90\n"
               "loop_\n_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\n"
               "Si 0 0 " + z + "\nO 0.3 0 0\nO 0 0.3 0\nSi 0.5 0.5 0.5\nO 0.5 0.5 0.2\n"
               "loop_\n_geom_bond_atom_site_label_1\n_geom_bond_atom_site_label_2\n_geom_bond_distance\n"
               "Si O 1.5\n";
    };
    std::string console;
    ASSERT_EQ(import_text(blk("p0", "0") + blk("p1", "0.01"), &console), 2);
    ASSERT_EQ(NBLOCK, 2);
    const char* names[] = {"SI", "O", "O_2", "SI_2", "O_3"};
    for (int b = 1; b <= 2; ++b)
        for (int i = 1; i <= 5; ++i) EXPECT_EQ(DATOM_NAME(b, i).trimmed(), names[i - 1]) << b << " " << i;
    EXPECT_EQ(console,
              " **********WARNING**********\nDATA BLOCK P0: 3 ATOMS SHARED A LABEL; RENAMED O TO O_2 ...\n"
              " **********WARNING**********\nDATA BLOCK P1: 3 ATOMS SHARED A LABEL; RENAMED O TO O_2 ...\n");
    ASSERT_EQ(DNBONDS(1, 1), 1);
    EXPECT_EQ(DBONDS(1, 1, 1, 1), 2.0f);
}

TEST(AtomLabels, AnorthiteTwiceGivesTheSameNamesInBothBlocks) {
    // The real file's block joined with a renamed copy of itself.
    std::FILE* f = std::fopen(data_file("anorthite.cif").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    std::string text;
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) text.append(buf, n);
    std::fclose(f);
    std::string copy = text;
    const std::size_t at = copy.find("data_global");
    ASSERT_NE(at, std::string::npos);
    copy.replace(at, 11, "data_second");
    ASSERT_EQ(import_text(text + "\n" + copy), 2);
    ASSERT_EQ(NBLOCK, 2);
    ASSERT_EQ(DNATOM(2), 52);
    for (int i = 1; i <= 52; ++i) {
        EXPECT_EQ(DATOM_NAME(2, i).str(), DATOM_NAME(1, i).str()) << i;
        for (int j = 1; j < i; ++j) EXPECT_NE(DATOM_NAME(1, i).str(), DATOM_NAME(1, j).str()) << i << " " << j;
    }
}
