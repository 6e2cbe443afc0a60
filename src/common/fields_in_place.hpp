// The digits of the in-place F and I writers (put_F, put_I in
// fortran_format.hpp), inline so that a field whose width and decimals are
// known when compiled is written by straight code: put_F<W, D> for the long
// reports that write many such fields of floats.
#pragma once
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

}  // namespace digits

// put_F(p, v, W, D) for a float V in a field known when compiled; inlined
// into the row writers (callgrind, CALC BONDS 1.8-2.2 on 500 x 200, less
// READ: 473.7 M -> 473.5 M; 0.01-3.0: 1485.7 M -> 1481.9 M).
template <int W, int D>
[[gnu::always_inline]] inline char* put_F(char* p, float v) {
    static_assert(W >= 1 && W <= 40 && D >= 0 && D <= 12, "a field the float shortcut takes");
    uint64_t Q = 0;
    if (digits::float_scaled_round(std::fabs(static_cast<double>(v)), D, Q)) {
        if constexpr (W >= D + 2 && W - 2 <= 9) {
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

}  // namespace qm::fmt
