// CALC DHKL: the d-spacing of typed Miller indices in every block in use.
#include <cmath>
#include <string>

#include "common/fortran_format.hpp"
#include "console/console.hpp"
#include "geometry/metric.hpp"
#include "records/flow.hpp"
#include "records/records.hpp"
#include "shell/commands.hpp"

namespace qm {

namespace {
// Dialogue stage: 0 not started, 1 waiting for indices.
int32_t g_stage = 0;
// The indices last read.
float g_hkl[3] = {0.0f, 0.0f, 0.0f};

long long truncated(float v) {
    float t = std::trunc(v);
    if (t > 1.0e9f) t = 1.0e9f;
    if (t < -1.0e9f) t = -1.0e9f;
    return static_cast<long long>(t);
}
}  // namespace

void RESTART_CALC_DHKL() { g_stage = 0; }

void RUN_CALC_DHKL() {
    using namespace fmt;
    // The first call only asks the question; the indices come with the next line, which reaches
    // this step again at stage 1.
    if (g_stage == 0) {
        g_stage = 1;
        SET_PROMPT("Input h,k,l:");
        return;
    }
    float hkl[3] = {0.0f, 0.0f, 0.0f};
    const bool ok = read_fixed_reals(STRINGIN.str(), 3, 5, hkl);
    const float sum = std::fabs(hkl[0]) + std::fabs(hkl[1]) + std::fabs(hkl[2]);
    // Ends the dialogue when the indices cannot be read or |h|+|k|+|l| cuts to below 1, as for
    // 0,0,0 or 0.5,0,0; the negated test also ends it when the sum is NaN.
    if (!ok || !(std::trunc(sum) >= 1.0f)) {
        IFLOW = FLOW_NONE;
        g_stage = 0;
        return;
    }
    for (int k = 0; k < 3; ++k) g_hkl[k] = hkl[k];
    WRITE_OUT("  N BLOCKNAME      T      P      d(" + I(truncated(hkl[0]), 2) + I(truncated(hkl[1]), 2) +
              I(truncated(hkl[2]), 2) + ")");
    const int32_t nb = NBLOCK > MAXBLOCK ? MAXBLOCK : NBLOCK;
    for (int32_t i = 1; i <= nb; ++i) {
        const int32_t b = IPOINT(i);
        if (b < 1 || b > MAXBLOCK || IUSE(b) == 0) continue;
        WRITE_OUT(I(b, 3) + ": " + A(BLOCKNAME(b).str(), 10) + fmt::X(1) + F(DCONDITIONS(b, 1, 1), 6, 1) + fmt::X(1) +
                  F(DCONDITIONS(b, 2, 1), 7, 3) + fmt::X(1) + F(DSPACE(g_hkl, b), 7, 4));
    }
    // Stage 1 and IFLOW are kept, so each further line is read as another set of indices.
    SET_PROMPT("Input h,k,l:");
}

}  // namespace qm
