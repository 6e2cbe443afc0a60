// The WRIT command on the lawsonite series: bond and angle report files with
// and without esds, appended on a second run; the questions' end of input; a
// folder that cannot be written; names of FIFOs, devices and names holding a
// zero byte.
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

// A report or metric file name taken by a FIFO or a device is never opened
// (a FIFO without a reader would hold the session for ever): a WARNING names
// it, nothing is written and the command ends before its esd question.
TEST_F(WriteCommand, ReportNamedByAFifoOrDeviceIsNeverOpened) {
    lawsonite();
    ASSERT_EQ(mkfifo("pipe.txt", 0600), 0);
    ASSERT_EQ(mkfifo("lawsonite.met", 0600), 0);
    alarm(20);  // a wait on a FIFO fails the test instead of hanging it
    const auto warning = [](const std::string& name) {
        return " **********WARNING**********\n " + name + " is not a regular file: nothing is written to it.\n";
    };
    struct Case {
        const char* command;
        const char* name;
    } cases[] = {{"WRIT BONDS", "pipe.txt"}, {"WRIT ANGLES", "pipe.txt"}, {"WRIT BONDS", "/dev/null"}};
    for (const Case& c : cases) {
        out.clear();
        keyboard(std::string(c.name) + "\nY\n");
        type(c.command);
        EXPECT_EQ(out, "\n Input name of output file: \n" + warning(c.name) + default_prompt_text()) << c.command;
        std::string left;
        EXPECT_TRUE(std::getline(keys, left) && left == "Y") << "the esd question was asked";
    }
    out.clear();
    type("WRIT METRIC");
    EXPECT_EQ(out, "\n" + warning("lawsonite.met") + default_prompt_text());
    alarm(0);
    EXPECT_TRUE(std::filesystem::is_fifo("pipe.txt"));
    EXPECT_TRUE(std::filesystem::is_fifo("lawsonite.met"));
    const std::string log = read_file("lawsonite.LOG");
    const auto count = [&log](const std::string& text) {
        int n = 0;
        for (std::size_t p = log.find(text); p != std::string::npos; p = log.find(text, p + 1)) ++n;
        return n;
    };
    EXPECT_EQ(count(warning("pipe.txt")), 2) << log;
    EXPECT_EQ(count(warning("/dev/null")), 1) << log;
    EXPECT_EQ(count(warning("lawsonite.met")), 1) << log;
}

// A typed report name that holds a zero byte is refused and asked again; it
// is never cut there, so the data file named by its first part gets nothing.
TEST_F(WriteCommand, ReportNameWithAZeroByteIsRefused) {
    lawsonite();
    const std::string data = read_file("lawsonite.cif");
    keyboard(std::string("lawsonite.cif\0.txt\nbonds.txt\nn\n", 31));
    type("WRIT BONDS");
    EXPECT_EQ(out, "\n Input name of output file: \n FILE NAME REFUSED: IT HOLDS A CONTROL CHARACTER\n"
                   " Input name of output file: \n****Output file bonds.txt opened\n"
                   " Include esd s on output <Y/N>?\n*****Bonds written to file\n" +
                       default_prompt_text());
    EXPECT_EQ(read_file("lawsonite.cif"), data);
    EXPECT_FALSE(read_file("bonds.txt").empty());
}

}  // namespace
}  // namespace qm_test
