// What TILT and TSET share (see tilt_blocks.hpp).
#include "commands/tilt_blocks.hpp"

#include <string>
#include <vector>

#include "common/fortran_format.hpp"
#include "console/console.hpp"
#include "feldspar/tilt_driver.hpp"
#include "feldspar/tilt_measure.hpp"
#include "records/records.hpp"

namespace qm {

const char* const TILT_BLOCK_PROMPT =
    "Input the number of the first and last blocks to which to apply tilt (or ALL):";
const char* const TILT_EMPTY_STORE = "  NO STRUCTURE LOADED FOR TILTING !!";

void tilt_block_range(const std::string& answer, int32_t& first, int32_t& last) {
    const std::string a = (answer + std::string(80, ' ')).substr(0, 80);
    if (a.substr(0, 5) == "     ") {
        first = last = 1;
    } else if (a.find("ALL") != std::string::npos) {
        first = 1;
        last = NBLOCK;
    } else {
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

bool drive_tilt(float* target, int32_t block, float tol, int32_t force, int32_t& made) {
    const TiltOutcome r = TILT_MULTIPLE(target, NTILT_SLOTS, block, 0, tol, force);
    if (r == TILT_APPENDED) ++made;
    if (r != TILT_NO_ROOM) return true;
    const int32_t free_blocks = NBLOCK < MAXBLOCK ? MAXBLOCK - NBLOCK : 0;
    WRITE_OUT("*****NO ROOM FOR MORE TILTED BLOCKS (" + fmt::I(MAXBLOCK, 3) + " ALLOWED):" + fmt::I(made, 4) +
              " BLOCKS MADE," + fmt::I(TILT_BLOCKS_NEEDED(target, tol, force), 4) + " FREE BLOCKS NEEDED," +
              fmt::I(free_blocks, 4) + " FREE");
    return false;
}

}  // namespace qm
