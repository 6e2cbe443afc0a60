// CALC DHKL, CALS, FIND and ADD ATOM on a store filled directly.
#include <gtest/gtest.h>

#include <string>

#include "../geometry/store_fixture.hpp"
#include "console/console.hpp"
#include "records/records.hpp"
#include "shell/commands.hpp"

using namespace qm;

namespace {
// Block 1 "QUARTZ_1BAR" cubic 5 A at 298 K, 0.0001 GPa; block 2 "HIGHP"
// cubic 4 A at 300 K, 2.5 GPa; both P1 with an atom at (0.1, 0.1, 0.1) and
// one at (0.3, 0.1, 0.1). Display order 2, 1.
void two_blocks() {
    test::reset_store(2);
    const char* names[2] = {"QUARTZ_1BAR", "HIGHP"};
    const float a[2] = {5, 4}, t[2] = {298, 300}, p[2] = {0.0001f, 2.5f};
    for (int b = 1; b <= 2; ++b) {
        test::set_cell(b, a[b - 1], a[b - 1], a[b - 1], 90, 90, 90);
        test::set_p1(b);
        IUSE(b) = 1;
        BLOCKNAME(b) = names[b - 1];
        DCONDITIONS(b, 1, 1) = t[b - 1];
        DCONDITIONS(b, 2, 1) = p[b - 1];
        const int32_t n1 = test::add_atom(b, 0.1f, 0.1f, 0.1f);
        const int32_t n2 = test::add_atom(b, 0.3f, 0.1f, 0.1f);
        DATOM_NAME(b, n1) = "SI1";
        DATOM_NAME(b, n2) = "O1";
        DATOM_TYPE(b, n1) = 14;
        DATOM_TYPE(b, n2) = 8;
        DATOM_OCC(b, n1, 1) = 1.0f;
        DATOM_OCC(b, n2, 1) = 0.5f;
    }
    IPOINT(1) = 2;
    IPOINT(2) = 1;
    IFLOW = 0;
    IOPTION = 0;
}

// One typed line to a handler, as the dispatcher hands it over.
template <typename H>
void type(H handler, const std::string& line) {
    STRINGIN = line;
    int32_t ierr = 0;
    handler(ierr);
}

struct Capture {
    std::string out;
    Capture() { capture_console(&out); }
    ~Capture() { capture_console(nullptr); }
    bool has(const std::string& s) const { return out.find(s) != std::string::npos; }
};
}  // namespace

TEST(CalcDhkl, TableInDisplayOrderWithinTheStore) {
    two_blocks();
    // a slot beyond NBLOCK that is marked in use stays out of the table
    IUSE(3) = 1;
    DCELL(3, 1, 1) = 1;
    Capture cap;
    IFLOW = 8;
    STRINGIN = "DHKL";
    RUN_CALC_DHKL();
    EXPECT_TRUE(cap.has("Input h,k,l:"));
    STRINGIN = "1,1,0";
    RUN_CALC_DHKL();
    EXPECT_EQ(IFLOW, 8);
    EXPECT_TRUE(cap.has("  N BLOCKNAME      T      P      d( 1 1 0)\n"
                        "  2: HIGHP       300.0   2.500  2.8284\n"
                        "  1: QUARTZ_1BA  298.0   0.000  3.5355\n"))
        << cap.out;
    EXPECT_FALSE(cap.has("  3:"));
    STRINGIN = "-2,0,0";
    RUN_CALC_DHKL();
    EXPECT_TRUE(cap.has("d(-2 0 0)\n  2: HIGHP       300.0   2.500  2.0000\n")) << cap.out;
    STRINGIN = "0.3,0.3,0.3";
    RUN_CALC_DHKL();
    EXPECT_EQ(IFLOW, 0);
}

TEST(Cals, DistanceAngleTorsionTables) {
    two_blocks();
    Capture cap;
    type(RUN_CALS, "DIST");
    EXPECT_EQ(IFLOW, 23);
    EXPECT_TRUE(cap.has("Now Input 2 sets of atom coords\n"));
    type(RUN_CALS, "SI1 0.1,0.1,0.1");
    type(RUN_CALS, "O1,0.3,0.1,0.1");
    EXPECT_EQ(IFLOW, 0);
    EXPECT_TRUE(cap.has("  N BLOCKNAME      T      P      DISTANCE\n"
                        "  2: HIGHP       300.0   2.500     0.8000\n"
                        "  1: QUARTZ_1BA  298.0   0.000     1.0000\n"))
        << cap.out;
    // the third atom is the image of O1 one cell up along c
    type(RUN_CALS, "ANGL");
    EXPECT_TRUE(cap.has("  Central atom should be second in list\n"));
    type(RUN_CALS, "O1 0.3,0.1,0.1");
    type(RUN_CALS, "SI1 0.1,0.1,0.1");
    type(RUN_CALS, "X 0.3,0.1,1.1");
    EXPECT_TRUE(cap.has("ANGLE\n  2: HIGHP       300.0   2.500    78.6901\n  1: QUARTZ_1BA  298.0   0.000    78.6901\n")) << cap.out;
    type(RUN_CALS, "TORS");
    EXPECT_TRUE(cap.has("  Input atoms in order from one end of group to the other\n"));
    EXPECT_EQ(IFLOW, 23);
}

TEST(Cals, BlocksWithoutAtomsKeepNoStaleMatch) {
    two_blocks();
    Capture cap;
    type(RUN_CALS, "DIST");
    type(RUN_CALS, "SI1 0.1,0.1,0.1");
    type(RUN_CALS, "O1 0.3,0.1,0.1");
    DNATOM(1) = 0;
    DNATOM(2) = 0;
    type(RUN_CALS, "DIST");
    type(RUN_CALS, "SI1 0.1,0.1,0.1");
    EXPECT_TRUE(cap.has("      NO MATCHING ATOMS FOUND\n")) << cap.out;
    EXPECT_EQ(IFLOW, 0);
}

TEST(Cals, OptionsAndEndings) {
    two_blocks();
    Capture cap;
    type(RUN_CALS, "");
    EXPECT_TRUE(cap.has("\n OPTIONS FOR THE CALS COMMAND ARE:\n\nDIST  ANGL    TORS\n Input option:"));
    EXPECT_EQ(IFLOW, 23);
    type(RUN_CALS, "NONE");
    EXPECT_EQ(IFLOW, 0);
    type(RUN_CALS, "DIST");
    type(RUN_CALS, "O1 0.1 0.2 0.3");  // blanks only: not readable
    EXPECT_EQ(IFLOW, 0);
}

TEST(Find, ListingAndQuestionAgain) {
    two_blocks();
    Capture cap;
    type(RUN_FIND, "");
    EXPECT_EQ(IFLOW, 21);
    type(RUN_FIND, "O5 0.98,0.1,0.1");
    EXPECT_TRUE(cap.has("        T    P     ATOM     TYPE     X           Y           Z         OCC\n"
                        "  2:   300.0   2.500 :SI1       (SI)     1.10000   0.10000   0.10000  1.000\n"
                        "  1:   298.0   0.000 :SI1       (SI)     1.10000   0.10000   0.10000  1.000\n"
                        "\n"))
        << cap.out;
    EXPECT_EQ(IFLOW, 21);
    // block 1 loses its atoms: it shows no match, not the earlier one
    DNATOM(1) = 0;
    type(RUN_FIND, "O1 0.3,0.1,0.1");
    EXPECT_TRUE(cap.has("  2:   300.0   2.500 :O1        (O )     0.30000   0.10000   0.10000  0.500\n"
                        "  1:   298.0   0.000 : No matching atom found\n"))
        << cap.out;
    // nothing anywhere: the message, then the question again
    DNATOM(2) = 0;
    cap.out.clear();
    type(RUN_FIND, "O1 0.3,0.1,0.1");
    EXPECT_EQ(IFLOW, 21);
    EXPECT_TRUE(cap.has("      NO MATCHING ATOMS FOUND\n")) << cap.out;
    EXPECT_TRUE(cap.has("Input atom name and coords x,y,z:")) << cap.out;
    type(RUN_FIND, "");
    EXPECT_EQ(IFLOW, 0);
}

TEST(AddAtom, NewSlotIsCleanAndInUse) {
    two_blocks();
    for (int a = 3; a <= 30; ++a) test::add_atom(2, 0.5f, 0.5f, 0.5f);
    // leftovers in the slot that block 1 will use
    DATOM_TYPE(1, 3) = 8;
    DATOM_B(1, 3, 2, 1) = 0.02f;
    DATOM_XYZ(1, 3, 1, 2) = 0.003f;
    DNBONDS(1, 3) = 4;
    DBONDS(1, 3, 1, 2) = 1.6f;
    POLYHEDRON(1, 3, 2) = 9.0f;
    DATOM_USE(3) = 0;
    DATOM_USE(31) = 0;
    Capture cap;
    type(RUN_ADD, "ATOM");
    EXPECT_EQ(IFLOW, 25);
    EXPECT_EQ(IOPTION, 1);
    type(RUN_ADD, "ONEW 0.5,0.25,0.125");
    EXPECT_EQ(IFLOW, 0);
    EXPECT_EQ(IOPTION, 0);
    EXPECT_EQ(DNATOM(1), 3);
    EXPECT_EQ(DNATOM(2), 31);
    EXPECT_EQ(DATOM_NAME(1, 3).trimmed(), "ONEW");
    EXPECT_EQ(DATOM_XYZ(2, 31, 3, 1), 0.125f);
    EXPECT_EQ(DATOM_TYPE(1, 3), 0);
    EXPECT_EQ(DATOM_B(1, 3, 2, 1), 0.0f);
    EXPECT_EQ(DATOM_XYZ(1, 3, 1, 2), 0.0f);
    EXPECT_EQ(DNBONDS(1, 3), 0);
    EXPECT_EQ(DBONDS(1, 3, 1, 2), 0.0f);
    EXPECT_EQ(POLYHEDRON(1, 3, 2), 0.0f);
    EXPECT_EQ(DATOM_OCC(1, 3, 1), 1.0f);
    // Number 3 is block 2's third atom, which stays deleted; no block had
    // an atom 31, which comes into use.
    EXPECT_EQ(DATOM_USE(3), 0);
    EXPECT_EQ(DATOM_USE(31), 1);
}

TEST(AddAtom, FullBlockAddsToNone) {
    two_blocks();
    NBLOCK = 3;
    test::set_cell(3, 5, 5, 5, 90, 90, 90);
    DNATOM(3) = 200;
    Capture cap;
    type(RUN_ADD, "ATOM");
    type(RUN_ADD, "ONEW 0.5,0.25,0.125");
    EXPECT_TRUE(cap.has(" **********WARNING**********\nMORE THAN 200 ATOMS CREATED IN DATA BLOCK   3: NO ATOMS ADDED\n"))
        << cap.out;
    EXPECT_EQ(DNATOM(1), 2);
    EXPECT_EQ(DNATOM(2), 2);
    EXPECT_EQ(DNATOM(3), 200);
    type(RUN_ADD, "");
    EXPECT_TRUE(cap.has("\n OPTIONS FOR THE ADD COMMAND ARE:\n\nATOM\n")) << cap.out;
}

// A tab between the name and the coordinates separates them as a blank does,
// for FIND, CALS and ADD ATOM alike; a tab in column 1 ends the dialogue.
TEST(AtomAnswer, TabSeparatesNameFromCoordinates) {
    two_blocks();
    Capture cap;
    type(RUN_FIND, "");
    type(RUN_FIND, "X\t0.3,0.1,0.1");
    EXPECT_TRUE(cap.has("  2:   300.0   2.500 :O1        (O )     0.30000   0.10000   0.10000  0.500\n")) << cap.out;
    EXPECT_EQ(IFLOW, 21);
    type(RUN_FIND, "\tO1 0.3,0.1,0.1");
    EXPECT_EQ(IFLOW, 0);

    cap.out.clear();
    type(RUN_CALS, "DIST");
    type(RUN_CALS, "SI1\t0.1,0.1,0.1");
    type(RUN_CALS, "O1\t0.3,0.1,0.1");
    EXPECT_TRUE(cap.has("  2: HIGHP       300.0   2.500     0.8000\n"
                        "  1: QUARTZ_1BA  298.0   0.000     1.0000\n"))
        << cap.out;

    type(RUN_ADD, "ATOM");
    type(RUN_ADD, "NEW\t0.5,0.25,0.75");
    ASSERT_EQ(DNATOM(1), 3);
    EXPECT_EQ(DATOM_NAME(1, 3).trimmed(), "NEW");
    EXPECT_FLOAT_EQ(DATOM_XYZ(1, 3, 1, 1), 0.5f);
    EXPECT_FLOAT_EQ(DATOM_XYZ(1, 3, 2, 1), 0.25f);
    EXPECT_FLOAT_EQ(DATOM_XYZ(1, 3, 3, 1), 0.75f);
}
