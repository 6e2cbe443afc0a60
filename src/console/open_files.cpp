// File-name questions and file opening (see open_files.hpp).
#include "console/open_files.hpp"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <utility>
#include <vector>

#include "common/fortran_format.hpp"
#include "console/console.hpp"

namespace qm {

namespace {

// Position of the first character of the last path component.
std::size_t last_component(std::string_view name) {
    std::size_t s = name.find_last_of('/');
    return s == std::string_view::npos ? 0 : s + 1;
}

// Device and inode of every data file opened in this run: the blocks in
// the store were read from one of them (a READ CCSL opens a file and keeps
// the blocks read before).
std::vector<std::pair<dev_t, ino_t>> g_data_files;

// The name of the new CIF that OPEN_CIFOUT created last (or tried to).
std::string g_new_cif;

// Notes the file open on channel 3 as a data file.
void note_data_file() {
    FILE* f = channel_file(DATA_FILE_UNIT);
    struct stat st {};
    if (!f || fstat(fileno(f), &st) != 0) return;
    for (const auto& id : g_data_files)
        if (id.first == st.st_dev && id.second == st.st_ino) return;
    g_data_files.emplace_back(st.st_dev, st.st_ino);
}

// The name with the first LEN characters kept and blanks after, as a text of
// 255 characters would give them.
std::string padded_prefix(const std::string& name, std::size_t len) {
    std::string s = name;
    if (s.size() < 255) s.resize(255, ' ');
    return s.substr(0, len < s.size() ? len : s.size());
}

}  // namespace

int32_t name_stem_length(std::string_view name) {
    std::size_t c = last_component(name);
    std::size_t dot = name.find('.', c);
    std::size_t len = dot == std::string_view::npos ? name.size() : dot;
    return static_cast<int32_t>(len < 255 ? len : 255);
}

bool has_control_character(std::string_view name) {
    for (char ch : name) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7f) return true;
    }
    return false;
}

std::string ask_file_name(std::string_view question) {
    for (;;) {
        CONSOLE_PROMPT(question);
        const std::string line = read_keyboard_or_exit();
        std::string name = fmt::first_free_item(line, false);
        // No name (an empty line, a lone quote, '', a leading comma): the
        // question again, so that no later line is taken unasked.
        if (fmt::trim_right(name).empty()) continue;
        if (has_control_character(name)) {
            CONSOLE_OUT(FILE_NAME_REFUSED);
            continue;
        }
        return name;
    }
}

void OPEN_INPUT(int32_t ITYPE, int32_t& IERR) {
    ICIFIN = DATA_FILE_UNIT;
    IERR = 0;
    const std::string typed = ask_file_name(" Enter name of data file: ");
    std::size_t c = last_component(typed);
    const char* extension = "";  // the extension added to a name without one
    if (typed.find('.', c) == std::string::npos) {
        if (ITYPE == 1) extension = "cif";
        else if (ITYPE == 2) extension = "exp";
        else if (ITYPE == 3) extension = "cnt";
    }
    std::string full = *extension ? typed + "." + extension : typed;  // the name opened
    LROOT = name_stem_length(typed);
    ROOT_NAME.assign(typed.substr(0, static_cast<std::size_t>(LROOT)));
    // From here on the console routines log into the new stem's log.
    bool opened = channel_open(DATA_FILE_UNIT, full, "r");
    struct stat st {};
    if (!opened && *extension && stat(full.c_str(), &st) != 0 && errno == ENOENT) {
        // GSAS names its files NAME.EXP, and many CIFs come as NAME.CIF:
        // where the lower-case name does not exist, the upper-case extension.
        const std::string upper = typed + "." + fmt::upper(extension);
        if (channel_open(DATA_FILE_UNIT, upper, "r")) {
            full = upper;
            opened = true;
        }
    }
    if (!opened) {
        WRITE_OUT("COULD NOT OPEN FILE");
        IERR = 1;
        return;
    }
    note_data_file();
    std::string line = "SUCCESSFULLY OPENED FILE " +
                       fmt::A(padded_prefix(full, static_cast<std::size_t>(LROOT) + 4), 20);
    WRITE_HEADER(2);
    WRITE_OUT(line);
    WRITE_SAVEFILE();
}

void OPEN_CIFOUT(int32_t& IERR) {
    ICIFOUT = NEW_CIF_UNIT;
    IERR = 0;
    std::string name = ask_file_name(" Enter name of new cif to be written: ");
    // A name that ends with a dot gets "cif" after it.
    if (name.back() == '.') name += "cif";
    g_new_cif = name;
    if (!channel_open(NEW_CIF_UNIT, name, "wx")) {
        CONSOLE_OUT("ERROR OPENING CIF NAMED: " + padded_prefix(name, 30));
        IERR = 1;
    }
}

namespace {

// Opens NAME read-only on UNIT; when no file has exactly that name, a regular
// file in the same folder whose name matches without regard to letter case.
bool open_any_case(int32_t unit, const std::string& name) {
    if (channel_open(unit, name, "r")) return true;
    std::size_t c = last_component(name);
    std::string dir = c == 0 ? std::string(".") : name.substr(0, c);
    std::string base = fmt::upper(name.substr(c));
    DIR* d = opendir(dir.c_str());
    if (!d) return false;
    bool ok = false;
    while (dirent* e = readdir(d)) {
        std::string entry = e->d_name;
        if (fmt::upper(entry) != base) continue;
        if (channel_open(unit, name.substr(0, c) + entry, "r")) { ok = true; break; }
    }
    closedir(d);
    return ok;
}

}  // namespace

void OPEN_FILE(int32_t, int32_t IUNIT, Text255& FNAME, int32_t& IERR) {
    static int stage = 0;
    if (stage == 0) {
        IERR = 0;
        SET_PROMPT("Enter name of file to open:");
        stage = 1;
        IERR = -1;
        return;
    }
    IERR = 0;
    stage = 0;
    // The answer's bytes as they stand: a zero byte in a name is one (a
    // field never written, all zero bytes, is no answer).
    const std::string answer = STRINGIN.is_blank() ? std::string() : std::string(STRINGIN.raw(), 80);
    std::string name = fmt::first_free_item(answer, false);
    const bool refused = has_control_character(name);
    if (refused) {
        WRITE_OUT(FILE_NAME_REFUSED);
        name.clear();
    }
    FNAME.assign(name);
    if (!refused && !fmt::trim_right(name).empty() && open_any_case(IUNIT, name)) {
        WRITE_OUT("SUCCESSFULLY OPENED FILE " + fmt::A(FNAME.trimmed(), 20));
        WRITE_OUT_CR(1);
        return;
    }
    WRITE_OUT("COULD NOT OPEN FILE");
    IERR = 1;
}

const std::string& new_cif_name() { return g_new_cif; }

bool is_data_file(const std::string& name) {
    struct stat st {};
    if (stat(name.c_str(), &st) != 0) return false;
    for (const auto& id : g_data_files)
        if (id.first == st.st_dev && id.second == st.st_ino) return true;
    return false;
}

void WRITE_SAVEFILE() {
    std::string path = SYSTEM_DIR.str().substr(0, static_cast<std::size_t>(LSYS)) + "oldparm.sav";
    bool not_regular = false;
    FILE* f = open_regular_file(path, "w", &not_regular);
    if (not_regular) WARNING(" " + path + " is not a regular file: the parameter file is not written.");
    if (!f) {
        if (!not_regular) warn_file_not_written(path, errno, "the parameter file is not written.");
        return;
    }
    std::string l1 = ROOT_NAME.str().substr(0, static_cast<std::size_t>(LROOT)) + "\n";
    std::string l2 = WORKING_DIR.str().substr(0, static_cast<std::size_t>(LWORK)) + "\n";
    std::fwrite(l1.data(), 1, l1.size(), f);
    std::fwrite(l2.data(), 1, l2.size(), f);
    int err = 0;
    if (!close_file_checked(f, err)) warn_file_not_written(path, err, "the parameter file is not written.");
}

void SET_DIRECTORY() {
    char buf[256];
    ssize_t n = readlink("/proc/self/exe", buf, 255);
    if (n <= 0) {
        WRITE_OUT(" *****ERROR FINDING SYSTEM DIRECTORY NAME");
        return;
    }
    std::string path(buf, static_cast<std::size_t>(n));
    std::size_t slash = path.find_last_of('/');
    LSYS = slash == std::string::npos ? 0 : static_cast<int32_t>(slash + 1);
    SYSTEM_DIR.assign(path.substr(0, static_cast<std::size_t>(LSYS)));
    std::string file = path.substr(0, static_cast<std::size_t>(LSYS)) + "oldparm.sav";
    bool ok = false;
    bool not_regular = false;
    FILE* f = open_regular_file(file, "r", &not_regular);
    if (not_regular) WARNING(" " + file + " is not a regular file: the parameter file is not read.");
    if (f) {
        std::string lines[2];
        int got = 0;
        for (int k = 0; k < 2; ++k) {
            char b[512];
            if (!std::fgets(b, sizeof b, f)) break;
            std::string s = b;
            while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
            lines[k] = s;
            ++got;
        }
        std::fclose(f);
        if (got == 2) {
            ROOT_NAME.assign(lines[0]);
            LROOT = static_cast<int32_t>(ROOT_NAME.len_trim());
            WORKING_DIR.assign(lines[1]);
            LWORK = static_cast<int32_t>(WORKING_DIR.len_trim());
            ok = true;
        }
    }
    if (!ok) {
        ROOT_NAME.assign("SINGLE_TEMP");
        LROOT = 11;
        WORKING_DIR.assign(SYSTEM_DIR.str());
        LWORK = LSYS;
    }
}

}  // namespace qm
