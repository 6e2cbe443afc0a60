// TILT: tilted copies of feldspar blocks for a typed tilt system and angle
// range (see commands.hpp).
#include <cmath>
#include <string>
#include <vector>

#include "commands/commands.hpp"
#include "commands/tilt_blocks.hpp"
#include "common/fortran_format.hpp"
#include "console/console.hpp"
#include "feldspar/tilt_driver.hpp"
#include "feldspar/tilt_file.hpp"
#include "feldspar/tilt_measure.hpp"
#include "records/flow.hpp"
#include "records/records.hpp"
#include "reports/block_lists.hpp"

namespace qm {

namespace {

constexpr float TILT_TOL = 0.004f;

bool is_tilt_system(int32_t s) {
    return s == 1 || s == 2 || s == 3 || s == 4 || s == 11 || s == 12 || s == 21 || s == 22;
}

int32_t tilt_stage = 0;
int32_t tilt_system = 0;
float tilt_start = 0.0f, tilt_end = 0.0f, tilt_inc = 0.0f;

void end_tilt() {
    tilt_stage = 0;
    IFLOW = FLOW_NONE;
}

// An item that begins as a number does (a digit, a sign or a point).
bool starts_as_number(const std::string& item) {
    const char c = item.empty() ? ' ' : item[0];
    return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

// Stage 1: the tilt system and the angles; false ends the dialogue.
bool read_tilt_answer(const std::string& answer) {
    const std::string a = (answer + std::string(80, ' ')).substr(0, 80);
    const std::size_t run = a.find("     ");
    if (run == std::string::npos || run <= 1) return false;
    tilt_system = 0;
    float v[3] = {0.0f, 0.0f, 0.0f};
    // The start angle, when there, must be a number, and so must an end
    // angle or increment typed as one (5x, 1.2.3); a word behind the start
    // angle ends the angles.
    bool unreadable = false;
    std::vector<std::string> items = fmt::free_items(a);
    if (items.empty() || !fmt::read_free_int(items[0], tilt_system)) tilt_system = 0;
    else
        for (std::size_t i = 1; i < items.size() && i <= 3; ++i)
            if (fmt::read_free_reals(items[i], &v[i - 1], 1) != 1) {
                unreadable = i == 1 || starts_as_number(items[i]);
                break;
            }
    tilt_start = v[0];
    tilt_end = v[1];
    tilt_inc = v[2];
    if (!is_tilt_system(tilt_system)) return false;
    if (unreadable) {
        WRITE_OUT("*****TILT ANGLES MUST LIE WITHIN -90 AND 90 DEGREES");
        return false;
    }
    for (float x : v)
        if (!std::isfinite(x)) {
            WRITE_OUT("*****TILT ANGLES MUST BE NUMBERS");
            return false;
        }
    if (std::fabs(tilt_start) > MAX_TILT_ANGLE || std::fabs(tilt_end) > MAX_TILT_ANGLE) {
        WRITE_OUT("*****TILT ANGLES MUST LIE WITHIN -90 AND 90 DEGREES");
        return false;
    }
    if (std::fabs(tilt_end) > 0.01f && tilt_start > tilt_end) return false;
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
    tilt_block_range(STRINGIN.str(), first, last);
    int32_t made = 0;
    bool room = true;
    for (int32_t b = first; b <= last && room; ++b) {
        float angle = tilt_start;
        do {
            static float target[NTILT_SLOTS];
            ONE_FELDSPAR_TILT_PATCH(b, REF2, target, NTILT_SLOTS);
            if (tilt_system <= 4) {
                for (int s = 11; s <= 22; ++s) target[s - 1] = 0.0f;
            } else {
                target[0] = target[1] = 0.0f;
            }
            target[tilt_system - 1] = angle;
            const int32_t before = made;
            room = drive_tilt(target, b, TILT_TOL, tilt_system, made);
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

}  // namespace

void RUN_TILT(int32_t& IERR) {
    if (tilt_stage == 0 || IFLOW == FLOW_NONE) {
        tilt_stage = 0;
        if (NBLOCK <= 0) {
            WRITE_OUT(TILT_EMPTY_STORE);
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
        SET_PROMPT(TILT_BLOCK_PROMPT);
        return;
    }
    apply_tilts(IERR);
    end_tilt();
}

}  // namespace qm
