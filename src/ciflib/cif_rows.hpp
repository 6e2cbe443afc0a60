// The rows of a CIF loop, read as the stream of values that a loop is: a row
// takes the next values up to the number of the loop's data names, wherever
// the lines break (a row over several lines, two rows on one line, a row
// that ends on the line where the next begins), and a text field between
// ';' lines counts as one value. Used by every loop reader of the library.
// Reads: the line image (cif_scanner.hpp) from the first row of a loop on,
// CURRENT_DATA_BLOCK for the warning. Writes: the caller's row items; a
// WARNING when the values of a loop end within a row.
#pragma once
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "ciflib/cif_scanner.hpp"

namespace qm {

class CifRowStream {
public:
    // COLUMNS: the number of data names of the loop (1..20), LOOP_NAME the
    // first of them (for the warning); the file stands at the loop's first
    // row, as the loop-header procedure leaves it. KEEP_TEXTS: every value is
    // also kept whole (any length) for text(). END_AT_SEMICOLON: a line that
    // holds a ';' anywhere ends the values, as the angle rows always have.
    CifRowStream(int32_t columns, std::string_view loop_name, bool keep_texts = false, bool end_at_semicolon = false);

    // The next row: its values in ITEMS(1..COLUMNS) as READITEMS gives them
    // (a value over 40 characters blank, an "(esd)" written apart joined to
    // its value, a text field as "?"), NITEMS = COLUMNS; true. False when
    // the values end: IERR 0 at a data name or loop_ (or a ';' line when
    // END_AT_SEMICOLON), 4 at the next block's header, 2 at the end of the
    // file, 3 at a read fault. Values that end within a row: that row is
    // dropped, the rows before it stay, and a WARNING names the loop and the
    // data block.
    bool next(CifItems& ITEMS, int32_t& NITEMS, int32_t& IERR);

    // Value K (1..COLUMNS) of the row last read, whole; empty unless KEEP_TEXTS.
    const std::string& text(int K) const;

private:
    // Puts V into the next slot of the row, or behind it for the next rows.
    void add(CifItems& ITEMS, int32_t& NITEMS, std::string_view v);
    // Joins an esd written apart to the value before it.
    void join(CifItems& ITEMS, int32_t NITEMS, std::string_view esd);
    // The values of LINE into the row and behind it.
    void take_line(std::string_view line, CifItems& ITEMS, int32_t& NITEMS);
    // The values have ended with CODE: false, IERR = CODE; a warning when the
    // row in hand (NITEMS values) is not complete.
    bool finish(int32_t NITEMS, int32_t code, int32_t& IERR);

    int32_t columns_;
    std::string loop_name_;
    bool keep_texts_, end_at_semicolon_;
    std::deque<std::string> carry_;   // values read beyond the row in hand: the next rows'
    std::vector<std::string> texts_;  // the row's values whole (KEEP_TEXTS)
    bool ended_ = false;              // the values have ended; END_CODE_ is what to return
    int32_t end_code_ = 0;
    std::vector<std::string> values_;  // work lists of one line: its values,
    std::vector<bool> esd_;            // and which of them are esds written apart
};

// The values of LINE as a loop row holds them, in order, with READITEMS'
// rules but no limit on their number: separators skipped, a quoted value
// (closed by its quote and a blank or the line's end) one value without its
// quotes, any other value up to the next blank; an item that begins with
// "(" is marked as an esd written apart.
void cif_line_values(std::string_view LINE, std::vector<std::string>& VALUES, std::vector<bool>& ESD);

}  // namespace qm
