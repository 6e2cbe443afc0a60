// The dispatcher, SET, CALC and READ as the records see them.
#include <string>

#include "shell/calc.hpp"
#include "shell/commands.hpp"
#include "shell/read.hpp"
#include "shell_fixture.hpp"

namespace qm_test {
namespace {

using namespace qm;

using Dispatch = ShellTest;

// The fixture's start state: IFLOW 0 is the command prompt, the bond window is 0.01..2.0, IPOINT
// maps slots 1 and 500 to themselves, and block 1 is the reference.
TEST_F(Dispatch, StartValues) {
    EXPECT_EQ(IFLOW, 0);
    EXPECT_EQ(BONDMIN, 0.01f);
    EXPECT_EQ(BONDMAX, 2.0f);
    EXPECT_EQ(IPOINT(1), 1);
    EXPECT_EQ(IPOINT(500), 500);
    EXPECT_EQ(IREF, 1);
}

// type() returns 1 only when EXIT is read at the command prompt; while a handler waits it returns
// 0.
TEST_F(Dispatch, ExitEndsOnlyAtTheCommandPrompt) {
    EXPECT_EQ(type("exit"), 1);
    // While SET REF waits, EXIT is its answer (unreadable: asked again).
    EXPECT_EQ(type("SET REF"), 0);
    EXPECT_EQ(IFLOW, 9);
    EXPECT_EQ(type("EXIT"), 0);
    EXPECT_EQ(IFLOW, 9);
    // SET REF keeps IFLOW 9 and IOPTION 2 while it asks again.
    EXPECT_EQ(IOPTION, 2);
}

TEST_F(Dispatch, CommandWordsMatchOnFourCharacters) {
    // HELPME is taken as HELP, while SETBONDL fails because its first four characters, SETB, name
    // no command.
    type("HELPME");
    EXPECT_NE(out.find(" The Following commands are available:"), std::string::npos);
    out.clear();
    type("SETBONDL");
    EXPECT_NE(out.find("Unknown command"), std::string::npos);
    EXPECT_EQ(IFLOW, 0);
    out.clear();
    type("set bondl");
    EXPECT_EQ(IFLOW, 9);
    EXPECT_EQ(IOPTION, 1);
    // The handler's question is the visible prompt: no default prompt after it.
    EXPECT_EQ(out.find("Quillmarker>"), std::string::npos);
    EXPECT_EQ(PROMPT.trimmed(), "Enter bond-length min & max <0.01,2.00>:");
}

TEST_F(Dispatch, StringinIsBlankAfterEveryHandler) {
    type("SET BONDL");
    EXPECT_TRUE(STRINGIN.is_blank());
    type("1.6,2.4");
    EXPECT_TRUE(STRINGIN.is_blank());
}

// Answers to the window question, from the window 0.01..2.0.
TEST_F(Dispatch, SetBondlWindow) {
    // Each answer starts from the window 0.01..2.0. Reversed pairs are put in order, a single
    // number sets only the maximum, and several blanks separate values where one blank does not. A
    // leading blank makes the answer unreadable, and E or D exponents are read. Readable or not,
    // every answer returns to the command prompt.
    struct Case { const char* answer; float min, max; };
    const Case cases[] = {
        {"1.6,2.4", 1.6f, 2.4f}, {"2.4,1.6", 1.6f, 2.4f}, {"2,0", 0.01f, 2.0f}, {"0,2", 0.0f, 2.0f},
        {"-1,2", -1.0f, 2.0f}, {"1.5", 0.01f, 1.5f}, {"", 0.01f, 2.0f}, {"12", 0.01f, 2.0f},
        {"1.6       2.4", 1.6f, 2.4f}, {"1.6 2.4", 0.01f, 2.0f}, {"abc", 0.01f, 2.0f},
        {"     1.6,2.4", 0.01f, 2.0f}, {"1.5E0,2D0", 1.5f, 2.0f},
    };
    for (const auto& c : cases) {
        // Earlier cases change the window, so it is put back before each answer.
        BONDMIN = 0.01f;
        BONDMAX = 2.0f;
        type("SET BONDL");
        type(c.answer);
        EXPECT_EQ(BONDMIN, c.min) << "[" << c.answer << "]";
        EXPECT_EQ(BONDMAX, c.max) << "[" << c.answer << "]";
        EXPECT_EQ(IFLOW, 0);
        EXPECT_EQ(IOPTION, 0);
    }
}

TEST_F(Dispatch, SetRefAcceptsOnlyABlockNumberOrZero) {
    NBLOCK = 5;
    for (int b = 1; b <= 5; ++b) IUSE(b) = 1;
    IUSE(1) = 0;
    IUSE(3) = 0;
    type("SET REF 2");  // the number on the command line is not used
    EXPECT_EQ(IFLOW, 9);
    // Empty, out-of-range (6 and 7 with NBLOCK 5), negative, fractional and non-numeric answers
    // all keep the question open and leave IREF at 1.
    for (const char* again : {"", "7", "-1", "X", "2.5", ",3", "6"}) {
        type(again);
        EXPECT_EQ(IFLOW, 9) << "[" << again << "]";
        EXPECT_EQ(IREF, 1);
    }
    // Block 3 is accepted although IUSE(3) is 0, and taking it as reference marks it in use.
    type("3");
    EXPECT_EQ(IFLOW, 0);
    EXPECT_EQ(IREF, 3);
    EXPECT_EQ(IUSE(3), 1);
    type("SET REF");
    type("0");
    EXPECT_EQ(IREF, 1);
    EXPECT_EQ(IUSE(1), 1);
}

TEST_F(Dispatch, SetRefZeroWithAnEmptyStore) {
    // Zero still gives reference 1 and marks block 1 in use, even when IREF starts at 4.
    IREF = 4;
    type("SET REF");
    type("0");
    EXPECT_EQ(IREF, 1);
    EXPECT_EQ(IUSE(1), 1);
}

TEST_F(Dispatch, BondlWhileRefWaitsSwitchesToTheWindow) {
    type("SET REF");
    // An option word at the REF question switches to the BONDL window question (IOPTION 1).
    type("BONDL");
    EXPECT_EQ(IOPTION, 1);
    EXPECT_EQ(PROMPT.trimmed(), "Enter bond-length min & max <0.01,2.00>:");
    type("1,3");
    EXPECT_EQ(BONDMAX, 3.0f);
    EXPECT_EQ(IFLOW, 0);
}

// A fresh SET after CALC POLY's window question was left by another option
// asks its question instead of reading the command line as the answer.
TEST_F(Dispatch, FreshSetRestartsAnInterruptedWindowQuestion) {
    type("CALC POLY");
    EXPECT_EQ(IOPTION, 5);
    type("ANGLES");
    EXPECT_EQ(IFLOW, 0);
    // The window is still 0.01..2.0, so 1,3 on the command line was not taken as the answer.
    type("SET BONDL 1,3");
    EXPECT_EQ(IFLOW, 9);
    EXPECT_EQ(BONDMAX, 2.0f);
}

TEST_F(Dispatch, CalcBondsFrontEnd) {
    type("calc bonds");
    // IFLOW 8 is CALC waiting for an answer, and IOPTION 1 is BONDS.
    EXPECT_EQ(IFLOW, 8);
    EXPECT_EQ(IOPTION, 1);
    out.clear();
    type("1.5,2.2");
    EXPECT_EQ(BONDMIN, 1.5f);
    EXPECT_EQ(BONDMAX, 2.2f);
    EXPECT_EQ(IFLOW, 0);
    EXPECT_EQ(IOPTION, 0);
    // The first record after the question (which a piped console ends).
    EXPECT_EQ(out.rfind("\n CALCULATING BONDS BETWEEN  1.50 AND  2.20\n", 0), 0u) << out;
    EXPECT_NE(out.find("\n BOND CALCULATION COMPLETE\n"), std::string::npos) << out;
}

TEST_F(Dispatch, CalcTestsBondsBeforePoly) {
    // BONDS is tested before POLY, so it wins on one line.
    type("CALC POLY BONDS");
    EXPECT_EQ(IOPTION, 1);
}

TEST_F(Dispatch, CalcAnglesAndTorsEndAtOnce) {
    for (const char* line : {"CALC ANGLES", "CALC TORS", "CALC XYZ"}) {
        type(line);
        EXPECT_EQ(IFLOW, 0) << line;
        EXPECT_EQ(IOPTION, 0) << line;
    }
}

TEST_F(Dispatch, ImportSetsAtomUseFromTheLargestBlock) {
    NBLOCK = 3;
    DNATOM(1) = 3;
    DNATOM(2) = 7;
    DNATOM(3) = 5;
    DATOM_USE(150) = 1;
    IREF = 2;
    // Block 2 holds the most atoms (7), so atoms 1..7 come into use and all others, 150 among
    // them, are cleared. IREF 2 lies within NBLOCK 3 and is kept.
    after_import(true);
    for (int i = 1; i <= 7; ++i) EXPECT_EQ(DATOM_USE(i), 1) << i;
    for (int i = 8; i <= MAXATOM; ++i) EXPECT_EQ(DATOM_USE(i), 0) << i;
    EXPECT_EQ(IREF, 2);
}

TEST_F(Dispatch, ImportPutsAReferenceOutsideTheStoreBackToOne) {
    NBLOCK = 2;
    IREF = 5;
    // IREF 5 lies outside NBLOCK 2 and returns to 1. With NBLOCK 0, IREF 1 stays 1.
    after_import(false);
    EXPECT_EQ(IREF, 1);
    NBLOCK = 0;
    IREF = 1;
    after_import(false);
    EXPECT_EQ(IREF, 1);
}

TEST_F(Dispatch, ReadWithoutAReaderLeavesTheStoreAndFlags) {
    write_file("x.cnt", "");
    NBLOCK = 2;
    DNATOM(1) = 2;
    DNATOM(2) = 4;
    DATOM_USE(1) = 1;
    DATOM_USE(9) = 1;
    IREF = 2;
    keyboard("x\n");
    // An empty file read as CCSL leaves the store, the use flags and IREF unchanged, and reports
    // no success.
    type("READ CCSL");
    EXPECT_EQ(IFLOW, 0);
    EXPECT_EQ(NBLOCK, 2);
    EXPECT_EQ(DATOM_USE(1), 1);
    EXPECT_EQ(DATOM_USE(2), 0);
    EXPECT_EQ(DATOM_USE(9), 1);
    EXPECT_EQ(IREF, 2);
    EXPECT_EQ(out.find("Datasets read successfully"), std::string::npos);
    EXPECT_EQ(out.find("BLOCKNAME"), std::string::npos);
    EXPECT_EQ(qm::channel_file(3), nullptr);  // closed again
}

TEST_F(Dispatch, ReadThatCannotOpenLeavesTheStore) {
    NBLOCK = 2;
    DATOM_USE(1) = 1;
    keyboard("nothere\n");
    type("READ CIF");
    EXPECT_EQ(IFLOW, 0);
    EXPECT_EQ(NBLOCK, 2);
    EXPECT_EQ(DATOM_USE(1), 1);
    // LROOT is 7, the length of "nothere", and the log takes that name.
    EXPECT_EQ(LROOT, 7);
    EXPECT_EQ(read_file("nothere.LOG"), "COULD NOT OPEN FILE\n");
}

TEST_F(Dispatch, FreshCalcDhklAsksForIndicesAfterAnInterruptedOne) {
    type("CALC DHKL");
    EXPECT_EQ(PROMPT.trimmed(), "Input h,k,l:");
    // Another option word at the index question leaves DHKL for BONDS.
    type("BONDS");
    type("");
    EXPECT_EQ(IFLOW, 0);
    out.clear();
    // A fresh CALC DHKL asks for indices again instead of resuming BONDS.
    type("CALC DHKL");
    EXPECT_EQ(PROMPT.trimmed(), "Input h,k,l:");
    EXPECT_EQ(IFLOW, 8);
    type("");
    EXPECT_EQ(IFLOW, 0);
}

}  // namespace
}  // namespace qm_test
