// SORT, UNSO, RENA, USE, OMIT, DEL and UNDE on a store filled directly, and
// ADD ATOM after DEL on the lawsonite series.
#include <filesystem>
#include <string>
#include <vector>

#include "shell/commands.hpp"
#include "shell_fixture.hpp"

namespace qm_test {
namespace {

using namespace qm;

class StoreEdit : public ShellTest {
protected:
    // NB blocks with the given pressures (temperature 300 + block number).
    void blocks(const std::vector<float>& pressures) {
        NBLOCK = static_cast<int32_t>(pressures.size());
        for (int32_t b = 1; b <= NBLOCK; ++b) {
            BLOCKNAME(b).assign("B" + std::to_string(b));
            DCONDITIONS(b, 1, 1) = 300.0f + static_cast<float>(b);
            DCONDITIONS(b, 2, 1) = pressures[b - 1];
            IUSE(b) = 1;
        }
    }
    std::vector<int32_t> order() const {
        std::vector<int32_t> o;
        for (int32_t i = 1; i <= NBLOCK; ++i) o.push_back(IPOINT(i));
        return o;
    }
    std::vector<int32_t> use_flags() const {
        std::vector<int32_t> u;
        for (int32_t b = 1; b <= NBLOCK; ++b) u.push_back(IUSE(b));
        return u;
    }
    // Atoms of block B by name.
    void atoms(int32_t b, const std::vector<const char*>& names) {
        DNATOM(b) = static_cast<int32_t>(names.size());
        for (int32_t a = 1; a <= DNATOM(b); ++a) {
            DATOM_NAME(b, a).assign(names[a - 1]);
            DATOM_USE(a) = 1;
        }
    }
    std::string name(int32_t b, int32_t a) const { return DATOM_NAME(b, a).trimmed(); }
};

TEST_F(StoreEdit, SortTieRule) {
    struct Case { std::vector<float> p; const char* command; std::vector<int32_t> order; };
    const Case cases[] = {
        {{3, 1, 2, 1, 5}, "SORT P", {2, 4, 3, 1, 5}},
        {{3, 1, 2, 1, 5}, "SORT -P", {5, 1, 3, 4, 2}},
        {{0, 0, 0, 0}, "SORT P", {1, 4, 3, 2}},
        {{0, 0, 0, 0}, "SORT -P", {1, 4, 3, 2}},
        {{2, 2, 1, 1, 1}, "SORT P", {3, 5, 4, 2, 1}},
        {{7}, "SORT P", {1}},
    };
    for (const auto& c : cases) {
        init_records();
        blocks(c.p);
        type(c.command);
        EXPECT_EQ(order(), c.order) << c.command;
        EXPECT_EQ(IFLOW, 0);
    }
}

TEST_F(StoreEdit, SortKeyAndDirection) {
    blocks({1, 2, 3});
    for (int32_t b = 1; b <= 3; ++b) DCONDITIONS(b, 1, 1) = 400.0f - static_cast<float>(b);  // T falls
    type("SORT -T");
    EXPECT_EQ(order(), (std::vector<int32_t>{1, 2, 3}));
    type("SORT PT");  // T wins
    EXPECT_EQ(order(), (std::vector<int32_t>{3, 2, 1}));
    // Neither letter: the question, and the answer alone decides.
    type("SORT -");
    EXPECT_EQ(IFLOW, 11);
    EXPECT_EQ(PROMPT.trimmed(), "Sort by P or T, and sort direction (eg +P):");
    type("");
    EXPECT_EQ(IFLOW, 0);
    EXPECT_EQ(order(), (std::vector<int32_t>{1, 2, 3}));
    type("SORT -P");
    EXPECT_EQ(order(), (std::vector<int32_t>{3, 2, 1}));
    type("SORT");
    type("Q");  // an answer without P or T: by pressure, ascending
    EXPECT_EQ(IFLOW, 0);
    EXPECT_EQ(order(), (std::vector<int32_t>{1, 2, 3}));
    EXPECT_NE(out.find("PHASES HAVE BEEN SORTED:"), std::string::npos);
}

TEST_F(StoreEdit, SortKeepsPositionsAboveTheBlockCount) {
    blocks({5, 4, 3});
    IPOINT(4) = 9;
    IPOINT(9) = 4;
    type("SORT P");
    EXPECT_EQ(order(), (std::vector<int32_t>{3, 2, 1}));
    EXPECT_EQ(IPOINT(4), 9);
    EXPECT_EQ(IPOINT(9), 4);
    type("UNSO");
    for (int32_t i = 1; i <= MAXBLOCK; ++i) EXPECT_EQ(IPOINT(i), i);
}

TEST_F(StoreEdit, SortOfAnEmptyStoreLeavesTheOrder) {
    IPOINT(1) = 2;
    IPOINT(2) = 1;
    type("SORT P");
    EXPECT_EQ(IPOINT(1), 2);
    EXPECT_EQ(IPOINT(2), 1);
    EXPECT_NE(out.find("PHASES HAVE BEEN SORTED:"), std::string::npos);
    EXPECT_NE(out.find("    BLOCKNAME  T       P      USE"), std::string::npos);
}

TEST_F(StoreEdit, RenameComparesStoredNamesInUpperCase) {
    blocks({0, 0});
    atoms(1, {"Si1", "O1", "O10", "O1A"});
    atoms(2, {"SI1", "o1", "O2", "Si10"});
    type("RENA");
    EXPECT_EQ(IFLOW, 12);
    EXPECT_EQ(PROMPT.trimmed(), "Enter atom name to change (<cr> to exit):");
    type("si1");
    EXPECT_EQ(PROMPT.trimmed(), "Enter NEW atom name:");
    type("t1");
    EXPECT_EQ(name(1, 1), "T1");
    EXPECT_EQ(name(2, 1), "T1");
    EXPECT_EQ(name(2, 4), "Si10");
    EXPECT_EQ(IFLOW, 12);  // back at the first question
    type("O1");
    type("OX1");
    EXPECT_EQ(name(1, 2), "OX1");
    EXPECT_EQ(name(2, 2), "OX1");
    EXPECT_EQ(name(1, 3), "O10");
    EXPECT_EQ(name(1, 4), "O1A");
    // A name of more than ten characters: its first ten.
    type("OX1ABCDEFGHIJ");
    type("O1234567890123");
    EXPECT_EQ(name(1, 2), "OX1");
    type("OX1");
    type("O1234567890123");
    EXPECT_EQ(name(1, 2), "O123456789");
    // An empty new name ends without renaming; an empty old name lists and ends.
    type("O123456789");
    type("");
    EXPECT_EQ(IFLOW, 0);
    EXPECT_EQ(name(1, 2), "O123456789");
    type("RENA");
    out.clear();
    type("");
    EXPECT_EQ(IFLOW, 0);
    EXPECT_NE(out.find("  CURRENT ATOM NAMES (* MEANS DELETED):"), std::string::npos);
}

TEST_F(StoreEdit, RenameNeverRepeatsALabelInABlock) {
    blocks({0, 0, 0});
    atoms(1, {"SI1", "O1", "O2"});
    atoms(2, {"SI1", "O1", "o2"});
    atoms(3, {"SI1", "O1", "O3"});
    type("RENA");
    type("O1");
    out.clear();
    type("O2");
    EXPECT_EQ(name(1, 2), "O1");
    EXPECT_EQ(name(2, 2), "O1");
    EXPECT_EQ(name(3, 2), "O2");
    EXPECT_NE(out.find(" **********WARNING**********\nATOM NAME O2 ALREADY USED IN DATA BLOCK   1: O1 NOT RENAMED THERE"),
              std::string::npos);
    EXPECT_NE(out.find("ATOM NAME O2 ALREADY USED IN DATA BLOCK   2: O1 NOT RENAMED THERE"), std::string::npos);
    EXPECT_EQ(out.find("DATA BLOCK   3"), std::string::npos);
    // Two atoms of the old name in one block (a site two species share):
    // both get the new name; a block where an atom of another name bears the
    // new one keeps all its names, with one warning.
    atoms(1, {"O5", "O5", "O6"});
    atoms(2, {"O5", "O7", "O5"});
    atoms(3, {"O5", "SI1", "O5"});
    out.clear();
    type("O5");
    type("O7");
    EXPECT_EQ(name(1, 1), "O7");
    EXPECT_EQ(name(1, 2), "O7");
    EXPECT_EQ(name(2, 1), "O5");
    EXPECT_EQ(name(2, 3), "O5");
    EXPECT_EQ(name(3, 1), "O7");
    EXPECT_EQ(name(3, 3), "O7");
    EXPECT_EQ(out.find("ALREADY USED"), out.rfind("ALREADY USED")) << out;
    EXPECT_NE(out.find("ATOM NAME O7 ALREADY USED IN DATA BLOCK   2: O5 NOT RENAMED THERE"), std::string::npos) << out;
    // A name given to itself changes nothing and warns of nothing.
    out.clear();
    type("O6");
    type("O6");
    EXPECT_EQ(name(1, 3), "O6");
    EXPECT_EQ(out.find("WARNING"), std::string::npos);
}

// Lists typed on the command line, from all six blocks in use.
TEST_F(StoreEdit, UseAndOmitLists) {
    struct Case { const char* command; std::vector<int32_t> use; int32_t flow; const char* prompt; };
    const Case cases[] = {
        {"OMIT 2,4", {1, 0, 1, 0, 1, 1}, 0, nullptr},
        {"OMIT 5 -9", {1, 1, 1, 1, 0, 0}, 0, nullptr},
        {"OMIT 3 -1", {1, 1, 0, 1, 1, 1}, 0, nullptr},
        {"OMIT 2 -3 -5", {1, 0, 0, 0, 0, 1}, 0, nullptr},
        {"OMIT 2 -4 -3", {1, 0, 0, 0, 1, 1}, 0, nullptr},
        {"OMIT 2 0 5", {1, 0, 1, 1, 1, 1}, 0, nullptr},
        {"OMIT 2,,5", {1, 0, 1, 1, 1, 1}, 0, nullptr},
        {"OMIT 7 -500", {1, 1, 1, 1, 1, 1}, 0, nullptr},
        {"OMIT 6 500", {1, 1, 1, 1, 1, 0}, 0, nullptr},
        {"OMIT 0", {1, 1, 1, 1, 1, 1}, 14, "First input number invalid - try again:"},
        {"OMIT -2", {1, 1, 1, 1, 1, 1}, 14, "First input number invalid - try again:"},
        {"OMIT ,3", {1, 1, 1, 1, 1, 1}, 14, "First input number invalid - try again:"},
        {"OMIT 2 -501", {1, 1, 1, 1, 1, 1}, 14, "Input exceeds max list number - try again:"},
        {"OMIT 1 501", {1, 1, 1, 1, 1, 1}, 14, "Input exceeds max list number - try again:"},
        {"OMIT 2 X", {1, 1, 1, 1, 1, 1}, 14, "Error reading your input - try again:"},
        {"OMIT 99999999999999999999999999", {1, 1, 1, 1, 1, 1}, 14, "Error reading your input - try again:"},
    };
    for (const auto& c : cases) {
        init_records();
        IFLOW = 0;
        blocks({0, 0, 0, 0, 0, 0});
        IUSE(7) = 5;  // a slot beyond the store is never written
        IUSE(MAXBLOCK) = 5;
        PROMPT.zero();
        type(c.command);
        EXPECT_EQ(use_flags(), c.use) << c.command;
        EXPECT_EQ(IUSE(7), 5) << c.command;
        EXPECT_EQ(IUSE(MAXBLOCK), 5) << c.command;
        EXPECT_EQ(IFLOW, c.flow) << c.command;
        if (c.prompt) {
            EXPECT_EQ(PROMPT.trimmed(), c.prompt) << c.command;
        }
    }
}

TEST_F(StoreEdit, UseQuestionRepeatsUntilAnEmptyAnswer) {
    blocks({0, 0, 0, 0});
    for (int32_t b = 1; b <= 4; ++b) IUSE(b) = 0;
    type("USE");
    EXPECT_EQ(IFLOW, 13);
    EXPECT_EQ(PROMPT.trimmed(), "USE: Enter List Nos>");
    type("2");
    EXPECT_EQ(PROMPT.trimmed(), "USE: Enter List Nos>");
    type("3 X");
    EXPECT_EQ(PROMPT.trimmed(), "Error reading your input - try again:");
    type("4");
    EXPECT_EQ(PROMPT.trimmed(), "USE: Enter List Nos>");
    EXPECT_EQ(use_flags(), (std::vector<int32_t>{0, 1, 0, 1}));
    out.clear();
    type("");
    EXPECT_EQ(IFLOW, 0);
    EXPECT_NE(out.find("    BLOCKNAME  T       P      USE"), std::string::npos);
    // A faulty list on the command line makes the command wait.
    type("USE 600");
    EXPECT_EQ(IFLOW, 13);
    type("1");
    EXPECT_EQ(IUSE(1), 1);
    EXPECT_EQ(IFLOW, 13);
    type("");
    EXPECT_EQ(IFLOW, 0);
}

TEST_F(StoreEdit, DeleteAndUndeleteBySubstringOfTheBlockOneNames) {
    blocks({0, 0});
    atoms(2, {"CA", "CA", "CA", "CA", "CA", "CA"});
    atoms(1, {"Si1", "O1", "O2", "O10", "Co3", "NA"});
    auto flags = [] {
        std::vector<int32_t> f;
        for (int32_t a = 1; a <= 6; ++a) f.push_back(DATOM_USE(a));
        return f;
    };
    type("DEL ignored");
    EXPECT_EQ(IFLOW, 18);
    EXPECT_EQ(PROMPT.trimmed(), "Enter an atom name to delete:");
    type("o");
    EXPECT_EQ(flags(), (std::vector<int32_t>{1, 0, 0, 0, 0, 1}));
    EXPECT_EQ(PROMPT.trimmed(), "DELETE ATOMS> Enter central atom name:");
    type("ABCDEFGHIJK");  // longer than a name: nothing
    EXPECT_EQ(flags(), (std::vector<int32_t>{1, 0, 0, 0, 0, 1}));
    type("");
    EXPECT_EQ(IFLOW, 0);
    type("UNDE");
    EXPECT_EQ(IFLOW, 19);
    EXPECT_EQ(PROMPT.trimmed(), "Enter an atom name to use:");
    type("1");
    EXPECT_EQ(flags(), (std::vector<int32_t>{1, 1, 0, 1, 0, 1}));
    EXPECT_EQ(PROMPT.trimmed(), "UNDELETE ATOMS> Enter central atom name:");
    type(" O");  // the leading blank is part of the text
    EXPECT_EQ(flags(), (std::vector<int32_t>{1, 1, 0, 1, 0, 1}));
    type("");
    EXPECT_EQ(IFLOW, 0);
    // An empty store: nothing is read.
    NBLOCK = 0;
    type("DEL");
    type("O");
    EXPECT_EQ(flags(), (std::vector<int32_t>{1, 1, 0, 1, 0, 1}));
}

// The lawsonite blocks hold 19, 17 and 10 atoms: the added atom is number
// 20, 18 and 11, and 11 is O3 of block 1. Deleted atoms stay deleted, so
// Al keeps the four bonds it has without O3.
TEST_F(StoreEdit, AddAtomKeepsTheDeletedAtomsOfTheLawsoniteSeries) {
    std::filesystem::copy_file(std::string(QM_TEST_DATA) + "/cif/lawsonite_T_series.cif", "lawsonite.cif");
    keyboard("lawsonite\n");
    type("READ CIF");
    ASSERT_EQ(NBLOCK, 6);
    ASSERT_EQ(DNATOM(6), 10);
    ASSERT_EQ(name(1, 11), "O3");
    ASSERT_EQ(name(1, 2), "AL");
    type("DEL");
    type("O3");
    type("");
    ASSERT_EQ(DATOM_USE(11), 0);
    ASSERT_EQ(DATOM_USE(12), 0);
    type("CALC BONDS");
    type("1.5,2.1");
    const int32_t before = DNBONDS(1, 2);
    EXPECT_EQ(before, 4);
    type("ADD ATOM");
    type("NEW 0.5,0.5,0.5");
    EXPECT_EQ(DNATOM(1), 20);
    EXPECT_EQ(DNATOM(6), 11);
    EXPECT_EQ(DATOM_USE(11), 0);
    EXPECT_EQ(DATOM_USE(12), 0);
    EXPECT_EQ(DATOM_USE(20), 1);  // the new atom of block 1
    type("CALC BONDS");
    type("1.5,2.1");
    EXPECT_EQ(DNBONDS(1, 2), before);
}

}  // namespace
}  // namespace qm_test
