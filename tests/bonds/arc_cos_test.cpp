#include "bonds/arc_cos.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace {

uint32_t bits_of(float x) {
    uint32_t u;
    std::memcpy(&u, &x, sizeof u);
    return u;
}
float float_of(uint32_t u) {
    float x;
    std::memcpy(&x, &u, sizeof x);
    return x;
}

// The arc cosines the program stored before it had its own (the C library's
// acosf), in each branch of the method, some of them not the float nearest
// to the true value: they must stay as they were.
TEST(ArcCos, KeepsTheAnglesStoredBefore) {
    struct Case {
        float x, acos;
    };
    const Case cases[] = {
        {0x1.110b42p-26f, 0x1.921fb4p+0f}, {-0x1.ddde9ap-23f, 0x1.921fb8p+0f}, {-0x1.1bbbd2p-20f, 0x1.921fc8p+0f},
        {0x1.58a93ep-3f, 0x1.66d5dp+0f},   {0x1.a8902p-3f, 0x1.5caa74p+0f},    {0x1.333334p-2f, 0x1.441f5ep+0f},
        {-0x1.fffffep-2f, 0x1.0c1524p+1f}, {0x1p-1f, 0x1.0c1524p+0f},          {-0x1p-1f, 0x1.0c1524p+1f},
        {-0x1.017334p-1f, 0x1.0c8064p+1f}, {-0x1.032446p-1f, 0x1.0cfdccp+1f},  {0x1.08755ap-1f, 0x1.072bfp+0f},
        {0x1.125de8p-1f, 0x1.015868p+0f},  {0x1.6a09e6p-1f, 0x1.921fb6p-1f},   {-0x1.bb67aep-1f, 0x1.4f1a6cp+1f},
        {0x1.fffffep-1f, 0x1.6a09e6p-12f}, {-0x1.fffffep-1f, 0x1.921464p+1f},  {1.0f, 0.0f},
        {-1.0f, 0x1.921fb6p+1f},           {0.0f, 0x1.921fb6p+0f},             {-0.0f, 0x1.921fb6p+0f},
        {0x1p-26f, 0x1.921fb6p+0f},
    };
    std::vector<float> x, many;
    for (const Case& c : cases) {
        EXPECT_EQ(bits_of(qm::arc_cos(c.x)), bits_of(c.acos)) << std::hexfloat << c.x;
        x.push_back(c.x);
    }
    many = x;
    qm::arc_cos_in_place(static_cast<int>(many.size()), many.data());
    for (std::size_t i = 0; i < x.size(); ++i) EXPECT_EQ(bits_of(many[i]), bits_of(cases[i].acos)) << std::hexfloat << x[i];
}

// Four at a time gives what one at a time gives, on every lane and across
// the limits of the branches; every result within an ulp of the true value.
TEST(ArcCos, FourAtATimeAgreesWithOneAtATime) {
    std::vector<float> x;
    for (uint32_t b = 0; b <= 0x3f800000u; b += 997) {
        x.push_back(float_of(b));
        x.push_back(float_of(b | 0x80000000u));
    }
    for (uint32_t edge : {0x32800000u, 0x3f000000u, 0x3f800000u})
        for (uint32_t b = edge - 3; b <= edge + 3; ++b) {
            x.push_back(float_of(b));
            x.push_back(float_of(b | 0x80000000u));
        }
    const float inf = std::numeric_limits<float>::infinity();
    for (float v : {std::nanf(""), inf, -inf, 2.0f, -1.5f}) x.push_back(v);
    // Every start of the run, so each value is met in every lane.
    for (int start = 0; start < 4; ++start) {
        const int n = static_cast<int>(x.size()) - start;
        std::vector<float> many(x.begin() + start, x.end());
        qm::arc_cos_in_place(n, many.data());
        for (int i = 0; i < n; ++i) {
            const float one = qm::arc_cos(x[start + i]);
            ASSERT_EQ(bits_of(many[i]), bits_of(one)) << std::hexfloat << x[start + i];
        }
    }
    for (float v : x) {
        const float a = qm::arc_cos(v);
        if (!(std::fabs(v) <= 1.0f)) {
            EXPECT_TRUE(std::isnan(a)) << v;
            continue;
        }
        const double exact = std::acos(static_cast<double>(v));
        EXPECT_LE(std::fabs(a - exact), std::nextafter(static_cast<float>(exact), inf) - static_cast<float>(exact))
            << std::hexfloat << v;
    }
}

#if defined(__SSE2__)
// The form for lanes within [-1, 1] gives what one at a time gives, on every
// lane, across the limits of the branches and at -1, -0, 0 and 1.
TEST(ArcCos, InRangeFourAtATimeAgreesWithOneAtATime) {
    std::vector<float> x;
    for (uint32_t b = 0; b <= 0x3f800000u; b += 1009) {
        x.push_back(float_of(b));
        x.push_back(float_of(b | 0x80000000u));
    }
    for (uint32_t edge : {0x32800000u, 0x3f000000u})
        for (uint32_t b = edge - 3; b <= edge + 3; ++b) {
            x.push_back(float_of(b));
            x.push_back(float_of(b | 0x80000000u));
        }
    for (float v : {1.0f, -1.0f, 0.0f, -0.0f, std::nextafter(1.0f, 0.0f), std::nextafter(-1.0f, 0.0f)}) x.push_back(v);
    while (x.size() % 4 != 0) x.push_back(0.5f);
    for (int start = 0; start < 4; ++start)
        for (std::size_t i = static_cast<std::size_t>(start); i + 4 <= x.size(); i += 4) {
            float four[4];
            _mm_storeu_ps(four, qm::arc_cos4_in_range(_mm_loadu_ps(x.data() + i)));
            for (int l = 0; l < 4; ++l)
                ASSERT_EQ(bits_of(four[l]), bits_of(qm::arc_cos(x[i + l]))) << std::hexfloat << x[i + l];
        }
}
#endif

#if defined(QM_ARC_COS8)
// The AVX2 form for lanes within [-1, 1] (where the processor has AVX2).
__attribute__((target("avx2"))) void arc_cos8_of(const float* x, float* y) {
    _mm256_storeu_ps(y, qm::arc_cos8_in_range(_mm256_loadu_ps(x)));
}

TEST(ArcCos, InRangeEightAtATimeAgreesWithOneAtATime) {
    if (!__builtin_cpu_supports("avx2")) GTEST_SKIP() << "no AVX2 here";
    std::vector<float> x;
    for (uint32_t b = 0; b <= 0x3f800000u; b += 1013) {
        x.push_back(float_of(b));
        x.push_back(float_of(b | 0x80000000u));
    }
    for (uint32_t edge : {0x32800000u, 0x3f000000u})
        for (uint32_t b = edge - 3; b <= edge + 3; ++b) {
            x.push_back(float_of(b));
            x.push_back(float_of(b | 0x80000000u));
        }
    for (float v : {1.0f, -1.0f, 0.0f, -0.0f, std::nextafter(1.0f, 0.0f), std::nextafter(-1.0f, 0.0f)}) x.push_back(v);
    while (x.size() % 8 != 0) x.push_back(0.5f);
    for (int start = 0; start < 8; ++start)
        for (std::size_t i = static_cast<std::size_t>(start); i + 8 <= x.size(); i += 8) {
            float eight[8];
            arc_cos8_of(x.data() + i, eight);
            for (int l = 0; l < 8; ++l)
                ASSERT_EQ(bits_of(eight[l]), bits_of(qm::arc_cos(x[i + l]))) << std::hexfloat << x[i + l];
        }
}
#endif

}  // namespace
