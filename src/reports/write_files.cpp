// The files of the WRIT command (see write_files.hpp).
#include "reports/write_files.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "common/fortran_format.hpp"
#include "console/console.hpp"
#include "console/open_files.hpp"
#include "records/records.hpp"
#include "reports/atom_reports.hpp"
#include "reports/block_one_report.hpp"

namespace qm {

namespace {

constexpr int32_t REPORT_UNIT = 25;

// The name of the report file last opened, for the messages.
std::string g_report_name;
// The file on channel 25 as it was before this write: whether it existed and
// its length. A write that fails gives the file back as it was.
bool g_report_existed = false;
off_t g_report_size = 0;

// A report or metric file name taken by a FIFO, device or folder: it is
// never opened (a FIFO without a reader would hold the session for ever).
void warn_not_regular(const std::string& name) {
    WARNING(" " + fmt::trim_right(name) + " is not a regular file: nothing is written to it.");
}

// The esd question: ESDANS = the first character of the answer (a blank for
// an empty line); a lower-case "n" becomes "N".
void ask_esds() {
    ESDANS.assign("Y");
    CONSOLE_PROMPT(" Include esd s on output <Y/N>?");
    const std::string line = read_keyboard_or_exit();
    char c = line.empty() ? ' ' : line[0];
    if (c == 'n') c = 'N';
    ESDANS.assign(std::string(1, c));
}

// A report or metric file name that is a data file of this session: the
// blocks were read from it, and a report is never written into it.
void warn_data_file(const std::string& name) {
    WARNING(" " + fmt::trim_right(name) + " is a data file read in this session: nothing is written to it.");
}

// Notes what the file NAME is before channel 25 writes to it.
void note_before_write(const std::string& name) {
    struct stat st {};
    g_report_existed = stat(name.c_str(), &st) == 0;
    g_report_size = g_report_existed ? st.st_size : 0;
}

// Closes the report file; true when everything written reached it. A file
// whose write failed is given back as it was before (a file this write
// created is removed, one appended to is cut back to its old length), so
// no half-written report stays and no success is shown.
bool close_report(const std::string& name) {
    if (channel_close_checked(REPORT_UNIT)) return true;
    const std::string shown = fmt::trim_right(name);
    if (!g_report_existed && std::remove(name.c_str()) == 0)
        WRITE_OUT("****Error writing file " + shown + ": the file is removed");
    else if (g_report_existed && truncate(name.c_str(), g_report_size) == 0)
        WRITE_OUT("****Error writing file " + shown + ": the file is left as it was");
    else
        WRITE_OUT("****Error writing file " + shown);
    return false;
}

// One report file: the name, the esd question, REPORT(i, 25) for atoms 1..N,
// the close and the message DONE.
template <class Report>
void write_report_file(int32_t n, Report report, const char* done) {
    int32_t ierr = 0;
    OPEN_OUTPUT_FILE(ierr);
    if (ierr == 1) return;
    ask_esds();
    for (int32_t i = 1; i <= n && i <= MAXATOM; ++i) report(i, REPORT_UNIT);
    if (close_report(g_report_name)) WRITE_OUT(done);
}

}  // namespace

void OPEN_OUTPUT_FILE(int32_t& IERR) {
    IERR = 0;
    g_report_name = ask_file_name(" Input name of output file: ");
    IOUT = REPORT_UNIT;
    if (is_data_file(g_report_name)) {
        IERR = 1;
        warn_data_file(g_report_name);
        return;
    }
    note_before_write(g_report_name);
    bool not_regular = false;
    if (channel_open_regular(IOUT, g_report_name, "a", not_regular)) {
        CONSOLE_OUT("****Output file " + fmt::trim_right(g_report_name) + " opened");
    } else {
        IERR = 1;
        if (not_regular) warn_not_regular(g_report_name);
        else CONSOLE_OUT("****Error opening file " + fmt::trim_right(g_report_name));
    }
}

void WRITE_BONDS_TO_FILE() {
    write_report_file(NBLOCK >= 1 ? DNATOM(1) : 0, WRITE_BONDS1, "*****Bonds written to file");
}

void WRITE_ANGLES_TO_FILE() {
    const int32_t n = IREF >= 1 && IREF <= NBLOCK ? DNATOM(IREF) : 0;
    write_report_file(n, WRITE_ANGLES2, "*****Angles written to file");
}

void WRITE_TO_METRIC() {
    const std::size_t lroot = LROOT > 0 ? static_cast<std::size_t>(LROOT) : 0;
    const std::string root = ROOT_NAME.str().substr(0, lroot);
    const std::string name = root + ".met";
    IOUT = REPORT_UNIT;
    if (is_data_file(name)) {
        warn_data_file(name);
        return;
    }
    // The file is rewritten: a failed write leaves no file, not the old one.
    g_report_existed = false;
    g_report_size = 0;
    bool not_regular = false;
    if (!channel_open_regular(IOUT, name, "w", not_regular)) {
        if (not_regular) warn_not_regular(name);
        else CONSOLE_OUT("****Error opening file " + name);
        return;
    }
    const std::string source = "Data taken from cif named: " + root.substr(0, lroot < 60 ? lroot : 60);
    for (int32_t ib = 1; ib <= NBLOCK; ++ib) {
        channel_put(IOUT, source);
        channel_put(IOUT, BLOCKNAME(ib).str());
        channel_put(IOUT, "");
        std::string cell;
        for (int k = 1; k <= 6; ++k) cell += fmt::F(DCELL(ib, k, 1), 8, 4);
        channel_put(IOUT, cell);
        for (int32_t ia = 1; ia <= DNATOM(ib) && ia <= MAXATOM; ++ia) {
            channel_put(IOUT, DATOM_NAME(ib, ia).str());
            std::string xyz;
            for (int k = 1; k <= 3; ++k) xyz += fmt::F(DATOM_XYZ(ib, ia, k, 1), 10, 5);
            channel_put(IOUT, xyz);
        }
        channel_put(IOUT, "END");
    }
    close_report(name);
}

}  // namespace qm
