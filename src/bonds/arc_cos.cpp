// The arc cosine four at a time (see arc_cos.hpp).
#include "bonds/arc_cos.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qm {

#if defined(__SSE2__)
namespace arc_cos_detail {
namespace {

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
typename L::F ratio_lanes(typename L::F z) {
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
// result picked, each by the same operations in the same order.
template <class L>
typename L::F arc_cos_lanes(typename L::F x) {
    using F = typename L::F;
    using I = typename L::I;
    const I hx = L::bits(x);
    const I ix = L::and_i(hx, 0x7fffffff);
    const F ax = L::mask(ix);
    const F small = L::mask(L::less_i(ix, 0x3f000000));
    const F tiny = L::mask(L::less_i(ix, 0x32800001));
    const F beyond = L::mask(L::greater_i(ix, 0x3f800000));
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
    const F nan = L::div(L::sub(x, x), L::sub(x, x));
    return L::pick(beyond, nan, L::pick(small, below_half, L::pick(negative, towards_minus_one, towards_one)));
}

// X(i) = arc_cos(X(i)) for whole groups of L::N from I on; the next I.
template <class L>
int arc_cos_groups(int i, int n, float* x) {
    for (; i + L::N <= n; i += L::N) L::store(x + i, arc_cos_lanes<L>(L::load(x + i)));
    return i;
}

}  // namespace
}  // namespace arc_cos_detail
#endif

void arc_cos_in_place(int n, float* x) {
    int i = 0;
#if defined(__SSE2__)
    i = arc_cos_detail::arc_cos_groups<arc_cos_detail::Lanes4>(i, n, x);
#endif
    for (; i < n; ++i) x[i] = arc_cos(x[i]);
}

}  // namespace qm
