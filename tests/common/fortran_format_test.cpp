// Edit descriptors and typed-answer reads against what gfortran 12 prints and
// reads for the same descriptor. Every expected text below is gfortran's own
// output (real(4) values, as the program holds them).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "common/farray.hpp"
#include "common/fields_in_place.hpp"
#include "common/fortran_format.hpp"
#include "common/ftext.hpp"

namespace {

using namespace qm::fmt;

struct IntCase { long long v; int w; const char* out; };
struct IntMCase { long long v; int w; int m; const char* out; };
struct RealCase { double v; int w; int d; const char* out; };

// What put_F writes, checking that it writes exactly w characters.
std::string put_text(double v, int w, int d) {
    char buf[80];
    std::memset(buf, '#', sizeof buf);
    char* end = put_F(buf, v, w, d);
    EXPECT_EQ(end - buf, w > 0 ? w : 0);
    EXPECT_EQ(buf[w > 0 ? w : 0], '#') << "nothing written past the field";
    return std::string(buf, end);
}

TEST(EditDescriptors, Iw) {
    const IntCase cases[] = {
        {0, 1, "0"}, {5, 1, "5"}, {-5, 1, "*"}, {-5, 2, "-5"}, {123, 3, "123"},
        {1234, 3, "***"}, {-12, 3, "-12"}, {-123, 3, "***"}, {2147483647, 10, "2147483647"},
        {-2147483647, 11, "-2147483647"}, {-2147483647 - 1, 11, "-2147483648"}, {7, 5, "    7"}, {0, 3, "  0"}, {-1, 1, "*"},
    };
    for (const auto& c : cases) EXPECT_EQ(I(c.v, c.w), c.out) << c.v << " I" << c.w;
}

TEST(EditDescriptors, IwM) {
    const IntMCase cases[] = {
        {0, 3, 0, "   "}, {0, 3, 1, "  0"}, {5, 4, 2, "  05"}, {-5, 4, 2, " -05"},
        {123, 4, 2, " 123"}, {123, 3, 3, "123"}, {-123, 4, 3, "-123"}, {-123, 3, 3, "***"},
        {7, 2, 2, "07"}, {12345, 4, 2, "****"}, {0, 1, 0, " "}, {3, 4, 4, "0003"},
        {-3, 5, 4, "-0003"}, {-5, 6, 6, "******"}, {-5, 7, 6, "-000005"},
    };
    for (const auto& c : cases) EXPECT_EQ(I(c.v, c.w, c.m), c.out) << c.v << " I" << c.w << "." << c.m;
}

TEST(EditDescriptors, Fwd) {
    const RealCase cases[] = {
        // The optional leading zero goes only when the field has no room.
        {0.5f, 3, 1, "0.5"}, {0.5f, 2, 1, ".5"}, {0.5f, 1, 1, "*"},
        {-0.5f, 4, 1, "-0.5"}, {-0.5f, 3, 1, "-.5"}, {-0.5f, 2, 1, "**"},
        {0.0f, 4, 2, "0.00"}, {0.0f, 3, 2, ".00"}, {0.0f, 5, 2, " 0.00"},
        {0.04f, 3, 1, "0.0"}, {0.04f, 2, 1, ".0"},
        {-0.30478f, 7, 4, "-0.3048"}, {-0.30478f, 6, 4, "-.3048"},
        // The sign of a negative value that rounds to zero stays.
        {-0.0f, 5, 2, "-0.00"}, {-0.0001f, 7, 3, " -0.000"}, {-1.2345e-5f, 10, 4, "   -0.0000"},
        {-0.4f, 3, 0, "-0."},
        // Too wide, also after rounding up.
        {12.5f, 4, 2, "****"}, {10000.0f, 6, 1, "******"}, {9999.96f, 6, 1, "******"},
        {9999.94f, 6, 1, "9999.9"}, {-999.96f, 6, 1, "******"}, {-999.94f, 6, 1, "-999.9"},
        {1000.0f, 7, 3, "*******"}, {3.0e38f, 10, 1, "**********"},
        // No decimals: the point stays and a lone zero is never dropped.
        {1.5f, 5, 0, "   2."}, {2.5f, 5, 0, "   2."}, {7.0f, 3, 0, " 7."}, {-7.0f, 3, 0, "-7."},
        {-7.0f, 2, 0, "**"}, {0.4f, 2, 0, "0."}, {0.4f, 1, 0, "*"}, {0.0f, 1, 0, "*"},
        {0.0f, 2, 0, "0."}, {-0.4f, 2, 0, "**"}, {0.6f, 1, 0, "*"}, {5.0f, 1, 0, "*"},
        // Rounding of the exact binary value, ties to even.
        {0.125f, 6, 2, "  0.12"}, {0.375f, 6, 2, "  0.38"}, {2.675f, 5, 2, " 2.67"},
        {1.005f, 5, 2, " 1.00"}, {0.1f, 12, 10, "0.1000000015"},
        {1.23456789e8f, 15, 2, "   123456792.00"},
        // Ordinary listing values.
        {0.01f, 4, 2, "0.01"}, {2.0f, 4, 2, "2.00"}, {298.0f, 6, 1, " 298.0"},
        {0.0001f, 7, 3, "  0.000"}, {123.456f, 8, 4, "123.4560"}, {1e-10f, 6, 3, " 0.000"},
        {4.5937f, 9, 4, "   4.5937"}, {90.0f, 8, 3, "  90.000"}, {62.435f, 9, 3, "   62.435"},
        {0.30478f, 7, 4, " 0.3048"}, {1.0e-3f, 5, 2, " 0.00"},
        // Rounding carries into a new digit, and ties of dyadic values.
        {9.9995f, 6, 3, "10.000"}, {0.99995f, 6, 4, "0.9999"}, {0.96f, 3, 1, "1.0"},
        {-0.96f, 4, 1, "-1.0"}, {-0.96f, 3, 1, "***"}, {99.95f, 4, 1, "99.9"}, {99.96f, 4, 1, "****"},
        {99.96f, 5, 1, "100.0"}, {1.99995f, 8, 4, "  2.0000"}, {1.00005f, 8, 4, "  1.0000"},
        {9999.9995f, 8, 3, "9999.999"}, {-999.9995f, 8, 3, "********"},
        {0.5f, 2, 0, "0."}, {1.5f, 2, 0, "2."}, {3.5f, 2, 0, "4."}, {4.5f, 2, 0, "4."}, {-2.5f, 3, 0, "-2."},
        {0.0625f, 5, 3, "0.062"}, {0.1875f, 5, 3, "0.188"}, {0.0625f, 4, 3, ".062"}, {0.25, 4, 1, " 0.2"},
        // Widths: exactly full, the zero dropped, tiny values.
        {12.5f, 5, 2, "12.50"}, {-0.05f, 4, 1, "-0.1"}, {-0.05f, 3, 1, "-.1"}, {1e-20f, 5, 2, " 0.00"},
        {1350.0f, 8, 3, "1350.000"}, {16777216.0f, 12, 1, "  16777216.0"},
        // Many decimals and many digits: the exact binary value.
        {1.0f, 22, 18, "  1.000000000000000000"}, {0.1f, 25, 20, "   0.10000000149011611938"},
        {0.3f, 25, 22, " 0.3000000119209289550781"}, {3.4028235e38f, 12, 1, "************"},
        {3.4028235e38f, 45, 1, "    340282346638528859811704183484516925440.0"},
        {123456789.123456789, 20, 5, "     123456789.12346"}, {8.673617379884035e-19, 25, 20, "   0.00000000000000000087"},
        {1.0e300, 8, 2, "********"}, {1.0e22, 25, 1, "10000000000000000000000.0"},
        {9.5e21, 24, 0, " 9500000000000001048576."}, {9.5e21, 22, 0, "**********************"},
        // NaN and the infinities.
        {std::nanf(""), 3, 1, "NaN"}, {std::nanf(""), 2, 1, "**"}, {std::nanf(""), 8, 3, "     NaN"},
        {-std::nanf(""), 5, 2, "  NaN"},
        {INFINITY, 8, 3, "Infinity"}, {INFINITY, 7, 3, "    Inf"}, {INFINITY, 3, 1, "Inf"},
        {INFINITY, 2, 1, "**"}, {-INFINITY, 9, 3, "-Infinity"}, {-INFINITY, 8, 3, "    -Inf"},
        {-INFINITY, 4, 1, "-Inf"}, {-INFINITY, 3, 1, "***"}, {-INFINITY, 5, 2, " -Inf"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(F(c.v, c.w, c.d), c.out) << c.v << " F" << c.w << "." << c.d;
        EXPECT_EQ(put_text(c.v, c.w, c.d), c.out) << c.v << " put F" << c.w << "." << c.d;
    }
}

// The in-place F (with its float shortcut) against F over floats where the
// two could part: every float of whole ranges, dyadic ties and their
// neighbours, values that round up to one more digit, negatives and the
// sign of zero, fields just too narrow, and random floats of every size.
TEST(EditDescriptors, InPlaceFAgreesWithF) {
    auto check = [](float f, int w, int d) {
        ASSERT_EQ(put_text(f, w, d), F(f, w, d)) << f << " F" << w << "." << d;
        ASSERT_EQ(put_text(-f, w, d), F(-f, w, d)) << -f << " F" << w << "." << d;
    };
    auto bits_of = [](float f) { uint32_t u; std::memcpy(&u, &f, 4); return u; };
    auto float_of = [](uint32_t u) { float f; std::memcpy(&f, &u, 4); return f; };
    // Every float from 1.0 up (2^18 of them), and from 0.5 down, in the
    // report's fields.
    for (uint32_t k = 0; k < (1u << 18); ++k) {
        check(float_of(bits_of(1.0f) + k), 8, 4);
        check(float_of(bits_of(0.5f) - k), 8, 3);
    }
    // Dyadic values k / 2^s (exact decimal ties at some d) and the floats
    // next to them.
    for (int s = 0; s <= 14; ++s)
        for (int k = 0; k < 3000; ++k) {
            const float t = std::ldexp(static_cast<float>(k), -s);
            for (float f : {t, std::nextafter(t, 0.0f), std::nextafter(t, INFINITY)})
                for (int d = 0; d <= 12; ++d) check(f, 40, d);
        }
    // Just below the rounding point to one more digit before the point.
    for (int d = 0; d <= 8; ++d)
        for (int p = -d; p <= 9; ++p) {
            const float edge = static_cast<float>(std::pow(10.0, p) - 0.5 * std::pow(10.0, -d));
            float f = edge;
            for (int k = 0; k < 4; ++k) f = std::nextafter(f, 0.0f);
            for (int k = 0; k < 8; ++k, f = std::nextafter(f, INFINITY))
                for (int w = 1; w <= 14; ++w) check(f, w, d);
        }
    // Zero of both signs, every width and number of decimals.
    for (int w = 0; w <= 16; ++w)
        for (int d = -1; d <= 13; ++d) check(0.0f, w, d);
    // Random floats of every size (and NaN and the infinities), all widths.
    std::mt19937 g(7);
    for (int k = 0; k < 300000; ++k) {
        const uint32_t r = g();
        const int w = 1 + static_cast<int>(g() % 45), d = static_cast<int>(g() % 15);
        check(float_of(k % 2 ? r : (r & 0x807FFFFFu) | ((118u + r % 40u) << 23)), w, d);
    }
    // Doubles that are no floats take the exact path.
    for (double v : {0.1, 2.675, -1.0000000000000002, 1e-300})
        for (int d = 0; d <= 12; ++d) ASSERT_EQ(put_text(v, 30, d), F(v, 30, d)) << v;
}

// The fields known when compiled give the text of the same fields given at
// run time, on floats of every size, the special values and field overflow.
// What put_F<W, D> writes for V, checking that it writes exactly W
// characters.
template <int W, int D>
std::string fixed_text(float v) {
    char buf[48];
    std::memset(buf, '#', sizeof buf);
    char* end = put_F<W, D>(buf, v);
    EXPECT_EQ(end - buf, W);
    EXPECT_EQ(buf[W], '#') << "nothing written past the field";
    return std::string(buf, end);
}

// put_F<W, D> (the fields of the block-one report, written as one word from
// the tables of whole parts and decimals when they have room for all digits)
// against F: a table of the values where the word could part from it (ties
// of dyadic values, rounding up to one more digit before the point or out of
// the field, the sign of zero, values too wide, NaN and the infinities),
// every float of [1, 2) and every 251st float below 1000, of both signs,
// against the in-place F of a width given at run time, and random floats of
// every size.
TEST(EditDescriptors, FixedInPlaceFAgreesWithInPlaceF) {
    auto check = [&](float v) {
        ASSERT_EQ((fixed_text<8, 4>(v)), F(v, 8, 4)) << v;
        ASSERT_EQ((fixed_text<8, 3>(v)), F(v, 8, 3)) << v;
        ASSERT_EQ((fixed_text<9, 3>(v)), F(v, 9, 3)) << v;
        ASSERT_EQ((fixed_text<1, 0>(v)), F(v, 1, 0)) << v;
        ASSERT_EQ((fixed_text<7, 3>(v)), F(v, 7, 3)) << v;
        ASSERT_EQ((fixed_text<6, 4>(v)), F(v, 6, 4)) << v;
        ASSERT_EQ((fixed_text<5, 1>(v)), F(v, 5, 1)) << v;
    };
    // The report's fields against the in-place F of a width given at run
    // time (itself held against F above), for the long sweeps.
    auto check_report_fields = [](float v) {
        char fixed[8], plain[8];
        put_F<8, 4>(fixed, v);
        put_F(plain, v, 8, 4);
        ASSERT_EQ(std::string(fixed, 8), std::string(plain, 8)) << v;
        put_F<8, 3>(fixed, v);
        put_F(plain, v, 8, 3);
        ASSERT_EQ(std::string(fixed, 8), std::string(plain, 8)) << v;
    };
    const RealCase table[] = {
        {1.03125f, 8, 4, "  1.0312"}, {1.03135f, 8, 4, "  1.0314"}, {0.00015625f, 8, 4, "  0.0002"},
        {0.00005f, 8, 4, "  0.0000"}, {-0.00004f, 8, 4, " -0.0000"}, {-0.0f, 8, 4, " -0.0000"}, {0.0f, 8, 4, "  0.0000"},
        {9.99995f, 8, 4, " 10.0000"}, {-9.99995f, 8, 4, "-10.0000"}, {99.99994f, 8, 4, " 99.9999"},
        {99.99996f, 8, 4, "100.0000"}, {-99.99996f, 8, 4, "********"}, {-99.9999f, 8, 4, "-99.9999"},
        {999.9999f, 8, 4, "999.9999"}, {2.75390625f, 8, 4, "  2.7539"}, {16.3125f, 8, 3, "  16.312"},
        {16.3135f, 8, 3, "  16.313"}, {999.9995f, 8, 3, "1000.000"}, {-999.9995f, 8, 3, "********"},
        {-999.999f, 8, 3, "-999.999"}, {680.8135f, 8, 3, " 680.813"}, {-0.0005f, 8, 3, "  -0.001"},
        {0.0625f, 8, 3, "   0.062"}, {-0.0625f, 8, 3, "  -0.062"}, {9999.999f, 8, 3, "9999.999"},
        {std::nanf(""), 8, 4, "     NaN"}, {INFINITY, 8, 3, "Infinity"}, {-INFINITY, 8, 4, "    -Inf"},
        {3.4028235e38f, 8, 4, "********"}, {1.0e-30f, 8, 4, "  0.0000"}, {-1.0e-30f, 8, 3, "  -0.000"},
        {0.99995f, 6, 4, "0.9999"}, {-0.5f, 6, 4, "-.5000"}, {-0.99995f, 6, 4, "-.9999"}, {-9.9996f, 7, 3, "-10.000"},
    };
    for (const RealCase& c : table) {
        const float v = static_cast<float>(c.v);
        const std::string got = c.w == 8 && c.d == 4   ? fixed_text<8, 4>(v)
                                : c.w == 8 && c.d == 3 ? fixed_text<8, 3>(v)
                                : c.w == 6             ? fixed_text<6, 4>(v)
                                                       : fixed_text<7, 3>(v);
        EXPECT_EQ(got, c.out) << c.v << " F" << c.w << "." << c.d;
        check(v);
    }
    auto float_of = [](uint32_t u) { float f; std::memcpy(&f, &u, 4); return f; };
    for (uint32_t u = 0x3F800000u; u < 0x40000000u; ++u) {
        check_report_fields(float_of(u));
        check_report_fields(float_of(u | 0x80000000u));
    }
    for (uint32_t u = 0; u < 0x447A0000u; u += 251) {
        check_report_fields(float_of(u));
        check_report_fields(float_of(u | 0x80000000u));
    }
    for (uint32_t u = 0; u < 0x447A0000u; u += 100003) check(float_of(u));
    std::mt19937 g(11);
    for (int k = 0; k < 200000; ++k) {
        const uint32_t r = g();
        const uint32_t u = k % 2 ? r : (r & 0x807FFFFFu) | ((110u + r % 30u) << 23);
        check(float_of(u));
    }
}

// put_I<3> (the bond count of the block-one report, one or two digits as one
// word) against put_I.
TEST(EditDescriptors, FixedInPlaceIAgreesWithInPlaceI) {
    auto check = [](int32_t v) {
        char fixed[16], plain[16];
        std::memset(fixed, '#', sizeof fixed);
        std::memset(plain, '#', sizeof plain);
        ASSERT_EQ(put_I<3>(fixed, v) - fixed, 3) << v;
        put_I(plain, v, 3);
        ASSERT_EQ(std::string(fixed, sizeof fixed), std::string(plain, sizeof plain)) << v;
        std::memset(fixed, '#', sizeof fixed);
        std::memset(plain, '#', sizeof plain);
        put_I<8>(fixed, v);
        put_I(plain, v, 8);
        ASSERT_EQ(std::string(fixed, sizeof fixed), std::string(plain, sizeof plain)) << v;
    };
    for (int32_t v = -1200; v <= 1200; ++v) check(v);
    for (int32_t v : {2147483647, -2147483647 - 1, 99999999, -9999999, 100000000}) check(v);
    const IntCase table[] = {{0, 3, "  0"}, {7, 3, "  7"}, {10, 3, " 10"}, {15, 3, " 15"}, {99, 3, " 99"},
                             {100, 3, "100"}, {-1, 3, " -1"}, {-99, 3, "-99"}, {-100, 3, "***"}, {1000, 3, "***"}};
    for (const IntCase& c : table) {
        char buf[4] = {};
        put_I<3>(buf, static_cast<int32_t>(c.v));
        EXPECT_EQ(std::string(buf, 3), c.out) << c.v;
    }
}

TEST(EditDescriptors, InPlaceI) {
    const IntCase cases[] = {
        {0, 1, "0"}, {-5, 1, "*"}, {-5, 2, "-5"}, {1234, 3, "***"}, {-123, 3, "***"}, {15, 3, " 15"},
        {-2147483647 - 1, 11, "-2147483648"}, {9223372036854775807LL, 19, "9223372036854775807"},
        {-9223372036854775807LL - 1, 20, "-9223372036854775808"}, {7, 0, ""},
    };
    for (const auto& c : cases) {
        char buf[40];
        std::memset(buf, '#', sizeof buf);
        char* end = put_I(buf, c.v, c.w);
        EXPECT_EQ(std::string(buf, end), c.out) << c.v << " I" << c.w;
        EXPECT_EQ(buf[c.w], '#') << "nothing written past the field";
    }
}

TEST(EditDescriptors, Ewd) {
    const RealCase cases[] = {
        {1234.5f, 12, 4, "  0.1234E+04"}, {0.0f, 12, 4, "  0.0000E+00"}, {-0.0f, 12, 4, " -0.0000E+00"},
        {1.0f, 10, 3, " 0.100E+01"}, {-1.0f, 10, 3, "-0.100E+01"}, {-1.0f, 9, 3, "-.100E+01"},
        {-1.0f, 8, 3, "********"}, {1.0f, 9, 3, "0.100E+01"}, {1.0f, 8, 3, ".100E+01"},
        {1e-5f, 12, 4, "  0.1000E-04"}, {1e30f, 12, 4, "  0.1000E+31"},
        {0.99996f, 10, 4, "0.1000E+01"}, {-123.456f, 12, 5, "-0.12346E+03"},
        {0.5f, 10, 3, " 0.500E+00"}, {0.125f, 10, 2, "  0.12E+00"},
        {std::nanf(""), 10, 3, "       NaN"}, {INFINITY, 10, 3, "  Infinity"},
        {-INFINITY, 10, 3, " -Infinity"}, {INFINITY, 4, 1, " Inf"},
        // Rounding carries into the next power of ten, ties, widths.
        {9.99996f, 10, 4, "0.1000E+02"}, {0.099999f, 10, 3, " 0.100E+00"}, {0.375f, 10, 2, "  0.38E+00"},
        {2.5f, 8, 1, " 0.2E+01"}, {3.5f, 8, 1, " 0.4E+01"}, {3.4028235e38f, 12, 4, "  0.3403E+39"},
        {1.0f, 7, 3, "*******"}, {123.456f, 14, 7, " 0.1234560E+03"}, {-0.000123456f, 14, 7, "-0.1234560E-03"},
        {-0.000123456f, 13, 7, "-.1234560E-03"}, {std::nanf(""), 2, 1, "**"},
        {0.1, 30, 20, "    0.10000000000000000555E+00"}, {9.99995e99, 12, 4, "  0.1000+101"},
        {1.0e-300, 12, 4, "  0.1000-299"},
        // Three-digit exponents lose the letter (double values).
        {1e100, 12, 4, "  0.1000+101"}, {1e-100, 12, 4, "  0.1000E-99"},
        {-1.5e-200, 12, 4, " -0.1500-199"}, {1e200, 11, 4, " 0.1000+201"},
    };
    for (const auto& c : cases) EXPECT_EQ(E(c.v, c.w, c.d), c.out) << c.v << " E" << c.w << "." << c.d;
}

// The rounding of F and E against the C library's exact conversion (which
// rounds the binary value with ties to even, as gfortran does) over values of
// every magnitude, dyadic ties and plain decimals, in fields wide enough.
TEST(EditDescriptors, RoundingAgainstExactConversion) {
    std::mt19937_64 g(2024);
    char buf[512];
    for (int k = 0; k < 200000; ++k) {
        const uint64_t r = g();
        double v = 0;
        switch (k % 4) {
            case 0: { float f; const uint32_t u = static_cast<uint32_t>(r); std::memcpy(&f, &u, 4); v = f; break; }
            case 1: std::memcpy(&v, &r, 8); break;
            case 2: v = static_cast<double>(r % 200000) / 1024.0 - 100.0; break;
            default: v = static_cast<float>(static_cast<double>(r % 2000000) / 1000.0 - 1000.0); break;
        }
        if (!std::isfinite(v)) continue;
        const int d = static_cast<int>((r >> 48) % 12);
        const double a = std::fabs(v);
        if (a < 1e30) {
            std::snprintf(buf, sizeof buf, "%s%.*f%s", std::signbit(v) ? "-" : "", d, a, d == 0 ? "." : "");
            std::string f = F(v, 60, d);
            f.erase(0, f.find_first_not_of(' '));
            ASSERT_EQ(f, buf) << v << " F60." << d;
            // The same text in a field of 30 columns, or 30 asterisks.
            const std::size_t n = std::strlen(buf);
            ASSERT_EQ(F(v, 30, d), n <= 30 ? std::string(30 - n, ' ') + buf : std::string(30, '*')) << v << " F30." << d;
        }
        if (d > 0) {
            std::snprintf(buf, sizeof buf, "%.*e", d - 1, a);
            const std::string t = buf;
            std::string digits;
            for (std::size_t i = 0; i < t.find('e'); ++i) if (t[i] != '.') digits += t[i];
            const int ex = a == 0 ? 0 : std::atoi(t.c_str() + t.find('e') + 1) + 1;
            const int ae = std::abs(ex);
            std::string want = std::string(std::signbit(v) ? "-" : "") + "0." + digits + (ae <= 99 ? "E" : "") +
                               (ex < 0 ? "-" : "+") + (ae <= 99 ? std::string(ae < 10 ? "0" : "") : "") +
                               std::to_string(ae);
            std::string e = E(v, 40, d);
            e.erase(0, e.find_first_not_of(' '));
            ASSERT_EQ(e, want) << v << " E40." << d;
        }
    }
}

TEST(EditDescriptors, AwAndX) {
    EXPECT_EQ(A("ABC", 5), "  ABC");
    EXPECT_EQ(A("ABCDEF", 3), "ABC");
    EXPECT_EQ(A("ABC", 3), "ABC");
    EXPECT_EQ(A("", 2), "  ");
    EXPECT_EQ(A("A B", 4), " A B");
    EXPECT_EQ(X(3), "   ");
    EXPECT_EQ(X(0), "");
}

TEST(EditDescriptors, NeverWrittenTextPrintsAsBlanks) {
    qm::FText<10> name;  // zero bytes
    EXPECT_EQ(A(name.str(), 10), std::string(10, ' '));
    EXPECT_EQ(A(std::string_view(name.raw(), 10), 4), "    ");
    EXPECT_EQ(name.trimmed(), "");
    EXPECT_TRUE(name.is_blank());
    name.assign("SI1");
    EXPECT_EQ(A(name.str(), 10), "SI1       ");
    EXPECT_EQ(trim_right(std::string("AB\0\0", 4)), "AB");
}

struct FixedCase { const char* text; bool ok; float v[3]; };

// 2F10.0 as gfortran reads a typed line: blanks ignored, an empty field 0,
// a comma ends a field early, no point gives a whole number.
TEST(FixedFieldRead, TwoF10) {
    const FixedCase cases[] = {
        {"1.6,2.4", true, {1.6f, 2.4f}}, {"2.4,1.6", true, {2.4f, 1.6f}}, {"2,0", true, {2.0f, 0.0f}},
        {"0,2", true, {0.0f, 2.0f}}, {"-1,2", true, {-1.0f, 2.0f}}, {"1.5", true, {1.5f, 0.0f}},
        {"", true, {0.0f, 0.0f}}, {"12", true, {12.0f, 0.0f}},
        {"1.6       2.4", true, {1.6f, 2.4f}}, {" 1 5", true, {15.0f, 0.0f}},
        {"1.5e2,3", true, {150.0f, 3.0f}}, {"1,,2", true, {1.0f, 0.0f}},
        {"1.6, 2.4", true, {1.6f, 2.4f}}, {"  -.5,+3", true, {-0.5f, 3.0f}},
        {"1.5d1", true, {15.0f, 0.0f}}, {"1.5+1", true, {15.0f, 0.0f}}, {"-1.5-1", true, {-0.15f, 0.0f}},
        {"1234567890,5", true, {1234567890.0f, 0.0f}}, {"12345678901,5", true, {1234567890.0f, 1.0f}},
        {".", true, {0.0f, 0.0f}}, {"+", true, {0.0f, 0.0f}}, {"-", true, {0.0f, 0.0f}},
        {"1.6,2.4,3.9", true, {1.6f, 2.4f}}, {"12345678901234567890", true, {1234567890.0f, 1234567890.0f}},
        {"1.6,", true, {1.6f, 0.0f}}, {"  ,2.5", true, {0.0f, 2.5f}},
        {"1.6e-1,2E1", true, {0.16f, 20.0f}}, {"1.5E+2", true, {150.0f, 0.0f}}, {"5.E-1", true, {0.5f, 0.0f}},
        {"1.5 +1", true, {15.0f, 0.0f}}, {"1.5e 1", true, {15.0f, 0.0f}}, {"- 1.5", true, {-1.5f, 0.0f}},
        {"1d-1,1q2", true, {0.1f, 100.0f}},
        // Unreadable.
        {"1.6 2.4", false, {}}, {"abc", false, {}}, {"1e", false, {}}, {"1.2.3", false, {}},
        {"0.5e", false, {}}, {"1,2x", false, {}}, {"1.6e-1 2E1", false, {}}, {"1.5E", false, {}},
        {"1.5e+", false, {}}, {"0x10", false, {}}, {"1.5+", false, {}}, {"1.5E+2.0", false, {}},
    };
    for (const auto& c : cases) {
        float v[2] = {-99.0f, -99.0f};
        bool ok = read_fixed_reals(c.text, 2, 10, v);
        EXPECT_EQ(ok, c.ok) << "[" << c.text << "]";
        if (ok && c.ok) {
            EXPECT_EQ(v[0], c.v[0]) << "[" << c.text << "]";
            EXPECT_EQ(v[1], c.v[1]) << "[" << c.text << "]";
        }
    }
}

// The sign of a zero as gfortran reads it: a sign alone gives +0, a signed
// point or zero -0.
TEST(FixedFieldRead, SignOfZero) {
    const struct {
        const char* text;
        bool negative;
    } cases[] = {{"-", false}, {"+", false}, {"  -  ", false}, {"-.", true}, {"-0", true}, {".", false}};
    for (const auto& c : cases) {
        float v[1] = {-99.0f};
        ASSERT_TRUE(read_fixed_reals(c.text, 1, 10, v)) << "[" << c.text << "]";
        EXPECT_EQ(v[0], 0.0f) << "[" << c.text << "]";
        EXPECT_EQ(std::signbit(v[0]), c.negative) << "[" << c.text << "]";
    }
}

TEST(FixedFieldRead, ThreeF5AndThreeF10) {
    const FixedCase f5[] = {
        {"1,1,0", true, {1, 1, 0}}, {"1 1 0", true, {110, 0, 0}}, {"-2,0,0", true, {-2, 0, 0}},
        {"0.5,0.5,0", true, {0.5f, 0.5f, 0}}, {"1    1    0", true, {1, 1, 0}}, {"", true, {0, 0, 0}},
        {"    1    2    3", true, {1, 2, 3}}, {"1,1", true, {1, 1, 0}}, {"1.,2.,3.", true, {1, 2, 3}},
        {"2  00", true, {200, 0, 0}}, {"0.3,0.3,0.3", true, {0.3f, 0.3f, 0.3f}},
        {"1,1,0,5", true, {1, 1, 0}},
    };
    for (const auto& c : f5) {
        float v[3] = {-99, -99, -99};
        ASSERT_TRUE(read_fixed_reals(c.text, 3, 5, v)) << "[" << c.text << "]";
        for (int k = 0; k < 3; ++k) EXPECT_EQ(v[k], c.v[k]) << "[" << c.text << "] field " << k + 1;
    }
    const FixedCase f10[] = {
        {"0.5,0.25,0.125", true, {0.5f, 0.25f, 0.125f}},
        {"  0.5       0.25      0.125", true, {0.5f, 0.25f, 0.125f}},
        {"0.5,,0.125", true, {0.5f, 0.0f, 0.125f}},
        {"0.5 0.25 0.125", false, {}},
    };
    for (const auto& c : f10) {
        float v[3] = {-99, -99, -99};
        bool ok = read_fixed_reals(c.text, 3, 10, v);
        EXPECT_EQ(ok, c.ok) << "[" << c.text << "]";
        if (ok && c.ok) {
            for (int k = 0; k < 3; ++k) EXPECT_EQ(v[k], c.v[k]) << "[" << c.text << "] field " << k + 1;
        }
    }
}

// Typed answers read free-form, as gfortran's list-directed read takes them.
TEST(FreeFormRead, OneInteger) {
    struct Case { const char* text; bool ok; int v; };
    const Case cases[] = {
        {"3", true, 3}, {" 3 4", true, 3}, {"3,4", true, 3}, {"+7", true, 7}, {"-2", true, -2},
        {"7/", true, 7}, {"  12  ", true, 12}, {"3 x", true, 3}, {"-0", true, 0}, {"0", true, 0},
        {"3\t4", true, 3},
        {"3.5", false, 0}, {"abc", false, 0}, {"", false, 0}, {"/", false, 0}, {",5", false, 0},
        {"99999999999", false, 0}, {"3abc", false, 0}, {"1e2", false, 0}, {"'3'", false, 0},
        {"     ", false, 0}, {"-", false, 0},
    };
    for (const auto& c : cases) {
        int v = -99;
        bool ok = read_free_int(c.text, v);
        EXPECT_EQ(ok, c.ok) << "[" << c.text << "]";
        if (ok && c.ok) {
            EXPECT_EQ(v, c.v) << "[" << c.text << "]";
        }
    }
}

// Integer lists as USE and OMIT read them: a null value keeps its place.
TEST(FreeFormRead, IntegerList) {
    struct Case { const char* text; bool ok; std::vector<int32_t> v; };
    const Case cases[] = {
        {"1 3 -5", true, {1, 3, -5, 0}}, {"2,4", true, {2, 4, 0}}, {"2,,5", true, {2, 0, 5}},
        {"2, ,5", true, {2, 0, 5}}, {",5", true, {0, 5}}, {"2 , 5", true, {2, 5, 0}},
        {"6 / 5", true, {6, 0}}, {"6/5", true, {6, 0}}, {"\t7\t8", true, {7, 8}}, {"", true, {0}},
        {"+4 -0", true, {4, 0}}, {"2 X", false, {}}, {"2.5", false, {}}, {"'3'", false, {}},
        {"123456789012345678901234567890", false, {}}, {"2147483648", false, {}},
        {"-2147483648", true, {-2147483647 - 1}}, {"1e2", false, {}}, {"-", false, {}},
    };
    for (const auto& c : cases) {
        int32_t v[8] = {};
        EXPECT_EQ(read_free_int_list(c.text, v, 8), c.ok) << "[" << c.text << "]";
        for (std::size_t k = 0; c.ok && k < c.v.size(); ++k) EXPECT_EQ(v[k], c.v[k]) << "[" << c.text << "] " << k;
    }
    // No more than MAX entries are written.
    int32_t v[3] = {0, 0, -1};
    EXPECT_TRUE(read_free_int_list("1 2 3 4", v, 2));
    EXPECT_EQ(v[2], -1);
}

TEST(FreeFormRead, Reals) {
    float v[3] = {-99, -99, -99};
    bool ok = false;
    EXPECT_EQ(read_free_reals("1.5 2 3", v, 3, &ok), 3);
    EXPECT_TRUE(ok);
    EXPECT_EQ(v[0], 1.5f); EXPECT_EQ(v[1], 2.0f); EXPECT_EQ(v[2], 3.0f);
    EXPECT_EQ(read_free_reals("1,2/3", v, 3, &ok), 2);
    EXPECT_TRUE(ok);
    EXPECT_EQ(read_free_reals("0.5, .25 ,1e1", v, 3, &ok), 3);
    EXPECT_EQ(v[0], 0.5f); EXPECT_EQ(v[1], 0.25f); EXPECT_EQ(v[2], 10.0f);
    EXPECT_EQ(read_free_reals("1 x 3", v, 3, &ok), 1);
    EXPECT_FALSE(ok);
    EXPECT_EQ(read_free_reals("", v, 3, &ok), 0);
    EXPECT_EQ(read_free_reals("/", v, 3, &ok), 0);
}

TEST(FreeFormRead, Names) {
    struct Case { const char* text; bool slash_ends; const char* name; };
    const Case cases[] = {
        {"quartz", true, "quartz"}, {"my file.cif", true, "my"}, {"'my file.cif'", true, "my file.cif"},
        {"a,b", true, "a"}, {" \"x y\" ", true, "x y"}, {"  q12 ", true, "q12"},
        {"'it''s'", true, "it's"}, {"", true, ""}, {"/abc", true, ""}, {",abc", true, ""},
        {"../data/q.cif", true, ".."},
        // File names: the slash is the path separator.
        {"../data/q.cif", false, "../data/q.cif"}, {"/abc/x.cif rest", false, "/abc/x.cif"},
        {"a.b/q.cif,x", false, "a.b/q.cif"}, {"'dir name/q.cif'", false, "dir name/q.cif"},
        {"\tq.cif", false, "q.cif"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(first_free_item(c.text, c.slash_ends), c.name) << "[" << c.text << "]";
    auto items = free_items("A, 'B C' ,, D/E");
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0], "A"); EXPECT_EQ(items[1], "B C"); EXPECT_EQ(items[2], "D");
}

TEST(FixedArrays, FirstIndexSlowestFromOne) {
    static qm::FArray<int, 2, 3> a;
    a(1, 1) = 11; a(1, 3) = 13; a(2, 1) = 21; a(2, 3) = 23;
    EXPECT_EQ(a.data()[0], 11);
    EXPECT_EQ(a.data()[2], 13);
    EXPECT_EQ(a.data()[3], 21);
    EXPECT_EQ(a.data()[5], 23);
    a.clear();
    EXPECT_EQ(a(2, 3), 0);
}

TEST(FixedTexts, BlankPaddedAndCut) {
    qm::FText<4> t;
    EXPECT_EQ(t.raw()[0], '\0');
    t.assign("ABCDEF");
    EXPECT_EQ(t.str(), "ABCD");
    t = "X";
    EXPECT_EQ(t.str(), "X   ");
    EXPECT_TRUE(t == "X");
    EXPECT_EQ(t(1), 'X');
    EXPECT_EQ(upper("a1b{z}é"), "A1B{Z}é");
}

}  // namespace
