// The reader of the tilt-instruction files of TSET (see tilt_file.hpp).
#include "feldspar/tilt_file.hpp"

#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "common/fortran_format.hpp"
#include "console/console.hpp"
#include "console/open_files.hpp"

namespace qm {

namespace {

// The slots whose 0 the tilt driver takes as "not given" (a system left
// alone): Tilt1, Tilt2 and their four parts.
constexpr std::array<int32_t, 6> NOT_GIVEN_SLOTS = {1, 2, 11, 12, 21, 22};

// One record of the file, at most 255 characters, blank-padded to 255;
// false at the end of the file (or on a read error, with *error set).
bool read_record(FILE* f, std::string& line, bool& error) {
    line.clear();
    error = false;
    int c;
    bool any = false;
    while ((c = std::fgetc(f)) != EOF) {
        any = true;
        if (c == '\n') break;
        if (line.size() < 255) line += static_cast<char>(c);
    }
    if (c == EOF && std::ferror(f)) {
        error = true;
        return false;
    }
    if (!any) return false;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    for (char& ch : line)
        if (ch == '\t') ch = ' ';
    line.resize(255, ' ');
    return true;
}
}  // namespace

void READ_TILTS_FILE(int32_t LUN, float* TILTS, int32_t N1, int32_t N2, int32_t& NSETS, int32_t& IERR) {
    for (int32_t k = 0; k < N1 * N2; ++k) TILTS[k] = 0.0f;
    NSETS = 0;
    IERR = 0;
    FILE* f = channel_file(LUN);
    if (!f) {
        IERR = 1;
        return;
    }
    std::string line;
    bool error = false;
    int32_t record = 0;  // number of the line in the file
    while (read_record(f, line, error)) {
        ++record;
        for (int k = 0; k < 5; ++k)
            if (static_cast<unsigned char>(line[k]) > 96) line[k] = static_cast<char>(line[k] - 32);
        if (line.substr(0, 5) != "TILTS") continue;
        ++NSETS;
        if (NSETS > N2) {
            IERR = 2;
            WRITE_OUT("*****TOO MANY LINES IN TILT FILE");
            return;
        }
        float* vec = TILTS + static_cast<std::size_t>(NSETS - 1) * N1;  // slot n at vec[n - 1]
        // Two-digit keys first, so that a one-digit key is never taken from
        // inside a two-digit one already read (its item is blanked).
        bool zero_given[NOT_GIVEN_SLOTS.size()] = {};
        std::vector<int32_t> slots;
        for (int32_t n = 10; n <= N1; ++n) slots.push_back(n);
        for (int32_t n = 1; n <= 9 && n <= N1; ++n) slots.push_back(n);
        for (int32_t n : slots) {
            const std::string key = std::to_string(n) + "=";
            const std::size_t at = line.find(key);
            if (at == std::string::npos) continue;
            const std::size_t start = at + key.size();
            const std::size_t blank = line.find(' ', start);
            if (blank == std::string::npos) continue;
            const std::size_t comma = line.find(',', start);
            const std::size_t stop = comma < blank ? comma : blank;
            const std::size_t len = stop - start;
            if (len == 0) continue;
            const std::string item = line.substr(start, len);
            float v = 0.0f;
            if (fmt::read_free_reals(item, &v, 1) == 1 && std::isfinite(v) && std::fabs(v) <= MAX_TILT_ANGLE) {
                vec[n - 1] = v;
                for (std::size_t z = 0; z < NOT_GIVEN_SLOTS.size(); ++z)
                    if (v == 0.0f && NOT_GIVEN_SLOTS[z] == n) zero_given[z] = true;
            } else {
                WRITE_OUT("*****TILT VALUE REFUSED (NOT A NUMBER WITHIN -90 AND 90 DEGREES): " + key + item);
            }
            line.replace(at, stop + 1 - at, stop + 1 - at, ' ');
        }
        for (std::size_t z = 0; z < NOT_GIVEN_SLOTS.size(); ++z)
            if (zero_given[z])
                WRITE_OUT(" *****TILTS LINE " + fmt::I(record, 4) + ": A ZERO IN SLOT " +
                          fmt::I(NOT_GIVEN_SLOTS[z], 3) + " IS TAKEN AS NOT GIVEN");
    }
    if (error) IERR = 1;
}

}  // namespace qm
