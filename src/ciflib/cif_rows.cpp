// The rows of a CIF loop as a stream of values (see cif_rows.hpp).
#include "ciflib/cif_rows.hpp"

#include <algorithm>

#include "ciflib/cif_image.hpp"
#include "console/console.hpp"
#include "records/records.hpp"

namespace qm {

namespace {

const std::string NO_TEXT;

}  // namespace

void cif_line_values(std::string_view LINE, std::vector<std::string>& VALUES, std::vector<bool>& ESD) {
    VALUES.clear();
    ESD.clear();
    const std::string_view line = LINE.substr(0, std::min<std::size_t>(LINE.size(), CIF_LINE_LENGTH));
    cifscan::for_each_item(line, [&](std::string_view item, bool quoted) {
        VALUES.emplace_back(item);
        ESD.push_back(!quoted && item[0] == '(');
        return true;
    });
}

CifRowStream::CifRowStream(int32_t columns, std::string_view loop_name, bool keep_texts, bool end_at_semicolon)
    : columns_(std::clamp(columns, 1, CIF_MAXITEM)),
      loop_name_(loop_name),
      keep_texts_(keep_texts),
      end_at_semicolon_(end_at_semicolon) {}

const std::string& CifRowStream::text(int K) const {
    if (K < 1 || K > static_cast<int>(texts_.size())) return NO_TEXT;
    return texts_[static_cast<std::size_t>(K - 1)];
}

void CifRowStream::add(CifItems& ITEMS, int32_t& NITEMS, std::string_view v) {
    if (NITEMS >= columns_) {
        carry_.emplace_back(v);
        return;
    }
    NITEMS = NITEMS + 1;
    // A value over 40 characters does not fit its slot: blank, as READITEMS leaves it.
    if (v.size() > static_cast<std::size_t>(CIF_ITEM_LENGTH)) ITEMS(NITEMS).blank();
    else ITEMS(NITEMS).assign(v);
    if (keep_texts_) texts_.emplace_back(v);
}

void CifRowStream::join(CifItems& ITEMS, int32_t NITEMS, std::string_view esd) {
    // As READITEMS: only to a value that keeps its esd within 40 characters.
    auto fits = [&esd](std::size_t size) {
        return size > 0 && size + esd.size() <= static_cast<std::size_t>(CIF_ITEM_LENGTH);
    };
    if (!carry_.empty()) {
        if (fits(carry_.back().size())) carry_.back() += esd;
        return;
    }
    if (NITEMS < 1) return;
    std::string prev = ITEMS(NITEMS).trimmed();
    if (!fits(prev.size())) return;
    prev += esd;
    ITEMS(NITEMS).assign(prev);
    if (keep_texts_ && !texts_.empty()) texts_.back() = prev;
}

void CifRowStream::take_line(std::string_view line, CifItems& ITEMS, int32_t& NITEMS) {
    cif_line_values(line, values_, esd_);
    for (std::size_t k = 0; k < values_.size(); ++k) {
        if (esd_[k]) join(ITEMS, NITEMS, values_[k]);
        else add(ITEMS, NITEMS, values_[k]);
    }
}

bool CifRowStream::finish(int32_t NITEMS, int32_t code, int32_t& IERR) {
    ended_ = true;
    end_code_ = code;
    carry_.clear();
    IERR = code;
    if (NITEMS > 0)
        WARNING("THE VALUES OF LOOP " + loop_name_ + " IN DATA BLOCK " + cif_block_name() +
                " END WITHIN A ROW: THE ROWS BEFORE IT ARE KEPT");
    return false;
}

bool CifRowStream::next(CifItems& ITEMS, int32_t& NITEMS, int32_t& IERR) {
    IERR = 0;
    NITEMS = 0;
    texts_.clear();
    while (!carry_.empty() && NITEMS < columns_) {
        add(ITEMS, NITEMS, carry_.front());
        carry_.pop_front();
    }
    if (NITEMS == columns_) return true;
    if (ended_) return finish(NITEMS, end_code_, IERR);
    std::string_view line;
    for (;;) {
        int32_t code = 0;
        GETLINE(line, code);
        // A text field before the line (or before the end) is one value.
        for (int32_t f = cif_text_fields_before(); f > 0; --f) add(ITEMS, NITEMS, "?");
        if (code != 0 || cif_row_end(line) || (end_at_semicolon_ && line.find(';') != std::string_view::npos)) {
            if (NITEMS == columns_) {
                // Text fields completed the row: the values end after it.
                ended_ = true;
                end_code_ = code;
                return true;
            }
            return finish(NITEMS, code, IERR);
        }
        if (NITEMS == 0 && carry_.empty() && !keep_texts_) {
            // The usual line that begins a row, read at once into its slots.
            int32_t e = 0;
            READITEMS(line, ITEMS, NITEMS, 0, e);
            if (e == 0) {
                if (NITEMS > columns_) {
                    // The next rows begin on the same line.
                    for (int32_t k = columns_ + 1; k <= NITEMS; ++k) carry_.push_back(ITEMS(k).trimmed());
                    NITEMS = columns_;
                }
                if (NITEMS == columns_) return true;
                continue;
            }
            NITEMS = 0;  // more values than slots: the line is taken in full below
        }
        take_line(line, ITEMS, NITEMS);
        if (NITEMS == columns_) return true;
    }
}

}  // namespace qm
