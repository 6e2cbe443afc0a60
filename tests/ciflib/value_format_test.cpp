// The value(esd) text: the documented examples and edge cases, and a table
// of value/esd pairs from an independent single-precision implementation
// (make_value_format_expected.py).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>

#include "common/value_format.hpp"
#include "records/records.hpp"

using namespace qm;

namespace {

struct Case {
    float val;
    float sig;
    const char* text;  // without trailing blanks
};

std::string trimmed(std::string s) {
    std::size_t e = s.find_last_not_of(' ');
    return e == std::string::npos ? std::string() : s.substr(0, e + 1);
}

float from_bits(uint32_t u) {
    float f;
    std::memcpy(&f, &u, sizeof f);
    return f;
}

}  // namespace

TEST(ValueFormat, ExamplesAndEdgeCases) {
    const Case cases[] = {
        // The example table.
        {1.23456f, 0.00023f, "1.2346(3)"},
        {0.12345f, 0.0012f, "0.1235(12)"},
        {5.4321f, 0.0123f, "5.432(13)"},
        {10.234f, 0.15f, "10.23(15)"},
        {123.456f, 0.19f, "123.46(19)"},
        {123.456f, 0.2f, "123.5(2)"},
        {123.456f, 0.25f, "123.5(3)"},
        {7.123f, 0.095f, "7.12(10)"},
        {2.5f, 0.1f, "2.50(10)"},
        {5.43f, 0.004f, "5.430(4)"},
        {119.87f, 0.03f, "119.87(3)"},
        {100.0f, 0.9f, "100.0(9)"},
        {-0.1234f, 0.0005f, "-.1234(5)"},
        {-0.12345f, 0.00012f, "-.12345(12)"},
        {298.0f, 0.0f, "  298"},
        {298.0f, 2.5f, "  298(3)"},
        {100.0f, 0.95f, "  100(1)"},
        {1234.5f, 12.0f, "  1235(12)"},
        {-5.0f, 2.0f, " -5(2)"},
        {2.0f, 0.0f, "2.00000"},
        {3.0f, 0.0f, "  3"},
        {0.12345678f, 0.0f, "0.12346"},
        {1000.5f, 0.0f, "1000.50000"},
        {-0.25f, 0.0f, "-.25000"},
        // Rounding into a new digit, negative values of magnitude 1 or more.
        {9.99f, 0.5f, "10.0(5)"},
        {9.999996f, 0.0f, "10.00000"},
        {-1.2345f, 0.0005f, "-1.2345(5)"},
        {-500.0f, 2.0f, "-500(2)"},
        {-12.0f, 0.0f, "-12"},
        // Whole or not in the first four decimals.
        {2.00001f, 0.0f, "  2"},
        // The whole-number form rounds the value to the nearest.
        {1234.9f, 12.0f, "  1235(12)"},
        // Zero and small values.
        {0.0f, 0.0f, "0.00000"},
        {0.0f, 0.001f, "0.0000(10)"},
        {-0.0004f, 0.0f, "-.00040"},
        // Esds that scale to exactly 1 get a second digit and a decimal more.
        {1.5f, 0.01f, "1.500(10)"},
        {1.5f, 0.0001f, "1.50000(10)"},
        // Small esds keep the fixed-point form.
        {1.5f, 2.0E-5f, "1.50000(2)"},
        {1.5f, 2.1E-5f, "1.50000(3)"},
        // A negative esd counts as none.
        {4.5f, -0.3f, "4.50000"},
        // Not a number, no number: "?".
        {std::numeric_limits<float>::quiet_NaN(), 0.01f, "?"},
        {std::numeric_limits<float>::infinity(), 0.0f, "?"},
        {-std::numeric_limits<float>::infinity(), 2.0f, "?"},
        // An esd that is not finite counts as none.
        {5.25f, std::numeric_limits<float>::quiet_NaN(), "5.25000"},
        {5.25f, std::numeric_limits<float>::infinity(), "5.25000"},
        // Texts that would pass the 20 characters, and whole numbers beyond
        // 32 bits: the value in E form.
        {1.0E15f, 0.001f, "0.1000000E+16"},
        {-3.0E9f, 5.0f, "-0.3000000E+10"},
        {3.0E9f, 0.0f, "0.3000000E+10"},
        {12.5f, 3.0E9f, "0.1250000E+02"},
        // Wide but within 20 characters.
        {123456.7f, 0.5f, "123456.7(5)"},
    };
    for (const Case& c : cases) {
        std::string out = "leftover text that is long";
        FORMAT_VALUE(c.val, c.sig, out);
        EXPECT_EQ(out.size(), 20u) << c.text;
        EXPECT_EQ(trimmed(out), c.text) << "VAL " << c.val << " SIG " << c.sig;
    }
}

// Esds of 2.0E-5 and less keep their digits; the whole-number form rounds
// the value to the nearest and the esd up, never to (0); a value without esd
// above 999.99 keeps its decimals.
TEST(ValueFormat, SmallEsdsWholeNumbersAndLargeValuesKeepTheirDigits) {
    const Case cases[] = {
        // Small esds: the fixed-point form, with every decimal the esd needs.
        {5.202432f, 0.000007f, "5.202432(7)"},
        {0.852215f, 0.000019f, "0.852215(19)"},
        {0.054807f, 0.000005f, "0.054807(5)"},
        {12.34567f, 0.00001f, "12.345670(10)"},
        {-0.25f, 0.000003f, "-.250000(3)"},
        // Whole numbers: value to the nearest, esd rounded up.
        {722.8f, 1.8f, "  723(2)"},
        {293.7f, 1.9f, "  294(2)"},
        {100.40f, 0.95f, "  100(1)"},
        {100.5f, 0.91f, "  101(1)"},
        {-7.6f, 3.2f, " -8(4)"},
        {999.6f, 2.0f, " 1000(2)"},
        {298.0f, 12.0f, "  298(12)"},
        // No esd above 999.99: the decimals of the no-esd form.
        {1810.370f, 0.0f, "1810.37000"},
        {-2500.25f, 0.0f, "-2500.25000"},
        {1810.0f, 0.0f, "  1810"},
        {123456.0f, 0.0f, "  123456"},
    };
    for (const Case& c : cases) EXPECT_EQ(trimmed(format_value(c.val, c.sig)), c.text) << "VAL " << c.val << " SIG " << c.sig;
}

// A value without esd shows the digits it holds, at most 7 significant
// digits, then zeros up to the 5 decimals: never the digits of the float
// beyond them (1362.09 is held as 1362.0899658).
TEST(ValueFormat, ValueWithoutEsdHasNoDigitsBeyondThoseItHolds) {
    const Case cases[] = {
        {1362.09f, 0.0f, "1362.09000"},
        {710.93f, 0.0f, "710.93000"},
        {17253.51f, 0.0f, "17253.51000"},
        {262.537f, 0.0f, "262.53700"},
        {999.99f, 0.0f, "999.99000"},
        {-638.8f, 0.0f, "-638.80000"},
        // A computed volume whose float needs 8 digits: 7 of them.
        {1810.3704f, 0.0f, "1810.37000"},
        {594.51666f, 0.0f, "594.51670"},
        // Below 100 the 5 decimals are within the 7 digits, as before.
        {12.345678f, 0.0f, "12.34568"},
        {99.99999f, 0.0f, "99.99999"},
        {0.333333f, 0.0f, "0.33333"},
        {-0.0004f, 0.0f, "-.00040"},
        // A fraction beyond the 7 digits is not written.
        {1234567.5f, 0.0f, "1234568.00000"},
    };
    for (const Case& c : cases) EXPECT_EQ(trimmed(format_value(c.val, c.sig)), c.text) << "VAL " << c.val;
}

// Decimal esds are held in single precision slightly above (or below) their
// decimal value; the esd digits are those of the decimal: rounded up only
// when the esd truly exceeds them.
TEST(ValueFormat, EsdDigitsAreThoseOfTheDecimalEsd) {
    const Case cases[] = {
        {2.5f, 0.0005f, "2.5000(5)"},     // held as 0.00050000002
        {2.5f, 0.004f, "2.500(4)"},       // scales to 4.0000005
        {2.5f, 0.001f, "2.5000(10)"},     // leading digit 1, four decimals
        {2.5f, 0.00041f, "2.5000(5)"},    // truly above 4: rounded up
        {2.5f, 0.0003f, "2.5000(3)"},     {2.5f, 0.007f, "2.500(7)"},
        {2.5f, 0.06f, "2.50(6)"},         {2.5f, 0.8f, "2.5(8)"},
        {2.5f, 0.00012f, "2.50000(12)"},  {2.5f, 0.0015f, "2.5000(15)"},
        {2.5f, 0.0019f, "2.5000(19)"},    // 1.9 counts as 1.9, not as above it
        {2.5f, 0.00191f, "2.500(2)"},     // above 1.9: one digit, rounded up
        {2.5f, 0.0023f, "2.500(3)"},      // not a whole number of units
        {1.2345678f, 0.00005f, "1.23457(5)"},
    };
    for (const Case& c : cases) EXPECT_EQ(trimmed(format_value(c.val, c.sig)), c.text) << "SIG " << c.sig;
}

// A negative value that rounds to zero is shown without its sign; one that
// does not keeps it.
TEST(ValueFormat, ValueRoundedToZeroHasNoSign) {
    const Case cases[] = {
        {-0.00004f, 0.0006f, "0.0000(6)"}, {-0.000001f, 0.0f, "0.00000"}, {-0.000004f, 0.0f, "0.00000"},
        {-0.0f, 0.0f, "0.00000"},          {-0.0f, 0.002f, "0.000(2)"},    {-0.04f, 0.5f, "0.0(5)"},
        {-0.4f, 2.0f, "  0(2)"},           {-0.00005f, 0.0f, "-.00005"},  {-0.0004f, 0.0006f, "-.0004(6)"},
    };
    for (const Case& c : cases) EXPECT_EQ(trimmed(format_value(c.val, c.sig)), c.text) << "VAL " << c.val;
}

TEST(ValueFormat, LeavesStoreValuesUnchanged) {
    DCELL(1, 1, 1) = 5.4321f;
    DCELL(1, 1, 2) = 0.0123f;
    std::string out;
    FORMAT_VALUE(DCELL(1, 1, 1), DCELL(1, 1, 2), out);
    EXPECT_EQ(trimmed(out), "5.432(13)");
    EXPECT_EQ(DCELL(1, 1, 1), 5.4321f);
    EXPECT_EQ(DCELL(1, 1, 2), 0.0123f);
    EXPECT_EQ(format_value(DCELL(1, 1, 1), DCELL(1, 1, 2)), out);
}

TEST(ValueFormat, RoundSigmaAndRoundValue) {
    struct SigCase {
        float sig;
        int32_t ndec, isig, ndig;
    };
    const SigCase sigs[] = {
        {0.00023f, 4, 3, 1}, {0.0012f, 4, 12, 2}, {0.1f, 2, 10, 2},
        {0.9f, 1, 9, 1},     {0.004f, 3, 4, 1},   {0.001f, 4, 10, 2},
        {0.0005f, 4, 5, 1},  {0.00041f, 4, 5, 1}, {0.0019f, 4, 19, 2}, {0.00191f, 3, 2, 1},
    };
    for (const SigCase& c : sigs) {
        float s = c.sig;
        int32_t ndec = -1, isig = -1, ndig = -1;
        ROUND_SIGMA(s, ndec, isig, ndig);
        EXPECT_EQ(ndec, c.ndec) << c.sig;
        EXPECT_EQ(isig, c.isig) << c.sig;
        EXPECT_EQ(ndig, c.ndig) << c.sig;
        EXPECT_EQ(s, static_cast<float>(c.isig) / std::pow(10.0f, static_cast<float>(c.ndec)));
    }
    // An esd of 1 or more sets only the decimals and the digit count.
    float s = 3.5f;
    int32_t ndec = -1, isig = 77, ndig = -1;
    ROUND_SIGMA(s, ndec, isig, ndig);
    EXPECT_EQ(s, 3.5f);
    EXPECT_EQ(ndec, 0);
    EXPECT_EQ(isig, 77);
    EXPECT_EQ(ndig, 1);
    // Zero ends at once instead of scaling for ever.
    s = 0.0f;
    ROUND_SIGMA(s, ndec, isig, ndig);
    EXPECT_EQ(s, 0.0f);
    EXPECT_EQ(ndec, 0);

    float v = 1.23456f;
    ROUND_VALUE(v, 4);
    EXPECT_EQ(v, 12346.0f / 10000.0f);
    v = -2.5f;
    ROUND_VALUE(v, 0);
    EXPECT_EQ(v, -3.0f);  // halves go away from zero
    v = 0.125f;
    ROUND_VALUE(v, 2);
    EXPECT_EQ(v, 13.0f / 100.0f);
}

// Every line of value_format_expected.txt: the bit patterns of VAL and SIG,
// their decimals (for the reader), and the expected text between brackets.
TEST(ValueFormat, AgreesWithIndependentImplementation) {
    std::ifstream in(std::string(QM_TEST_DIR) + "/ciflib/value_format_expected.txt");
    ASSERT_TRUE(in) << "value_format_expected.txt not found";
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream ls(line);
        std::string vbits, sbits;
        ls >> vbits >> sbits;
        std::size_t open = line.find('[');
        std::size_t close = line.rfind(']');
        ASSERT_TRUE(open != std::string::npos && close != std::string::npos) << line;
        const std::string expected = line.substr(open + 1, close - open - 1);
        const float val = from_bits(static_cast<uint32_t>(std::stoul(vbits, nullptr, 16)));
        const float sig = from_bits(static_cast<uint32_t>(std::stoul(sbits, nullptr, 16)));
        EXPECT_EQ(trimmed(format_value(val, sig)), expected) << line;
    }
}
