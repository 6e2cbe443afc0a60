// TSET: tilted copies of feldspar blocks for the target vectors of a
// tilt-instruction file (see commands.hpp).
#include <string>
#include <string_view>

#include "commands/commands.hpp"
#include "commands/tilt_blocks.hpp"
#include "console/console.hpp"
#include "console/open_files.hpp"
#include "feldspar/tilt_driver.hpp"
#include "feldspar/tilt_file.hpp"
#include "feldspar/tilt_measure.hpp"
#include "records/flow.hpp"
#include "records/records.hpp"

namespace qm {

namespace {

constexpr float TSET_TOL = 0.01f;
constexpr int32_t MAXSETS = 500;

int32_t tset_stage = 0;
int32_t tset_count = 0;
FArray<float, MAXSETS, NTILT_SLOTS> tset_vectors;  // (vector, slot)

void end_tset() {
    tset_stage = 0;
    IFLOW = FLOW_NONE;
    channel_close(TILT_FILE_UNIT);
}

}  // namespace

void RUN_TILTSET(int32_t& IERR) {
    static Text255 fname;
    if (tset_stage == 0 || IFLOW == FLOW_NONE) {
        tset_stage = 0;
        if (NBLOCK <= 0) {
            WRITE_OUT(TILT_EMPTY_STORE);
            IFLOW = FLOW_NONE;
            return;
        }
        IFLOW = FLOW_TSET;
        OPEN_FILE(0, TILT_FILE_UNIT, fname, IERR);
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
        SET_PROMPT(TILT_BLOCK_PROMPT);
        return;
    }
    int32_t first = 1, last = 0;
    tilt_block_range(STRINGIN.str(), first, last);
    int32_t made = 0;
    bool room = true;
    for (int32_t k = 1; k <= tset_count && room; ++k)
        for (int32_t b = first; b <= last && room; ++b) {
            static float target[NTILT_SLOTS];
            for (int s = 1; s <= NTILT_SLOTS; ++s) target[s - 1] = tset_vectors(k, s);
            room = drive_tilt(target, b, TSET_TOL, 0, made);
        }
    if (NBLOCK > 1) FELDSPAR_TILTS(IERR);
    end_tset();
}

}  // namespace qm
