// What the libFuzzer targets share: the end of a session (end of input at a
// question, or a check that stops the program) turned into an exception the
// target catches, a work folder of its own, and one input written as a file.
#pragma once
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "console/console.hpp"

namespace qm_fuzz {

// Thrown where the program would end its session.
struct SessionEnd {
    int status;
};

[[noreturn]] inline void end_session(int status) { throw SessionEnd{status}; }

// A fresh temporary folder for the whole run, made the working folder and
// removed when the run ends.
inline std::string enter_work_folder(const char* stem) {
    static std::string folder;
    folder = std::string("/tmp/") + stem + "_XXXXXX";
    if (!mkdtemp(folder.data()) || chdir(folder.c_str()) != 0) {
        std::perror("work folder");
        std::abort();
    }
    std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    });
    return folder;
}

// Writes DATA to the file NAME of the working folder.
inline void write_input_file(const char* name, const uint8_t* data, std::size_t size) {
    FILE* f = std::fopen(name, "wb");
    if (!f) {
        std::perror(name);
        std::abort();
    }
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
}

}  // namespace qm_fuzz
