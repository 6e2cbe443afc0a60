// Values with standard uncertainties: GETVALUE reads value(esd), fractions,
// exponents and the unknown marks from the whole text of an item (a long
// number such as -1.1783946138565258E-17 is read to its end), through a
// one-pass reader of the usual numbers (plain_number) and the general reading
// of every other form; cif_item_value reads an item of a row. Writes only its
// results, and GETVALUE's WARNING to the console and user log.
#include "ciflib/cif_scanner.hpp"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstring>

#include "ciflib/cif_numbers.hpp"
#include "common/fortran_format.hpp"
#include "common/ftext.hpp"
#include "console/console.hpp"

namespace qm {

namespace {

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
    // The number as from_chars reads it: no plus sign, E for the exponent
    // (a text of any length; the usual ones fit the buffer on the stack).
    char small[48];
    std::string large;
    const std::size_t need = mant_end + exp.size() + 2;
    char* buf = small;
    if (need > sizeof small) {
        large.resize(need);
        buf = large.data();
    }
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

// True when S holds only blanks or zero bytes from column FROM (0-based) on.
// A rest of blanks is checked in words of eight bytes, the last one ending
// with the text (20 blanks of a row's item: three words).
bool blank_from(std::string_view s, std::size_t from) {
    constexpr uint64_t BLANK8 = 0x2020202020202020ull;
    const std::size_t n = s.size();
    if (from < n && n - from >= 8) {
        bool blank = true;
        uint64_t w = 0;
        for (std::size_t k = from; k + 8 < n && blank; k += 8) {
            std::memcpy(&w, s.data() + k, 8);
            blank = w == BLANK8;
        }
        std::memcpy(&w, s.data() + n - 8, 8);
        if (blank && w == BLANK8) return true;
    }
    for (std::size_t k = from; k < n; ++k)
        if (!is_text_blank(s[k])) return false;
    return true;
}

// The usual numeric item in one pass: an optional minus, at most 7 digits
// with at most one point, an optional esd of 1 to 9 digits in brackets, all
// within the first 20 columns, then only blanks (or zero bytes) to the end
// of the text. True with VAL and SIG set exactly as the general reading
// below sets them (the same exact quotient of the digits by a power of ten,
// the esd in units of the last decimal); false for any other text, which
// the general reading takes. Against the general reading alone
// (tests/ciflib/plain_forms_test.cpp and the getvalue fuzz target hold the
// two against each other): READ CIF of bench/gen_pminus1_series.py's 500
// blocks of 200 atoms, cif_item_value and GETVALUE take 63.2 million
// instructions instead of 186.1 million; bench_cif_read's series, 120.6
// million instead of 351.1 million (callgrind).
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
        if (!is_text_blank(s[i])) return false;
    // A row's item is 40 columns: the rest beyond the 20 must be blank too.
    if (s.size() > n && !blank_from(s, n)) return false;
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

// Every form plain_number does not take (and the usual ones too: VAL and SIG
// are set as plain_number sets them), from a text of any length.
void general_value(std::string_view STRING, float& VAL, float& SIG, int32_t& IFLAG) {
    VAL = 0.0f;
    SIG = 0.0f;
    IFLAG = 0;
    constexpr std::size_t npos = std::string_view::npos;
    // The text ends at its last non-blank: an item is read up to its first
    // blank when only blanks follow it (the usual case), else from the right.
    std::size_t given = STRING.size();
    std::size_t b = 0;
    while (b < given && !is_text_blank(STRING[b])) ++b;
    if (blank_from(STRING, b)) {
        given = b;
    } else {
        while (given > 0 && is_text_blank(STRING[given - 1])) --given;
    }
    // One pass over the text: its characters (zero bytes as blanks) in a
    // field of at least 20 columns, its end and the first of each character
    // that decides the form.
    const std::size_t width = std::max<std::size_t>(given, 20);
    char small[64];
    std::string large;
    char* buf = small;
    if (width > sizeof small) {
        large.resize(width);
        buf = large.data();
    }
    std::memset(buf, ' ', width);
    std::size_t last = npos, p1 = npos, p2 = npos, pd = npos, slash = npos, pe = npos;
    bool unknown = false;
    for (std::size_t k = 0; k < given; ++k) {
        const char c = text_char(STRING[k]);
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
    // The text as the warning shows it: in 20 columns, or whole when longer.
    const std::string_view field(buf, width);
    if (last == npos || unknown) {
        IFLAG = 1;
        return;
    }
    const std::string_view s = field.substr(0, last + 1);
    if (buf[0] == '.' && buf[1] == ' ') {
        IFLAG = 1;
        return;
    }
    auto bad = [&]() {
        WARNING("ERROR IN GETVALUE, STRING WAS:" + fmt::A(field, static_cast<int>(width)));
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
    // A comma in the number (a decimal comma, 5,431) would end a free-form
    // read at the whole part: such a text is not read at all.
    if (s.substr(0, number_end).find(',') != std::string_view::npos) return bad();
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
        if (has_point && has_exponent && pe > pd) {
            // 1.5E-4(2): the esd counts in units of the mantissa's last digit,
            // times the power of ten (2E-5), not of the exponent's last digit.
            int32_t x = 0;
            if (!parse_int(num.substr(pe + 1), x)) return bad();
            const int32_t net = x - (static_cast<int32_t>(pe) - static_cast<int32_t>(pd) - 1);
            float p = 1.0f;
            for (int32_t q = 0; q < (net < 0 ? -net : net) && q < 60; ++q) p = p * 10.0f;
            SIG = net >= 0 ? e * p : e / p;
        } else if (has_point) {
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

}  // namespace

void GETVALUE(std::string_view STRING, float& VAL, float& SIG, int32_t& IFLAG) {
    VAL = 0.0f;
    SIG = 0.0f;
    IFLAG = 0;
    if (plain_number(STRING, VAL, SIG)) return;
    general_value(STRING, VAL, SIG, IFLAG);
}

bool cif_value_fast(std::string_view STRING, float& VAL, float& SIG) { return plain_number(STRING, VAL, SIG); }

void cif_value_general(std::string_view STRING, float& VAL, float& SIG, int32_t& IFLAG) {
    general_value(STRING, VAL, SIG, IFLAG);
}

bool cif_item_value(const CifItems& ITEMS, int K, float& VAL, float& SIG) {
    float v = 0.0f, e = 0.0f;
    // The whole item: a number is not cut to the 20 columns of a label.
    const std::string_view item(ITEMS(K).raw(), CIF_ITEM_LENGTH);
    // The usual number without the rest of GETVALUE (the same values).
    if (plain_number(item, v, e)) {
        VAL = v;
        SIG = e;
        return true;
    }
    int32_t flag = 0;
    GETVALUE(item, v, e, flag);
    if (flag != 0) return false;
    VAL = v;
    SIG = e;
    return true;
}

}  // namespace qm
