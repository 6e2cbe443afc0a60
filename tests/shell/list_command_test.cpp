// The LIST command: option list and test order, the central-atom questions
// (first and later prompts, name containment, ALL, the empty answer, names
// without a match), the user log and ESDANS.
#include <regex>
#include <string>

#include "shell_fixture.hpp"

namespace qm_test {
namespace {

using namespace qm;

class ListCommand : public ShellTest {
protected:
    // Block 1 (the reference) with the atoms SI1, O1, O2, CO1 (deleted) and
    // NA; block 2 with the same atoms. P1 cells of 5 A.
    void store() {
        NBLOCK = 2;
        for (int b = 1; b <= 2; ++b) {
            IUSE(b) = 1;
            BLOCKNAME(b).assign(b == 1 ? "LOW" : "HIGH");
            DCONDITIONS(b, 1, 1) = 100.0f * b;
            for (int k = 1; k <= 3; ++k) {
                DCELL(b, k, 1) = 5.0f;
                DCELL(b, k + 3, 1) = 90.0f;
            }
            SYM_NOP(b) = 1;
            SYM_NLAT(b) = 1;
            for (int r = 1; r <= 3; ++r)
                for (int c = 1; c <= 3; ++c) SYMOPS(b, r, c, 1) = r == c ? 1.0f : 0.0f;
            const char* names[] = {"SI1", "O1", "O2", "CO1", "NA"};
            DNATOM(b) = 5;
            for (int a = 1; a <= 5; ++a) {
                DATOM_NAME(b, a).assign(names[a - 1]);
                for (int k = 1; k <= 3; ++k) DATOM_XYZ(b, a, k, 1) = 0.15f * a + 0.01f * k;
                DNBONDS(b, a) = 0;
                DNANGLES(b, a) = 0;
            }
        }
        for (int a = 1; a <= 5; ++a) DATOM_USE(a) = a == 4 ? 0 : 1;
    }
    // The console text with every default prompt replaced by <P>.
    std::string console() const {
        return std::regex_replace(out, std::regex(R"(\d\d-[A-Z]{3}-\d\d:\d\d:\d\d:Quillmarker>)"), "<P>");
    }
    static std::size_t count(const std::string& s, const std::string& what) {
        std::size_t n = 0;
        for (std::size_t p = s.find(what); p != std::string::npos; p = s.find(what, p + 1)) ++n;
        return n;
    }
};

TEST_F(ListCommand, OptionListForABlankOptionText) {
    const std::string options =
        "\n OPTIONS FOR THE LIST COMMAND ARE:\n\n"
        "CELLS     NAMES    BONDS     ANGLES   EDGES   ATOMS      USE     COORDS POLY   SRB\n<P>";
    type("LIST");
    EXPECT_EQ(console(), options);
    out.clear();
    // Only the first five characters count, and they hold the blank behind LIST.
    type("LIST     BONDS");
    // The first record after a prompt starts on a new line.
    EXPECT_EQ(console(), "\n" + options);
    EXPECT_EQ(IFLOW, 0);
    EXPECT_EQ(IOPTION, 0);
}

TEST_F(ListCommand, OptionWordsInTheirTestOrder) {
    store();
    struct Case {
        const char* line;
        const char* shows;
        int32_t option;
    } cases[] = {
        {"LIST BONDS ANGLES", "Enter central atom name in reference block (or ALL):", 1},
        {"LIST ANGLES", "Enter central atom name (or ALL):", 2},
        {"LIST COORDS", "Enter atom name (or ALL):", 3},
        {"LIST POLYHEDRA", "Enter central atom name in reference block (or ALL):", 4},
        {"LIST EDGES", "Enter central atom name in reference block (or ALL):", 5},
        {"LIST SRB", "Enter central atom name in reference block (or ALL):", 6},
        {"LISTBONDS", "Enter central atom name in reference block (or ALL):", 1},
        {"LIST ATOMS USE", "    BLOCKNAME  T       P      USE", 0},
        {"LIST CELLS ATOMS", "    BLOCKNAME   T      P      A", 0},
        {"LIST ATOMS", "  CURRENT ATOM NAMES (* MEANS DELETED):", 0},
        {"LIST NAMES", "CURRENT REFERENCE DATA BLOCK IS:", 0},
        {"LIST NOTHING", " OPTION NOT RECOGNISED\n<P>", 0},
    };
    for (const Case& c : cases) {
        out.clear();
        type(c.line);
        EXPECT_NE(console().find(c.shows), std::string::npos) << c.line << "\n" << console();
        EXPECT_EQ(IOPTION, c.option) << c.line;
        EXPECT_EQ(IFLOW, c.option == 0 ? 0 : 5) << c.line;
        if (c.option != 0) {
            // The question is the prompt now; no default prompt follows.
            EXPECT_EQ(console().find("<P>"), std::string::npos) << c.line;
            type("");
            EXPECT_EQ(IFLOW, 0);
            EXPECT_EQ(IOPTION, 0);
        }
    }
}

TEST_F(ListCommand, CoordsQuestionCycle) {
    store();
    type("LIST COORDS");
    EXPECT_EQ(console(), "Enter atom name (or ALL):");
    // O is contained in O1, O2 and CO1 (deleted, listed by name).
    out.clear();
    type("O");
    std::string c = console();
    EXPECT_EQ(count(c, "NOTE THAT ATOM COORDS"), 3u);
    EXPECT_NE(c.find(":O1        ("), std::string::npos);
    EXPECT_NE(c.find(":CO1       ("), std::string::npos);
    EXPECT_EQ(c.find(":SI1"), std::string::npos);
    EXPECT_EQ(c.substr(c.size() - 32), "\n\nLIST COORDS> Enter  atom name:");
    EXPECT_EQ(IFLOW, 5);
    // A command word is an atom name here; nothing matches.
    out.clear();
    EXPECT_EQ(type("EXIT"), 0);
    EXPECT_EQ(console(), "\n*****No atom found called EXIT in reference block\n\nLIST COORDS> Enter  atom name:");
    // More than ten characters never match; the message holds the whole text.
    out.clear();
    const std::string longname(70, 'Q');
    type(longname);
    EXPECT_NE(console().find("*****No atom found called " + longname + " in reference block\n"), std::string::npos);
    // ALL lists every atom, the deleted one too, and ends the question.
    out.clear();
    type("ALL");
    c = console();
    EXPECT_EQ(count(c, "NOTE THAT ATOM COORDS"), 5u);
    EXPECT_EQ(c.substr(c.size() - 3), "<P>");
    EXPECT_EQ(IFLOW, 0);
    EXPECT_EQ(IOPTION, 0);
    // A new LIST COORDS starts with the first question again.
    out.clear();
    type("LIST COORDS");
    EXPECT_EQ(console(), "\nEnter atom name (or ALL):");
    out.clear();
    type("");
    EXPECT_EQ(console(), "\n<P>");
}

TEST_F(ListCommand, ReportQuestionsSkipDeletedAtomsForAllAndReportNamedOnes) {
    store();
    type("LIST BONDS");
    out.clear();
    type("BALL");  // contains ALL
    std::string c = console();
    EXPECT_EQ(count(c, "NO BONDS FOUND FROM CENTRAL ATOM"), 4u);
    EXPECT_EQ(c.find("CO1"), std::string::npos);
    EXPECT_EQ(IFLOW, 0);

    type("LIST SRB");
    out.clear();
    type("CO");
    c = console();
    EXPECT_NE(c.find("NO BONDS FOUND FROM CENTRAL ATOM CO1"), std::string::npos);
    EXPECT_NE(c.find("LIST POLY> Enter central atom name in reference block:"), std::string::npos);
    // Bonds, polyhedra and edges write nothing for a name without a match.
    out.clear();
    type("XX");
    EXPECT_EQ(console(), "\n\nLIST POLY> Enter central atom name in reference block:");
    type("");

    type("LIST ANGLES");
    out.clear();
    type("XX");
    EXPECT_EQ(console(), "\n*****No atom found called XX\n\nLIST ANGLES> Enter central atom name:");
    out.clear();
    type("NA");
    EXPECT_NE(console().find("NO ANGLES FOUND AROUND CENTRAL ATOM NA"), std::string::npos);
    type("");

    type("LIST EDGES");
    out.clear();
    type("O2");
    EXPECT_NE(console().find("NO EDGES FOUND AROUND CENTRAL ATOM O2"), std::string::npos);
    EXPECT_NE(console().find("LIST EDGES> Enter central atom name in reference block:"), std::string::npos);
    type("");
    EXPECT_EQ(IFLOW, 0);
}

TEST_F(ListCommand, ReportsReachTheLogAndSetEsdansOnlyWithALogName) {
    store();
    ESDANS.assign("Y");
    type("LIST POLY");
    type("SI1");
    // No log name: console only, ESDANS as it was, no log file.
    EXPECT_EQ(ESDANS(1), 'Y');
    EXPECT_FALSE(exists(".LOG"));
    type("");

    ROOT_NAME.assign("run");
    LROOT = 3;
    type("LIST POLY");
    type("SI1");
    EXPECT_EQ(ESDANS(1), 'N');
    type("");
    const std::string log = read_file("run.LOG");
    // The question and answer, the report (once, from channel 12), the empty
    // record, then the later question with the empty answer.
    EXPECT_NE(log.find("Enter central atom name in reference block (or ALL):SI1\n"), std::string::npos) << log;
    EXPECT_EQ(count(log, "POLYHEDRON AROUND CENTRAL ATOM SI1") + count(log, "NO POLYHEDRON FOUND FOR CENTRAL ATOM SI1"),
              1u)
        << log;
    EXPECT_NE(log.find("\nLIST POLY> Enter central atom name in reference block:\n"), std::string::npos) << log;
}

TEST_F(ListCommand, ReferenceBlockDecidesTheNames) {
    store();
    DATOM_NAME(2, 5).assign("K");
    IREF = 2;
    type("LIST COORDS");
    out.clear();
    type("K");
    EXPECT_NE(console().find(":K         ("), std::string::npos) << console();
    IREF = 1;
    out.clear();
    type("K");
    EXPECT_NE(console().find("*****No atom found called K in reference block"), std::string::npos);
}

}  // namespace
}  // namespace qm_test
