// The block-one bond report: columns by partner name, gaps, window, esds.
#include <gtest/gtest.h>

#include <cmath>

#include "reports/block_one_report.hpp"
#include "report_fixture.hpp"

namespace qm {
namespace {

using test::add_atom;
using test::add_bond;
using test::lines;

// Block 1: SI1 bonded to O1..O4; block 2 names its second ligand O2A.
void silicate_series(int nb = 2) {
    test::reset_store(nb);
    test::set_block(1, "RUN_0GPA", 0.0f, 298.0f);
    test::set_block(2, "RUN_2GPA", 2.0f, 298.0f);
    const char* o1[] = {"O1", "O2", "O3", "O4"};
    const char* o2[] = {"O1", "O2A", "O3", "O4"};
    add_atom(1, "SI1", 0, 0, 0);
    add_atom(2, "SI1", 0, 0, 0);
    for (int k = 0; k < 4; ++k) {
        add_atom(1, o1[k], 0, 0, 0);
        add_atom(2, o2[k], 0, 0, 0);
    }
    test::add_example_bonds();
}

TEST(BlockOneReport, ColumnsByPartnerNameWithGapOnConsole) {
    silicate_series();
    std::string out = test::console_of([] { WRITE_BONDS1(1, 6); });
    EXPECT_EQ(out, lines({"", "", "",
                          "    BONDS FROM CENTRAL ATOM SI1       BETWEEN  0.01 AND  2.00 ANGSTROM",
                          " Pressure Temperature O1      O2      O3      O4       N AVERAGE   QE      AV     VOLUME",
                          "     0.000  298.000  1.6081  1.6102  1.6081  1.6102  4  1.6092  1.0042  16.812   2.137",
                          "     2.000  298.000  1.6050          1.6050  1.6079  4  1.6065  1.0051  20.344   2.121"}));
}

TEST(BlockOneReport, ConsoleNeverShowsEsdsButAReportFileDoes) {
    silicate_series();
    ESDANS.assign("Y");
    std::string console = test::console_of([] { WRITE_BONDS1(1, 6); });
    EXPECT_NE(console.find(" Pressure Temperature O1      O2 "), std::string::npos);
    std::string file = test::file_of([] { WRITE_BONDS1(1, 25); });
    EXPECT_EQ(file,
              lines({"", "", "", "    BONDS FROM CENTRAL ATOM SI1       BETWEEN  0.01 AND  2.00 ANGSTROM",
                     " Pressure   esd(P) Temperature  esd(T) O1       ESD    O2       ESD    O3       ESD    "
                     "O4       ESD     N AVERAGE   QE      AV     VOLUME",
                     "     0.000    0.000  298.000    0.000  1.6081  0.0011  1.6102  0.0011  1.6081  0.0011"
                     "  1.6102  0.0011  4  1.6092  1.0042  16.812   2.137",
                     "     2.000    0.000  298.000    0.000  1.6050  0.0012                  1.6050  0.0012"
                     "  1.6079  0.0012  4  1.6065  1.0051  20.344   2.121"}));
}

TEST(BlockOneReport, BondsOnTheWindowEdgesAreNotShown) {
    silicate_series();
    BONDMIN = 1.6081f;  // bonds 1 and 3 sit on the lower edge
    std::string out = test::console_of([] { WRITE_BONDS1(1, 6); });
    EXPECT_NE(out.find(" Pressure Temperature O2      O4       N AVERAGE"), std::string::npos) << out;
    // Block 2 still fills O4 from all its bonds and counts all four.
    EXPECT_NE(out.find("     2.000  298.000" + std::string(10, ' ') + "1.6079  4  1.6065"), std::string::npos) << out;

    BONDMAX = 1.6102f;  // now every bond lies on an edge
    out = test::console_of([] { WRITE_BONDS1(1, 6); });
    EXPECT_EQ(out, lines({"", "", "",
                          "    NO BONDS FOUND FROM CENTRAL ATOM SI1       BETWEEN  1.61 AND  1.61 ANGSTROM"}));
}

TEST(BlockOneReport, TwoImagesOfOneLigandFillColumnsInListOrder) {
    test::reset_store(2);
    for (int b = 1; b <= 2; ++b) {
        add_atom(b, "NA1", 0, 0, 0);
        add_atom(b, "CL1", 0, 0, 0);
        add_atom(b, "O9", 0, 0, 0);
    }
    add_bond(1, 1, 2, 1.60f);
    add_bond(1, 1, 2, 1.62f);
    add_bond(2, 1, 3, 1.10f);  // a ligand block 1 lacks: counted, not shown
    add_bond(2, 1, 2, 1.63f);
    add_bond(2, 1, 2, 1.61f);
    std::string out = test::console_of([] { WRITE_BONDS1(1, 6); });
    EXPECT_NE(out.find("  1.6000  1.6200  2"), std::string::npos) << out;
    EXPECT_NE(out.find("  1.6300  1.6100  3"), std::string::npos) << out;
}

TEST(BlockOneReport, RowsFollowDisplayOrderAndABlockWithoutTheAtomShowsConditionsOnly) {
    silicate_series(3);
    test::set_block(3, "EMPTY", 5.0f, 300.0f);
    add_atom(3, "MG1", 0, 0, 0);
    IPOINT(1) = 3;
    IPOINT(2) = 2;
    IPOINT(3) = 1;
    std::string out = test::console_of([] { WRITE_BONDS1(1, 6); });
    std::string rows = out.substr(out.find("VOLUME\n") + 7);
    EXPECT_EQ(rows, lines({"     5.000  300.000",
                           "     2.000  298.000  1.6050          1.6050  1.6079  4  1.6065  1.0051  20.344   2.121",
                           "     0.000  298.000  1.6081  1.6102  1.6081  1.6102  4  1.6092  1.0042  16.812   2.137"}));
}

TEST(BlockOneReport, AtomMatchedByItsFullNameNotByNumber) {
    silicate_series();
    // Block 2 lists its atoms in another order: SI1 is atom 5 there.
    DATOM_NAME(2, 1).assign("O4");
    DATOM_NAME(2, 5).assign("SI1");
    DNBONDS(2, 1) = 0;
    add_bond(2, 5, 2, 1.70f);
    std::string out = test::console_of([] { WRITE_BONDS1(1, 6); });
    EXPECT_NE(out.find("     2.000  298.000  1.7000" + std::string(26, ' ') + "1  0.0000"), std::string::npos) << out;
}

TEST(BlockOneReport, ReportOfEveryAtomMatchesAtomsAsTheOneAtomReportDoes) {
    silicate_series(7);
    // Block 2: a second SI1 after the first and the atoms in another order;
    // block 3: SI1 written with zero bytes for its blanks, O1 missing and
    // named twice as O3; block 4: no atoms; block 5: the labels of block 1
    // in its order, O2 with zero bytes for its blanks; block 6: those labels
    // and one atom more. Block 1 has atoms without bonds after its first
    // five, enough for the report to take its centres in several runs.
    add_atom(2, "SI1", 0, 0, 0);
    add_bond(2, 6, 2, 1.90f);
    DATOM_NAME(2, 2).assign("O4");
    DATOM_NAME(2, 5).assign("O1");
    test::set_block(3, "ODD", 1.0f, 300.0f);
    add_atom(3, "O3", 0, 0, 0);
    add_atom(3, "SI1", 0, 0, 0);
    add_atom(3, "O3", 0, 0, 0);
    add_atom(3, "O2", 0, 0, 0);
    for (std::size_t k = 4; k <= 10; ++k) DATOM_NAME(3, 2)(k) = '\0';
    add_bond(3, 2, 1, 1.55f);
    add_bond(3, 2, 3, 1.57f);
    add_bond(3, 2, 4, 1.66f);
    add_bond(3, 1, 2, 1.55f);
    for (int b : {5, 6}) {
        test::set_block(b, b == 5 ? "SAME" : "ONE_MORE", 0.5f * b, 290.0f);
        for (const char* name : {"SI1", "O1", "O2", "O3", "O4"}) add_atom(b, name, 0, 0, 0);
        add_bond(b, 1, 15, 1.61f);  // the second O2: the column of O2
        add_bond(b, 1, 2, 1.62f + 0.01f * b);
        add_bond(b, 3, 1, 1.61f);
    }
    for (std::size_t k = 3; k <= 10; ++k) DATOM_NAME(5, 3)(k) = '\0';
    for (int b : {1, 5, 6})
        for (const char* name : {"X1", "X2", "X3", "X4", "X5", "X6", "X7", "X8", "X9", "O2"}) add_atom(b, name, 0, 0, 0);
    add_atom(6, "O2", 0, 0, 0);
    // Block 7: partner fields that are no atom of the block (fractions below
    // 1, negative, past its atoms, too large, NaN) among fractions of its
    // atoms, which stand for the atom below them.
    test::set_block(7, "ODD_PARTNERS", 7.0f, 310.0f);
    for (const char* name : {"SI1", "O1", "O2", "O3", "O4"}) add_atom(7, name, 0, 0, 0);
    const float partners[] = {0.5f, 2.5f, std::nanf(""), -3.0f, 6.0f, 1.0e7f, 5.99f, -0.5f, 3.0f, 0.0f, 4.999f};
    for (const float partner : partners) {
        add_bond(7, 1, 0, 1.6f);
        DBONDS(7, 1, DNBONDS(7, 1), 1) = partner;
    }
    std::string one_by_one;
    for (int32_t i = 1; i <= DNATOM(1); ++i) one_by_one += test::console_of([i] { WRITE_BONDS1(i, 6); });
    EXPECT_NE(one_by_one.find("     1.000  300.000"), std::string::npos) << one_by_one;
    // Block 7's SI1: O1 from 2.5, O2 from 3.0, O3 from 4.999, O4 from 5.99.
    EXPECT_NE(one_by_one.find("     7.000  310.000  1.6000  1.6000  1.6000  1.6000 11"), std::string::npos)
        << one_by_one;
    EXPECT_EQ(test::console_of([] { WRITE_BONDS1_ALL(false); }), one_by_one) << one_by_one;
}

}  // namespace
}  // namespace qm
