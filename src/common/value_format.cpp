// Value(esd) text (see value_format.hpp).
#include "common/value_format.hpp"

#include <charconv>
#include <cmath>
#include <cstdint>

#include "common/fortran_format.hpp"

namespace qm {

namespace {

constexpr int OUT_WIDTH = 20;
// The relative error of an esd held in single precision, as its scaling by
// powers of ten leaves it (a few units of 6E-8).
constexpr float SCALED_ESD_ERROR = 1.0e-6f;
// The whole-number forms hold 32-bit integers.
constexpr float INT_LIMIT = 2147483648.0f;

// 10^n in single precision, by repeated multiplication (exact up to 10^10).
float ten_power(int32_t n) {
    float p = 1.0f;
    for (int32_t k = 0; k < n; ++k) p = p * 10.0f;
    return p;
}

// 1 + the number of times X can be divided by 10 while it is 10 or more.
int32_t digit_count(float x) {
    int32_t n = 1;
    while (x >= 10.0f) {
        x = x / 10.0f;
        ++n;
    }
    return n;
}

std::string strip_left(const std::string& s) {
    std::size_t b = s.find_first_not_of(' ');
    return b == std::string::npos ? std::string() : s.substr(b);
}

// Iw, or the columns the number needs when w is too narrow.
std::string int_field(long long v, int w) {
    std::string s = fmt::I(v, w);
    return s[0] == '*' ? strip_left(fmt::I(v, 40)) : s;
}

// Fw.d, or the columns the number needs when w is too narrow.
std::string fixed_field(double v, int w, int d) {
    std::string s = fmt::F(v, w, d);
    return s[0] == '*' ? strip_left(fmt::F(v, 60, d)) : s;
}

// A value rounded to zero is shown without a sign: -0.00004 at four
// decimals is 0.0000, not -.0000.
float unsigned_zero(float v) { return v == 0.0f ? 0.0f : v; }

// The value alone in exponent form, seven significant digits.
std::string exponent_form(float v) { return strip_left(fmt::E(v, 14, 7)); }

// The whole number nearest to V (halves away from zero) in W columns, or
// the exponent form when it is beyond the 32-bit integers.
std::string whole_field(float v, int w) {
    const float r = std::round(v);
    if (!(std::fabs(r) < INT_LIMIT)) return exponent_form(v);
    return int_field(static_cast<int32_t>(unsigned_zero(r)), w);
}

// True when |VAL| above 2 has no fraction in its first four decimals (the
// integer part of |VAL| * 10000, single precision, is 10000 times that of
// |VAL|). From 2^23 on a float holds no fraction at all.
bool whole_in_four_decimals(float a) {
    if (!(a > 2.0f)) return false;
    if (a >= 8388608.0f) return true;
    const float scaled = a * 10000.0f;
    return static_cast<int64_t>(scaled) == 10000 * static_cast<int64_t>(a);
}

// The decimal that V holds: the shortest decimal that reads back to V in
// single precision, cut to the 7 significant digits a float holds. The
// written text pads it with zeros (1362.09 as 1362.09000, never the float's
// own 1362.08997).
double held_decimal(float v) {
    char buf[32];
    char* end = std::to_chars(buf, buf + sizeof buf, v).ptr;
    int digits = 0;
    bool leading = true;
    for (const char* p = buf; p != end && *p != 'e'; ++p) {
        if (*p < '0' || *p > '9') continue;
        if (*p != '0') leading = false;
        if (!leading) ++digits;
    }
    if (digits > 7) end = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, 6).ptr;
    double d = 0.0;
    std::from_chars(buf, end, d);
    return d;
}

std::string value_text(float VAL, float SIG) {
    if (!std::isfinite(VAL)) return "?";
    if (!std::isfinite(SIG)) SIG = 0.0f;
    // J: digits before the decimal point plus one, counted before rounding.
    const int32_t J = 1 + digit_count(VAL);
    if (SIG > 0.9f) {
        // Whole numbers: the value rounded to the nearest, the esd rounded up
        // (an esd held a little above a whole number counts as that number).
        const float below = std::floor(SIG);
        const float up = SIG - below > SIG * SCALED_ESD_ERROR ? below + 1.0f : below;
        if (!(std::fabs(std::round(VAL)) < INT_LIMIT) || !(up < INT_LIMIT)) return exponent_form(VAL);
        return whole_field(VAL, J + 1) + "(" + int_field(static_cast<int32_t>(up), digit_count(up)) + ")";
    }
    if (SIG > 0.0f) {
        // Fixed point: as many decimals as the rounded esd needs.
        float sig = SIG;
        int32_t ndec = 0, isig = 0, ndig = 1;
        ROUND_SIGMA(sig, ndec, isig, ndig);
        float v = VAL;
        ROUND_VALUE(v, ndec);
        if (!std::isfinite(v) || ndec > OUT_WIDTH) return exponent_form(VAL);
        return fixed_field(unsigned_zero(v), ndec + J, ndec) + "(" + int_field(isig, ndig) + ")";
    }
    const float a = std::fabs(VAL);
    if (whole_in_four_decimals(a)) return whole_field(std::trunc(VAL), J + 1);
    // The digits the value holds, then zeros up to the 5 decimals. Below 100
    // the 5 decimals are within the 7 significant digits and the value is
    // first rounded to them; from 100 on the 7 digits end before the fifth
    // decimal, and the product VAL * 10^5 would no longer hold the value's
    // digits in single precision.
    float v = VAL;
    if (a < 100.0f) ROUND_VALUE(v, 5);
    const std::string text = fixed_field(held_decimal(unsigned_zero(v)), J + 5, 5);
    // A value whose decimals do not fit the field: the nearest whole number.
    return static_cast<int>(text.size()) <= OUT_WIDTH ? text : whole_field(VAL, J + 1);
}

}  // namespace

void ROUND_SIGMA(float& SIG, int32_t& NDEC, int32_t& ISIG, int32_t& NDIG) {
    if (SIG >= 1.0f) {
        NDEC = 0;
        NDIG = 1;
        return;
    }
    if (!(SIG > 0.0f)) {
        // Zero, negative or NaN: no decimal would ever bring it above 1.
        NDEC = 0;
        ISIG = 0;
        NDIG = 1;
        return;
    }
    float x = SIG;
    int32_t n = 0;
    do {
        ++n;
        x = x * 10.0f;
    } while (!(x > 1.0f));
    // Most decimal esds are held slightly above their decimal value (0.004 as
    // 0.0040000002, which scales to 4.0000005): a scaled esd within that
    // error of 1.9 or of a whole number counts as that number, so only an
    // esd truly beyond it gets the second digit withheld or is rounded up.
    if (x <= 1.9f || x - 1.9f <= x * SCALED_ESD_ERROR) {
        x = x * 10.0f;
        ++n;
    }
    const float below = std::floor(x);
    ISIG = static_cast<int32_t>(x - below > x * SCALED_ESD_ERROR ? below + 1.0f : below);
    NDIG = ISIG > 9 ? 2 : 1;
    NDEC = n;
    SIG = static_cast<float>(ISIG) / ten_power(n);
}

void ROUND_VALUE(float& VAL, int32_t NDEC) {
    const float p = ten_power(NDEC);
    const float scaled = VAL * p;
    VAL = std::round(scaled) / p;
}

void FORMAT_VALUE(float VAL, float SIG, std::string& OUTSTRING) {
    std::string text = value_text(VAL, SIG);
    if (static_cast<int>(text.size()) > OUT_WIDTH) text = exponent_form(VAL);
    text.resize(OUT_WIDTH, ' ');
    OUTSTRING = text;
}

std::string format_value(float VAL, float SIG) {
    std::string s;
    FORMAT_VALUE(VAL, SIG, s);
    return s;
}

}  // namespace qm
