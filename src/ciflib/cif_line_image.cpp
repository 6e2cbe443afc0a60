// The line image of the data file: the file read once into memory, upper
// case, split into the accepted lines GETLINE returns (comments blanked, text
// fields passed over, every data name of a loop header on a line of its own),
// with the indices of header, loop_ and data-name lines; GETLINE and
// BACKSPACE_CIF step through it. Writes the line image (cif_image.hpp).
#include "ciflib/cif_scanner.hpp"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include <sys/stat.h>

#include "ciflib/cif_image.hpp"

namespace qm {

namespace cifscan {
LineImage g_image;
}  // namespace cifscan

using namespace cifscan;

namespace {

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

}  // namespace qm
