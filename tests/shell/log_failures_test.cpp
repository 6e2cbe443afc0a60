// The user log, the side listing and the parameter file when they cannot be
// written (a folder that does not exist or cannot be written, a full disk: a
// file-size limit stands in for it, as root too), and the held user log when
// SIGINT or SIGTERM ends the program.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "console/open_files.hpp"
#include "shell_fixture.hpp"

namespace qm_test {
namespace {

using namespace qm;

using UnwritableFiles = ShellTest;
using StopSignal = ShellTest;

const std::string BANNER = " **********WARNING**********\n";

// Files may grow to BYTES while the object lives; a write beyond fails with
// EFBIG (SIGXFSZ ignored), as on a full disk.
struct FileSizeLimit {
    rlimit old{};
    void (*old_handler)(int) = SIG_DFL;
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &old);
        old_handler = signal(SIGXFSZ, SIG_IGN);
        rlimit r = old;
        r.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &r);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &old);
        signal(SIGXFSZ, old_handler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
};

// Counts the occurrences of WHAT in TEXT.
std::size_t count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// A log in a folder that does not exist is named once, at its first line,
// after the line the console showed; the console goes on, held or not.
TEST_F(UnwritableFiles, LogThatCannotBeOpenedIsNamedOnce) {
    ROOT_NAME.assign("gone/run");
    LROOT = 8;
    WRITE_OUT("one");
    WRITE_OUT("two");
    {
        const ScopedLogHold hold;
        WRITE_OUT("three");
        CHANNEL_OUT(CONSOLE_UNIT, "four");
        CHANNEL_OUT(LOG_UNIT, "four");
    }
    USERLOG("five");
    EXPECT_EQ(out, "one\n" + BANNER +
                       " gone/run.LOG could not be written (No such file or directory): lines are missing from "
                       "the user log.\n"
                       "two\nthree\nfour\n");
    // Another log name is another file: its own warning.
    ROOT_NAME.assign("gone/other");
    LROOT = 10;
    out.clear();
    WRITE_OUT("six");
    EXPECT_EQ(count(out, " gone/other.LOG could not be written"), 1u) << out;
}

// A folder that cannot be written (only where permissions hold: not as root;
// the read-only file system of the sessions tests it as root).
TEST_F(UnwritableFiles, ReadOnlyFolderNamesTheLogOnce) {
    if (geteuid() == 0) GTEST_SKIP() << "running as root: every folder is writable";
    ASSERT_EQ(mkdir("locked", 0555), 0);
    ROOT_NAME.assign("locked/run");
    LROOT = 10;
    WRITE_OUT("one");
    WRITE_OUT("two");
    EXPECT_EQ(out, "one\n" + BANNER +
                       " locked/run.LOG could not be written (Permission denied): lines are missing from the "
                       "user log.\ntwo\n");
    LROOT = 0;
    chmod("locked", 0755);
}

// A log that opens but takes no byte (a full disk): one warning for the
// file, whether its lines are written one by one or held.
TEST_F(UnwritableFiles, FullLogIsNamedOnce) {
    ROOT_NAME.assign("full");
    LROOT = 4;
    {
        const FileSizeLimit limit(0);
        WRITE_OUT("one");
        WRITE_OUT("two");
        const ScopedLogHold hold;
        for (int k = 0; k < 3000; ++k) WRITE_OUT("a held line of the report, long enough to fill the buffer");
    }
    const std::string warning =
        " full.LOG could not be written (File too large): lines are missing from the user log.\n";
    EXPECT_EQ(count(out, warning), 1u);
    EXPECT_EQ(out.substr(0, 4 + BANNER.size() + warning.size() + 4), "one\n" + BANNER + warning + "two\n");
    EXPECT_EQ(count(out, "a held line"), 3000u);
    EXPECT_EQ(read_file("full.LOG"), "");
}

// A held log that fills the disk in the middle of a report: the file holds
// the report up to the limit, the console every line, and one warning is
// given at the write that failed.
TEST_F(UnwritableFiles, HeldLogThatFillsTheDiskWarnsOnceAndKeepsWhatFitted) {
    ROOT_NAME.assign("report");
    LROOT = 6;
    std::string all;
    {
        const FileSizeLimit limit(10000);
        const ScopedLogHold hold;
        for (int k = 0; k < 2000; ++k) {
            const std::string line = "row " + std::to_string(k) + " of a report that is longer than the disk";
            WRITE_OUT(line);
            all += line + "\n";
        }
    }
    const std::string warning =
        BANNER + " report.LOG could not be written (File too large): lines are missing from the user log.\n";
    ASSERT_EQ(count(out, warning), 1u);
    std::string shown = out;
    shown.erase(shown.find(warning), warning.size());
    EXPECT_EQ(shown, all);
    EXPECT_EQ(read_file("report.LOG"), all.substr(0, 10000));
}

// The side listing and the parameter file on a full disk: one console warning
// each, naming the file; the console and the user log are not touched.
TEST_F(UnwritableFiles, SideListingAndParameterFileAreNamedOnce) {
    close_side_listing();
    ROOT_NAME.assign("run");
    LROOT = 3;
    WRITE_OUT("logged");
    {
        const FileSizeLimit limit(0);
        SIDE_LISTING(" real cell");
        SIDE_LISTING(" volume =");
        WRITE_SAVEFILE();
        WRITE_SAVEFILE();
        close_side_listing();
    }
    EXPECT_EQ(out, "logged\n" + BANNER +
                       " quillmarker.lis could not be written (File too large): lines are missing from the side "
                       "listing.\n" +
                       BANNER + " oldparm.sav could not be written (File too large): the parameter file is not written.\n");
    EXPECT_EQ(read_file("run.LOG"), "logged\n");
}

// SIGINT or SIGTERM in the middle of a held report: the log and the side
// listing hold every line written to them, those written out already and
// those still held, and the program ends as the signal ends it.
TEST_F(StopSignal, HeldLogIsWrittenOutBeforeTheSignalEndsTheProgram) {
    for (const int sig : {SIGINT, SIGTERM}) {
        const std::string name = sig == SIGINT ? "int" : "term";
        std::string expected = "first\n";
        std::string rows;
        for (int k = 0; k < 1000; ++k) rows += "     0.000  298.000  1.7282  1.6023  row " + std::to_string(k) + "\n";
        expected += rows + rows + "last\n";
        std::string listing;
        for (int k = 0; k < 2000; ++k) listing += " real cell    " + std::to_string(k) + "\n";
        EXPECT_EXIT(
            {
                install_stop_signal_handlers();
                // More than the side listing's buffer holds.
                for (int k = 0; k < 2000; ++k) SIDE_LISTING(" real cell    " + std::to_string(k) + "   ");
                ROOT_NAME.assign(name);
                LROOT = static_cast<int32_t>(name.size());
                log_hold_begin();
                WRITE_OUT("first");
                // More than the buffer holds: part written out, part held.
                CHANNEL_OUT_LINES(CONSOLE_UNIT, rows);
                CHANNEL_OUT_LINES(LOG_UNIT, rows);
                CHANNEL_OUT_LINES(LOG_UNIT, rows);
                CHANNEL_OUT(LOG_UNIT, "last");
                raise(sig);
            },
            ::testing::KilledBySignal(sig), "");
        EXPECT_EQ(read_file(name + ".LOG"), expected) << name;
        EXPECT_EQ(read_file(SIDE_LISTING_NAME), listing) << name;
    }
}

}  // namespace
}  // namespace qm_test
