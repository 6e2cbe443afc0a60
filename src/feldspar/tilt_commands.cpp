// The TILT and TSET dialogues and the tilt-instruction file.
#include "feldspar/tilt_commands.hpp"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "common/fortran_format.hpp"
#include "console/console.hpp"
#include "console/open_files.hpp"
#include "feldspar/feld_table.hpp"
#include "feldspar/tilt_driver.hpp"
#include "feldspar/tilt_measure.hpp"
#include "records/flow.hpp"
#include "records/records.hpp"
#include "reports/block_lists.hpp"

namespace qm {

namespace {
// The block-range question shared by the second stage of TILT and of TSET; block_range reads its
// answer.
const char* const BLOCK_PROMPT = "Input the number of the first and last blocks to which to apply tilt (or ALL):";
const char* const EMPTY_STORE = "  NO STRUCTURE LOADED FOR TILTING !!";
// Tolerances in degrees handed to TILT_MULTIPLE: a typed TILT target must be met more closely than
// a vector from a TSET file.
constexpr float TILT_TOL = 0.004f;
constexpr float TSET_TOL = 0.01f;
constexpr float MAX_ANGLE = 90.0f;
// Rows of tset_vectors; READ_TILTS_FILE stops with IERR 2 on a file holding more TILTS lines than
// this.
constexpr int32_t MAXSETS = 500;

// The whole systems 1-4 and the halves 11, 12, 21 and 22 that TILT_FELDSPAR knows; any other
// number ends the TILT dialogue without a message.
bool is_tilt_system(int32_t s) {
    return s == 1 || s == 2 || s == 3 || s == 4 || s == 11 || s == 12 || s == 21 || s == 22;
}

// The first and last block of a block-range answer, within 1..NBLOCK; first
// above last when no block is chosen.
void block_range(const std::string& answer, int32_t& first, int32_t& last) {
    // Padding to 80 columns keeps substr and find valid for short answers.
    const std::string a = (answer + std::string(80, ' ')).substr(0, 80);
    if (a.substr(0, 5) == "     ") {
        first = last = 1;
    } else if (a.find("ALL") != std::string::npos) {
        first = 1;
        last = NBLOCK;
    } else {
        // A worked case with NBLOCK 4: "0 9" gives first 0 then 1 and last 4; "3" leaves last 0,
        // so last = first = 3; "-2" gives first 1 and last -2, so no block is chosen.
        first = last = 0;
        std::vector<std::string> items = fmt::free_items(a);
        if (!items.empty() && fmt::read_free_int(items[0], first) && items.size() > 1)
            fmt::read_free_int(items[1], last);
        if (first == 0) first = 1;
        if (last > NBLOCK) last = NBLOCK;
        if (last < 1) last = first;
    }
    if (first < 1) first = 1;
    if (last > NBLOCK) last = NBLOCK;
}

// Runs the driver for one target; false when the command must stop (no
// room for the result), after the message naming the blocks made.
bool drive(float* target, int32_t block, float tol, int32_t force, int32_t& made) {
    const TiltOutcome r = TILT_MULTIPLE(target, NTILT_SLOTS, block, 0, tol, force);
    if (r == TILT_APPENDED) ++made;
    // TILT_NO_ATOMS lets the command go on: the driver has already written its message for that
    // block.
    if (r != TILT_NO_ROOM) return true;
    WRITE_OUT("*****NO ROOM FOR MORE TILTED BLOCKS (" + fmt::I(MAXBLOCK, 3) + " ALLOWED):" + fmt::I(made, 4) +
              " BLOCKS MADE");
    return false;
}

// ---- TILT ----
int32_t tilt_stage = 0;
int32_t tilt_system = 0;
float tilt_start = 0.0f, tilt_end = 0.0f, tilt_inc = 0.0f;

void end_tilt() {
    tilt_stage = 0;
    IFLOW = FLOW_NONE;
}

// Stage 1: the tilt system and the angles; false ends the dialogue.
bool read_tilt_answer(const std::string& answer) {
    const std::string a = (answer + std::string(80, ' ')).substr(0, 80);
    const std::size_t run = a.find("     ");
    // A line with fewer than two characters before its first run of five blanks ends the dialogue.
    if (run == std::string::npos || run <= 1) return false;
    tilt_system = 0;
    float v[3] = {0.0f, 0.0f, 0.0f};
    std::vector<std::string> items = fmt::free_items(a);
    // Reading stops at the first item that is not a real, and the angles after it stay 0.
    if (items.empty() || !fmt::read_free_int(items[0], tilt_system)) tilt_system = 0;
    else
        for (std::size_t i = 1; i < items.size() && i <= 3; ++i)
            if (fmt::read_free_reals(items[i], &v[i - 1], 1) != 1) break;
    tilt_start = v[0];
    tilt_end = v[1];
    tilt_inc = v[2];
    if (!is_tilt_system(tilt_system)) return false;
    for (float x : v)
        if (!std::isfinite(x)) {
            WRITE_OUT("*****TILT ANGLES MUST BE NUMBERS");
            return false;
        }
    if (std::fabs(tilt_start) > MAX_ANGLE || std::fabs(tilt_end) > MAX_ANGLE) {
        WRITE_OUT("*****TILT ANGLES MUST LIE WITHIN -90 AND 90 DEGREES");
        return false;
    }
    // An end of 0 means a single angle; any other end below the start is refused without a
    // message.
    if (std::fabs(tilt_end) > 0.01f && tilt_start > tilt_end) return false;
    // "3 5" gives start 5 with end and increment 0, so end becomes 5 and increment 1: one angle, 5
    // degrees.
    if (std::fabs(tilt_end) + std::fabs(tilt_inc) < 0.01f) {
        tilt_end = tilt_start;
        tilt_inc = 1.0f;
    }
    // An angle range whose increment never reaches the end.
    if (tilt_inc <= 0.0f && tilt_start < tilt_end + 0.1f) {
        WRITE_OUT("*****THE ANGLE INCREMENT MUST BE ABOVE 0");
        return false;
    }
    return true;
}

void apply_tilts(int32_t& IERR) {
    int32_t first = 1, last = 0;
    block_range(STRINGIN.str(), first, last);
    int32_t made = 0;
    bool room = true;
    for (int32_t b = first; b <= last && room; ++b) {
        float angle = tilt_start;
        do {
            static float target[NTILT_SLOTS];
            ONE_FELDSPAR_TILT_PATCH(b, REF2, target, NTILT_SLOTS);
            // For a whole system the half slots 11-22 are zeroed, and for a half system slots 1
            // and 2, so that visit_order picks the typed kind.
            if (tilt_system <= 4) {
                for (int s = 11; s <= 22; ++s) target[s - 1] = 0.0f;
            } else {
                target[0] = target[1] = 0.0f;
            }
            // Only the typed system differs from the block's measured tilts; for example system 12
            // at 5 degrees sets target[11] = 5.
            target[tilt_system - 1] = angle;
            const int32_t before = made;
            room = drive(target, b, TILT_TOL, tilt_system, made);
            // A block that made nothing, for want of atoms or room, gets no further angles. "1 -4
            // 4 2" gives -4, -2, 0, 2 and 4: five new blocks for each chosen block.
            if (made == before) break;  // refused: on with the next block
            angle = angle + tilt_inc;
        } while (angle < tilt_end + 0.1f);
    }
    WRITE_OUT_CR(1);
    WRITE_OUT(fmt::X(5) + "THERE ARE NOW" + fmt::I(NBLOCK, 4) + " DATA BLOCKS:");
    SHOW_NAMES();
    WRITE_OUT_CR(1);
    WRITE_OUT(fmt::X(5) + "THE TILTS OF ALL DATA BLOCKS:");
    WRITE_OUT_CR(1);
    FELDSPAR_TILTS(IERR);
}

// ---- TSET ----
int32_t tset_stage = 0;
int32_t tset_count = 0;
// Rows 1..tset_count hold the vectors read from the file, indexed (vector, slot).
FArray<float, MAXSETS, NTILT_SLOTS> tset_vectors;  // (vector, slot)

void end_tset() {
    tset_stage = 0;
    IFLOW = FLOW_NONE;
    // The tilt file is closed on every way out, including when it was never opened.
    channel_close(TILT_FILE_UNIT);
}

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
    // The padding means the blank search after the last item of a shorter line finds a blank.
    line.resize(255, ' ');
    return true;
}
}  // namespace

void READ_TILTS_FILE(int32_t LUN, float* TILTS, int32_t N1, int32_t N2, int32_t& NSETS, int32_t& IERR) {
    // All N1*N2 values are zeroed, so a slot a line does not name stays 0.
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
    while (read_record(f, line, error)) {
        for (int k = 0; k < 5; ++k)
            if (static_cast<unsigned char>(line[k]) > 96) line[k] = static_cast<char>(line[k] - 32);
        if (line.substr(0, 5) != "TILTS") continue;
        ++NSETS;
        // NSETS is left at N2 + 1 and the vectors before it stay filled.
        if (NSETS > N2) {
            IERR = 2;
            WRITE_OUT("*****TOO MANY LINES IN TILT FILE");
            return;
        }
        float* vec = TILTS + static_cast<std::size_t>(NSETS - 1) * N1;  // slot n at vec[n - 1]
        // Two-digit keys first, so that a one-digit key is never taken from
        // inside a two-digit one already read (its item is blanked).
        std::vector<int32_t> slots;
        for (int32_t n = 10; n <= N1; ++n) slots.push_back(n);
        for (int32_t n = 1; n <= 9 && n <= N1; ++n) slots.push_back(n);
        for (int32_t n : slots) {
            const std::string key = std::to_string(n) + "=";
            // Only the first occurrence of a key is used. In "TILTS 11=3 1=5" the key "1=" first
            // matches inside "11=3", which is why that item is blanked before slot 1 is searched.
            const std::size_t at = line.find(key);
            if (at == std::string::npos) continue;
            const std::size_t start = at + key.size();
            const std::size_t blank = line.find(' ', start);
            // A value that reaches column 255 has no blank after it and is skipped.
            if (blank == std::string::npos) continue;
            const std::size_t comma = line.find(',', start);
            // An item ends at a comma or a blank: "2=4.5,3=1" gives 4.5 for slot 2.
            const std::size_t stop = comma < blank ? comma : blank;
            const std::size_t len = stop - start;
            // "1= 5" has an empty item: the slot stays 0 and the key is not blanked.
            if (len == 0) continue;
            const std::string item = line.substr(start, len);
            float v = 0.0f;
            if (fmt::read_free_reals(item, &v, 1) == 1) {
                if (std::isfinite(v) && std::fabs(v) <= MAX_ANGLE) {
                    vec[n - 1] = v;
                } else {
                    WRITE_OUT("*****TILT VALUE REFUSED (NOT A NUMBER WITHIN -90 AND 90 DEGREES): " + key + item);
                }
            }
            // The key, the item and its delimiter are blanked even when the value is refused.
            line.replace(at, stop + 1 - at, stop + 1 - at, ' ');
        }
    }
    if (error) IERR = 1;
}

void RUN_TILT(int32_t& IERR) {
    // IFLOW at FLOW_NONE restarts the dialogue whatever stage was left behind.
    if (tilt_stage == 0 || IFLOW == FLOW_NONE) {
        tilt_stage = 0;
        if (NBLOCK <= 0) {
            WRITE_OUT(EMPTY_STORE);
            IFLOW = FLOW_NONE;
            return;
        }
        SET_PROMPT("Input the tilt system number (1-4) and angle (deg), or angle range + increment:");
        tilt_stage = 1;
        IFLOW = FLOW_TILT;
        return;
    }
    if (tilt_stage == 1) {
        if (!read_tilt_answer(STRINGIN.str())) {
            end_tilt();
            return;
        }
        tilt_stage = 2;
        SET_PROMPT(BLOCK_PROMPT);
        return;
    }
    apply_tilts(IERR);
    end_tilt();
}

void RUN_TILTSET(int32_t& IERR) {
    // Static, so the name survives between the two OPEN_FILE calls of the dialogue.
    static Text255 fname;
    if (tset_stage == 0 || IFLOW == FLOW_NONE) {
        tset_stage = 0;
        if (NBLOCK <= 0) {
            WRITE_OUT(EMPTY_STORE);
            IFLOW = FLOW_NONE;
            return;
        }
        IFLOW = FLOW_TSET;
        OPEN_FILE(0, TILT_FILE_UNIT, fname, IERR);
        // The first call must return -1, meaning the question is shown; any other result ends the
        // command.
        if (IERR != -1) {
            end_tset();
            return;
        }
        tset_stage = 1;
        return;
    }
    if (tset_stage == 1) {
        // The name as typed (a path may hold lower-case folders); the file
        // opening tries it in other letter case when it is not found. A zero
        // byte typed in it stays one, so that the name is refused, not cut.
        STRINGIN.assign(std::string_view(INLINE.raw(), 80));
        OPEN_FILE(0, TILT_FILE_UNIT, fname, IERR);
        if (IERR != 0) {
            end_tset();
            return;
        }
        READ_TILTS_FILE(TILT_FILE_UNIT, tset_vectors.data(), NTILT_SLOTS, MAXSETS, tset_count, IERR);
        if (IERR != 0) {
            end_tset();
            return;
        }
        if (tset_count == 0) {
            WRITE_OUT("*****NO TILT INSTRUCTIONS READ FROM FILE");
            end_tset();
            return;
        }
        tset_stage = 2;
        SET_PROMPT(BLOCK_PROMPT);
        return;
    }
    int32_t first = 1, last = 0;
    block_range(STRINGIN.str(), first, last);
    int32_t made = 0;
    bool room = true;
    // Each vector is applied to each chosen block, vector by vector: two vectors on blocks 1-3
    // make six drives. The blocks these drives append lie above last and are not tilted again.
    for (int32_t k = 1; k <= tset_count && room; ++k)
        for (int32_t b = first; b <= last && room; ++b) {
            static float target[NTILT_SLOTS];
            for (int s = 1; s <= NTILT_SLOTS; ++s) target[s - 1] = tset_vectors(k, s);
            // With FORCE 0, only systems 4 and 3 and the systems whose targets exceed TSET_TOL are
            // visited.
            room = drive(target, b, TSET_TOL, 0, made);
        }
    // The table is shown only when more than one block exists.
    if (NBLOCK > 1) FELDSPAR_TILTS(IERR);
    end_tset();
}

}  // namespace qm
