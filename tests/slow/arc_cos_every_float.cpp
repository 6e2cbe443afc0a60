// Every float in [-1, 1]: arc_cos, alone and four at a time (also in the
// forms for lanes known to lie in [-1, 1], four and, where the processor has
// AVX2, eight at a time), against the C library's acosf, bit for bit. The
// program's own arc cosine was made to give the acosf of the GNU C library
// 2.36; under any other C library the check is skipped (exit 77). Some 2.1
// billion values: labelled slow.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#if defined(__GLIBC__)
#include <gnu/libc-version.h>
#endif

#include "bonds/arc_cos.hpp"

using qm::arc_cos_detail::bits;
using qm::arc_cos_detail::from_bits;

#if defined(QM_ARC_COS8)
// The AVX2 form for eight lanes within [-1, 1].
__attribute__((target("avx2"))) static void arc_cos8_of(const float* x, float* y) {
    _mm256_storeu_ps(y, qm::arc_cos8_in_range(_mm256_loadu_ps(x)));
}
#endif

int main() {
#if defined(__GLIBC__)
    if (std::strcmp(gnu_get_libc_version(), "2.36") != 0) {
        std::printf("skipped: the C library is glibc %s, not 2.36\n", gnu_get_libc_version());
        return 77;
    }
#else
    std::printf("skipped: not the GNU C library\n");
    return 77;
#endif
    constexpr int RUN = 4099;  // not a multiple of four, so every lane and the tail take values
    std::vector<float> run(RUN), expected(RUN);
    uint64_t checked = 0, wrong = 0;
    for (uint32_t sign = 0; sign <= 1; ++sign) {
        const uint32_t last = 0x3f800000u;  // 1.0
        for (uint64_t u = 0; u <= last;) {
            int n = 0;
            for (; n < RUN && u <= last; ++n, ++u) {
                run[n] = from_bits(static_cast<uint32_t>(u) | (sign << 31));
                expected[n] = std::acos(run[n]);
            }
            for (int i = 0; i < n; ++i)
                if (bits(qm::arc_cos(run[i])) != bits(expected[i]) && wrong++ < 10)
                    std::printf("arc_cos(%a) = %a, acosf %a\n", run[i], qm::arc_cos(run[i]), expected[i]);
#if defined(__SSE2__)
            for (int i = 0; i + 4 <= n; i += 4) {
                float four[4];
                _mm_storeu_ps(four, qm::arc_cos4_in_range(_mm_loadu_ps(run.data() + i)));
                for (int l = 0; l < 4; ++l)
                    if (bits(four[l]) != bits(expected[i + l]) && wrong++ < 10)
                        std::printf("arc_cos4_in_range: %a, acosf %a\n", four[l], expected[i + l]);
            }
#endif
#if defined(QM_ARC_COS8)
            if (__builtin_cpu_supports("avx2"))
                for (int i = 0; i + 8 <= n; i += 8) {
                    float eight[8];
                    arc_cos8_of(run.data() + i, eight);
                    for (int l = 0; l < 8; ++l)
                        if (bits(eight[l]) != bits(expected[i + l]) && wrong++ < 10)
                            std::printf("arc_cos8_in_range: %a, acosf %a\n", eight[l], expected[i + l]);
                }
#endif
            qm::arc_cos_in_place(n, run.data());
            for (int i = 0; i < n; ++i)
                if (bits(run[i]) != bits(expected[i]) && wrong++ < 10)
                    std::printf("arc_cos_in_place: %a, acosf %a\n", run[i], expected[i]);
            checked += static_cast<uint64_t>(n);
        }
    }
    std::printf("%llu floats of [-1, 1], %llu differ from acosf\n", static_cast<unsigned long long>(checked),
                static_cast<unsigned long long>(wrong));
    return wrong == 0 ? 0 : 1;
}
