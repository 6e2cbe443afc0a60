// Data names and their values on a line: key search in a line (cif_find,
// cif_contains, cif_column), the end of loop rows, the value of a data name
// on its line or the next (cif_data_value, cif_data_text), the items of a
// line as CIF writes them (cif_values). Reads the line image through
// GETLINE and BACKSPACE_CIF.
#include "ciflib/cif_scanner.hpp"

#include <string>
#include <vector>

#include "ciflib/cif_image.hpp"

namespace qm {

using namespace cifscan;

int cif_find(std::string_view LINE, std::string_view KEY) {
    if (KEY.empty()) return 1;
    std::size_t p = LINE.find(KEY);
    if (p != std::string_view::npos) return static_cast<int>(p) + 1;
    // A key with trailing blanks may run into the blank padding of the line.
    std::size_t body = KEY.find_last_not_of(' ');
    if (body == std::string_view::npos || body + 1 == KEY.size()) return 0;
    for (std::size_t k = body + 1; k < KEY.size(); ++k) {
        // KEY(0:k) at the very end of LINE, the rest of KEY in the padding.
        if (LINE.size() >= k && LINE.size() - k + KEY.size() <= static_cast<std::size_t>(CIF_LINE_LENGTH) &&
            LINE.substr(LINE.size() - k) == KEY.substr(0, k))
            return static_cast<int>(LINE.size() - k) + 1;
    }
    return 0;
}

bool cif_contains(std::string_view LINE, std::string_view KEY) { return cif_find(LINE, KEY) > 0; }

char cif_column(std::string_view LINE, int I) {
    if (I < 1 || I > static_cast<int>(LINE.size())) return ' ';
    return LINE[static_cast<std::size_t>(I - 1)];
}

bool cif_row_end(std::string_view LINE) {
    std::string_view t = first_token(LINE);
    if (t.empty()) return false;
    return t[0] == '_' || t == "LOOP_";
}

bool cif_data_value(std::string_view LINE, std::string& VALUE) {
    static CifItems items;
    int32_t n = 0, ierr = 0;
    READITEMS(LINE, items, n, 0, ierr);
    if (ierr != 0) return false;
    if (n >= 2) {
        VALUE = items(2).str();
        return true;
    }
    if (n != 1) return false;
    std::string_view next;
    int32_t code = 0;
    GETLINE(next, code);
    if (code == 0 && !cif_row_end(next)) {
        READITEMS(next, items, n, 0, ierr);
        if (ierr == 0 && n == 1) {
            VALUE = items(1).str();
            return true;
        }
    }
    BACKSPACE_CIF();
    return false;
}

std::string_view cif_first_item(std::string_view LINE) { return first_token(LINE); }

bool cif_is_name(std::string_view LINE, std::initializer_list<std::string_view> NAMES) {
    const std::string_view t = first_token(LINE);
    for (std::string_view n : NAMES)
        if (t == n) return true;
    return false;
}

void cif_values(std::string_view LINE, std::vector<std::string>& OUT) {
    std::size_t i = 0;
    const std::size_t n = LINE.size();
    while (i < n) {
        while (i < n && LINE[i] == ' ') ++i;
        if (i >= n) break;
        const std::size_t e = item_end(LINE, i);
        OUT.emplace_back(LINE.substr(i, e - i));
        i = e;
    }
}

bool cif_data_text(std::string_view LINE, std::string& VALUE) {
    auto unquoted = [](const std::string& v) {
        const std::size_t n = v.size();
        if (n >= 2 && (v[0] == '\'' || v[0] == '"') && v[n - 1] == v[0]) return v.substr(1, n - 2);
        return v;
    };
    std::vector<std::string> items;
    cif_values(LINE, items);
    if (items.size() >= 2) {
        VALUE = unquoted(items[1]);
        return true;
    }
    if (items.size() != 1) return false;
    std::string_view next;
    int32_t code = 0;
    GETLINE(next, code);
    if (code == 0 && !cif_row_end(next)) {
        items.clear();
        cif_values(next, items);
        if (items.size() == 1) {
            VALUE = unquoted(items[0]);
            return true;
        }
    }
    BACKSPACE_CIF();
    return false;
}

}  // namespace qm
