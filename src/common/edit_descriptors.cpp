// The output edit descriptors I, F, E, A and X (see fortran_format.hpp).
// A real is rounded exactly, on its binary value with ties to even, as
// gfortran rounds: the value m * 2^e is scaled by a power of ten in 128-bit
// integers and rounded once; values whose scaled form does not fit take an
// exact decimal expansion in many-digit arithmetic. No printf is involved.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "common/fields_in_place.hpp"
#include "common/fortran_format.hpp"
#include "common/ftext.hpp"

namespace qm::fmt {

namespace {

using u128 = unsigned __int128;
using namespace digits;

// 10^t as a 128-bit integer, t = 0..38.
u128 pow10_128(int t) {
    u128 r = 1;
    for (; t >= 19; t -= 19) r *= POW10[19];
    return r * POW10[t];
}

// The finite a >= 0 as m * 2^e with m an integer below 2^53.
void split(double a, uint64_t& m, int& e) {
    uint64_t bits = 0;
    std::memcpy(&bits, &a, sizeof bits);
    const int biased = static_cast<int>((bits >> 52) & 0x7FF);
    m = bits & ((1ULL << 52) - 1);
    if (biased == 0) {
        e = -1074;  // subnormal
    } else {
        m |= 1ULL << 52;
        e = biased - 1075;
    }
}

// The binary exponent E with 2^(E-1) <= a < 2^E, for finite a > 0.
int binary_exponent(double a) {
    uint64_t m = 0;
    int e = 0;
    split(a, m, e);
    return e + 64 - __builtin_clzll(m);
}

// q = round(n / 2^s), ties to even.
u128 shift_round(u128 n, int s) {
    if (s <= 0) return n;
    if (s >= 128) return 0;
    const u128 q = n >> s;
    const u128 r = n - (q << s);
    const u128 half = static_cast<u128>(1) << (s - 1);
    return (r > half || (r == half && (q & 1) != 0)) ? q + 1 : q;
}

// q = round(n / d), ties to even.
u128 divide_round(u128 n, u128 d) {
    const u128 q = n / d;
    const u128 r = n - q * d;
    const u128 twice = r << 1;  // r < d < 2^127
    return (twice > d || (twice == d && (q & 1) != 0)) ? q + 1 : q;
}

// Q = round(a * 10^p) for finite a >= 0 and -38 <= p <= 19, when the exact
// arithmetic fits 128 bits and Q fits 64; false otherwise.
bool scaled_round(double a, int p, uint64_t& Q) {
    if (a == 0.0) {
        Q = 0;
        return true;
    }
    uint64_t m = 0;
    int e = 0;
    split(a, m, e);
    u128 q = 0;
    if (p >= 0) {
        const u128 n = static_cast<u128>(m) * POW10[p];  // below 2^117
        if (e >= 0) {
            if (e > 63 || (n >> (64 - e)) != 0) return false;
            q = n << e;
        } else {
            q = -e >= 118 ? 0 : shift_round(n, -e);  // n < 2^117: rounds to 0
        }
    } else {
        if (p < -38) return false;
        const u128 d = pow10_128(-p);
        if (e >= 0) {
            if (e > 74) return false;
            q = divide_round(static_cast<u128>(m) << e, d);
        } else {
            const int s = -e;
            if (s >= 127 || (d >> (126 - s)) != 0) return false;
            q = divide_round(m, d << s);
        }
    }
    if ((q >> 64) != 0) return false;
    Q = static_cast<uint64_t>(q);
    return true;
}

// The decimal digits of Q (at least one).
std::string_view digits_of(uint64_t Q, char (&buf)[24]) {
    char* p = buf + sizeof buf;
    do {
        *--p = static_cast<char>('0' + Q % 10);
        Q /= 10;
    } while (Q != 0);
    return std::string_view(p, static_cast<std::size_t>(buf + sizeof buf - p));
}

// The exact decimal expansion of a finite a > 0: a = 0.D * 10^P with D the
// digits without leading or trailing zeros. Many-digit arithmetic in base
// 10^9; only for values the 128-bit path cannot take.
struct Expansion {
    std::string D;
    int P = 0;
};
Expansion expand(double a) {
    uint64_t m = 0;
    int e = 0;
    split(a, m, e);
    while ((m & 1) == 0) {
        m >>= 1;
        ++e;
    }
    // N = m * 2^e (e >= 0) or m * 5^-e (e < 0), limbs of 10^9, least first.
    uint32_t limbs[130] = {};
    int n = 0;
    for (uint64_t t = m; t != 0; t /= 1000000000ULL) limbs[n++] = static_cast<uint32_t>(t % 1000000000ULL);
    auto multiply = [&](uint32_t f) {
        uint64_t carry = 0;
        for (int k = 0; k < n; ++k) {
            const uint64_t v = static_cast<uint64_t>(limbs[k]) * f + carry;
            limbs[k] = static_cast<uint32_t>(v % 1000000000ULL);
            carry = v / 1000000000ULL;
        }
        while (carry != 0) {
            limbs[n++] = static_cast<uint32_t>(carry % 1000000000ULL);
            carry /= 1000000000ULL;
        }
    };
    for (int k = e; k > 0; k -= 29) multiply(1u << (k < 29 ? k : 29));
    for (int k = -e; k > 0; k -= 13) {
        uint32_t f = 1;
        for (int j = 0; j < (k < 13 ? k : 13); ++j) f *= 5;
        multiply(f);
    }
    Expansion x;
    char buf[24];
    x.D.assign(digits_of(limbs[n - 1], buf));
    for (int k = n - 2; k >= 0; --k) {
        const std::string_view d = digits_of(limbs[k], buf);
        x.D.append(9 - d.size(), '0');
        x.D.append(d);
    }
    // Digits before the point: all of N's, less the -e decimals of 5^-e form.
    x.P = static_cast<int>(x.D.size()) + (e < 0 ? e : 0);
    while (!x.D.empty() && x.D.back() == '0') x.D.pop_back();
    return x;
}

// The digits of round(0.D * 10^keep) (empty for zero): the first KEEP digits
// of D, rounded on the rest with ties to even.
std::string round_digits(const Expansion& x, int keep) {
    if (keep < 0) return std::string();
    std::string q = x.D.substr(0, static_cast<std::size_t>(keep));
    if (static_cast<int>(q.size()) < keep) q.append(static_cast<std::size_t>(keep) - q.size(), '0');
    if (keep < static_cast<int>(x.D.size())) {
        const char next = x.D[static_cast<std::size_t>(keep)];
        const bool rest = keep + 1 < static_cast<int>(x.D.size());  // D has no trailing zeros
        const bool odd = !q.empty() && ((q.back() - '0') & 1) != 0;
        if (next > '5' || (next == '5' && (rest || odd))) {
            int k = static_cast<int>(q.size()) - 1;
            while (k >= 0 && q[static_cast<std::size_t>(k)] == '9') q[static_cast<std::size_t>(k--)] = '0';
            if (k < 0) q.insert(q.begin(), '1');
            else ++q[static_cast<std::size_t>(k)];
        }
    }
    const std::size_t nz = q.find_first_not_of('0');
    return nz == std::string::npos ? std::string() : q.substr(nz);
}

void append_stars(std::string& out, int w) {
    if (w > 0) out.append(static_cast<std::size_t>(w), '*');
}

// TEXT right-aligned in w columns, or w asterisks when it is longer.
void append_right(std::string& out, std::string_view text, int w) {
    if (w <= 0) return;
    if (static_cast<int>(text.size()) > w) {
        append_stars(out, w);
        return;
    }
    out.append(static_cast<std::size_t>(w) - text.size(), ' ');
    out.append(text);
}

// gfortran's text for NaN and the infinities in a field of width w.
void append_nonfinite(std::string& out, double v, int w) {
    if (std::isnan(v)) {
        if (w >= 3) append_right(out, "NaN", w);
        else append_stars(out, w);
    } else if (v > 0) {
        if (w >= 8) append_right(out, "Infinity", w);
        else if (w >= 3) append_right(out, "Inf", w);
        else append_stars(out, w);
    } else {
        if (w >= 9) append_right(out, "-Infinity", w);
        else if (w >= 4) append_right(out, "-Inf", w);
        else append_stars(out, w);
    }
}

// The F text of the rounded scaled integer Q (its digits, "" for zero) with
// d decimals, right-aligned in w columns: sign, integer part, point,
// decimals; the zero before the point of a value below 1 is dropped only
// when the field has no room for it (never when d is 0: it is the only digit).
void append_F_digits(std::string& out, bool neg, std::string_view q, int w, int d) {
    const std::size_t nq = q.size();
    const std::size_t nd = static_cast<std::size_t>(d);
    const std::size_t lead = nq > nd ? nq - nd : 0;  // digits before the point
    std::size_t len = (neg ? 1 : 0) + (lead ? lead : 1) + 1 + nd;
    const bool drop_zero = lead == 0 && d > 0 && len > static_cast<std::size_t>(w);
    if (drop_zero) --len;
    if (w <= 0 || len > static_cast<std::size_t>(w)) {
        append_stars(out, w);
        return;
    }
    out.append(static_cast<std::size_t>(w) - len, ' ');
    if (neg) out += '-';
    if (lead) out.append(q.substr(0, lead));
    else if (!drop_zero) out += '0';
    out += '.';
    if (nq < nd) out.append(nd - nq, '0');
    out.append(q.substr(lead));
}

// The usual F field: a value whose exact m * 2^e (m odd) scaled by 10^d fits
// 64 bits, in a field of at most 40 columns. The rounding is that of
// scaled_round, the layout that of put_F_scaled; the field is built in place
// and appended once. False when the value needs the general path.
bool append_F_short(std::string& out, bool neg, double a, int w, int d) {
    if (w > 40 || d > 19) return false;
    uint64_t Q = 0;
    if (a != 0.0) {
        uint64_t m = 0;
        int e = 0;
        split(a, m, e);
        const int tz = __builtin_ctzll(m);
        m >>= tz;
        e += tz;
        uint64_t n = 0;
        if (__builtin_mul_overflow(m, POW10[d], &n)) return false;
        if (e >= 0) {
            if (e > 63 || n > (~0ULL >> e)) return false;
            Q = n << e;
        } else {
            const int s = -e;
            if (s > 63) return false;
            const uint64_t q = n >> s, r = n & ((1ULL << s) - 1), half = 1ULL << (s - 1);
            Q = (r > half || (r == half && (q & 1) != 0)) ? q + 1 : q;
        }
    }
    char buf[40];
    put_F_scaled(buf, neg, Q, w, d);
    out.append(buf, static_cast<std::size_t>(w));
    return true;
}

// put_F for the values the float shortcut does not take.
[[gnu::noinline]] char* put_F_general(char* p, double v, int w, int d) {
    if (w <= 0) return p;
    std::string s;
    append_F(s, v, w, d);
    std::memcpy(p, s.data(), static_cast<std::size_t>(w));
    return p + w;
}

}  // namespace

char* put_F(char* p, double v, int w, int d) {
    uint64_t Q = 0;
    // NaN and the infinities are no floats of float_scaled_round.
    if (w > 0 && w <= 40 && float_scaled_round(std::fabs(v), d, Q)) {
        put_F_scaled(p, std::signbit(v), Q, w, d);
        return p + w;
    }
    return put_F_general(p, v, w, d);
}

char* put_I(char* p, long long v, int w) {
    if (w <= 0) return p;
    const unsigned long long a = v < 0 ? 0ULL - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
    int nd = 1;
    while (nd < 20 && a >= POW10[nd]) ++nd;
    const int len = nd + (v < 0 ? 1 : 0);
    if (len > w) {
        std::memset(p, '*', static_cast<std::size_t>(w));
        return p + w;
    }
    fill_blanks(p, w);
    char* q = put_digits(p + w, a, 1);
    if (v < 0) *--q = '-';
    return p + w;
}

void append_I(std::string& out, long long v, int w) { append_I(out, v, w, 1); }

void append_I(std::string& out, long long v, int w, int m) {
    if (w <= 0) return;
    if (m == 0 && v == 0) {
        out.append(static_cast<std::size_t>(w), ' ');
        return;
    }
    char buf[24];
    const unsigned long long a = v < 0 ? 0ULL - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
    char* p = buf + sizeof buf;
    for (unsigned long long t = a; p == buf + sizeof buf || t != 0; t /= 10) *--p = static_cast<char>('0' + t % 10);
    const std::size_t nd = static_cast<std::size_t>(buf + sizeof buf - p);
    const std::size_t zeros = m > 0 && static_cast<std::size_t>(m) > nd ? static_cast<std::size_t>(m) - nd : 0;
    const std::size_t len = (v < 0 ? 1 : 0) + zeros + nd;
    if (len > static_cast<std::size_t>(w)) {
        append_stars(out, w);
        return;
    }
    out.append(static_cast<std::size_t>(w) - len, ' ');
    if (v < 0) out += '-';
    out.append(zeros, '0');
    out.append(p, nd);
}

void append_F(std::string& out, double v, int w, int d) {
    if (!std::isfinite(v)) {
        append_nonfinite(out, v, w);
        return;
    }
    if (d < 0) d = 0;
    const bool neg = std::signbit(v);
    const double a = std::fabs(v);
    // At least w + 1 digits before the point can never fit.
    if (w <= 0 || (w <= 22 && a >= DPOW10[w])) {
        append_stars(out, w);
        return;
    }
    if (append_F_short(out, neg, a, w, d)) return;
    uint64_t Q = 0;
    if (d <= 19 && scaled_round(a, d, Q)) {
        char buf[24];
        const std::string_view q = Q == 0 ? std::string_view() : digits_of(Q, buf);
        append_F_digits(out, neg, q, w, d);
        return;
    }
    if (a == 0.0) {
        append_F_digits(out, neg, std::string_view(), w, d);
        return;
    }
    const Expansion x = expand(a);
    append_F_digits(out, neg, round_digits(x, x.P + d), w, d);
}

void append_E(std::string& out, double v, int w, int d) {
    if (!std::isfinite(v)) {
        append_nonfinite(out, v, w);
        return;
    }
    if (d < 0) d = 0;
    const bool neg = std::signbit(v);
    const double a = std::fabs(v);
    // Significant digits kept (one at least, to place the exponent).
    const int nd = d > 0 ? d : 1;
    std::string digits;  // nd digits of the mantissa
    int ex = 0;          // the value is 0.digits * 10^ex
    if (a == 0.0) {
        digits.assign(static_cast<std::size_t>(nd), '0');
    } else {
        bool done = false;
        if (nd <= 18) {
            const int be = binary_exponent(a);
            int k = static_cast<int>(std::floor((be - 1) * 0.30102999566398120)) + 1;
            for (int tries = 0; tries < 4 && !done; ++tries) {
                uint64_t Q = 0;
                if (nd - k > 19 || !scaled_round(a, nd - k, Q)) break;
                if (Q < POW10[nd - 1]) {
                    --k;
                } else if (Q > POW10[nd]) {
                    ++k;
                } else {
                    if (Q == POW10[nd]) {  // rounded up to the next power of ten
                        Q = POW10[nd - 1];
                        ++k;
                    }
                    char buf[24];
                    digits.assign(digits_of(Q, buf));
                    ex = k;
                    done = true;
                }
            }
        }
        if (!done) {
            const Expansion x = expand(a);
            digits = round_digits(x, nd);
            ex = x.P;
            if (static_cast<int>(digits.size()) > nd) {  // 99.96 -> 100.0
                digits.resize(static_cast<std::size_t>(nd));
                ++ex;
            }
        }
    }
    if (d == 0) digits.clear();
    const int ae = ex < 0 ? -ex : ex;
    // [-]0.digits then E+dd, or +ddd for a three-digit exponent.
    std::size_t len = (neg ? 1 : 0) + 2 + digits.size() + 4;
    const bool drop_zero = len > static_cast<std::size_t>(w > 0 ? w : 0);
    if (drop_zero) --len;
    if (w <= 0 || ae > 999 || len > static_cast<std::size_t>(w)) {
        append_stars(out, w);
        return;
    }
    out.append(static_cast<std::size_t>(w) - len, ' ');
    if (neg) out += '-';
    if (!drop_zero) out += '0';
    out += '.';
    out.append(digits);
    if (ae <= 99) out += 'E';
    out += ex < 0 ? '-' : '+';
    if (ae > 99) out += static_cast<char>('0' + ae / 100);
    out += static_cast<char>('0' + ae / 10 % 10);
    out += static_cast<char>('0' + ae % 10);
}

void append_A(std::string& out, std::string_view s, int w) {
    if (w <= 0) return;
    const std::size_t start = out.size();
    if (static_cast<int>(s.size()) >= w) {
        out.append(s.substr(0, static_cast<std::size_t>(w)));
    } else {
        out.append(static_cast<std::size_t>(w) - s.size(), ' ');
        out.append(s);
    }
    // A never-written text holds zero bytes; they print as blanks.
    for (std::size_t k = start; k < out.size(); ++k) out[k] = text_char(out[k]);
}

void append_X(std::string& out, int n) {
    if (n > 0) out.append(static_cast<std::size_t>(n), ' ');
}

std::string I(long long v, int w) {
    std::string s;
    append_I(s, v, w);
    return s;
}

std::string I(long long v, int w, int m) {
    std::string s;
    append_I(s, v, w, m);
    return s;
}

std::string F(double v, int w, int d) {
    std::string s;
    append_F(s, v, w, d);
    return s;
}

std::string E(double v, int w, int d) {
    std::string s;
    append_E(s, v, w, d);
    return s;
}

std::string A(std::string_view s, int w) {
    std::string r;
    append_A(r, s, w);
    return r;
}

std::string X(int n) { return std::string(n > 0 ? static_cast<std::size_t>(n) : 0, ' '); }

}  // namespace qm::fmt
