// Fortran edit descriptors for output, with gfortran's behaviour, and the
// fixed-field and free-form reads of typed answers. Every routine that prints
// a number goes through these; nothing else formats numbers.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qm::fmt {

// Iw: integer right-aligned in w columns; w asterisks when too wide.
std::string I(long long v, int w);
// Iw.m: at least m digits, zero-filled on the left.
std::string I(long long v, int w, int m);
// Fw.d: real rounded to d decimals, right-aligned in w columns. The leading
// zero of |v| < 1 is dropped only when the field has no room for it.
// NaN and infinities as gfortran prints them.
std::string F(double v, int w, int d);
// Ew.d: exponent form, 0.ddddE+xx, in w columns.
std::string E(double v, int w, int d);
// Aw: a text in w columns: a longer text gives its first w characters, a
// shorter one is preceded by blanks.
std::string A(std::string_view s, int w);
// nX: n blanks.
std::string X(int n);

// The same descriptors appended to a record under construction, without a
// text of their own per field.
void append_I(std::string& out, long long v, int w);
void append_I(std::string& out, long long v, int w, int m);
void append_F(std::string& out, double v, int w, int d);
void append_E(std::string& out, double v, int w, int d);
void append_A(std::string& out, std::string_view s, int w);
void append_X(std::string& out, int n);

// F and I written in place, for the rows of long reports built in one
// buffer: exactly w characters at P (none when w <= 0), the text F or I
// gives; returns P + w. A real that is a float (as the records hold them)
// with at most 12 decimals is scaled and rounded in double arithmetic,
// which is exact for it.
char* put_F(char* p, double v, int w, int d);
char* put_I(char* p, long long v, int w);

// A record built field by field, left to right, as a formatted WRITE
// composes it: Record r; r.X(2).F(p, 9, 3).I(n, 3); then r.str().
class Record {
public:
    Record& I(long long v, int w) { append_I(buf_, v, w); return *this; }
    Record& I(long long v, int w, int m) { append_I(buf_, v, w, m); return *this; }
    Record& F(double v, int w, int d) { append_F(buf_, v, w, d); return *this; }
    Record& E(double v, int w, int d) { append_E(buf_, v, w, d); return *this; }
    Record& A(std::string_view s, int w) { append_A(buf_, s, w); return *this; }
    Record& X(int n) { append_X(buf_, n); return *this; }
    // A text at its own length (a quoted string of a layout).
    Record& text(std::string_view s) { buf_.append(s); return *this; }
    const std::string& str() const { return buf_; }
    void clear() { buf_.clear(); }

private:
    std::string buf_;
};

// Text up to its last non-blank character.
std::string trim_right(std::string_view s);
// Upper-cases the letters a to z, nothing else.
std::string upper(std::string_view s);

// Fixed-field read of `count` numeric fields of width `width` from column 1
// (layouts such as 3F10.0 or 2F10.0): blanks within a field are ignored, a
// field of blanks is 0, a comma ends a field early (the next field starts
// after it), a number without a decimal point is a whole number; exponents
// (1.5E2, 1.5D2, 1.5+2) are taken. Columns beyond the text read as blanks.
// Returns false when a field cannot be read (out is then partly written).
bool read_fixed_reals(std::string_view text, int count, int width, float* out);

// Free-form read: items separated by blanks, commas or tabs; a slash or the
// end of the line ends the list; an item may be quoted with ' or " (a doubled
// quote inside stands for one). Null values (empty items between commas) are
// skipped.
std::vector<std::string> free_items(std::string_view text);
// The first free-form item: empty when there is none, when the text starts
// with a comma (a null value) or, if `slash_ends`, with a slash. File names may
// hold '/' since it is the path separator here, so `slash_ends` is false for
// them; a name then ends at a blank, tab or comma, or is quoted.
std::string first_free_item(std::string_view text, bool slash_ends = true);
// Free-form read of one integer (the first item; the rest is ignored). False
// when there is no item (empty text, a leading slash or a null value) or it is
// not an integer within 32 bits (letters, a decimal point, quotes).
bool read_free_int(std::string_view text, int& out);
// Free-form read of up to MAX integers into OUT, entry k from the k-th item.
// A null value (a leading comma, or nothing between two commas) leaves its
// entry as it was, and so do the entries after the end of the list. False
// when an item is not an integer within 32 bits (letters, a decimal point,
// quotes, too many digits).
bool read_free_int_list(std::string_view text, int32_t* out, int max);
// Free-form read of reals; returns the number read before the list ended or
// an unreadable item (stored in *ok = false).
int read_free_reals(std::string_view text, float* out, int max, bool* ok = nullptr);

}  // namespace qm::fmt
