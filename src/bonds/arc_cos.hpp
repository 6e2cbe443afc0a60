// Single-precision arc cosine, in radians, computed here rather than by the
// C library: the classic single-precision method (a rational approximation
// in x^2 below 0.5 in magnitude, in (1 - |x|) / 2 with a square root above).
// For every float in [-1, 1] it gives the acosf of the GNU C library 2.36
// bit for bit (the slow test bonds.arc_cos_every_float checks all of them
// where the C library is that one), so the stored angles are those the
// program gave before it had its own, on any platform; a run of them is
// computed four at a time (arc_cos4, the same bits in each lane).
#pragma once
#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#endif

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

#if defined(__SSE2__)
namespace arc_cos_detail {

// The four lanes of SSE2 (every x86-64 has them) under names of their own,
// which the lanes' arc cosine below is written against.
struct Lanes4 {
    using F = __m128;
    using I = __m128i;
    static constexpr int N = 4;
    static F load(const float* p) { return _mm_loadu_ps(p); }
    static void store(float* p, F v) { _mm_storeu_ps(p, v); }
    static F splat(float v) { return _mm_set1_ps(v); }
    static F zero() { return _mm_setzero_ps(); }
    static F add(F a, F b) { return _mm_add_ps(a, b); }
    static F sub(F a, F b) { return _mm_sub_ps(a, b); }
    static F mul(F a, F b) { return _mm_mul_ps(a, b); }
    static F div(F a, F b) { return _mm_div_ps(a, b); }
    static F sqrt(F a) { return _mm_sqrt_ps(a); }
    static F pick(F mask, F a, F b) { return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b)); }
    static F and_bits(F a, int32_t m) { return _mm_and_ps(a, _mm_castsi128_ps(_mm_set1_epi32(m))); }
    static I bits(F a) { return _mm_castps_si128(a); }
    static F mask(I a) { return _mm_castsi128_ps(a); }
    static I and_i(I a, int32_t m) { return _mm_and_si128(a, _mm_set1_epi32(m)); }
    static I less_i(I a, int32_t m) { return _mm_cmplt_epi32(a, _mm_set1_epi32(m)); }
    static I greater_i(I a, int32_t m) { return _mm_cmpgt_epi32(a, _mm_set1_epi32(m)); }
    static I equal_i(I a, int32_t m) { return _mm_cmpeq_epi32(a, _mm_set1_epi32(m)); }
    static I sign_i(I a) { return _mm_srai_epi32(a, 31); }
};

template <class L>
[[gnu::always_inline]] inline typename L::F ratio_lanes(typename L::F z) {
    using F = typename L::F;
    F p = L::add(L::splat(PS4), L::mul(z, L::splat(PS5)));
    p = L::add(L::splat(PS3), L::mul(z, p));
    p = L::add(L::splat(PS2), L::mul(z, p));
    p = L::add(L::splat(PS1), L::mul(z, p));
    p = L::add(L::splat(PS0), L::mul(z, p));
    p = L::mul(z, p);
    F q = L::add(L::splat(QS3), L::mul(z, L::splat(QS4)));
    q = L::add(L::splat(QS2), L::mul(z, q));
    q = L::add(L::splat(QS1), L::mul(z, q));
    q = L::add(L::splat(1.0f), L::mul(z, q));
    return L::div(p, q);
}
// arc_cos of each lane: every branch of arc_cos computed and the lane's own
// result picked, each by the same operations in the same order. IN_RANGE:
// every lane lies in [-1, 1], and the branch beyond is left out.
template <class L, bool IN_RANGE = false>
[[gnu::always_inline]] inline typename L::F arc_cos_lanes(typename L::F x) {
    using F = typename L::F;
    using I = typename L::I;
    const I hx = L::bits(x);
    const I ix = L::and_i(hx, 0x7fffffff);
    const F ax = L::mask(ix);
    const F small = L::mask(L::less_i(ix, 0x3f000000));
    const F tiny = L::mask(L::less_i(ix, 0x32800001));
    const F plus_one = L::mask(L::equal_i(hx, 0x3f800000));
    const F negative = L::mask(L::sign_i(hx));
    const F z = L::pick(small, L::mul(x, x), L::mul(L::sub(L::splat(1.0f), ax), L::splat(0.5f)));
    const F r = ratio_lanes<L>(z);
    const F s = L::sqrt(z);
    const F below_half = L::pick(tiny, L::splat(PIO2_HI + PIO2_LO),
                                 L::sub(L::splat(PIO2_HI), L::sub(x, L::sub(L::splat(PIO2_LO), L::mul(x, r)))));
    const F towards_minus_one =
        L::sub(L::splat(PI), L::mul(L::splat(2.0f), L::add(s, L::sub(L::mul(r, s), L::splat(PIO2_LO)))));
    const F head = L::and_bits(s, static_cast<int32_t>(0xfffff000u));
    const F tail = L::div(L::sub(z, L::mul(head, head)), L::add(s, head));
    const F towards_one = L::pick(plus_one, L::zero(), L::mul(L::splat(2.0f), L::add(head, L::add(L::mul(r, s), tail))));
    const F within = L::pick(small, below_half, L::pick(negative, towards_minus_one, towards_one));
    if constexpr (IN_RANGE) return within;
    const F beyond = L::mask(L::greater_i(ix, 0x3f800000));
    const F nan = L::div(L::sub(x, x), L::sub(x, x));
    return L::pick(beyond, nan, within);
}

}  // namespace arc_cos_detail

// arc_cos of each of the four lanes of X.
[[gnu::always_inline]] inline __m128 arc_cos4(__m128 x) { return arc_cos_detail::arc_cos_lanes<arc_cos_detail::Lanes4>(x); }
// The same for lanes that all lie in [-1, 1] (a clamped cosine), without the
// work for those beyond: the same bits there.
[[gnu::always_inline]] inline __m128 arc_cos4_in_range(__m128 x) { return arc_cos_detail::arc_cos_lanes<arc_cos_detail::Lanes4, true>(x); }

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define QM_ARC_COS8 1
// arc_cos of each of the eight lanes of X, all within [-1, 1], with the AVX2
// instructions (call it only where the processor has them): the operations
// of arc_cos_lanes in the same order, so the same bits in each lane.
__attribute__((target("avx2"))) inline __m256 arc_cos8_in_range(__m256 x) {
    using namespace arc_cos_detail;
    const __m256i hx = _mm256_castps_si256(x);
    const __m256i ix = _mm256_and_si256(hx, _mm256_set1_epi32(0x7fffffff));
    const __m256 ax = _mm256_castsi256_ps(ix);
    // Masks of all bits set or none, so that a blend picks as and/or would.
    const __m256 small = _mm256_castsi256_ps(_mm256_cmpgt_epi32(_mm256_set1_epi32(0x3f000000), ix));
    const __m256 tiny = _mm256_castsi256_ps(_mm256_cmpgt_epi32(_mm256_set1_epi32(0x32800001), ix));
    const __m256 plus_one = _mm256_castsi256_ps(_mm256_cmpeq_epi32(hx, _mm256_set1_epi32(0x3f800000)));
    const __m256 negative = _mm256_castsi256_ps(_mm256_srai_epi32(hx, 31));
    const __m256 z = _mm256_blendv_ps(_mm256_mul_ps(_mm256_sub_ps(_mm256_set1_ps(1.0f), ax), _mm256_set1_ps(0.5f)), _mm256_mul_ps(x, x), small);
    __m256 p = _mm256_add_ps(_mm256_set1_ps(PS4), _mm256_mul_ps(z, _mm256_set1_ps(PS5)));
    p = _mm256_add_ps(_mm256_set1_ps(PS3), _mm256_mul_ps(z, p));
    p = _mm256_add_ps(_mm256_set1_ps(PS2), _mm256_mul_ps(z, p));
    p = _mm256_add_ps(_mm256_set1_ps(PS1), _mm256_mul_ps(z, p));
    p = _mm256_add_ps(_mm256_set1_ps(PS0), _mm256_mul_ps(z, p));
    p = _mm256_mul_ps(z, p);
    __m256 q = _mm256_add_ps(_mm256_set1_ps(QS3), _mm256_mul_ps(z, _mm256_set1_ps(QS4)));
    q = _mm256_add_ps(_mm256_set1_ps(QS2), _mm256_mul_ps(z, q));
    q = _mm256_add_ps(_mm256_set1_ps(QS1), _mm256_mul_ps(z, q));
    q = _mm256_add_ps(_mm256_set1_ps(1.0f), _mm256_mul_ps(z, q));
    const __m256 r = _mm256_div_ps(p, q);
    const __m256 s = _mm256_sqrt_ps(z);
    const __m256 below_half = _mm256_blendv_ps(
        _mm256_sub_ps(_mm256_set1_ps(PIO2_HI), _mm256_sub_ps(x, _mm256_sub_ps(_mm256_set1_ps(PIO2_LO), _mm256_mul_ps(x, r)))),
        _mm256_set1_ps(PIO2_HI + PIO2_LO), tiny);
    const __m256 towards_minus_one =
        _mm256_sub_ps(_mm256_set1_ps(PI), _mm256_mul_ps(_mm256_set1_ps(2.0f), _mm256_add_ps(s, _mm256_sub_ps(_mm256_mul_ps(r, s), _mm256_set1_ps(PIO2_LO)))));
    const __m256 head = _mm256_and_ps(s, _mm256_castsi256_ps(_mm256_set1_epi32(static_cast<int32_t>(0xfffff000u))));
    const __m256 tail = _mm256_div_ps(_mm256_sub_ps(z, _mm256_mul_ps(head, head)), _mm256_add_ps(s, head));
    const __m256 towards_one = _mm256_blendv_ps(
        _mm256_mul_ps(_mm256_set1_ps(2.0f), _mm256_add_ps(head, _mm256_add_ps(_mm256_mul_ps(r, s), tail))), _mm256_setzero_ps(),
        plus_one);
    return _mm256_blendv_ps(_mm256_blendv_ps(towards_one, towards_minus_one, negative), below_half, small);
}
#endif
#endif

// X(i) = arc_cos(X(i)) for i < N, four at a time where the machine can.
void arc_cos_in_place(int n, float* x);

}  // namespace qm
