// CIF line image, scanner, items, values and loop headers (see cif_scanner.hpp).
#include "ciflib/cif_scanner.hpp"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include <sys/stat.h>

#include "common/fortran_format.hpp"
#include "console/console.hpp"
#include "records/records.hpp"

namespace qm {

namespace {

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

LineImage g_image;

std::size_t line_count() { return g_image.code.size(); }

std::string_view line_at(std::size_t k) {
    return std::string_view(g_image.text.buf.get() + g_image.start[k], g_image.length[k]);
}

// The accepted line of the N upper-cased characters at O: the comment
// blanked (only a line that holds a '#' is scanned), trailing blanks dropped.
// Its length, or -1 when nothing of the record is left to read (a comment
// line).
std::ptrdiff_t accepted_length(const char* o, std::size_t n, bool hash) {
    // A '#' at the start or after a blank, outside a quoted value, starts a
    // comment. A quote opens a value at the start of an item and closes it when
    // a blank or the end of the line follows.
    bool comment = false;
    std::size_t end = n;
    if (hash) {
        char quote = 0;
        for (std::size_t i = 0; i < n; ++i) {
            const char c = o[i];
            const bool item_start = (i == 0 || o[i - 1] == ' ');
            if (quote) {
                if (c == quote && (i + 1 == n || o[i + 1] == ' ')) quote = 0;
            } else if (item_start && (c == '\'' || c == '"')) {
                quote = c;
            } else if (item_start && c == '#') {
                end = i;
                comment = true;
                break;
            }
        }
    }
    while (end > 0 && o[end - 1] == ' ') --end;
    if (comment && end == 0) return -1;
    return static_cast<std::ptrdiff_t>(end);
}

// The end of the item that begins at column B of LINE: a quoted item ends
// at its closing quote followed by a blank or the line's end, any other at
// the next blank.
// The end (one past the closing quote) of the quoted value that opens at
// column B of LINE: its quote again, followed by a blank or the line's end;
// npos when the line holds no such closing quote.
std::size_t quoted_end(std::string_view line, std::size_t b) {
    const std::size_t n = line.size();
    const char q = line[b];
    for (std::size_t e = b + 1; e < n; ++e)
        if (line[e] == q && (e + 1 == n || line[e + 1] == ' ')) return e + 1;
    return std::string_view::npos;
}

std::size_t item_end(std::string_view line, std::size_t b) {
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

// Splits the accepted records into the lines of the image. Within a loop
// header every data name gets a line of its own, and so do loop_ and the
// values that follow the last name on its line ("loop_ _atom_site_label",
// "loop_ _symmetry_equiv_pos_as_xyz 'x, y, z'"), so that the header is
// always one data name per line. A line is the stretch of the image's text
// it covers.
struct LineSplitter {
    bool in_header = false;  // within the data names after loop_
    uint16_t text_fields = 0;  // text fields met since the last line added

    // PIECE: a line of the image; FIRST: its first item.
    void add_line(std::string_view piece, std::string_view first) {
        const std::size_t from = static_cast<std::size_t>(piece.data() - g_image.text.buf.get());
        const bool header = first.size() >= 5 && first.substr(0, 5) == "DATA_";
        if (header) {
            g_image.headers.push_back(static_cast<int32_t>(g_image.code.size()));
            in_header = false;
        }
        if (first == "LOOP_") g_image.loops.push_back(static_cast<int32_t>(g_image.code.size()));
        if (!first.empty() && first[0] == '_') g_image.names.push_back(static_cast<int32_t>(g_image.code.size()));
        g_image.start.push_back(from);
        g_image.length.push_back(static_cast<uint16_t>(piece.size()));
        g_image.code.push_back(header ? 4 : 0);
        g_image.fields.push_back(text_fields);
        text_fields = 0;
    }

    // LINE: an accepted record, within the image's text.
    void record(std::string_view line) {
        for (;;) {
            const std::size_t b = line.find_first_not_of(' ');
            if (b == std::string_view::npos) {
                add_line(line, {});
                return;
            }
            const std::size_t e = item_end(line, b);
            const std::string_view item = line.substr(b, e - b);
            const bool name = item[0] == '_';
            if (item == "LOOP_") {
                in_header = true;
            } else if (!(in_header && name)) {
                in_header = false;
                add_line(line, item);
                return;
            }
            // loop_ or a data name of a loop header: a line of its own, and
            // the rest of the line after it.
            add_line(line.substr(0, e), item);
            line = line.substr(e);
            if (line.find_first_not_of(' ') == std::string_view::npos) return;
        }
    }
};

// Builds the line image from the text of the file read into the image's
// buffer (upper-cased there as a whole: upper case and tabs as blanks move no
// line end and change no start of a text field).
class ImageBuilder {
public:
    explicit ImageBuilder(int32_t end_code) {
        g_image = LineImage{};
        g_image.end_code = end_code;
    }

    // Only the lines up to the last LF are kept (after a read fault).
    static void keep_whole_lines() {
        ImageText& t = g_image.text;
        while (t.size > 0 && t.buf[t.size - 1] != '\n') --t.size;
    }

    // Splits the text read into lines.
    void build() {
        ImageText& t = g_image.text;
        upper_case(t.buf.get(), t.size);
        g_image.start.reserve(t.size / 24 + 2);
        g_image.length.reserve(t.size / 24 + 2);
        g_image.code.reserve(t.size / 24 + 2);
        split(std::string_view(t.buf.get(), t.size));
        g_image.fields_at_end = splitter_.text_fields;
    }

private:
    // The N characters at T in upper case, tabs as blanks: a plain loop the
    // compiler vectorises.
    static void upper_case(char* t, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) {
            const unsigned char c = static_cast<unsigned char>(t[i]);
            const unsigned char u = static_cast<unsigned char>(c - 'a') < 26 ? static_cast<unsigned char>(c - 32) : c;
            t[i] = static_cast<char>(c == '\t' ? ' ' : u);
        }
    }

    // The first place of C in TEXT at or after a place P, for places P that
    // only grow: searched again only when P has passed the place found.
    struct NextChar {
        std::string_view text;
        char c;
        std::size_t at = 0;
        bool known = false;
        std::size_t from(std::size_t p) {
            if (!known || at < p) {
                const void* f = std::memchr(text.data() + p, c, text.size() - p);
                at = f ? static_cast<std::size_t>(static_cast<const char*>(f) - text.data()) : text.size();
                known = true;
            }
            return at;
        }
    };

    // The records of RAW (upper case already) into the image.
    void split(std::string_view raw) {
        std::size_t p = 0;
        const char* const base = raw.data();
        const std::size_t size = raw.size();
        // The first CR and the first '#' at or after the line in hand.
        NextChar cr{raw, '\r'}, hash{raw, '#'};
        bool in_text_field = false;
        while (p < size) {
            // A line ends at LF, CR LF or a CR alone.
            const void* lf = std::memchr(base + p, '\n', size - p);
            const std::size_t nl = lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - base) : size;
            const std::size_t e = std::min(cr.from(p), nl);
            std::string_view rec = raw.substr(p, e - p);
            const std::size_t from = p;
            p = e < nl && e + 1 != nl ? e + 1 : nl + 1;
            if (in_text_field) {
                if (!rec.empty() && rec[0] == ';') in_text_field = false;
                continue;
            }
            if (rec.size() > static_cast<std::size_t>(CIF_LINE_LENGTH)) rec = rec.substr(0, CIF_LINE_LENGTH);
            if (!rec.empty() && rec[0] == ';') {
                // A text field is a value: it ends a loop header, and the
                // next line keeps count of it for the loop rows.
                in_text_field = true;
                splitter_.in_header = false;
                if (splitter_.text_fields < UINT16_MAX) ++splitter_.text_fields;
                continue;
            }
            const std::ptrdiff_t n = accepted_length(rec.data(), rec.size(), hash.from(from) < from + rec.size());
            if (n < 0) continue;
            splitter_.record(rec.substr(0, static_cast<std::size_t>(n)));
        }
    }

    LineSplitter splitter_;
};

// Parses a whole text as a real in free form: optional sign, digits with at
// most one point, optional exponent (E or D). False when it is not one.
bool parse_real(std::string_view s, float& v) {
    std::size_t i = 0, n = s.size();
    if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
    std::size_t digits = 0, decimals = 0;
    uint64_t m = 0;  // the digits as a whole number, while they fit
    while (i < n && s[i] >= '0' && s[i] <= '9') {
        if (m <= (1u << 24)) m = m * 10 + static_cast<uint64_t>(s[i] - '0');
        ++i;
        ++digits;
    }
    if (i < n && s[i] == '.') {
        ++i;
        while (i < n && s[i] >= '0' && s[i] <= '9') {
            if (m <= (1u << 24)) m = m * 10 + static_cast<uint64_t>(s[i] - '0');
            ++i;
            ++digits;
            ++decimals;
        }
    }
    if (digits == 0) return false;
    if (i == n && m <= (1u << 24) && decimals <= 10) {
        // Both m and the power of ten are exact in single precision, so their
        // quotient is the correctly rounded value, as from_chars gives it.
        static constexpr float POW10[11] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f, 1e8f, 1e9f, 1e10f};
        const float q = static_cast<float>(m) / POW10[decimals];
        v = s[0] == '-' ? -q : q;
        return true;
    }
    char buf[48];
    std::size_t mant_end = i;
    std::string_view exp;
    if (i < n && (s[i] == 'E' || s[i] == 'D')) {
        std::size_t j = i + 1;
        if (j < n && (s[j] == '+' || s[j] == '-')) ++j;
        std::size_t d0 = j;
        while (j < n && s[j] >= '0' && s[j] <= '9') ++j;
        if (j == d0 || j != n) return false;
        exp = s.substr(i + 1, n - i - 1);
        i = n;
    }
    if (i != n) return false;
    if (mant_end + exp.size() + 2 >= sizeof buf) return false;
    std::size_t k = 0;
    for (std::size_t q = (s[0] == '+' ? 1 : 0); q < mant_end; ++q) buf[k++] = s[q];
    if (!exp.empty()) {
        buf[k++] = 'E';
        for (char c : exp) buf[k++] = c;
    }
    const std::from_chars_result r = std::from_chars(buf, buf + k, v, std::chars_format::general);
    return r.ec == std::errc() && r.ptr == buf + k;
}

bool parse_int(std::string_view s, int32_t& v) {
    std::size_t i = 0, n = s.size();
    bool neg = false;
    if (i < n && (s[i] == '+' || s[i] == '-')) { neg = s[i] == '-'; ++i; }
    if (i == n) return false;
    long long r = 0;
    for (; i < n; ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
        r = r * 10 + (s[i] - '0');
        if (r > static_cast<long long>(INT32_MAX) + 1) return false;
    }
    if (neg) r = -r;
    if (r > INT32_MAX || r < INT32_MIN) return false;
    v = static_cast<int32_t>(r);
    return true;
}

// The first value of a free-form read of TEXT: the text up to a blank, comma
// or slash. A null value (nothing before the separator) leaves V alone.
enum class FreeRead { value, null, bad };
// The first field of a free-form read: TEXT up to a blank, comma or slash.
std::string_view free_field(std::string_view text) {
    std::size_t e = 0;
    while (e < text.size() && text[e] != ' ' && text[e] != ',' && text[e] != '/') ++e;
    return text.substr(0, e);
}
FreeRead free_real(std::string_view text, float& v) {
    std::string_view f = free_field(text);
    if (f.empty()) return FreeRead::null;
    return parse_real(f, v) ? FreeRead::value : FreeRead::bad;
}
FreeRead free_int(std::string_view text, float& v) {
    std::string_view f = free_field(text);
    if (f.empty()) return FreeRead::null;
    int32_t iv = 0;
    if (!parse_int(f, iv)) return FreeRead::bad;
    v = static_cast<float>(iv);
    return FreeRead::value;
}

// An atom name compared with a label without building texts: blanks and zero
// bytes of the name count alike.
char name_char(const Text10& t, int k) {
    const char c = t.raw()[k];
    return c == '\0' ? ' ' : c;
}
bool name_equals(const Text10& t, std::string_view label) {
    for (int k = 0; k < 10; ++k) {
        const char e = k < static_cast<int>(label.size()) ? label[k] : ' ';
        if (name_char(t, k) != e) return false;
    }
    return true;
}
bool name_contains(const Text10& t, std::string_view label) {
    char buf[10];
    for (int k = 0; k < 10; ++k) buf[k] = name_char(t, k);
    return std::string_view(buf, 10).find(label) != std::string_view::npos;
}

std::string_view first_token(std::string_view line) {
    const std::size_t n = line.size();
    std::size_t b = 0;
    while (b < n && line[b] == ' ') ++b;
    std::size_t e = b;
    while (e < n && line[e] != ' ') ++e;
    return line.substr(b, e - b);
}

}  // namespace

// ---- The line image -----------------------------------------------------------

void cif_load_file(FILE* F, int32_t& IERR) {
    IERR = 0;
    ImageBuilder image(2);
    if (F == nullptr) {
        g_image.end_code = 3;
        IERR = 3;
        return;
    }
    std::rewind(F);
    ImageText& text = g_image.text;
    struct stat st;
    if (fstat(fileno(F), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
        text.room(static_cast<std::size_t>(st.st_size) + 1);  // the whole file and the read that meets its end
    // The file is read straight into the image's text.
    constexpr std::size_t PIECE = 1 << 16;
    for (;;) {
        const std::size_t want = text.capacity > text.size ? std::min(PIECE, text.capacity - text.size) : PIECE;
        const std::size_t got = std::fread(text.room(want), 1, want, F);
        text.size += got;
        if (got < want) break;
    }
    const bool fault = std::ferror(F) != 0;
    std::clearerr(F);
    if (fault) {
        image.keep_whole_lines();
        g_image.end_code = 3;
        IERR = 3;
    }
    image.build();
}

void cif_load_text(std::string_view TEXT, int32_t END_CODE) {
    ImageBuilder image(END_CODE);
    if (!TEXT.empty()) std::memcpy(g_image.text.room(TEXT.size()), TEXT.data(), TEXT.size());
    g_image.text.size = TEXT.size();
    image.build();
}

void cif_release() { g_image = LineImage{}; }

int32_t cif_line_count() { return static_cast<int32_t>(line_count()); }

// ---- Line scanner ---------------------------------------------------------------

void GETLINE(std::string_view& LINE, int32_t& IERR) {
    if (g_image.pos >= line_count()) {
        g_image.pos = line_count();
        g_image.end_read = true;
        LINE = {};
        IERR = g_image.end_code;
        return;
    }
    g_image.end_read = false;
    LINE = line_at(g_image.pos);
    IERR = g_image.code[g_image.pos];
    ++g_image.pos;
}

int32_t cif_text_fields_before() {
    if (g_image.end_read) return g_image.fields_at_end;
    if (g_image.pos == 0 || g_image.pos > line_count()) return 0;
    return g_image.fields[g_image.pos - 1];
}

void BACKSPACE_CIF() {
    if (g_image.end_read) {
        g_image.end_read = false;
        return;
    }
    if (g_image.pos > 0) --g_image.pos;
}

namespace {

// The characters of ITEM (at most 40) to O in words of eight bytes, the last
// word ending with the item (it may overlap the one before): short copies
// without the start-up cost of a string instruction.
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
    std::size_t i = 0;
    while (i < n) {
        if (line[i] == ' ') {
            ++i;
            while (i < n && line[i] == ' ') ++i;
            continue;
        }
        const unsigned char c = static_cast<unsigned char>(line[i]);
        if ((c == '\'' || c == '"') && (i == 0 || line[i - 1] == ' ')) {
            // A quoted value (it may hold blanks) is one item, without its
            // quotes; a quote that is never closed is passed over.
            const std::size_t e = quoted_end(line, i);
            if (e != std::string_view::npos) {
                const std::string_view value = line.substr(i + 1, e - i - 2);
                i = e;
                if (!take(value)) return;
                continue;
            }
        }
        if (c < 40 || c > 125) {
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        while (j < n && line[j] != ' ') ++j;
        std::string_view item = line.substr(i, j - i);
        i = j;
        if (item[0] == '(') {
            // An esd written apart joins its value; without a value before it
            // in this row, or without room for it there, it is passed over.
            if (NITEMS < 1 || NITEMS > CIF_MAXITEM) continue;
            std::string prev = ITEMS(NITEMS).trimmed();
            if (prev.empty() || prev.size() + item.size() > static_cast<std::size_t>(CIF_ITEM_LENGTH)) continue;
            prev += item;
            ITEMS(NITEMS).assign(prev);
            continue;
        }
        if (!take(item)) return;
    }
}

namespace {

// The usual numeric item in one pass: an optional minus, at most 7 digits
// with at most one point, an optional esd of 1 to 9 digits in brackets, then
// only blanks (or zero bytes) to the end of the 20 columns. True with VAL
// and SIG set exactly as the general reading below sets them (the same
// exact quotient of the digits by a power of ten, the esd in units of the
// last decimal); false for any other text, which the general reading takes.
bool plain_number(std::string_view s, float& VAL, float& SIG) {
    static constexpr float POW10[8] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f};
    const std::size_t n = std::min<std::size_t>(s.size(), 20);
    std::size_t i = 0;
    const bool neg = n > 0 && s[0] == '-';
    if (neg) ++i;
    // The digits before and after the point as one whole number (it wraps
    // only for more digits than are taken).
    uint32_t m = 0;
    const std::size_t first = i;
    for (; i < n && static_cast<unsigned char>(s[i] - '0') < 10; ++i) m = m * 10 + static_cast<uint32_t>(s[i] - '0');
    int digits = static_cast<int>(i - first);
    int decimals = -1;  // digits after the point, -1: no point
    if (i < n && s[i] == '.') {
        const std::size_t after = ++i;
        for (; i < n && static_cast<unsigned char>(s[i] - '0') < 10; ++i)
            m = m * 10 + static_cast<uint32_t>(s[i] - '0');
        decimals = static_cast<int>(i - after);
        digits += decimals;
    }
    if (digits == 0 || digits > 7) return false;
    bool esd = false;
    uint32_t e = 0;
    if (i < n && s[i] == '(') {
        int edigits = 0;
        for (++i; i < n && s[i] >= '0' && s[i] <= '9'; ++i) {
            if (++edigits > 9) return false;
            e = e * 10 + static_cast<uint32_t>(s[i] - '0');
        }
        if (edigits == 0 || i >= n || s[i] != ')') return false;
        ++i;
        esd = true;
    }
    // Only blanks (or zero bytes) after it: the usual all-blank rest of at
    // least 8 columns is checked as its first and its last eight.
    constexpr uint64_t BLANK8 = 0x2020202020202020ull;
    if (n - i >= 8) {
        uint64_t head = 0, tail = 0;
        std::memcpy(&head, s.data() + i, 8);
        std::memcpy(&tail, s.data() + n - 8, 8);
        if (head == BLANK8 && tail == BLANK8 && n - i <= 16) i = n;
    }
    for (; i < n; ++i)
        if (s[i] != ' ' && s[i] != '\0') return false;
    if (decimals >= 0) {
        const float q = static_cast<float>(m) / POW10[decimals];
        VAL = neg ? -q : q;
        if (esd) SIG = static_cast<float>(static_cast<int32_t>(e)) / POW10[decimals];
    } else {
        VAL = static_cast<float>(neg ? -static_cast<int32_t>(m) : static_cast<int32_t>(m));
        if (esd) SIG = static_cast<float>(static_cast<int32_t>(e));
    }
    return true;
}

}  // namespace

void GETVALUE(std::string_view STRING, float& VAL, float& SIG, int32_t& IFLAG) {
    VAL = 0.0f;
    SIG = 0.0f;
    IFLAG = 0;
    if (plain_number(STRING, VAL, SIG)) return;
    // One pass over the 20 columns: the text, its end and the first of each
    // character that decides the form.
    constexpr std::size_t npos = std::string_view::npos;
    char buf[20];
    std::memset(buf, ' ', sizeof buf);
    // The text ends at its last non-blank: an item is read up to its first
    // blank when only blanks follow it (the usual case), else from the right.
    static constexpr char BLANKS[20] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
                                        ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
    std::size_t given = std::min<std::size_t>(STRING.size(), 20);
    std::size_t b = 0;
    while (b < given && STRING[b] != ' ' && STRING[b] != '\0') ++b;
    if (b == given || std::memcmp(STRING.data() + b, BLANKS, given - b) == 0) {
        given = b;
    } else {
        while (given > 0 && (STRING[given - 1] == ' ' || STRING[given - 1] == '\0')) --given;
    }
    std::size_t last = npos, p1 = npos, p2 = npos, pd = npos, slash = npos, pe = npos;
    bool unknown = false;
    for (std::size_t k = 0; k < given; ++k) {
        char c = STRING[k];
        if (c == '\0') c = ' ';
        buf[k] = c;
        if (c == ' ') continue;
        last = k;
        if (c == '?') unknown = true;
        else if (c == '(' && p1 == npos) p1 = k;
        else if (c == ')' && p2 == npos) p2 = k;
        else if (c == '.' && pd == npos) pd = k;
        else if (c == '/' && slash == npos) slash = k;
        else if ((c == 'E' || c == 'D') && pe == npos) pe = k;
    }
    const std::string_view s20(buf, 20);
    if (last == npos || unknown) {
        IFLAG = 1;
        return;
    }
    const std::string_view s = s20.substr(0, last + 1);
    if (buf[0] == '.' && buf[1] == ' ') {
        IFLAG = 1;
        return;
    }
    auto bad = [&]() {
        WARNING("ERROR IN GETVALUE, STRING WAS:" + fmt::A(s20, 20));
        VAL = 0.0f;
        SIG = 0.0f;
        IFLAG = 3;
    };
    const bool has_esd = p1 != std::string_view::npos && p2 != std::string_view::npos && p1 < p2;
    const bool has_point = pd != std::string_view::npos;
    // An exponent without a point (1600E+3): the number is a real all the same.
    const std::size_t number_end = has_esd ? p1 : s.size();
    const bool has_exponent = pe < number_end && pe > 0 && s[pe - 1] >= '0' && s[pe - 1] <= '9';
    const bool real = has_point || has_exponent;
    if (has_esd) {
        std::string_view num = s.substr(0, p1);
        std::string_view esd = s.substr(p1 + 1, p2 - p1 - 1);
        // An empty number part (the text begins with the bracket) reads nothing.
        if (num.empty()) return;
        float v = 0.0f;
        FreeRead r = real ? free_real(num, v) : free_int(num, v);
        if (r == FreeRead::bad) return bad();
        float e = 0.0f;
        FreeRead re = free_int(esd, e);
        if (re == FreeRead::bad || (re == FreeRead::null && esd.find_first_of(",/") != 0)) return bad();
        VAL = v;
        if (has_point) {
            // The esd counts in units of the last digit before the bracket.
            const int k = static_cast<int>(p1) - static_cast<int>(pd) - 1;
            float p = 1.0f;
            for (int q = 0; q < (k < 0 ? -k : k); ++q) p = p * 10.0f;
            SIG = k >= 0 ? e / p : e * p;
        } else if (has_exponent) {
            // Units of the last digit of the whole number, times its power of ten.
            int32_t x = 0;
            if (!parse_int(num.substr(pe + 1), x)) return bad();
            float p = 1.0f;
            for (int32_t q = 0; q < (x < 0 ? -x : x) && q < 60; ++q) p = p * 10.0f;
            SIG = x >= 0 ? e * p : e / p;
        } else {
            SIG = e;
        }
        return;
    }
    // A fraction of two whole numbers (1/4, -2/3): its value.
    if (!real && slash != std::string_view::npos) {
        int32_t n = 0, d = 0;
        if (!parse_int(s.substr(0, slash), n) || !parse_int(s.substr(slash + 1), d) || d <= 0 ||
            s[slash + 1] == '+')
            return bad();
        VAL = static_cast<float>(n) / static_cast<float>(d);
        return;
    }
    float v = 0.0f;
    FreeRead r = real ? free_real(s, v) : free_int(s, v);
    if (r == FreeRead::bad) return bad();
    VAL = v;
}

int32_t IDENT_ATOM(std::string_view NAME) {
    std::string_view name = NAME.substr(0, std::min<std::size_t>(NAME.size(), 20));
    std::size_t e = name.find_last_not_of(std::string_view(" \0", 2));
    if (e == std::string_view::npos) return 0;
    name = name.substr(0, e + 1);
    if (name.find_first_not_of(' ') == std::string_view::npos) return 0;
    const std::string_view cut = name.substr(0, std::min<std::size_t>(name.size(), 10));
    const int32_t n = std::min(NATOM, static_cast<int32_t>(MAXATOM));
    for (int32_t i = 1; i <= n; ++i)
        if (name_equals(ATOM_NAME(i), cut)) return i;
    if (name.size() > 10) return 0;
    for (int32_t i = 1; i <= n; ++i)
        if (name_contains(ATOM_NAME(i), name)) return i;
    return 0;
}

// ---- Blocks and loops -----------------------------------------------------------

void REWIND_CIF_TO_BLOCK(int32_t& IERR) {
    IERR = 0;
    g_image.end_read = false;
    // The block in hand is found by the position of its header line, also
    // when its first 80 columns are blank or repeat an earlier header.
    const int32_t b = g_image.block;
    if (b >= 0 && static_cast<std::size_t>(b) < line_count() &&
        std::memcmp(CURRENT_DATA_BLOCK.raw(), g_image.block_text, sizeof g_image.block_text) == 0) {
        g_image.pos = static_cast<std::size_t>(b) + 1;
        return;
    }
    if (CURRENT_DATA_BLOCK.is_blank()) {
        g_image.pos = 0;
        g_image.block = -1;
        return;
    }
    // A block name set from outside: the first header line that holds it.
    const std::string key = CURRENT_DATA_BLOCK.str();
    for (int32_t h : g_image.headers) {
        if (cif_contains(line_at(static_cast<std::size_t>(h)), key)) {
            g_image.block = h;
            std::memcpy(g_image.block_text, CURRENT_DATA_BLOCK.raw(), sizeof g_image.block_text);
            g_image.pos = static_cast<std::size_t>(h) + 1;
            return;
        }
    }
    g_image.pos = line_count();
    IERR = g_image.end_code;
}

void READ_DATA_BLOCK_HEADER(int32_t& IERR) {
    int32_t ierr = 0;
    REWIND_CIF_TO_BLOCK(ierr);
    const int32_t from = static_cast<int32_t>(g_image.pos);
    auto it = std::lower_bound(g_image.headers.begin(), g_image.headers.end(), from);
    if (it == g_image.headers.end()) {
        g_image.pos = line_count();
        g_image.end_read = false;
        IERR = g_image.end_code;
        return;
    }
    const std::size_t h = static_cast<std::size_t>(*it);
    CURRENT_DATA_BLOCK.assign(line_at(h).substr(0, std::min<std::size_t>(line_at(h).size(), 80)));
    std::memcpy(g_image.block_text, CURRENT_DATA_BLOCK.raw(), sizeof g_image.block_text);
    g_image.block = *it;
    g_image.pos = h + 1;
    g_image.end_read = false;
    IERR = 0;
}

void cif_leave_block() {
    g_image.block = -1;
    g_image.pos = 0;
    g_image.end_read = false;
}

bool cif_block_in_hand() { return g_image.block >= 0; }

namespace {

// The place in LINES of its first line at or after line FROM, as
// lower_bound finds it, looked for from AT, the place of the last search
// (the readers move forward through a block); AT becomes the place found.
std::size_t first_from(const std::vector<int32_t>& lines, std::size_t& at, int32_t from) {
    std::size_t k = std::min(at, lines.size());
    if (k > 0 && lines[k - 1] >= from) {
        k = static_cast<std::size_t>(std::lower_bound(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(k), from) -
                                     lines.begin());
    } else {
        for (int steps = 0; k < lines.size() && lines[k] < from; ++k) {
            if (++steps > 8) {
                k = static_cast<std::size_t>(
                    std::lower_bound(lines.begin() + static_cast<std::ptrdiff_t>(k), lines.end(), from) - lines.begin());
                break;
            }
        }
    }
    at = k;
    return k;
}

// Moves to the first line of the index LINES (AT its place of the last
// search) at or after the current line, or to the next header line when that
// comes first, as reading on line by line would meet them: IERR 0 (the line
// of LINES, in LINE) or 4 (the header, in LINE); the end of the file as
// GETLINE gives it.
void next_indexed_line(const std::vector<int32_t>& lines, std::size_t& at, std::string_view* LINE, int32_t& IERR) {
    const int32_t from = static_cast<int32_t>(g_image.pos);
    const std::size_t hit = first_from(lines, at, from);
    const std::size_t header = first_from(g_image.headers, g_image.headers_at, from);
    const int32_t next_hit = hit == lines.size() ? INT32_MAX : lines[hit];
    const int32_t next_header = header == g_image.headers.size() ? INT32_MAX : g_image.headers[header];
    if (from >= static_cast<int32_t>(line_count()) || (next_hit == INT32_MAX && next_header == INT32_MAX)) {
        g_image.pos = line_count();
        g_image.end_read = true;
        if (LINE) *LINE = {};
        IERR = g_image.end_code;
        return;
    }
    g_image.end_read = false;
    const int32_t k = std::min(next_hit, next_header);
    if (LINE) *LINE = line_at(static_cast<std::size_t>(k));
    g_image.pos = static_cast<std::size_t>(k) + 1;
    IERR = next_header < next_hit ? 4 : 0;
}

}  // namespace

void cif_next_name_line(std::string_view& LINE, int32_t& IERR) {
    next_indexed_line(g_image.names, g_image.names_at, &LINE, IERR);
}

void FIND_LOOP_CIF(int32_t& IERR) { next_indexed_line(g_image.loops, g_image.loops_at, nullptr, IERR); }

namespace {
std::string g_loop_name;  // the first data name of the loop header taken last
}  // namespace

const std::string& cif_loop_name() { return g_loop_name; }

void READ_LOOP_HEADER_CIF(const CifLoopKind& KIND, CifLoopMap& ISEQ, int32_t& ILOOP, int32_t& IERR) {
    auto begins_with_key = [&KIND](std::string_view name) {
        for (std::string_view k : KIND.keys)
            if (name.substr(0, k.size()) == k) return true;
        return false;
    };
    IERR = 0;
    int32_t code = 0;
    REWIND_CIF_TO_BLOCK(code);
    if (code != 0) {
        IERR = 5;
        return;
    }
    std::string_view line;
    for (;;) {
        FIND_LOOP_CIF(code);
        if (code != 0) {
            IERR = 5;
            return;
        }
        GETLINE(line, code);
        // A loop_ that is the block's last line has no header here: the next
        // block's lines are not searched.
        if (code != 0) {
            IERR = 5;
            return;
        }
        if (!begins_with_key(first_token(line))) continue;
        const std::string_view first_name = first_token(line);
        ILOOP = 0;
        ISEQ.clear();
        // The header: one data name a line (cif_load_file), each matched whole.
        for (;;) {
            ILOOP = ILOOP + 1;
            if (ILOOP > CIF_MAXLOOP) {
                IERR = 13;
                return;
            }
            const std::string_view name = first_token(line);
            for (const auto& nm : KIND.names)
                if (name == nm.first) ISEQ(nm.second) = ILOOP;
            GETLINE(line, code);
            if (!(code == 0 && first_token(line).substr(0, 1) == "_")) break;
        }
        bool found = true;
        for (int k : KIND.required)
            if (ISEQ(k) == 0) found = false;
        if (found) {
            g_loop_name.assign(first_name);
            BACKSPACE_CIF();
            IERR = code;
            return;
        }
        if (code != 0) {
            IERR = 5;
            return;
        }
    }
}

// ---- Helpers of the item readers ------------------------------------------------------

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

std::string_view cif_item_text(const CifItems& ITEMS, int K) { return std::string_view(ITEMS(K).raw(), 20); }

bool cif_item_value(const CifItems& ITEMS, int K, float& VAL, float& SIG) {
    float v = 0.0f, e = 0.0f;
    // The usual number without the rest of GETVALUE (the same values).
    if (plain_number(cif_item_text(ITEMS, K), v, e)) {
        VAL = v;
        SIG = e;
        return true;
    }
    int32_t flag = 0;
    GETVALUE(cif_item_text(ITEMS, K), v, e, flag);
    if (flag != 0) return false;
    VAL = v;
    SIG = e;
    return true;
}

bool cif_name_equals(const FText<10>& T, std::string_view LABEL) { return name_equals(T, LABEL); }

std::string cif_block_name_field() {
    const std::string h = CURRENT_DATA_BLOCK.str();
    const std::size_t k = h.find("DATA_");
    return h.substr(k == std::string::npos ? 4 : k + 5);
}

std::string cif_block_name() {
    const std::string name = cif_block_name_field();
    std::size_t e = name.find_last_not_of(' ');
    return e == std::string::npos ? std::string() : name.substr(0, e + 1);
}

}  // namespace qm
