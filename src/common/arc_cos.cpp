// The arc cosine four at a time (see arc_cos.hpp).
#include "common/arc_cos.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qm {

#if defined(__SSE2__)
namespace arc_cos_detail {
namespace {

// Copies one constant into all four lanes.
inline __m128 splat(float v) { return _mm_set1_ps(v); }
// Bitwise select: lanes whose mask is all ones take a, the others take b; the masks come from lane
// compares or a sign shift, so each is all ones or all zeros.
inline __m128 pick(__m128 mask, __m128 a, __m128 b) { return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b)); }
// Evaluates both polynomials in Horner form and returns their ratio; the numerator gets one more
// factor of z.
inline __m128 ratio4(__m128 z) {
    __m128 p = _mm_add_ps(splat(PS4), _mm_mul_ps(z, splat(PS5)));
    p = _mm_add_ps(splat(PS3), _mm_mul_ps(z, p));
    p = _mm_add_ps(splat(PS2), _mm_mul_ps(z, p));
    p = _mm_add_ps(splat(PS1), _mm_mul_ps(z, p));
    p = _mm_add_ps(splat(PS0), _mm_mul_ps(z, p));
    p = _mm_mul_ps(z, p);
    __m128 q = _mm_add_ps(splat(QS3), _mm_mul_ps(z, splat(QS4)));
    q = _mm_add_ps(splat(QS2), _mm_mul_ps(z, q));
    q = _mm_add_ps(splat(QS1), _mm_mul_ps(z, q));
    q = _mm_add_ps(splat(1.0f), _mm_mul_ps(z, q));
    return _mm_div_ps(p, q);
}
// arc_cos of each lane: every branch of arc_cos computed and the lane's own
// result picked, each by the same operations in the same order.
inline __m128 arc_cos4(__m128 x) {
    const __m128i hx = _mm_castps_si128(x);
    // Clearing the sign bit gives the bits of |x|, and signed integer compares on these bits order
    // non-negative floats as their values do.
    const __m128i ix = _mm_and_si128(hx, _mm_set1_epi32(0x7fffffff));
    const __m128 ax = _mm_castsi128_ps(ix);
    const __m128 small = _mm_castsi128_ps(_mm_cmplt_epi32(ix, _mm_set1_epi32(0x3f000000)));
    const __m128 tiny = _mm_castsi128_ps(_mm_cmplt_epi32(ix, _mm_set1_epi32(0x32800001)));
    const __m128 beyond = _mm_castsi128_ps(_mm_cmpgt_epi32(ix, _mm_set1_epi32(0x3f800000)));
    const __m128 plus_one = _mm_castsi128_ps(_mm_cmpeq_epi32(hx, _mm_set1_epi32(0x3f800000)));
    // The arithmetic shift spreads the sign bit over the lane, so the mask also holds for -0.
    const __m128 negative = _mm_castsi128_ps(_mm_srai_epi32(hx, 31));
    const __m128 z = pick(small, _mm_mul_ps(x, x), _mm_mul_ps(_mm_sub_ps(splat(1.0f), ax), splat(0.5f)));
    const __m128 r = ratio4(z);
    const __m128 s = _mm_sqrt_ps(z);
    const __m128 below_half =
        pick(tiny, splat(PIO2_HI + PIO2_LO), _mm_sub_ps(splat(PIO2_HI), _mm_sub_ps(x, _mm_sub_ps(splat(PIO2_LO), _mm_mul_ps(x, r)))));
    const __m128 towards_minus_one =
        _mm_sub_ps(splat(PI), _mm_mul_ps(splat(2.0f), _mm_add_ps(s, _mm_sub_ps(_mm_mul_ps(r, s), splat(PIO2_LO)))));
    // Clearing the low bits of s gives a head whose square is close to z; tail = (z -
    // head*head)/(s + head) recovers s - head.
    const __m128 head = _mm_and_ps(s, _mm_castsi128_ps(_mm_set1_epi32(static_cast<int32_t>(0xfffff000u))));
    const __m128 tail = _mm_div_ps(_mm_sub_ps(z, _mm_mul_ps(head, head)), _mm_add_ps(s, head));
    const __m128 towards_one =
        pick(plus_one, _mm_setzero_ps(), _mm_mul_ps(splat(2.0f), _mm_add_ps(head, _mm_add_ps(_mm_mul_ps(r, s), tail))));
    const __m128 nan = _mm_div_ps(_mm_sub_ps(x, x), _mm_sub_ps(x, x));
    // Out-of-range lanes win over the small case, and the small case wins over the sign.
    return pick(beyond, nan, pick(small, below_half, pick(negative, towards_minus_one, towards_one)));
}

}  // namespace
}  // namespace arc_cos_detail
#endif

void arc_cos_in_place(int n, float* x) {
    int i = 0;
#if defined(__SSE2__)
    // Unaligned loads and stores, so x needs no alignment; for n = 10, lanes 0-7 are done here and
    // 8-9 by the scalar loop.
    for (; i + 4 <= n; i += 4) _mm_storeu_ps(x + i, arc_cos_detail::arc_cos4(_mm_loadu_ps(x + i)));
#endif
    for (; i < n; ++i) x[i] = arc_cos(x[i]);
}

}  // namespace qm
