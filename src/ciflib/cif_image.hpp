// The line image of the CIF scanner, shared by the files of the scanner
// (cif_line_image.cpp builds it; cif_blocks.cpp, cif_items.cpp, cif_loops.cpp
// and cif_names.cpp read it): the accepted lines of the data file and the
// indices of its header, loop_ and data-name lines, with the item-bound
// helpers those files share. Not for use outside the scanner.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <algorithm>
#include <memory>
#include <string_view>
#include <vector>

namespace qm::cifscan {

// The text of the line image: the bytes of the file, upper case, in a
// buffer that grows as a vector does but leaves its new bytes unwritten (the
// file is read straight into it).
struct ImageText {
    std::unique_ptr<char[]> buf;
    std::size_t size = 0;      // bytes in use
    std::size_t capacity = 0;  // bytes allocated

    // Room for N more bytes after the ones in use; the place where they go.
    char* room(std::size_t n) {
        if (size + n > capacity) {
            const std::size_t cap = std::max(size + n, capacity + capacity / 2);
            std::unique_ptr<char[]> grown(new char[cap]);
            if (size > 0) std::memcpy(grown.get(), buf.get(), size);
            buf = std::move(grown);
            capacity = cap;
        }
        return buf.get() + size;
    }
};

// The accepted lines of the data file, in file order, as GETLINE returns them.
struct LineImage {
    ImageText text;                   // the file, upper case, tabs as blanks
    std::vector<std::size_t> start;   // offset of line k in text
    std::vector<uint16_t> length;     // characters of line k (at most 256)
    std::vector<uint8_t> code;        // 0 ordinary line, 4 header line of a data block
    std::vector<uint16_t> fields;     // text fields (';' lines) between line k and the line before it
    uint16_t fields_at_end = 0;       // text fields after the last line
    // The indices of the block, loop and name searches (cif_blocks.cpp, where
    // their figure is).
    std::vector<int32_t> headers;     // indices of the header lines, ascending
    std::vector<int32_t> loops;       // indices of the loop_ lines, ascending
    std::vector<int32_t> names;       // indices of the lines whose first item is a data name, ascending
    std::size_t headers_at = 0;       // place in headers, loops, names of the last search in each
    std::size_t loops_at = 0;
    std::size_t names_at = 0;
    int32_t end_code = 2;             // GETLINE's code after the last line: 2, or 3 after a read fault
    std::size_t pos = 0;              // index of the next line GETLINE returns
    bool end_read = false;            // the last GETLINE returned the end
    int32_t block = -1;               // index of the header line of the block in hand, -1 none
    char block_text[80] = {};         // CURRENT_DATA_BLOCK as set from that header line
};

// The line image of the file loaded last (cif_line_image.cpp).
extern LineImage g_image;

inline std::size_t line_count() { return g_image.code.size(); }

inline std::string_view line_at(std::size_t k) {
    return std::string_view(g_image.text.buf.get() + g_image.start[k], g_image.length[k]);
}

// The end (one past the closing quote) of the quoted value that opens at
// column B of LINE: its quote again, followed by a blank or the line's end;
// npos when the line holds no such closing quote.
inline std::size_t quoted_end(std::string_view line, std::size_t b) {
    const std::size_t n = line.size();
    const char q = line[b];
    for (std::size_t e = b + 1; e < n; ++e)
        if (line[e] == q && (e + 1 == n || line[e + 1] == ' ')) return e + 1;
    return std::string_view::npos;
}

// The end of the item that begins at column B of LINE: a quoted item ends
// at its closing quote followed by a blank or the line's end, any other at
// the next blank. A quote never closed runs to the line's end: the lines
// read this way (cif_values: a symbol, a one-column operator loop, a
// temperature with its unit) hold one value that blanks may split, so
// "'x, y, z" keeps its operator whole. for_each_item, the splitter of rows,
// differs on purpose; the symbol reader's own quotes (find_symbol in
// cif_symmetry.cpp) differ again. What each makes of a line is the table
// test CifItemRules.OneLineThroughEverySplitter.
inline std::size_t item_end(std::string_view line, std::size_t b) {
    const std::size_t n = line.size();
    const char q = line[b];
    if (q == '\'' || q == '"') {
        const std::size_t e = quoted_end(line, b);
        return e == std::string_view::npos ? n : e;
    }
    std::size_t e = b + 1;
    while (e < n && line[e] != ' ') ++e;
    return e;
}

// The items of a row, as READITEMS and the row stream take them: TAKE(item,
// quoted) for each in order, until it returns false. A quote at the line's
// start or after a blank opens a quoted value, given without its quotes,
// when the line closes it (quoted_end); any other item runs to the next
// blank. A character outside 40..125 that would start an unquoted item is
// passed over. A quote never closed opens no quoted value, unlike item_end's
// rule: a row holds several values, and a stray quote ("'O1 0.1 0.2") must
// not swallow the values after it.
template <class Take>
void for_each_item(std::string_view line, Take&& take) {
    const std::size_t n = line.size();
    std::size_t i = 0;
    while (i < n) {
        const unsigned char c = static_cast<unsigned char>(line[i]);
        if (c == ' ') {
            ++i;
            continue;
        }
        if ((c == '\'' || c == '"') && (i == 0 || line[i - 1] == ' ')) {
            const std::size_t e = quoted_end(line, i);
            if (e != std::string_view::npos) {
                const std::string_view value = line.substr(i + 1, e - i - 2);
                i = e;
                if (!take(value, true)) return;
                continue;
            }
        }
        if (c < 40 || c > 125) {
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        while (j < n && line[j] != ' ') ++j;
        const std::string_view item = line.substr(i, j - i);
        i = j;
        if (!take(item, false)) return;
    }
}

// The first item of LINE (blank-separated), empty for a blank line.
inline std::string_view first_token(std::string_view line) {
    const std::size_t n = line.size();
    std::size_t b = 0;
    while (b < n && line[b] == ' ') ++b;
    std::size_t e = b;
    while (e < n && line[e] != ' ') ++e;
    return line.substr(b, e - b);
}

}  // namespace qm::cifscan
