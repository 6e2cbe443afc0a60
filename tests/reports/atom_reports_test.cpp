// Central-atom reports: match by position, titles, columns, esd and SRB forms.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "report_fixture.hpp"
#include "reports/atom_reports.hpp"

namespace qm {
namespace {

using test::add_angle;
using test::add_atom;
using test::add_bond;
using test::lines;

// Expected title record for SI1 read from reference block 1; the block name is padded to a fixed
// width before the closing parenthesis, and the same width shows in the duplicate and no-bonds
// titles below.
const char* const kTitle = "    BONDS FROM CENTRAL ATOM SI1       (NAME IN REFERENCE DATA BLOCK RUN_0GPA            )";
// Window record built from BONDMIN 0.01 and BONDMAX 2.0, the values reset_store sets; it follows
// the title whenever the bond report finds the centre.
const char* const kWindow = "    BETWEEN  0.01 AND  2.00 ANGSTROM";

// Two P1 blocks: SI1 at the origin with O1..O4 around it, the same atoms
// in both; bonds, angles and edges of SI1 filled by hand.
void silicate_series(int nb = 2) {
    // reset_store clears blocks 1..nb+1, so with nb of 1 block 2 is still cleared and filled below
    // but lies past NBLOCK; the single-block tests then show only the RUN_0GPA row.
    test::reset_store(nb);
    test::set_block(1, "RUN_0GPA", 0.0f, 298.0f);
    test::set_block(2, "RUN_2GPA", 2.0f, 298.0f);
    for (int b = 1; b <= 2; ++b) {
        add_atom(b, "SI1", 0.0f, 0.0f, 0.0f);
        add_atom(b, "O1", 0.3f, 0.0f, 0.0f);
        add_atom(b, "O2", 0.0f, 0.3f, 0.0f);
        add_atom(b, "O3", 0.0f, 0.0f, 0.3f);
        add_atom(b, "O4", 0.3f, 0.3f, 0.3f);
    }
    test::add_example_bonds();
    const float a1[] = {109.471f, 108.912f, 110.015f, 109.301f, 109.870f, 109.254f};
    const float a2[] = {109.512f, 108.601f, 110.322f, 109.104f, 110.011f, 109.270f};
    const float e1[] = {2.627f, 2.610f, 2.638f, 2.624f, 2.633f, 2.622f};
    int n = 0;
    // Visits the six ligand pairs (2,3),(2,4),(2,5),(3,4),(3,5),(4,5), so n runs 0..5 over a1, a2
    // and e1, and the angle and edge headers read O1/O2, O1/O3, O1/O4, O2/O3, O2/O4, O3/O4.
    for (int k = 2; k <= 4; ++k)
        for (int m = k + 1; m <= 5; ++m, ++n) {
            add_angle(1, 1, k, m, a1[n], e1[n]);
            // Block 2's edges are those of block 1 plus 0.01, so the two blocks' edge columns can
            // be told apart.
            add_angle(2, 1, k, m, a2[n], e1[n] + 0.01f);
        }
}

// Rows take the bond lengths from add_example_bonds and the N, AVERAGE, QE, AV and VOLUME columns
// from the set_poly values; the three empty strings are the blank records every report writes
// first.
TEST(PolyReport, BondsAndPolyhedronOnConsole) {
    silicate_series();
    std::string out = test::console_of([] { WRITE_POLY(1, 6, " "); });
    EXPECT_EQ(out, lines({"", "", "", kTitle, kWindow,
                          "     Blockname Pressure Temperature O1      O2      O3      O4     N AVERAGE   QE      AV     VOLUME",
                          "   1:RUN_0GPA      0.000  298.000  1.6081  1.6102  1.6081  1.6102  4  1.6092  1.0042  16.812   2.137",
                          "   2:RUN_2GPA      2.000  298.000  1.6050  1.6079  1.6050  1.6079  4  1.6065  1.0051  20.344   2.121"}));
}

TEST(PolyReport, MatchIsByPositionAndABlockWithFewerBondsShiftsLeft) {
    silicate_series();
    // Block 2 lists SI1 last, and its SI1 has lost one bond.
    DATOM_NAME(2, 1).assign("O4");
    // Block 2's atom 1 is renamed O4 and moved to O4's place, while atom 5 becomes SI1 at the
    // origin, the reference SI1's coordinates.
    DATOM_XYZ(2, 1, 1, 1) = 0.3f;
    DATOM_XYZ(2, 1, 2, 1) = 0.3f;
    DATOM_XYZ(2, 1, 3, 1) = 0.3f;
    DATOM_NAME(2, 5).assign("SI1");
    for (int k = 1; k <= 3; ++k) DATOM_XYZ(2, 5, k, 1) = 0.0f;
    // Atom 1's bonds are dropped so that only atom 5 carries bonds in block 2, three of them
    // instead of four.
    DNBONDS(2, 1) = 0;
    add_bond(2, 5, 2, 1.60f);
    add_bond(2, 5, 3, 1.61f);
    add_bond(2, 5, 4, 1.62f);
    // QE 0.0005 with AV and VOLUME zero makes block 2's polyhedron columns distinct from block 1's
    // in the expected row.
    test::set_poly(2, 5, 1.61f, 0.0005f, 0.0f, 0.0f);
    std::string out = test::console_of([] { WRITE_POLY(1, 6, " "); });
    // The three lengths fill the O1, O2 and O3 columns in bond order with no gap, then N is 3 and
    // AVERAGE is POLYHEDRON field 1, 1.6100.
    EXPECT_NE(out.find("   2:RUN_2GPA      2.000  298.000  1.6000  1.6100  1.6200  3  1.6100  0.0005   0.000   0.000\n"),
              std::string::npos)
        << out;
}

TEST(PolyReport, NoBondsDuplicateAndUnknownAtomTitles) {
    silicate_series();
    // Atom 2 (O1) has no bonds, so the report writes the no-bonds title and the window and no
    // table.
    std::string out = test::console_of([] { WRITE_POLY(2, 6, " "); });
    EXPECT_EQ(out, lines({"", "", "",
                          "    NO BONDS FOUND FROM CENTRAL ATOM O1        (NAME IN REFERENCE DATA BLOCK RUN_0GPA            )",
                          kWindow}));

    // A negative count of -2 marks O2 as equivalent to atom 2, O1; the bond, parameter, angle and
    // edge reports all stop after a single record.
    DNBONDS(1, 3) = -2;
    out = test::console_of([] { WRITE_POLY(3, 6, " "); });
    const std::string equiv =
        "    CENTRAL ATOM O2         IN REFERENCE DATA BLOCK RUN_0GPA             IS EQUIVALENT TO ATOM O1";
    EXPECT_EQ(out, lines({"", "", "", equiv}));
    out = test::console_of([] { WRITE_POLYPARAMS(3, 6); });
    EXPECT_EQ(out, lines({"", "", "", equiv}));
    // A duplicate has no angles: the angle and edge reports say so.
    out = test::console_of([] { WRITE_ANGLES2(3, 6); });
    EXPECT_EQ(out, lines({"", "", "", "    NO ANGLES FOUND AROUND CENTRAL ATOM O2"}));
    out = test::console_of([] { WRITE_EDGES(3, 6); });
    EXPECT_EQ(out, lines({"", "", "", "    NO EDGES FOUND AROUND CENTRAL ATOM O2"}));

    // An atom number beyond the reference block's atoms: blank name, no bonds.
    DNBONDS(1, 9) = 3;  // stale slot beyond the count is never read
    // Atom 9 lies past DNATOM of 5; its name was blanked by reset_store, so the title shows blanks
    // where the name would be.
    out = test::console_of([] { WRITE_POLY(9, 6, " "); });
    EXPECT_EQ(out, lines({"", "", "",
                          "    NO BONDS FOUND FROM CENTRAL ATOM           (NAME IN REFERENCE DATA BLOCK RUN_0GPA            )",
                          kWindow}));
}

TEST(PolyReport, SrbAnywhereInTheOptionCorrectsLengthsAndDropsPolyhedronColumns) {
    silicate_series(1);
    // The centre and O4 get Biso 0.01 and O1..O3 get 0.02, so only three of the four lengths
    // change under the SRB form.
    DATOM_BISO(1, 1, 1) = 0.01f;
    for (int a = 2; a <= 5; ++a) DATOM_BISO(1, a, 1) = 0.02f;
    DATOM_BISO(1, 5, 1) = 0.01f;  // O4 like the centre: no correction
    // Both options contain SRB, and both give the corrected layout without the QE, AV and VOLUME
    // columns.
    for (const char* opt : {"SRB", "XSRB"}) {
        std::string out = test::console_of([opt] { WRITE_POLY(1, 6, opt); });
        // Expected corrected lengths sqrt(d*d + 0.03) for ligands whose Biso is 0.01 above the
        // centre's: 1.6081 gives 1.6174 and 1.6102 gives 1.6195.
        const double c1 = std::sqrt(1.6081 * 1.6081 + 0.03), c2 = std::sqrt(1.6102 * 1.6102 + 0.03);
        ASSERT_NEAR(c1, 1.6174, 5e-5);
        ASSERT_NEAR(c2, 1.6195, 5e-5);
        // AVERAGE is taken over the corrected lengths: (1.6174 + 1.6195 + 1.6174 + 1.6102) / 4 =
        // 1.6161, not POLYHEDRON field 1.
        EXPECT_EQ(out, lines({"", "", "", kTitle, kWindow,
                              "    BOND LENGTHS CORRECTED WITH  SRB MODEL OF DOWNS ET AL (1992)",
                              "     Blockname Pressure Temperature O1      O2      O3      O4     N AVERAGE",
                              "   1:RUN_0GPA      0.000  298.000  1.6174  1.6195  1.6174  1.6102  4  1.6161"}))
            << opt;
    }
    std::string plain = test::console_of([] { WRITE_POLY(1, 6, "srb"); });  // case counts
    // The plain layout keeps its polyhedron columns, showing lowercase srb did not select the
    // corrected form.
    EXPECT_NE(plain.find("N AVERAGE   QE      AV     VOLUME"), std::string::npos);
}

TEST(PolyReport, EsdColumnsOnlyOffTheConsole) {
    silicate_series(1);
    ESDANS.assign("Y");
    // Even with the answer Y, unit 6 gets the layout without esd columns.
    std::string console = test::console_of([] { WRITE_POLY(1, 6, " "); });
    EXPECT_NE(console.find("   1:RUN_0GPA      0.000  298.000  1.6081  1.6102"), std::string::npos);
    // Unit 25 is a file channel, so the same call adds esd(P), esd(T) and an ESD column after each
    // bond, here 0.0011 from add_example_bonds.
    std::string file = test::file_of([] { WRITE_POLY(1, 25, " "); });
    EXPECT_EQ(file, lines({"", "", "", kTitle, kWindow,
                           "     Blockname Pressure   esd(P) Temperature  esd(T) O1       ESD    O2       ESD    "
                           "O3       ESD    O4       ESD   N AVERAGE   QE      AV     VOLUME",
                           "   1:RUN_0GPA      0.000    0.000  298.000    0.000  1.6081  0.0011  1.6102  0.0011"
                           "  1.6081  0.0011  1.6102  0.0011  4  1.6092  1.0042  16.812   2.137"}));
    ESDANS.assign("N");
    file = test::file_of([] { WRITE_POLY(1, 25, " "); });
    // With the answer N the file layout loses the esd columns again.
    EXPECT_EQ(file.find("esd(P)"), std::string::npos);
}

TEST(PolyReport, UserLogCopyHasEsdsWhenTheAnswerIsYes) {
    silicate_series(1);
    ESDANS.assign("Y");
    // mkdtemp needs a writable array ending in XXXXXX; it replaces them in place and returns null
    // on failure.
    char dir[] = "/tmp/qm_report_log_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string root = std::string(dir) + "/run";
    // ROOT_NAME and LROOT set the root of the log, which is read back below from root plus .LOG.
    ROOT_NAME.assign(root);
    LROOT = static_cast<int32_t>(root.size());
    ASSERT_TRUE(open_log_channel());
    // Unit 12 is the log channel opened above, and the log gets the esd layout just as a report
    // file does.
    WRITE_POLY(1, 12, " ");
    close_log_channel();
    std::ifstream in(root + ".LOG");
    std::stringstream ss;
    ss << in.rdbuf();
    // LROOT goes back to 0 before the file and directory are removed, leaving no log root set for
    // later reports.
    LROOT = 0;
    std::remove((root + ".LOG").c_str());
    rmdir(dir);
    EXPECT_NE(ss.str().find("Blockname Pressure   esd(P) Temperature  esd(T) O1       ESD"), std::string::npos)
        << ss.str();
}

// The console-and-log form of each report writes what the single-channel
// form writes to each channel, whether the two take one layout (no esds) or
// the log shows esd columns.
TEST(ReportsToConsoleAndLog, EachChannelGetsItsOwnLayout) {
    using One = void (*)(int32_t);
    using Both = void (*)(const int32_t*, int);
    // Each entry pairs a single-unit call with its multi-unit _TO form for one report, including
    // the SRB option of the bond report.
    const struct {
        const char* name;
        One one;
        Both both;
    } reports[] = {
        {"poly", [](int32_t u) { WRITE_POLY(1, u, " "); },
         [](const int32_t* u, int n) { WRITE_POLY_TO(1, u, n, " "); }},
        {"srb", [](int32_t u) { WRITE_POLY(1, u, "SRB"); },
         [](const int32_t* u, int n) { WRITE_POLY_TO(1, u, n, "SRB"); }},
        {"params", [](int32_t u) { WRITE_POLYPARAMS(1, u); },
         [](const int32_t* u, int n) { WRITE_POLYPARAMS_TO(1, u, n); }},
        {"angles", [](int32_t u) { WRITE_ANGLES2(1, u); },
         [](const int32_t* u, int n) { WRITE_ANGLES2_TO(1, u, n); }},
        {"edges", [](int32_t u) { WRITE_EDGES(1, u); },
         [](const int32_t* u, int n) { WRITE_EDGES_TO(1, u, n); }},
    };
    silicate_series(2);
    char dir[] = "/tmp/qm_report_both_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string root = std::string(dir) + "/run";
    ROOT_NAME.assign(root);
    LROOT = static_cast<int32_t>(root.size());
    // The log's text written by RUN, with the console's text.
    auto logged = [&](const std::function<void()>& run, std::string& console) {
        std::remove((root + ".LOG").c_str());
        console = test::console_of([&] {
            EXPECT_TRUE(open_log_channel());
            run();
            close_log_channel();
        });
        std::ifstream in(root + ".LOG");
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    };
    // ESDANS is set again for every report, because each pair of runs must see the same answer.
    for (const char* answer : {"Y", "N"}) {
        for (const auto& r : reports) {
            ESDANS.assign(answer);
            std::string console_one, console_both;
            // The single form runs once for the console (6) and once for the log (12); the _TO
            // form below gets both units at once.
            const std::string log_one = logged([&] { r.one(6); r.one(12); }, console_one);
            const int32_t units[2] = {6, 12};
            const std::string log_both = logged([&] { r.both(units, 2); }, console_both);
            EXPECT_EQ(console_both, console_one) << r.name << " " << answer;
            EXPECT_EQ(log_both, log_one) << r.name << " " << answer;
            // The log shows esd columns exactly when the answer is Y, for every report in the
            // table.
            EXPECT_EQ(log_both.find("esd(P)") != std::string::npos, answer[0] == 'Y') << r.name;
        }
    }
    ESDANS.assign("N");
    LROOT = 0;
    std::remove((root + ".LOG").c_str());
    rmdir(dir);
}

TEST(PolyReport, ABlockWithoutAtomsShowsItsBlockColumnsOnly) {
    // silicate_series fills atoms only in blocks 1 and 2, so block 3 gets conditions from
    // set_block but no atoms.
    silicate_series(3);
    test::set_block(3, "EMPTY_BLOCK_3", 4.5f, 310.0f);
    // Swapping IPOINT(1) and IPOINT(3) reverses the display order, so the rows come out for blocks
    // 3, 2, 1.
    IPOINT(1) = 3;
    IPOINT(3) = 1;
    std::string out = test::console_of([] { WRITE_POLY(1, 6, " "); });
    // Skips the header up to and including VOLUME and its line end (7 characters), leaving only
    // the data rows.
    std::string rows = out.substr(out.find("VOLUME\n") + 7);
    // The block name is cut to nine characters, EMPTY_BLO, and a block without the atom stops
    // after its temperature.
    EXPECT_EQ(rows, lines({"   3:EMPTY_BLO     4.500  310.000",
                           "   2:RUN_2GPA      2.000  298.000  1.6050  1.6079  1.6050  1.6079  4  1.6065  1.0051  20.344   2.121",
                           "   1:RUN_0GPA      0.000  298.000  1.6081  1.6102  1.6081  1.6102  4  1.6092  1.0042  16.812   2.137"}));
    out = test::console_of([] { WRITE_POLYPARAMS(1, 6); });
    EXPECT_NE(out.find("\n   3:EMPTY_BLO     4.500  310.000\n"), std::string::npos) << out;
}

TEST(PolyReport, ParametersWithCentreAndBarycentre) {
    silicate_series(1);
    // Fields 7..9 hold the centre's x, y, z and fields 10..12 the barycentre's, printed with five
    // decimals after VOLUME.
    for (int f = 7; f <= 9; ++f) POLYHEDRON(1, 1, f) = 0.25f;
    POLYHEDRON(1, 1, 10) = 0.3f;
    POLYHEDRON(1, 1, 11) = -0.125f;
    POLYHEDRON(1, 1, 12) = 1.0f;
    std::string out = test::console_of([] { WRITE_POLYPARAMS(1, 6); });
    EXPECT_EQ(out, lines({"", "", "",
                          "    POLYHEDRON AROUND CENTRAL ATOM SI1       (NAME IN REFERENCE DATA BLOCK RUN_0GPA            )",
                          "     Blockname Pressure Temperature N AVERAGE   QE      AV     VOLUME      "
                          "CENTRAL ATOM X Y Z           BARYCENTRE X Y Z",
                          "   1:RUN_0GPA      0.000  298.000   4  1.6092  1.0042  16.812   2.137"
                          "    0.25000  0.25000  0.25000    0.30000 -0.12500  1.00000"}));
    // With no bonds on O1 the parameter report writes only its no-polyhedron title, with no window
    // record.
    DNBONDS(1, 2) = 0;
    out = test::console_of([] { WRITE_POLYPARAMS(2, 6); });
    EXPECT_EQ(out, lines({"", "", "",
                          "    NO POLYHEDRON FOUND FOR CENTRAL ATOM O1        (NAME IN REFERENCE DATA BLOCK RUN_0GPA            )"}));
}

TEST(AngleReport, TwoHeaderRecordsAndOneColumnPerAngle) {
    silicate_series();
    std::string out = test::console_of([] { WRITE_ANGLES2(1, 6); });
    // Two header records put the first outer atom of each angle over the second, one column per
    // angle in entry order.
    EXPECT_EQ(out, lines({"", "", "", "    ANGLES AROUND CENTRAL ATOM SI1",
                          "     Blockname Pressure Temperature  O1       O1       O1       O2       O2       O3",
                          "                                     O2       O3       O4       O3       O4       O4",
                          "   1:RUN_0GPA     0.000  298.000  109.471  108.912  110.015  109.301  109.870  109.254",
                          "   2:RUN_2GPA     2.000  298.000  109.512  108.601  110.322  109.104  110.011  109.270"}));
}

TEST(AngleReport, EsdFormColumnsAreSixteenWide) {
    silicate_series(1);
    ESDANS.assign("Y");
    // Field 4 of each angle is its esd, printed as 0.050 after every angle in the file layout.
    for (int k = 1; k <= 6; ++k) DANGLES(1, 1, k, 4) = 0.05f;
    std::string file = test::file_of([] { WRITE_ANGLES2(1, 25); });
    std::string head1 = "     Blockname Pressure   esd(P) Temperature  esd(T)";
    std::string head2(35, ' ');
    std::string row = "   1:RUN_0GPA     0.000    0.000  298.000    0.000";
    const char* first[] = {"O1", "O1", "O1", "O2", "O2", "O3"};
    const char* second[] = {"O2", "O3", "O4", "O3", "O4", "O4"};
    const char* angle[] = {"  109.471", "  108.912", "  110.015", "  109.301", "  109.870", "  109.254"};
    for (int k = 0; k < 6; ++k) {
        // Each esd-form column is 16 wide: two blanks, a two-letter name and twelve blanks on the
        // first header record.
        head1 += std::string("  ") + first[k] + std::string(5 + 7, ' ');
        head2 += std::string("  ") + second[k] + "      ESD   ";
        row += std::string(angle[k]) + "  0.050";
    }
    // Header records are written without trailing blanks, so the built headers are trimmed to
    // match.
    auto rtrim = [](std::string s) { return s.erase(s.find_last_not_of(' ') + 1); };
    EXPECT_EQ(file, lines({"", "", "", "    ANGLES AROUND CENTRAL ATOM SI1", rtrim(head1), rtrim(head2), row}));
}

TEST(EdgeReport, EdgesWithTheirAverage) {
    silicate_series(1);
    std::string out = test::console_of([] { WRITE_EDGES(1, 6); });
    // AVERAGE is the mean of the six edges: 15.754 / 6 = 2.626.
    EXPECT_EQ(out, lines({"", "", "", "    EDGES AROUND CENTRAL ATOM SI1",
                          "     Blockname Pressure Temperature  O1       O1       O1       O2       O2       O3       AVERAGE",
                          "                                     O2       O3       O4       O3       O4       O4",
                          "   1:RUN_0GPA     0.000  298.000    2.627    2.610    2.638    2.624    2.633    2.622    2.626"}));
}

TEST(EdgeReport, ChoiceOnReferenceAnglesLeavesOutTransAnglesAndExactly150) {
    // Octahedron: 12 cis angles of 90, 3 trans of 180; one cis set to 150.
    test::reset_store(2);
    test::set_block(1, "OCT", 0.0f, 298.0f);
    test::set_block(2, "OCT2", 1.0f, 298.0f);
    for (int b = 1; b <= 2; ++b) {
        add_atom(b, "MG1", 0, 0, 0);
        for (int k = 1; k <= 6; ++k) add_atom(b, ("O" + std::to_string(k)).c_str(), 0.1f * k, 0.5f, 0.5f);
    }
    // trans[k] is the ligand opposite ligand k; slot 0 is unused so ligands count from 1.
    int trans[7] = {0, 2, 1, 4, 3, 6, 5};  // ligand pairs 1-2, 3-4, 5-6 are trans
    int cis = 0;
    for (int k = 1; k <= 5; ++k)
        for (int m = k + 1; m <= 6; ++m) {
            bool is_trans = trans[k] == m;
            // The first cis pair met is (1,3), because (1,2) is trans, so only that pair is given
            // 150.
            float theta = is_trans ? 180.0f : (++cis == 1 ? 150.0f : 90.0f);
            // Ligand k is atom k+1; block 1's edge is 2.0 + 0.01k, so the edge depends on the
            // first ligand only.
            add_angle(1, 1, k + 1, m + 1, theta, 2.0f + 0.01f * k);
            // Block 2's own angles do not decide: all of them below 150.
            add_angle(2, 1, k + 1, m + 1, 100.0f, 3.0f);
        }
    // The sixteenth angle of block 2 has no match among the reference angles shown, so its edge of
    // 9.0 appears neither in a column nor in the average.
    add_angle(2, 1, 2, 3, 95.0f, 9.0f);  // a 16th angle of block 2 is never shown
    std::string out = test::console_of([] { WRITE_EDGES(1, 6); });
    // Shown: the 11 cis pairs other than (1,3), in entry order.
    const int pairs[11][2] = {{1, 4}, {1, 5}, {1, 6}, {2, 3}, {2, 4}, {2, 5}, {2, 6}, {3, 5}, {3, 6}, {4, 5}, {4, 6}};
    std::string head1 = "     Blockname Pressure Temperature";
    std::string head2(35, ' ');
    std::string row1 = "   1:OCT          0.000  298.000";
    std::string row2 = "   2:OCT2         1.000  298.000";
    // Edge text indexed by the first ligand of a pair; slot 0 is unused.
    const char* edge[] = {"", "    2.010", "    2.020", "    2.030", "    2.040"};
    for (const auto& p : pairs) {
        head1 += "  O" + std::to_string(p[0]) + "     ";
        head2 += "  O" + std::to_string(p[1]) + "     ";
        row1 += edge[p[0]];
        row2 += "    3.000";
    }
    head1 += "  AVERAGE";
    head2.erase(head2.find_last_not_of(' ') + 1);
    // Block 1's average is over the 11 shown edges: (3*2.01 + 4*2.02 + 2*2.03 + 2*2.04) / 11 =
    // 22.25 / 11 = 2.023.
    EXPECT_EQ(out, lines({"", "", "", "    EDGES AROUND CENTRAL ATOM MG1", head1, head2, row1 + "    2.023",
                          row2 + "    3.000"}));
    out = test::console_of([] { WRITE_ANGLES2(1, 6); });
    // The angle report still lists the trans angles: (2,6) at 90, (3,4) at 180 and (3,5) at 90
    // appear side by side.
    EXPECT_NE(out.find("   90.000  180.000   90.000"), std::string::npos) << out;
}

TEST(EdgeReport, LinearCentreHasOnlyTheAverageColumn) {
    test::reset_store(1);
    test::set_block(1, "LIN", 0.0f, 298.0f);
    add_atom(1, "C1", 0, 0, 0);
    add_atom(1, "O1", 0.2f, 0, 0);
    add_atom(1, "O2", 0.8f, 0, 0);
    // The only angle is 180, which the edge choice leaves out, so no edge column remains.
    add_angle(1, 1, 2, 3, 180.0f, 2.3f);
    std::string out = test::console_of([] { WRITE_EDGES(1, 6); });
    // The second header record is empty, and the average over no edges prints as NaN.
    EXPECT_EQ(out, lines({"", "", "", "    EDGES AROUND CENTRAL ATOM C1",
                          "     Blockname Pressure Temperature  AVERAGE", "",
                          "   1:LIN          0.000  298.000      NaN"}));
}

}  // namespace
}  // namespace qm
