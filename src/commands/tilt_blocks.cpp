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

namespace {

// A whole number as the messages show it: I11 without its leading blanks.
std::string number_text(long long v) {
    const std::string s = fmt::I(v, 11);
    return s.substr(s.find_first_not_of(' '));
}

// " (THE STORE HOLDS n BLOCK(S))".
std::string store_size() {
    return " (THE STORE HOLDS " + number_text(NBLOCK) + (NBLOCK == 1 ? " BLOCK)" : " BLOCKS)");
}

// An item of digits, with a sign or not, that no int32_t holds.
bool too_large(const std::string& item) {
    std::size_t k = item.empty() || (item[0] != '+' && item[0] != '-') ? 0 : 1;
    if (k == item.size()) return false;
    for (std::size_t j = k; j < item.size(); ++j)
        if (item[j] < '0' || item[j] > '9') return false;
    int v = 0;
    return !fmt::read_free_int(item, v);
}

// The blocks named from LO to HI that are not in the store, as one line.
void name_missing(long long lo, long long hi) {
    std::vector<std::string> pieces;
    long long count = 0;
    auto piece = [&](long long a, long long b) {
        if (a > b) return;
        pieces.push_back(a == b ? number_text(a) : number_text(a) + " TO " + number_text(b));
        count += b - a + 1;
    };
    if (lo <= hi) {
        piece(lo, hi < 0 ? hi : 0);
        piece(lo > NBLOCK ? lo : NBLOCK + 1, hi);
    } else {
        // A falling range: each of the two blocks typed.
        if (lo > NBLOCK) piece(lo, lo);
        if (hi > NBLOCK) piece(hi, hi);
    }
    if (pieces.empty()) return;
    std::string line = count == 1 ? "*****BLOCK " : "*****BLOCKS ";
    for (std::size_t i = 0; i < pieces.size(); ++i) line += (i ? " AND " : "") + pieces[i];
    WRITE_OUT(line + (count == 1 ? " DOES NOT EXIST" : " DO NOT EXIST") + store_size());
}

}  // namespace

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
        // A number too large for a block number is refused, not taken as 0
        // (block 1): nothing is chosen.
        for (std::size_t k = 0; k < items.size() && k < 2; ++k) {
            if (too_large(items[k])) {
                WRITE_OUT("*****" + items[k] + " IS NOT A BLOCK NUMBER" + store_size() + ": NO BLOCK TILTED");
                first = 1;
                last = 0;
                return;
            }
            int v = 0;
            if (!fmt::read_free_int(items[k], v)) break;
        }
        if (!items.empty() && fmt::read_free_int(items[0], first) && items.size() > 1)
            fmt::read_free_int(items[1], last);
        const int32_t typed_last = last;
        if (first == 0) first = 1;
        if (last > NBLOCK) last = NBLOCK;
        if (last < 1) last = first;
        // The blocks named as typed (a last block below 1 names the first
        // alone) that the store does not hold.
        name_missing(first, typed_last >= 1 ? typed_last : first);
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
