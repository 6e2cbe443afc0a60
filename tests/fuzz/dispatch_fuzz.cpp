// libFuzzer target of the command dispatcher: the input is a whole session of
// typed lines, read as the main program reads them (every command, every
// dialogue, the questions read directly from the keyboard). Each input starts
// from the start values with an empty store, in a work folder that holds the
// session tests' fixtures (READ CIF edit, READ EXP ...); what a session leaves
// there is removed after it. The end of input at a question, or a check that
// stops the program, ends the session as EXIT does.
// Run as root, the target becomes the user nobody at its start, so that a
// typed file name can only write in the work folder; its corpus folders must
// then be open to nobody (ctest keeps them under /tmp).
// Run: dispatch_fuzz -dict=tests/fuzz/dispatch.dict CORPUS_DIR
#include <dirent.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "console/console.hpp"
#include "fuzz_support.hpp"
#include "records/records.hpp"
#include "shell/commands.hpp"
#include "shell/main_loop.hpp"
#include "shell/set.hpp"

namespace {

constexpr int MAX_LINES = 400;   // lines of one session
constexpr uid_t NOBODY = 65534;

std::map<std::string, std::string> g_fixtures;  // name -> contents

// Copies every fixture file of the session tests (the first of each name)
// into the work folder.
void copy_fixtures() {
    namespace fs = std::filesystem;
    std::error_code ec;
    for (const auto& c : fs::directory_iterator(QM_SESSION_CASES, ec)) {
        const fs::path fx = c.path() / "fixtures";
        if (!fs::is_directory(fx)) continue;
        for (const auto& f : fs::recursive_directory_iterator(fx, ec)) {
            if (!f.is_regular_file()) continue;
            const std::string rel = fs::relative(f.path(), fx).string();
            if (rel == "oldparm.sav" || g_fixtures.count(rel)) continue;
            std::ifstream in(f.path(), std::ios::binary);
            std::stringstream s;
            s << in.rdbuf();
            g_fixtures[rel] = s.str();
        }
    }
    for (const auto& [name, text] : g_fixtures) {
        const fs::path p(name);
        if (p.has_parent_path()) fs::create_directories(p.parent_path(), ec);
        std::ofstream(name, std::ios::binary) << text;
    }
}

// Gives the work folder and everything in it to nobody and becomes nobody.
void drop_root(const std::string& dir) {
    if (getuid() != 0) return;
    namespace fs = std::filesystem;
    if (chown(dir.c_str(), NOBODY, NOBODY) != 0) std::abort();
    for (const auto& f : fs::recursive_directory_iterator(dir))
        if (chown(f.path().c_str(), NOBODY, NOBODY) != 0) std::abort();
    if (setgroups(0, nullptr) != 0 || setgid(NOBODY) != 0 || setuid(NOBODY) != 0) {
        std::perror("dropping root");
        std::abort();
    }
}

// Removes what the session left in the work folder and puts back every
// fixture that it changed.
void clean_work_folder() {
    namespace fs = std::filesystem;
    std::error_code ec;
    std::vector<std::pair<std::string, bool>> entries;  // path, is a folder
    for (auto it = fs::recursive_directory_iterator(".", ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        entries.emplace_back(it->path().lexically_relative(".").string(), it->is_directory(ec));
    for (const auto& [rel, folder] : entries) {
        if (folder) continue;
        const auto fx = g_fixtures.find(rel);
        if (fx == g_fixtures.end()) fs::remove(rel, ec);
        else if (fs::file_size(rel, ec) != fx->second.size()) std::ofstream(rel, std::ios::binary | std::ios::trunc) << fx->second;
    }
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        if (!it->second) continue;
        bool holds_fixture = false;
        for (const auto& fx : g_fixtures) holds_fixture = holds_fixture || fx.first.rfind(it->first + "/", 0) == 0;
        if (!holds_fixture) fs::remove_all(it->first, ec);
    }
    for (const auto& [name, text] : g_fixtures)
        if (!fs::exists(name, ec)) std::ofstream(name, std::ios::binary) << text;
}

// The start of a new session: the start values, an empty store, no log
// name, every dialogue at its start, no file open.
void fresh_session() {
    using namespace qm;
    init_records();
    NBLOCK = 0;
    IFLOW = 0;
    IOPTION = 0;
    LROOT = 0;
    ROOT_NAME.zero();
    PROMPT.zero();
    STRINGIN.zero();
    INLINE.zero();
    IUSE.clear();
    DNATOM.clear();
    DATOM_USE.clear();
    DCONDITIONS.clear();
    for (int32_t b = 1; b <= MAXBLOCK; ++b) BLOCKNAME(b).zero();
    SET_DIALOGUES_RESTART();
    RESTART_CALC_DHKL();
    for (int unit : {3, 25, 29, 56}) channel_close(unit);
    for (int k = 0; k < 8; ++k) log_hold_end();
    close_side_listing();
}

std::string g_work;  // the work folder

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_work = qm_fuzz::enter_work_folder("qm_dispatch_fuzz");
    copy_fixtures();
    drop_root(g_work);
    qm::set_session_end(qm_fuzz::end_session);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    using namespace qm;
    fresh_session();
    static std::string console;
    console.clear();
    std::istringstream keys(std::string(reinterpret_cast<const char*>(data), size));
    set_keyboard(&keys);
    capture_console(&console);
    try {
        WRITE_HEADER(1);
        SET_PROMPT_DEFAULT();
        std::string line;
        for (int n = 0; n < MAX_LINES && read_keyboard(line); ++n) {
            INLINE.assign(line.substr(0, line.size() < 80 ? line.size() : 80));
            int32_t iexit = 0;
            COMMAND_DISPATCH(iexit);
            if (iexit == 1) break;
        }
    } catch (const qm_fuzz::SessionEnd&) {
    }
    capture_console(nullptr);
    set_keyboard(nullptr);
    fresh_session();
    clean_work_folder();
    return 0;
}
