// The arc cosine four at a time (see arc_cos.hpp).
#include "bonds/arc_cos.hpp"

namespace qm {

void arc_cos_in_place(int n, float* x) {
    int i = 0;
#if defined(__SSE2__)
    for (; i + 4 <= n; i += 4) _mm_storeu_ps(x + i, arc_cos4(_mm_loadu_ps(x + i)));
#endif
    for (; i < n; ++i) x[i] = arc_cos(x[i]);
}

}  // namespace qm
