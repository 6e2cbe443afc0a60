// The digits of the in-place F and I writers (put_F, put_I in
// fortran_format.hpp), inline so that a field whose width and decimals are
// known when compiled is written by straight code: put_F<W, D> and put_I<W>
// for the long reports that write many such fields (the F fields with room
// for all their digits as one word, from the tables of FIELD_PARTS).
#pragma once
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "common/fortran_format.hpp"

namespace qm::fmt {

namespace digits {

// 10^k, exact, for k = 0..19 (integers) and k = 0..22 (doubles).
inline constexpr uint64_t POW10[20] = {1ULL, 10ULL, 100ULL, 1000ULL, 10000ULL, 100000ULL, 1000000ULL,
                                       10000000ULL, 100000000ULL, 1000000000ULL, 10000000000ULL,
                                       100000000000ULL, 1000000000000ULL, 10000000000000ULL,
                                       100000000000000ULL, 1000000000000000ULL, 10000000000000000ULL,
                                       100000000000000000ULL, 1000000000000000000ULL,
                                       10000000000000000000ULL};
inline constexpr double DPOW10[23] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                      1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// "00" to "99".
inline constexpr char DIGIT_PAIRS[201] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// The decimal digits of Q written leftwards from END, at least MIN of them
// (zeros in front); returns the first digit written.
template <typename U>
inline char* put_digits(char* end, U Q, int min) {
    char* p = end;
    while (Q >= 100) {
        const unsigned r = static_cast<unsigned>(Q % 100);
        Q /= 100;
        p -= 2;
        std::memcpy(p, DIGIT_PAIRS + 2 * r, 2);
    }
    if (Q >= 10) {
        p -= 2;
        std::memcpy(p, DIGIT_PAIRS + 2 * Q, 2);
    } else if (Q != 0) {
        *--p = static_cast<char>('0' + Q);
    }
    while (end - p < min) *--p = '0';
    return p;
}

// W blanks at DST, in a few overlapping stores.
inline void fill_blanks(char* dst, int w) {
    static constexpr char BLANKS[9] = "        ";
    if (w >= 8 && w <= 16) {
        std::memcpy(dst, BLANKS, 8);
        std::memcpy(dst + w - 8, BLANKS, 8);
    } else if (w >= 4 && w < 8) {
        std::memcpy(dst, BLANKS, 4);
        std::memcpy(dst + w - 4, BLANKS, 4);
    } else if (w < 4) {
        dst[0] = dst[w / 2] = dst[w - 1] = ' ';
    } else {
        std::memset(dst, ' ', static_cast<std::size_t>(w));
    }
}

// Q = round(a * 10^d), ties to even, for a finite a >= 0 that is a float and
// d = 0..12: the float's 24-bit significand times 5^d (below 2^28) fits the
// 53 bits of a double, so a * 10^d is exact and only its rounding to a whole
// number is left, done here on the exact remainder. False for other values
// (NaN and the infinities among them) and when Q would reach 2^53.
inline bool float_scaled_round(double a, int d, uint64_t& Q) {
    if (d < 0 || d > 12 || !(a <= 3.4028234663852886e38)) return false;
    if (static_cast<double>(static_cast<float>(a)) != a) return false;
    const double x = a * DPOW10[d];
    if (!(x < 9007199254740992.0)) return false;
    const int64_t q = static_cast<int64_t>(x);
    const double r = x - static_cast<double>(q);  // exact: x below 2^53
    // Without branches: the remainder is as often above a half as below.
    Q = static_cast<uint64_t>(q) + static_cast<uint64_t>((r > 0.5) | ((r == 0.5) & ((q & 1) != 0)));
    return true;
}

// The whole part IP and the D decimals FP of the scaled integer Q (D <= 19;
// constant divisors for the usual D).
template <typename U>
inline void split_scaled(U Q, int d, U& ip, U& fp) {
    switch (d) {
        case 0: ip = Q; fp = 0; break;
        case 1: ip = Q / 10; fp = Q % 10; break;
        case 2: ip = Q / 100; fp = Q % 100; break;
        case 3: ip = Q / 1000; fp = Q % 1000; break;
        case 4: ip = Q / 10000; fp = Q % 10000; break;
        case 5: ip = Q / 100000; fp = Q % 100000; break;
        default: ip = static_cast<U>(Q / POW10[d]); fp = static_cast<U>(Q % POW10[d]); break;
    }
}

// The point and the D decimals FP written leftwards from END (D <= 19);
// returns the point.
template <typename U>
inline char* put_point_and_decimals(char* end, U fp, int d) {
    char* p = end;
    for (int k = d; k >= 2; k -= 2) {
        p -= 2;
        std::memcpy(p, DIGIT_PAIRS + 2 * (fp % 100), 2);
        fp /= 100;
    }
    if (d & 1) *--p = static_cast<char>('0' + fp);
    *--p = '.';
    return p;
}

// The F field of the rounded scaled integer Q with d decimals (d <= 19) in
// the w columns at DST, laid out as append_F_digits does: a field of blanks,
// then from the right the decimals, the point, the digits before it and the
// sign.
template <typename U>
inline void put_F_scaled_as(char* dst, bool neg, U Q, int w, int d) {
    U ip = Q, fp = 0;
    split_scaled(Q, d, ip, fp);
    int nlead = 0;  // digits before the point
    if (ip != 0)
        for (nlead = 1; nlead < 20 && ip >= POW10[nlead];) ++nlead;
    int len = (neg ? 1 : 0) + (nlead ? nlead : 1) + 1 + d;
    const bool drop_zero = nlead == 0 && d > 0 && len > w;
    if (drop_zero) --len;
    if (len > w) {
        std::memset(dst, '*', static_cast<std::size_t>(w));
        return;
    }
    fill_blanks(dst, w);
    char* p = put_point_and_decimals(dst + w, fp, d);
    if (nlead) p = put_digits(p, ip, 1);
    else if (!drop_zero) *--p = '0';
    if (neg) *--p = '-';
}

// The same, in 32-bit arithmetic when Q allows it.
inline void put_F_scaled(char* dst, bool neg, uint64_t Q, int w, int d) {
    if (Q <= 0xFFFFFFFFu) put_F_scaled_as<uint32_t>(dst, neg, static_cast<uint32_t>(Q), w, d);
    else put_F_scaled_as<uint64_t>(dst, neg, Q, w, d);
}

// put_F_scaled for a Q below 10^(W - 2), which fits the field with its
// sign and at least one digit before the point: the layout without its
// tests, W and D known when compiled.
template <int W, int D>
inline void put_F_scaled_short(char* dst, bool neg, uint32_t Q) {
    constexpr uint32_t SCALE = static_cast<uint32_t>(POW10[D]);
    const uint32_t ip = Q / SCALE;
    uint32_t fp = Q - ip * SCALE;
    fill_blanks(dst, W);
    char* p = put_point_and_decimals(dst + W, fp, D);
    p = put_digits(p, ip, 1);
    if (neg) *--p = '-';
}

// round(x) with ties to even, for 0 <= x < 2^32: the sum x + 2^52 has no
// bits below the units, so the addition rounds x as the default rounding
// mode (to nearest, ties to even; the program never changes it) rounds, and
// the whole number is left in the low bits of the sum's significand.
inline uint32_t round_to_even(double x) {
    const double t = x + 4503599627370496.0;
    uint64_t bits = 0;
    std::memcpy(&bits, &t, sizeof bits);
    return static_cast<uint32_t>(bits);
}

// The two characters of "00" to "99" for R as a little-endian word, the
// first character in the low byte.
inline uint64_t digit_pair(uint32_t r) {
    uint16_t w = 0;
    std::memcpy(&w, DIGIT_PAIRS + 2 * r, 2);
    return w;
}

// The places before the point of an F field for a whole part IP < 1000,
// four characters as a little-endian word (the first in the low byte): IP
// without zeros in front (0 as "0") behind blanks, and the minus sign before
// it in HEADS[2 * IP + 1] (HEADS[2 * IP] without it). The same for the
// fields with two places before the point, IP < 100, as the sign place, the
// two places and the point: POINT_HEADS[2 * IP + NEG]. And the four digits of
// each FP < 10000, zeros in front, as DECIMALS[FP].
struct FieldParts {
    uint32_t heads[2000];
    uint32_t point_heads[200];
    uint32_t decimals[10000];
};
constexpr uint32_t word_of(const char (&c)[4]) {
    uint32_t w = 0;
    for (int k = 3; k >= 0; --k) w = w << 8 | static_cast<unsigned char>(c[k]);
    return w;
}
constexpr FieldParts make_field_parts() {
    FieldParts t{};
    for (int ip = 0; ip < 1000; ++ip)
        for (int neg = 0; neg <= 1; ++neg) {
            char c[4] = {' ', ' ', ' ', ' '};
            int at = 3;
            int rest = ip;
            do {
                c[at--] = static_cast<char>('0' + rest % 10);
                rest /= 10;
            } while (rest != 0);
            if (neg) c[at] = '-';
            t.heads[2 * ip + neg] = word_of(c);
            if (ip < 100) t.point_heads[2 * ip + neg] = t.heads[2 * ip + neg] >> 8 | uint32_t{'.'} << 24;
        }
    for (int fp = 0; fp < 10000; ++fp) {
        const char c[4] = {static_cast<char>('0' + fp / 1000), static_cast<char>('0' + fp / 100 % 10),
                           static_cast<char>('0' + fp / 10 % 10), static_cast<char>('0' + fp % 10)};
        t.decimals[fp] = word_of(c);
    }
    return t;
}
inline constexpr FieldParts FIELD_PARTS = make_field_parts();

// The field put_F_scaled_short writes, for W <= 8 and D <= 4 with one to
// three digits before the point, as one little-endian word (character k of
// the field in byte k): the sign place and the whole part of Q < 10^(W - 2)
// and the D decimals from FIELD_PARTS, with the point between them; NEG is 1
// for a negative value, else 0.
template <int W, int D>
inline uint64_t F_field_word(uint32_t neg, uint32_t Q) {
    constexpr int LEAD = W - 2 - D;  // digits before the point
    static_assert(W <= 8 && D <= 4 && LEAD >= 1 && LEAD <= 3, "one word, one to three digits before the point");
    constexpr uint32_t SCALE = static_cast<uint32_t>(POW10[D]);
    const uint32_t ip = Q / SCALE, fp = Q - ip * SCALE;
    const uint64_t decimals = FIELD_PARTS.decimals[fp] >> (8 * (4 - D));
    if constexpr (LEAD == 2) {
        // The head with its point from the small table (callgrind, CALC
        // BONDS 0.01-3.0 on 500 x 200, the point added to the head of
        // HEADS: write_row 71.2 M -> 69.0 M).
        return FIELD_PARTS.point_heads[2 * ip + neg] | decimals << 32;
    }
    const uint64_t head = FIELD_PARTS.heads[2 * ip + neg] >> (8 * (3 - LEAD));
    if constexpr (D == 3) {
        // The point and three decimals as the four digits of FP < 1000, the
        // zero in front made the point (callgrind, CALC BONDS 0.01-3.0 on
        // 500 x 200, the point and the decimals put in apart: write_row
        // 65.6 M -> 65.2 M).
        return head | uint64_t{FIELD_PARTS.decimals[fp] ^ ('0' ^ '.')} << (8 * (LEAD + 1));
    }
    return head | uint64_t{'.'} << (8 * (LEAD + 1)) | decimals << (8 * (LEAD + 2));
}

}  // namespace digits

// put_F(p, v, W, D) for a float V in a field known when compiled; inlined
// into the row writers (callgrind, CALC BONDS 1.8-2.2 on 500 x 200, less
// READ: 473.7 M -> 473.5 M; 0.01-3.0: 1485.7 M -> 1481.9 M).
template <int W, int D>
[[gnu::always_inline]] inline char* put_F(char* p, float v) {
    static_assert(W >= 1 && W <= 40 && D >= 0 && D <= 12, "a field the float shortcut takes");
    if constexpr (W <= 8 && D <= 4 && W >= D + 3 && W <= D + 5 && std::endian::native == std::endian::little) {
        // The field as one word when it has room for the sign and all the
        // digits: |v| * 10^D is exact in a double (a float's 24 bits times
        // 5^D), and rounds below 10^(W - 2) exactly when it is below
        // 10^(W - 2) - 1/2 (the tie rounds up to the even power); NaN fails
        // the test (callgrind, CALC BONDS on 500 x 200, less READ, with
        // put_F_scaled_short instead: 1,390.4 M -> 1,342.0 M at 0.01-3.0,
        // 432.2 M -> 410.5 M at 1.8-2.2). The word is the path laid out
        // straight, the others jump (callgrind, CALC BONDS 0.01-3.0 on
        // 500 x 200, without the hint: write_row 69.0 M -> 65.6 M).
        const double x = std::fabs(static_cast<double>(v)) * digits::DPOW10[D];
        if (x < static_cast<double>(digits::POW10[W - 2]) - 0.5) [[likely]] {
            const uint64_t word = digits::F_field_word<W, D>(std::bit_cast<uint32_t>(v) >> 31, digits::round_to_even(x));
            std::memcpy(p, &word, W);
            return p + W;
        }
    }
    uint64_t Q = 0;
    if (digits::float_scaled_round(std::fabs(static_cast<double>(v)), D, Q)) {
        if constexpr (W >= D + 3 && W - 2 <= 9) {
            if (Q < digits::POW10[W - 2]) {
                digits::put_F_scaled_short<W, D>(p, std::signbit(v), static_cast<uint32_t>(Q));
                return p + W;
            }
        }
        digits::put_F_scaled(p, std::signbit(v), Q, W, D);
        return p + W;
    }
    return put_F(p, static_cast<double>(v), W, D);
}

// put_I(p, v, W) for a field known when compiled, W from 2 to 8: a value of
// one or two digits as one word of blanks and digits (callgrind, CALC BONDS
// on 500 x 200, less READ, the bond count of the block-one report with put_I:
// 1,346.8 M -> 1,342.0 M at 0.01-3.0, 414.8 M -> 410.5 M at 1.8-2.2).
template <int W>
[[gnu::always_inline]] inline char* put_I(char* p, int32_t v) {
    static_assert(W >= 1 && W <= 40, "a field put_I takes");
    if constexpr (W >= 2 && W <= 8 && std::endian::native == std::endian::little) {
        if (v >= 0 && v < 100) {
            uint64_t pair = digits::digit_pair(static_cast<uint32_t>(v));
            pair ^= static_cast<uint64_t>(v < 10 ? '0' ^ ' ' : 0);  // no zero in front
            constexpr int AT = 8 * (W - 2);
            const uint64_t word = (0x2020202020202020ULL & ~(0xFFFFULL << AT)) | pair << AT;
            std::memcpy(p, &word, W);
            return p + W;
        }
    }
    return put_I(p, static_cast<long long>(v), W);
}

}  // namespace qm::fmt
