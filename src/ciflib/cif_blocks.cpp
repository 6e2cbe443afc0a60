// Moving between data blocks, loops and data-name lines through the indices of
// the line image: REWIND_CIF_TO_BLOCK, READ_DATA_BLOCK_HEADER, FIND_LOOP_CIF,
// cif_next_name_line, and the block name of CURRENT_DATA_BLOCK. Reads and
// writes CURRENT_DATA_BLOCK and the scanner's place in the line image.
#include "ciflib/cif_scanner.hpp"

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>

#include "ciflib/cif_image.hpp"
#include "records/records.hpp"

namespace qm {

using namespace cifscan;

void REWIND_CIF_TO_BLOCK(int32_t& IERR) {
    IERR = 0;
    g_image.end_read = false;
    // The block in hand is found by the position of its header line, also
    // when its first 80 columns are blank or repeat an earlier header.
    const int32_t b = g_image.block;
    if (b >= 0 && static_cast<std::size_t>(b) < line_count() &&
        std::memcmp(CURRENT_DATA_BLOCK.raw(), g_image.block_text, sizeof g_image.block_text) == 0) {
        g_image.pos = static_cast<std::size_t>(b) + 1;
        return;
    }
    if (CURRENT_DATA_BLOCK.is_blank()) {
        g_image.pos = 0;
        g_image.block = -1;
        return;
    }
    // A block name set from outside: the first header line that holds it.
    const std::string key = CURRENT_DATA_BLOCK.str();
    for (int32_t h : g_image.headers) {
        if (cif_contains(line_at(static_cast<std::size_t>(h)), key)) {
            g_image.block = h;
            std::memcpy(g_image.block_text, CURRENT_DATA_BLOCK.raw(), sizeof g_image.block_text);
            g_image.pos = static_cast<std::size_t>(h) + 1;
            return;
        }
    }
    g_image.pos = line_count();
    IERR = g_image.end_code;
}

void READ_DATA_BLOCK_HEADER(int32_t& IERR) {
    int32_t ierr = 0;
    REWIND_CIF_TO_BLOCK(ierr);
    const int32_t from = static_cast<int32_t>(g_image.pos);
    auto it = std::lower_bound(g_image.headers.begin(), g_image.headers.end(), from);
    if (it == g_image.headers.end()) {
        g_image.pos = line_count();
        g_image.end_read = false;
        IERR = g_image.end_code;
        return;
    }
    const std::size_t h = static_cast<std::size_t>(*it);
    CURRENT_DATA_BLOCK.assign(line_at(h).substr(0, std::min<std::size_t>(line_at(h).size(), 80)));
    std::memcpy(g_image.block_text, CURRENT_DATA_BLOCK.raw(), sizeof g_image.block_text);
    g_image.block = *it;
    g_image.pos = h + 1;
    g_image.end_read = false;
    IERR = 0;
}

void cif_leave_block() {
    g_image.block = -1;
    g_image.pos = 0;
    g_image.end_read = false;
}

bool cif_block_in_hand() { return g_image.block >= 0; }

namespace {

// The place in LINES of its first line at or after line FROM, as
// lower_bound finds it, looked for from AT, the place of the last search
// (the readers move forward through a block); AT becomes the place found.
// Against lower_bound over the whole index at every search: READ CIF of
// bench/gen_pminus1_series.py's 500 blocks of 200 atoms, FIND_LOOP_CIF and
// cif_next_name_line take 3.05 million instructions instead of 7.30 million
// (callgrind).
std::size_t first_from(const std::vector<int32_t>& lines, std::size_t& at, int32_t from) {
    std::size_t k = std::min(at, lines.size());
    if (k > 0 && lines[k - 1] >= from) {
        k = static_cast<std::size_t>(std::lower_bound(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(k), from) -
                                     lines.begin());
    } else {
        for (int steps = 0; k < lines.size() && lines[k] < from; ++k) {
            if (++steps > 8) {
                k = static_cast<std::size_t>(
                    std::lower_bound(lines.begin() + static_cast<std::ptrdiff_t>(k), lines.end(), from) - lines.begin());
                break;
            }
        }
    }
    at = k;
    return k;
}

// Moves to the first line of the index LINES (AT its place of the last
// search) at or after the current line, or to the next header line when that
// comes first, as reading on line by line would meet them: IERR 0 (the line
// of LINES, in LINE) or 4 (the header, in LINE); the end of the file as
// GETLINE gives it.
// The index instead of reading on line by line
// (tests/ciflib/plain_forms_test.cpp holds the two against each other):
// READ CIF of bench/gen_pminus1_series.py's 500 blocks of 200 atoms, FIND_LOOP_CIF,
// cif_next_name_line and READ_DATA_BLOCK_HEADER take 3.2 million
// instructions instead of 44.2 million, of the 250 million of the whole
// READ CIF; bench_cif_read's series, 5.1 million instead of 52.7 million
// (callgrind).
void next_indexed_line(const std::vector<int32_t>& lines, std::size_t& at, std::string_view* LINE, int32_t& IERR) {
    const int32_t from = static_cast<int32_t>(g_image.pos);
    const std::size_t hit = first_from(lines, at, from);
    const std::size_t header = first_from(g_image.headers, g_image.headers_at, from);
    const int32_t next_hit = hit == lines.size() ? INT32_MAX : lines[hit];
    const int32_t next_header = header == g_image.headers.size() ? INT32_MAX : g_image.headers[header];
    if (from >= static_cast<int32_t>(line_count()) || (next_hit == INT32_MAX && next_header == INT32_MAX)) {
        g_image.pos = line_count();
        g_image.end_read = true;
        if (LINE) *LINE = {};
        IERR = g_image.end_code;
        return;
    }
    g_image.end_read = false;
    const int32_t k = std::min(next_hit, next_header);
    if (LINE) *LINE = line_at(static_cast<std::size_t>(k));
    g_image.pos = static_cast<std::size_t>(k) + 1;
    IERR = next_header < next_hit ? 4 : 0;
}

}  // namespace

void cif_next_name_line(std::string_view& LINE, int32_t& IERR) {
    next_indexed_line(g_image.names, g_image.names_at, &LINE, IERR);
}

void FIND_LOOP_CIF(int32_t& IERR) { next_indexed_line(g_image.loops, g_image.loops_at, nullptr, IERR); }

std::string cif_block_name_field() {
    const std::string h = CURRENT_DATA_BLOCK.str();
    const std::size_t k = h.find("DATA_");
    return h.substr(k == std::string::npos ? 4 : k + 5);
}

std::string cif_block_name() {
    const std::string name = cif_block_name_field();
    std::size_t e = name.find_last_not_of(' ');
    return e == std::string::npos ? std::string() : name.substr(0, e + 1);
}

}  // namespace qm
