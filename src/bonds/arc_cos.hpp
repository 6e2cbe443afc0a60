// Single-precision arc cosine, in radians, computed here rather than by the
// C library: the classic single-precision method (a rational approximation
// in x^2 below 0.5 in magnitude, in (1 - |x|) / 2 with a square root above).
// For every float in [-1, 1] it gives the acosf of the GNU C library 2.36
// bit for bit (the slow test bonds.arc_cos_every_float checks all of them
// where the C library is that one), so the stored angles are those the
// program gave before it had its own, on any platform; a run of them is
// computed four at a time.
#pragma once
#include <cmath>
#include <cstdint>
#include <cstring>

namespace qm {

namespace arc_cos_detail {

constexpr float PI = 3.1415925026e+00f;
constexpr float PIO2_HI = 1.5707962513e+00f;
constexpr float PIO2_LO = 7.5497894159e-08f;
constexpr float PS0 = 1.6666667163e-01f, PS1 = -3.2556581497e-01f, PS2 = 2.0121252537e-01f;
constexpr float PS3 = -4.0055535734e-02f, PS4 = 7.9153501429e-04f, PS5 = 3.4793309169e-05f;
constexpr float QS1 = -2.4033949375e+00f, QS2 = 2.0209457874e+00f, QS3 = -6.8828397989e-01f;
constexpr float QS4 = 7.7038154006e-02f;

inline uint32_t bits(float x) {
    uint32_t u;
    std::memcpy(&u, &x, sizeof u);
    return u;
}
inline float from_bits(uint32_t u) {
    float x;
    std::memcpy(&x, &u, sizeof x);
    return x;
}
// (asin(sqrt z) - sqrt z) / sqrt z, as the approximation gives it.
inline float ratio(float z) {
    const float p = z * (PS0 + z * (PS1 + z * (PS2 + z * (PS3 + z * (PS4 + z * PS5)))));
    const float q = 1.0f + z * (QS1 + z * (QS2 + z * (QS3 + z * QS4)));
    return p / q;
}

}  // namespace arc_cos_detail

// acos(X) in radians; NaN beyond [-1, 1].
inline float arc_cos(float x) {
    using namespace arc_cos_detail;
    const uint32_t hx = bits(x), ix = hx & 0x7fffffffu;
    if (ix == 0x3f800000u) return (hx >> 31) != 0 ? PI + 2.0f * PIO2_LO : 0.0f;
    if (ix > 0x3f800000u) return (x - x) / (x - x);
    if (ix < 0x3f000000u) {
        if (ix <= 0x32800000u) return PIO2_HI + PIO2_LO;  // |x| below 2^-26
        const float r = ratio(x * x);
        return PIO2_HI - (x - (PIO2_LO - x * r));
    }
    const float z = (1.0f - std::fabs(x)) * 0.5f;
    const float s = std::sqrt(z);
    const float r = ratio(z);
    if ((hx >> 31) != 0) return PI - 2.0f * (s + (r * s - PIO2_LO));
    // s split into a head of 12 bits and the rest, for the last bits.
    const float head = from_bits(bits(s) & 0xfffff000u);
    const float tail = (z - head * head) / (s + head);
    return 2.0f * (head + (r * s + tail));
}

// X(i) = arc_cos(X(i)) for i < N, four at a time where the machine can.
void arc_cos_in_place(int n, float* x);

}  // namespace qm
