// Unique atom labels within a stored block: the numbering, the cut to 10
// characters, names already in the block, the one warning; and through the
// import, a series whose blocks repeat labels alike and the file's bonds;
// the label hash against comparing every pair of atoms.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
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

namespace {

// ---- The label hash against the plain form ------------------------------------------

constexpr std::size_t LABEL = 10;

// UNIQUE_ATOM_LABELS done plainly on the 10-byte labels RAW (zero bytes read
// as blanks): each atom compared with every earlier one. The stored labels
// (the raw bytes of those not renamed) and the warning it gives.
struct PlainRenaming {
    std::vector<std::string> stored;
    int32_t renamed = 0;
    std::string console;
};

PlainRenaming plain_unique_labels(const std::vector<std::string>& raw) {
    const std::size_t n = raw.size();
    std::vector<std::string> orig(n), now(n);
    for (std::size_t i = 0; i < n; ++i) {
        for (char c : raw[i]) orig[i] += c == '\0' ? ' ' : c;
        now[i] = orig[i];
    }
    PlainRenaming r;
    r.stored = raw;
    std::vector<int32_t> next(n, 2);
    std::string first_old, first_new;
    for (std::size_t i = 0; i < n; ++i) {
        std::size_t owner = i;
        for (std::size_t j = 0; j < i; ++j)
            if (orig[j] == orig[i]) {
                owner = j;
                break;
            }
        if (owner == i) continue;
        const std::string stem = orig[i].substr(0, orig[i].find_last_not_of(' ') + 1);
        std::string name;
        for (bool taken = true; taken;) {
            const std::string suffix = "_" + std::to_string(next[owner]++);
            name = stem.substr(0, LABEL > suffix.size() ? LABEL - suffix.size() : 0) + suffix;
            name.resize(LABEL, ' ');
            taken = false;
            for (std::size_t m = 0; m < n; ++m)
                if (m != i && now[m] == name) taken = true;
        }
        now[i] = name;
        r.stored[i] = name;
        if (r.renamed++ == 0) {
            first_old = stem;
            first_new = name.substr(0, name.find_last_not_of(' ') + 1);
        }
    }
    if (r.renamed > 0)
        r.console = " **********WARNING**********\nDATA BLOCK B: " + std::to_string(r.renamed) +
                    " ATOMS SHARED A LABEL; RENAMED " + first_old + " TO " + first_new +
                    (r.renamed > 1 ? " ..." : "") + "\n";
    return r;
}

// A label of 10 bytes: TEXT blank-padded.
std::string label10(const std::string& text) {
    std::string s = text.substr(0, std::min(text.size(), LABEL));
    s.resize(LABEL, ' ');
    return s;
}

// The slot the label hash gives a label first (512 slots): its bytes read as
// a whole number of 8 bytes and one of 2, mixed and multiplied.
uint32_t home_slot(const std::string& label) {
    char t[LABEL];
    for (std::size_t k = 0; k < LABEL; ++k) t[k] = label[k] == '\0' ? ' ' : label[k];
    uint64_t head = 0;
    uint16_t tail = 0;
    std::memcpy(&head, t, 8);
    std::memcpy(&tail, t + 8, 2);
    return static_cast<uint32_t>(((head ^ (uint64_t{tail} << 48)) * 0x9E3779B97F4A7C15ull) >> 55);
}

// The first COUNT labels PREFIX1, PREFIX2, ... whose home slot KEEP takes.
template <class Keep>
std::vector<std::string> labels_where(const std::string& prefix, std::size_t count, Keep keep) {
    std::vector<std::string> out;
    for (int k = 1; out.size() < count && k < 10000000; ++k) {
        const std::string l = label10(prefix + std::to_string(k));
        if (keep(home_slot(l))) out.push_back(l);
    }
    return out;
}

struct HashCase {
    std::string what;
    std::vector<std::string> labels;  // 10 bytes each, as stored before
};

std::vector<HashCase> hash_cases() {
    std::vector<HashCase> cases;
    auto add = [&](const std::string& what, std::vector<std::string> labels) {
        for (std::string& l : labels)
            if (l.size() != LABEL) l = label10(l);
        cases.push_back({what, labels});
    };
    add("empty block", {});
    add("one atom", {"O1"});
    add("two equal", {"O1", "O1"});
    add("blank labels", {"", "", "O1"});
    add("zero bytes and blanks are the same label", {std::string(LABEL, '\0'), "", std::string("O1\0\0\0\0\0\0\0\0", 10), "O1"});
    add("equal heads, other tails", {"ABCDEFGH12", "ABCDEFGH21", "ABCDEFGHIJ", "ABCDEFGHIK", "ABCDEFGH", "ABCDEFGH1"});
    add("other heads, equal tails", {"XBCDEFGHIJ", "YBCDEFGHIJ", "ABCDEFGHIJ", "ABCDEFGHIJ"});
    add("odd bytes", {"\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff", "\x01\x02", "\x7f", "\xc3\xa9", "\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff"});
    add("a later atom bears the next number", {"CA", "CA", "CA_2", "CA_3", "CA"});
    add("ten-character labels cut for their number",
        std::vector<std::string>(12, "ABCDEFGHIJ"));
    // Labels that share their home slot: the search passes over the others.
    {
        const uint32_t slot = home_slot(label10("O1"));
        std::vector<std::string> same = labels_where("O", 6, [slot](uint32_t s) { return s == slot; });
        add("one home slot, all different", same);
        std::vector<std::string> again = same;
        again.push_back(same.back());
        again.push_back(same.front());
        add("one home slot, the last and the first again", again);
    }
    // Labels at the table's end: the search wraps round to slot 0.
    {
        std::vector<std::string> last = labels_where("S", 5, [](uint32_t s) { return s == 511; });
        std::vector<std::string> first = labels_where("T", 3, [](uint32_t s) { return s == 0; });
        std::vector<std::string> both = last;
        both.insert(both.end(), first.begin(), first.end());
        add("last slot and slot 0, all different", both);
        both.push_back(last.back());
        both.push_back(first.back());
        add("last slot and slot 0, repeated after the wrap", both);
    }
    // A full block crowded into a few slots round the wrap.
    {
        std::vector<std::string> crowd =
            labels_where("C", MAXATOM, [](uint32_t s) { return s >= 490 || s <= 10; });
        add("a full block round the wrap, all different", crowd);
        crowd.back() = crowd.front();
        add("a full block round the wrap, the last repeats the first", crowd);
        crowd[MAXATOM / 2] = crowd[MAXATOM / 2 + 1];
        add("a full block round the wrap, two repeats", crowd);
    }
    // A full block of distinct labels, and of labels in pairs.
    {
        std::vector<std::string> all, pairs;
        for (int k = 1; k <= MAXATOM; ++k) {
            all.push_back(label10("AT" + std::to_string(k)));
            pairs.push_back(label10("P" + std::to_string((k + 1) / 2)));
        }
        add("a full block, all different", all);
        add("a full block in pairs", pairs);
        add("a full block of one label", std::vector<std::string>(MAXATOM, "O"));
    }
    return cases;
}

}  // namespace

// The label hash finds a repeated label exactly where comparing every atom
// with every earlier one does, and the renaming after it is the plain
// form's, at the hash's collision and wrap-round edges.
TEST(AtomLabels, HashAgreesWithComparingEveryPair) {
    LROOT = 0;
    for (const HashCase& c : hash_cases()) {
        // Twice, so that the second pass finds the slots the first marked.
        for (int round = 0; round < 2; ++round) {
            NBLOCK = 1;
            BLOCKNAME(1).assign("B");
            DNATOM(1) = static_cast<int32_t>(c.labels.size());
            for (std::size_t i = 0; i < c.labels.size(); ++i) DATOM_NAME(1, static_cast<int>(i) + 1).assign(c.labels[i]);
            const PlainRenaming want = plain_unique_labels(c.labels);
            std::string console;
            capture_console(&console);
            const int32_t renamed = UNIQUE_ATOM_LABELS(1);
            capture_console(nullptr);
            EXPECT_EQ(renamed, want.renamed) << c.what;
            EXPECT_EQ(console, want.console) << c.what;
            for (std::size_t i = 0; i < c.labels.size(); ++i)
                ASSERT_EQ(std::string(DATOM_NAME(1, static_cast<int>(i) + 1).raw(), LABEL), want.stored[i])
                    << c.what << ", atom " << i + 1;
        }
    }
}
