// Helpers of the CIF reading tests: load a text as the data file, run the
// import on a text or a file, capture what goes to the console.
#pragma once
#include <cstdio>
#include <string>
#include <string_view>

#include "ciflib/cif_buffer.hpp"
#include "ciflib/cif_import.hpp"
#include "ciflib/cif_scanner.hpp"
#include "console/console.hpp"
#include "records/records.hpp"

namespace qm::test {

// The text as the data file, no block in hand, an empty buffer.
inline void load(std::string_view text, int32_t end_code = 2) {
    cif_load_text(text, end_code);
    CURRENT_DATA_BLOCK.blank();
    CLEAR_CIFATOMS();
    LROOT = 0;
}

// Runs the import on the loaded text; the console output goes to *console.
inline int32_t import_loaded(std::string* console = nullptr) {
    std::string sink;
    capture_console(console ? console : &sink);
    int32_t ierr = -1;
    cif_import_image(ierr);
    capture_console(nullptr);
    return ierr;
}

inline int32_t import_text(std::string_view text, std::string* console = nullptr, int32_t end_code = 2) {
    load(text, end_code);
    return import_loaded(console);
}

// Runs the whole import on a file opened on channel ICIFIN, as READ does.
inline int32_t import_file(const std::string& path, std::string* console = nullptr) {
    LROOT = 0;
    ICIFIN = 3;
    if (!channel_open(3, path, "r")) return -1;
    std::string sink;
    capture_console(console ? console : &sink);
    int32_t ierr = -1;
    READ_CIF_FOR_QUILLMARKER(ierr);
    capture_console(nullptr);
    channel_close(3);
    return ierr;
}

inline std::string data_file(const std::string& name) { return std::string(QM_TEST_DATA) + "/cif/" + name; }
// A fixture of this folder (QM_TEST_DIR names the tests folder or this one).
inline std::string fixture(const std::string& name) {
    for (const char* sub : {"/ciflib/fixtures/", "/fixtures/"}) {
        std::string p = std::string(QM_TEST_DIR) + sub + name;
        if (FILE* f = std::fopen(p.c_str(), "r")) {
            std::fclose(f);
            return p;
        }
    }
    return std::string(QM_TEST_DIR) + "/ciflib/fixtures/" + name;
}

}  // namespace qm::test
