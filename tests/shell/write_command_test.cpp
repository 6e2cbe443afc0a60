// The WRIT command on the lawsonite series: bond and angle report files with
// and without esds, appended on a second run; the questions' end of input; a
// folder that cannot be written.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "console/console.hpp"
#include "records/records.hpp"
#include "reports/atom_reports.hpp"
#include "reports/block_one_report.hpp"
#include "reports/write_files.hpp"
#include "shell_fixture.hpp"

using namespace qm;

namespace qm_test {
namespace {

class WriteCommand : public ShellTest {
protected:
    // The lawsonite series read and bonded within 1.4..2.1 A.
    void lawsonite() {
        std::filesystem::copy_file(std::string(QM_TEST_DATA) + "/cif/lawsonite_T_series.cif", "lawsonite.cif");
        keyboard("lawsonite.cif\n");
        type("READ CIF");
        ASSERT_EQ(NBLOCK, 6);
        type("CALC BONDS");
        type("1.4,2.1");
        ASSERT_EQ(IFLOW, 0);
        out.clear();
    }
    // What REPORT writes for atoms 1..N on a file of its own with ESDANS set.
    template <class Report>
    std::string direct(Report report, int32_t n, const char* esd) {
        ESDANS.assign(esd);
        EXPECT_TRUE(channel_open(25, "direct.txt", "w"));
        for (int32_t i = 1; i <= n; ++i) report(i, 25);
        channel_close(25);
        std::string text = read_file("direct.txt");
        std::remove("direct.txt");
        return text;
    }
};

TEST_F(WriteCommand, BondFileWithAndWithoutEsdsIsAppended) {
    lawsonite();
    const std::string with = direct(WRITE_BONDS1, DNATOM(1), "Y");
    const std::string without = direct(WRITE_BONDS1, DNATOM(1), "N");
    ASSERT_NE(with.find("Pressure   esd(P) Temperature  esd(T)"), std::string::npos);
    ASSERT_NE(with.find("ESD"), std::string::npos);
    ASSERT_EQ(without.find("esd(P)"), std::string::npos);

    keyboard("bonds.txt\ny\n");
    type("WRIT BONDS");
    EXPECT_EQ(read_file("bonds.txt"), with);
    EXPECT_EQ(out, "\n Input name of output file: \n****Output file bonds.txt opened\n"
                   " Include esd s on output <Y/N>?\n*****Bonds written to file\n" +
                       default_prompt_text());
    keyboard("bonds.txt\nn\n");
    type("WRIT BONDS");
    EXPECT_EQ(read_file("bonds.txt"), with + without);
    EXPECT_EQ(IFLOW, 0);
}

TEST_F(WriteCommand, AngleFileTakesTheAtomsOfTheReferenceBlock) {
    lawsonite();
    IREF = 4;  // 10 atoms, where block 1 has 19
    const std::string with = direct(WRITE_ANGLES2, DNATOM(4), "Y");
    const std::string without = direct(WRITE_ANGLES2, DNATOM(4), "N");
    ASSERT_NE(with, without);
    // Any answer but n or N keeps the esd columns.
    keyboard("angles.txt\n\n");
    type("WRIT ANGLES");
    EXPECT_EQ(read_file("angles.txt"), with);
    keyboard("angles.txt\nN\n");
    type("WRIT ANGLES");
    EXPECT_EQ(read_file("angles.txt"), with + without);
}

TEST_F(WriteCommand, EndOfInputAtTheQuestionsEndsTheSession) {
    lawsonite();
    keyboard("");
    EXPECT_EXIT(type("WRIT BONDS"), ::testing::ExitedWithCode(0), "");
    keyboard("report.txt\n");
    EXPECT_EXIT(type("WRIT ANGLES"), ::testing::ExitedWithCode(0), "");
    keyboard("");
    EXPECT_EXIT(type("WRIT CIF"), ::testing::ExitedWithCode(0), "");
}

TEST_F(WriteCommand, FolderWithoutWritePermission) {
    if (geteuid() == 0) GTEST_SKIP() << "running as root: every folder is writable";
    lawsonite();
    ASSERT_EQ(mkdir("locked", 0555), 0);
    keyboard("locked/series.cif\n");
    type("WRIT CIF");
    EXPECT_EQ(out.find(" NEW CIF WRITTEN"), std::string::npos);
    EXPECT_NE(out.find("ERROR OPENING CIF NAMED: locked/series.cif"), std::string::npos);
    keyboard("locked/bonds.txt\n");
    type("WRIT BONDS");
    EXPECT_NE(out.find("****Error opening file locked/bonds.txt"), std::string::npos);
    EXPECT_EQ(out.find("Bonds written"), std::string::npos);
    // The metric file of a stem in that folder.
    ROOT_NAME.assign("locked/series");
    LROOT = 13;
    out.clear();
    WRITE_TO_METRIC();
    EXPECT_NE(out.find("****Error opening file locked/series.met"), std::string::npos);
    LROOT = 0;
    chmod("locked", 0755);
}

}  // namespace
}  // namespace qm_test
