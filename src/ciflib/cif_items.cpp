// The items of a row: READITEMS splits a line into at most 20 items of 40
// characters (quoted values whole, an "(esd)" written apart joined to its
// value), and cif_item_text gives the first 20 characters of one (a label's
// text; values are read from the whole item). Reads only
// the line and row it is given.
#include "ciflib/cif_scanner.hpp"

#include <algorithm>
#include <cstring>
#include <string>

#include "ciflib/cif_image.hpp"

namespace qm {

using namespace cifscan;

namespace {

// The characters of ITEM (at most 40) to O in words of eight bytes, the last
// word ending with the item (it may overlap the one before): short copies
// without the start-up cost of a string instruction. With the blank slot
// and the blank rest of the row (READITEMS), against FText::assign and
// FText::blank for each slot (tests/ciflib/plain_forms_test.cpp holds the
// two against each other): READ CIF of bench/gen_pminus1_series.py's 500
// blocks of 200 atoms, READITEMS takes 70.4 million instructions instead of
// 97.5 million; bench_cif_read's series, 102.1 million instead of 134.1
// million (callgrind).
void copy_item(char* o, std::string_view item) {
    const std::size_t n = item.size();
    const char* t = item.data();
    if (n >= 8) {
        for (std::size_t k = 0; k + 8 < n; k += 8) std::memcpy(o + k, t + k, 8);
        std::memcpy(o + n - 8, t + n - 8, 8);
    } else if (n >= 4) {
        std::memcpy(o, t, 4);
        std::memcpy(o + n - 4, t + n - 4, 4);
    } else {
        for (std::size_t k = 0; k < n; ++k) o[k] = t[k];
    }
}

}  // namespace

void READITEMS(std::string_view LINE, CifItems& ITEMS, int32_t& NITEMS, int32_t IAPPEND, int32_t& IERR) {
    // An item of a new row is copied over a slot of blanks, and the slots it
    // does not fill are blanked at the end in one stretch; an appended item
    // is written whole.
    static_assert(sizeof(CifItem) == CIF_ITEM_LENGTH, "the slots of a row lie one after the other");
    static constexpr char BLANKS[CIF_ITEM_LENGTH] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
                                                     ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
                                                     ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
                                                     ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
    const bool new_row = IAPPEND == 0;
    struct BlankRest {
        CifItems& items;
        const int32_t& count;
        bool active;
        ~BlankRest() {
            if (active && count < CIF_MAXITEM)
                std::memset(static_cast<void*>(&items(count + 1)), ' ',
                            sizeof(CifItem) * static_cast<std::size_t>(CIF_MAXITEM - count));
        }
    } blank_rest{ITEMS, NITEMS, new_row};
    if (new_row) NITEMS = 0;
    const std::size_t n = std::min(LINE.size(), static_cast<std::size_t>(CIF_LINE_LENGTH));
    const std::string_view line = LINE.substr(0, n);
    // The next slot takes ITEM (blank when it is over 40 characters); false
    // at a 21st item.
    auto take = [&](std::string_view item) {
        if (NITEMS + 1 > CIF_MAXITEM) {
            IERR = 14;
            return false;
        }
        NITEMS = NITEMS + 1;
        if (item.size() > static_cast<std::size_t>(CIF_ITEM_LENGTH)) ITEMS(NITEMS).blank();
        else if (new_row) {
            char* slot = &ITEMS(NITEMS)(1);
            std::memcpy(slot, BLANKS, sizeof BLANKS);
            copy_item(slot, item);
        }
        else ITEMS(NITEMS).assign(item);
        return true;
    };
    for_each_item(line, [&](std::string_view item, bool quoted) {
        if (!quoted && item[0] == '(') {
            // An esd written apart joins its value; without a value before it
            // in this row, or without room for it there, it is passed over.
            if (NITEMS < 1 || NITEMS > CIF_MAXITEM) return true;
            std::string prev = ITEMS(NITEMS).trimmed();
            if (prev.empty() || prev.size() + item.size() > static_cast<std::size_t>(CIF_ITEM_LENGTH)) return true;
            prev += item;
            ITEMS(NITEMS).assign(prev);
            return true;
        }
        return take(item);
    });
}

std::string_view cif_item_text(const CifItems& ITEMS, int K) { return std::string_view(ITEMS(K).raw(), 20); }

}  // namespace qm
