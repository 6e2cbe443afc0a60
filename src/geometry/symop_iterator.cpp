// Symmetry-operation iterator, its application and the reduction into the cell.
#include "geometry/symop_iterator.hpp"

#include <cmath>

#include "records/records.hpp"

namespace qm {

namespace {
// The one iteration of the program: current operator and centring vector,
// and whether the last operation has been handed out.
int32_t g_op = 0;
int32_t g_lat = 0;
bool g_past_end = false;

int32_t clamp_count(int32_t n, int32_t hi) { return n < 0 ? 0 : (n > hi ? hi : n); }
}  // namespace

void GETSYMOP(int32_t IB, int32_t IFLAG, int32_t& IEND, SymOp& SYMOP) {
    if (IFLAG == 0) {
        g_op = 1;
        g_lat = 1;
        g_past_end = false;
        IEND = 0;
        return;
    }
    // Before the first reset, and after the end, nothing is handed out.
    if (g_past_end || g_op < 1 || g_lat < 1 || IB < 1 || IB > MAXBLOCK) return;
    for (int i = 1; i <= 3; ++i) {
        SYMOP(i, 4) = SYMTRANS(IB, i, g_op) + SYMLAT(IB, i, g_lat);
        for (int j = 1; j <= 3; ++j) SYMOP(i, j) = SYMOPS(IB, i, j, g_op);
    }
    const int32_t nop = clamp_count(SYM_NOP(IB), MAXSYMOP);
    const int32_t nlat = clamp_count(SYM_NLAT(IB), MAXLAT);
    ++g_op;
    if (g_op > nop) {
        ++g_lat;
        if (g_lat > nlat) {
            IEND = 1;
            g_past_end = true;
        } else {
            g_op = 1;
        }
    }
}

void SYM_XYZ(const SymOp& SYMOP, const float XYZIN[3], float XYZOUT[3]) {
    for (int k = 0; k < 3; ++k) XYZOUT[k] = 0.0f;
    for (int l = 1; l <= 3; ++l)
        for (int k = 1; k <= 3; ++k) XYZOUT[k - 1] = XYZOUT[k - 1] + SYMOP(k, l) * XYZIN[l - 1];
    for (int k = 1; k <= 3; ++k) XYZOUT[k - 1] = XYZOUT[k - 1] + SYMOP(k, 4);
    PUT_INTO_CELL(XYZOUT);
}

void PUT_INTO_CELL(float XYZ[3]) {
    // Stepping by whole cells (add 1 while <= -1.0E-7, subtract 1 while >= 1)
    // in one step: the whole part is removed exactly, and only a negative
    // remainder takes the one rounded addition of 1 that the last step makes.
    const float tol = 1.0E-7f;
    for (int k = 0; k < 3; ++k) {
        float x = XYZ[k];
        if (!std::isfinite(x)) continue;
        if (x > -tol && x < 1.0f) continue;
        float y = x - std::trunc(x);
        if (y <= -tol) y = y + 1.0f;
        XYZ[k] = y;
    }
}

}  // namespace qm
