// The console layer, the user log, the fatal stop and the opening of files.
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "common/fortran_format.hpp"
#include "console/open_files.hpp"
#include "shell_fixture.hpp"

namespace qm_test {
namespace {

using namespace qm;
using namespace std::string_literals;

using Console = ShellTest;
using OpenFiles = ShellTest;

TEST_F(Console, NothingIsLoggedBeforeADataFileName) {
    WRITE_OUT("a line");
    USERLOG("another");
    EXPECT_FALSE(open_log_channel());
    log_hold_begin();
    WRITE_OUT("held");
    log_hold_end();
    EXPECT_TRUE(std::filesystem::is_empty(std::filesystem::current_path()));
    EXPECT_EQ(out, "a line\nheld\n");
}

TEST_F(Console, WriteOutShowsAndLogsTrimmedLines) {
    ROOT_NAME.assign("run");
    LROOT = 3;
    WRITE_OUT(" OPTION NOT RECOGNISED   ");
    WRITE_OUT("");
    WRITE_OUT_CR(0);
    WRITE_OUT_CR(-2);
    WRITE_OUT_CR(2);
    WARNING("x");
    EXPECT_EQ(out, " OPTION NOT RECOGNISED\n\n\n\n **********WARNING**********\nx\n");
    EXPECT_EQ(read_file("run.LOG"), " OPTION NOT RECOGNISED\n\n\n\n **********WARNING**********\nx\n");
}

// A hold that opens at its first line follows the log name: lines written
// after a new data-file name go to the new log, in order, and the log of the
// name before is neither created nor written when no line of the hold is
// its own.
TEST_F(Console, HeldLogFollowsANewName) {
    ROOT_NAME.assign("old");
    LROOT = 3;
    {
        const ScopedLogHold hold(false);
        ROOT_NAME.assign("first");
        LROOT = 5;
        WRITE_OUT("f1");
        USERLOG("f2");
        ROOT_NAME.assign("second");
        LROOT = 6;
        WRITE_OUT("s1");
        {
            const ScopedLogHold inner;
            WRITE_OUT("s2");
        }
        WRITE_OUT("s3");
    }
    WRITE_OUT("s4");
    EXPECT_FALSE(std::filesystem::exists("old.LOG"));
    EXPECT_EQ(read_file("first.LOG"), "f1\nf2\n");
    EXPECT_EQ(read_file("second.LOG"), "s1\ns2\ns3\ns4\n");
    EXPECT_EQ(out, "f1\ns1\ns2\ns3\ns4\n");
}

TEST_F(Console, TypedLineIsUpperCasedAndLoggedBehindItsPrompt) {
    ROOT_NAME.assign("run");
    LROOT = 3;
    // A prompt never written yet (zero bytes) logs as nothing.
    INLINE.assign("list bonds {x} \xc3\xa9");
    std::string line;
    GET_COMMAND_DOS(line);
    EXPECT_EQ(line.size(), 255u);
    EXPECT_EQ(fmt::trim_right(line), "LIST BONDS {X} \xc3\xa9");
    SET_PROMPT("Input h,k,l:   ");
    EXPECT_EQ(PROMPT.trimmed(), "Input h,k,l:");
    INLINE.assign("");
    GET_COMMAND_DOS(line);
    EXPECT_EQ(read_file("run.LOG"), "LIST BONDS {X} \xc3\xa9\nInput h,k,l:\n");
}

TEST_F(Console, DefaultPromptIsDated) {
    std::string p = default_prompt_text();
    ASSERT_EQ(p.size(), 28u);
    EXPECT_EQ(p.substr(15), ":Quillmarker>");
    EXPECT_EQ(p[2], '-');
    EXPECT_EQ(p[6], '-');
    EXPECT_EQ(p[9], ':');
    EXPECT_EQ(p[12], ':');
    EXPECT_NE(std::string("JANFEBMARAPRMAYJUNJULAUGSEPOCTNOVDEC").find(p.substr(3, 3)), std::string::npos);
}

TEST_F(Console, FatalStopReachesConsoleLogAndSideListing) {
    ROOT_NAME.assign("fatal");
    LROOT = 5;
    EXPECT_EXIT(FATAL_STOP(" too many bonds from 1 atom - only 100 allowed"), ::testing::ExitedWithCode(1), "");
    EXPECT_EQ(read_file("fatal.LOG"), " too many bonds from 1 atom - only 100 allowed\n");
    EXPECT_EQ(read_file(SIDE_LISTING_NAME), " too many bonds from 1 atom - only 100 allowed\n");
}

// The side listing's first record reaches the file at once; every later one
// by the end of the console, in order, however many its buffer took.
TEST_F(Console, SideListingHasEveryRecordByTheEndOfTheConsole) {
    close_side_listing();
    SIDE_LISTING(" real cell          4.5937    4.5937    2.9587   90.00   90.00   90.00  ");
    const std::string first = " real cell          4.5937    4.5937    2.9587   90.00   90.00   90.00\n";
    EXPECT_EQ(read_file(SIDE_LISTING_NAME), first);
    std::string all = first;
    for (int k = 0; k < 3000; ++k) {
        const std::string line = " volume =  " + std::to_string(k);
        SIDE_LISTING(line);
        all += line + "\n";
    }
    end_console();
    EXPECT_EQ(read_file(SIDE_LISTING_NAME), all);
    SIDE_LISTING("");
    end_console();
    EXPECT_EQ(read_file(SIDE_LISTING_NAME), all + "\n");
    close_side_listing();
}

TEST_F(Console, EndOfInputAtAQuestionEndsTheSessionWithStatusZero) {
    keyboard("");
    int32_t ierr = 0;
    EXPECT_EXIT(OPEN_INPUT(1, ierr), ::testing::ExitedWithCode(0), "");
}

TEST(FileNames, StemEndsAtTheFirstDotOfTheLastComponent) {
    struct Case { const char* name; int stem; };
    const Case cases[] = {
        {"quartz", 6}, {"quartz.dat", 6}, {"run.1.cif", 3}, {"../data/q.cif", 9},
        {"a.b/q.cif", 5}, {"a.b/q", 5}, {".cif", 0}, {"dir/.cif", 4}, {"/abs/x.cif", 6},
    };
    for (const auto& c : cases) EXPECT_EQ(name_stem_length(c.name), c.stem) << c.name;
}

TEST_F(OpenFiles, DataFileWithExtensionAndStem) {
    write_file("run.1.cif", "data_x\n");
    keyboard("\n   \nrun.1.cif\n");
    int32_t ierr = -5;
    OPEN_INPUT(1, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(ICIFIN, 3);
    EXPECT_NE(channel_file(3), nullptr);
    EXPECT_EQ(LROOT, 3);
    EXPECT_EQ(ROOT_NAME.trimmed(), "run");
    // The success line shows the first LROOT+4 characters, right-aligned.
    EXPECT_NE(out.find("\nSUCCESSFULLY OPENED FILE              run.1.c\n"), std::string::npos) << out;
    EXPECT_EQ(read_file("oldparm.sav"), "run\n\n");
    EXPECT_NE(read_file("run.LOG").find("SUCCESSFULLY OPENED FILE              run.1.c\n"), std::string::npos);
}

TEST_F(OpenFiles, ExtensionAddedByType) {
    write_file("q.exp", "");
    keyboard("q\n");
    int32_t ierr = -5;
    OPEN_INPUT(2, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_NE(out.find("SUCCESSFULLY OPENED FILE                q.exp"), std::string::npos) << out;
}

TEST_F(OpenFiles, OnlyARegularFileIsOpened) {
    std::filesystem::create_directory("folder.cif");
    keyboard("folder.cif\n");
    int32_t ierr = -5;
    OPEN_INPUT(1, ierr);
    EXPECT_EQ(ierr, 1);
    EXPECT_EQ(channel_file(3), nullptr);
    EXPECT_EQ(read_file("folder.LOG"), "COULD NOT OPEN FILE\n");
    EXPECT_FALSE(exists("oldparm.sav"));
}

TEST_F(OpenFiles, AnEmptyStemLogsNothing) {
    write_file(".cif", "");
    keyboard(".cif\n");
    int32_t ierr = -5;
    OPEN_INPUT(1, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(LROOT, 0);
    EXPECT_FALSE(exists(".LOG"));
    EXPECT_EQ(read_file("oldparm.sav"), "\n\n");
}

TEST_F(OpenFiles, NewCifIsCreatedOnlyWhenAbsent) {
    write_file("old.cif", "keep\n");
    keyboard("old.cif\nnew.\nplain\nrun.1.\n");
    int32_t ierr = -5;
    OPEN_CIFOUT(ierr);
    EXPECT_EQ(ierr, 1);
    EXPECT_EQ(ICIFOUT, 29);
    EXPECT_NE(out.find("\nERROR OPENING CIF NAMED: old.cif\n"), std::string::npos) << out;
    EXPECT_EQ(read_file("old.cif"), "keep\n");
    OPEN_CIFOUT(ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_TRUE(exists("new.cif"));
    channel_close(29);
    OPEN_CIFOUT(ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_TRUE(exists("plain"));
    channel_close(29);
    // The dot that ends the name gets "cif", also behind an earlier dot.
    OPEN_CIFOUT(ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_TRUE(exists("run.1.cif"));
    EXPECT_FALSE(exists("old.LOG"));  // console only
}

TEST_F(OpenFiles, FileOfADialogueInTwoCalls) {
    ROOT_NAME.assign("t");
    LROOT = 1;
    write_file("tilt.txt", "1\n");
    Text255 name;
    int32_t ierr = 0;
    OPEN_FILE(0, 56, name, ierr);
    EXPECT_EQ(ierr, -1);
    EXPECT_EQ(PROMPT.trimmed(), "Enter name of file to open:");
    STRINGIN.assign("TILT.TXT");  // the answer arrives upper-cased
    OPEN_FILE(0, 56, name, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(name.trimmed(), "TILT.TXT");
    EXPECT_NE(channel_file(56), nullptr);
    EXPECT_NE(out.find("\nSUCCESSFULLY OPENED FILE             TILT.TXT\n\n"), std::string::npos) << out;
    channel_close(56);
    OPEN_FILE(0, 56, name, ierr);
    EXPECT_EQ(ierr, -1);
    STRINGIN.assign("");
    OPEN_FILE(0, 56, name, ierr);
    EXPECT_EQ(ierr, 1);
    OPEN_FILE(0, 56, name, ierr);
    EXPECT_EQ(ierr, -1);
    STRINGIN.assign("MISSING.TXT");
    OPEN_FILE(0, 56, name, ierr);
    EXPECT_EQ(ierr, 1);
    EXPECT_EQ(channel_file(56), nullptr);
    std::string log = read_file("t.LOG");
    EXPECT_NE(log.find("COULD NOT OPEN FILE\nCOULD NOT OPEN FILE\n"), std::string::npos) << log;
}

TEST_F(OpenFiles, ParameterFileNextToTheProgram) {
    SET_DIRECTORY();
    std::string exe = std::filesystem::read_symlink("/proc/self/exe").string();
    std::string dir = exe.substr(0, exe.find_last_of('/') + 1);
    ASSERT_EQ(SYSTEM_DIR.trimmed(), dir);
    EXPECT_EQ(LSYS, static_cast<int32_t>(dir.size()));
    if (!exists(dir + "oldparm.sav")) {
        EXPECT_EQ(ROOT_NAME.trimmed(), "SINGLE_TEMP");
        EXPECT_EQ(LROOT, 11);
        EXPECT_EQ(WORKING_DIR.trimmed(), dir);
        EXPECT_EQ(LWORK, LSYS);
    }
}

// How many times TEXT occurs in S.
int count_of(const std::string& s, const std::string& text) {
    int n = 0;
    for (std::size_t p = s.find(text); p != std::string::npos; p = s.find(text, p + 1)) ++n;
    return n;
}

// An answer that gives no name (an empty or blank line, a lone quote, '',
// a leading comma) brings the question again at each question asked on the
// console, so no later line is taken as a name unasked.
TEST_F(OpenFiles, AnAnswerWithoutANameAsksAgain) {
    const std::string no_names = "'\n''\n,name.cif\n  \n\n\"\n' '\n";
    write_file("name.cif", "");
    keyboard(no_names + "name.cif\n");
    int32_t ierr = -5;
    OPEN_INPUT(1, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(ROOT_NAME.trimmed(), "name");
    EXPECT_EQ(count_of(out, " Enter name of data file: "), 8) << out;
    channel_close(3);
    out.clear();
    keyboard(no_names + "LIST\n");
    OPEN_CIFOUT(ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_TRUE(exists("LIST"));
    EXPECT_EQ(count_of(out, " Enter name of new cif to be written: "), 8) << out;
    channel_close(29);
}

// A name that holds a zero byte or another control character is refused
// with a message and asked again, never cut at that character: the file
// named by its first part is left alone.
TEST_F(OpenFiles, NamesHoldingAControlCharacterAreRefused) {
    write_file("victim.cif", "data_victim\n");
    write_file("good.cif", "data_good\n");
    const std::string refused = std::string(FILE_NAME_REFUSED) + "\n";
    keyboard("victim.cif\0.txt\n'victim\t.cif'\nvictim\x1b.cif\ngood.cif\n"s);
    int32_t ierr = -5;
    OPEN_INPUT(1, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(ROOT_NAME.trimmed(), "good");
    EXPECT_EQ(count_of(out, refused), 3) << out;
    EXPECT_EQ(count_of(out, " Enter name of data file: "), 4) << out;
    channel_close(3);
    out.clear();
    keyboard("new.cif\0x\nnew2.cif\n"s);
    OPEN_CIFOUT(ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_FALSE(exists("new.cif"));
    EXPECT_TRUE(exists("new2.cif"));
    EXPECT_EQ(count_of(out, refused), 1) << out;
    channel_close(29);
    // The name of a dialogue (TSET) arrives in STRINGIN: refused, and the
    // dialogue fails as for a missing file.
    out.clear();
    Text255 name;
    OPEN_FILE(0, 56, name, ierr);
    STRINGIN.assign("VICTIM.CIF\0X"s);
    OPEN_FILE(0, 56, name, ierr);
    EXPECT_EQ(ierr, 1);
    EXPECT_EQ(channel_file(56), nullptr);
    EXPECT_NE(out.find(refused + "COULD NOT OPEN FILE\n"), std::string::npos) << out;
    EXPECT_EQ(read_file("victim.cif"), "data_victim\n");
    EXPECT_TRUE(has_control_character("a\0b"s));
    EXPECT_TRUE(has_control_character("a\x7f"));
    EXPECT_FALSE(has_control_character("r\xc3\xa9sum\xc3\xa9/x.cif"));
}

// A FIFO (or a device) named as the user log or the parameter file is left
// alone with a warning, never opened nor waited on; a regular file of the
// same name is written as before.
TEST_F(OpenFiles, FifoOfTheLogOrParameterFileIsLeftAlone) {
    ASSERT_EQ(mkfifo("x.LOG", 0600), 0);
    ASSERT_EQ(mkfifo("oldparm.sav", 0600), 0);
    alarm(20);  // a wait on the FIFO fails the test instead of hanging it
    ROOT_NAME.assign("x");
    LROOT = 1;
    WRITE_OUT("first");
    WRITE_OUT("second");
    const std::string log_warning = " **********WARNING**********\n x.LOG is not a regular file: nothing is written "
                                    "to the user log.\n";
    EXPECT_EQ(out, "first\n" + log_warning + "second\n");
    const std::string dir = std::filesystem::current_path().string() + "/";
    SYSTEM_DIR.assign(dir);
    LSYS = static_cast<int32_t>(dir.size());
    out.clear();
    WRITE_SAVEFILE();
    EXPECT_NE(out.find(" " + dir + "oldparm.sav is not a regular file: the parameter file is not written.\n"),
              std::string::npos)
        << out;
    out.clear();
    SET_DIRECTORY();
    alarm(0);
    EXPECT_TRUE(std::filesystem::is_fifo("x.LOG"));
    EXPECT_TRUE(std::filesystem::is_fifo("oldparm.sav"));
    // The same names as regular files.
    std::filesystem::remove("x.LOG");
    std::filesystem::remove("oldparm.sav");
    ROOT_NAME.assign("x");
    LROOT = 1;
    SYSTEM_DIR.assign(dir);
    LSYS = static_cast<int32_t>(dir.size());
    WORKING_DIR.assign("/w/");
    LWORK = 3;
    WRITE_OUT("third");
    WRITE_SAVEFILE();
    EXPECT_EQ(read_file("x.LOG"), "third\n");
    EXPECT_EQ(read_file("oldparm.sav"), "x\n/w/\n");
}

}  // namespace
}  // namespace qm_test
