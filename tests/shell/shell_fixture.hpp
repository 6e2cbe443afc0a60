// A fresh start for each shell test: the start values of the records, no
// log name, the console captured into a text, typed lines from a text, and a
// fresh temporary working folder.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "console/console.hpp"
#include "records/records.hpp"
#include "shell/main_loop.hpp"
#include "shell/set.hpp"

namespace qm_test {

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override {
        using namespace qm;
        init_records();
        NBLOCK = 0;
        IOPTION = 0;
        LROOT = 0;
        ROOT_NAME.zero();
        LSYS = 0;
        LWORK = 0;
        SYSTEM_DIR.zero();
        WORKING_DIR.zero();
        PROMPT.zero();
        STRINGIN.zero();
        IUSE.clear();
        DNATOM.clear();
        DATOM_USE.clear();
        DCONDITIONS.clear();
        DCELL.clear();
        for (int b = 1; b <= 20; ++b) BLOCKNAME(b).zero();
        SET_DIALOGUES_RESTART();
        char tmpl[] = "/tmp/qm_shell_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        old_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_);
        capture_console(&out);
        set_keyboard(&keys);
    }
    void TearDown() override {
        qm::capture_console(nullptr);
        qm::set_keyboard(nullptr);
        for (int unit : {3, 29, 56}) qm::channel_close(unit);
        std::filesystem::current_path(old_);
        std::filesystem::remove_all(dir_);
    }
    // Types one line at the prompt; returns IEXIT.
    int type(const std::string& line) {
        qm::INLINE.assign(line);
        int32_t iexit = 0;
        qm::COMMAND_DISPATCH(iexit);
        return iexit;
    }
    // Lines that the keyboard will give to questions read directly.
    void keyboard(const std::string& lines) {
        keys.clear();
        keys.str(lines);
    }
    static void write_file(const std::string& name, const std::string& text) {
        std::ofstream(name) << text;
    }
    static std::string read_file(const std::string& name) {
        std::ifstream f(name);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }
    static bool exists(const std::string& name) { return std::filesystem::exists(name); }

    std::string out;          // the console records captured
    std::istringstream keys;  // the keyboard
    std::filesystem::path dir_, old_;
};

}  // namespace qm_test
