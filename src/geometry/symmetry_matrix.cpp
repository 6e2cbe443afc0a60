// Symmetry-matrix routines on the working symmetry tables.
#include "geometry/symmetry_matrix.hpp"

#include <cmath>
#include <cstdlib>

#include "common/fortran_format.hpp"
#include "console/console.hpp"

namespace qm {

namespace {
// EQOP's translation differences, kept between calls.
float g_eqop_diff[3] = {0.0f, 0.0f, 0.0f};

// Ends the program after a console-only message (the operator-table limits
// of a file's symmetry list).
// The operator and centring-vector tables are full: the program ends. The
// file readers check these limits first, so only a fault of the program gets here.
[[noreturn]] void stop_console(const std::string& text) { FATAL_STOP(text); }
}  // namespace

void TRINV3(float A[9], float& D) {
    auto a = [A](int i, int j) { return A[(i - 1) + 3 * (j - 1)]; };
    float p[9];
    for (int j = 1; j <= 3; ++j) {
        const int j2 = j % 3 + 1, j3 = j2 % 3 + 1;
        for (int i = 1; i <= 3; ++i) {
            const int i2 = i % 3 + 1, i3 = i2 % 3 + 1;
            p[(i - 1) + 3 * (j - 1)] = a(i2, j2) * a(i3, j3) - a(i3, j2) * a(i2, j3);
        }
    }
    float det = 0.0f;
    for (int j = 1; j <= 3; ++j) det = det + p[2 + 3 * (j - 1)] * a(3, j);
    D = det;
    if (std::fabs(det) >= 1.0E-4f)
        for (int k = 0; k < 9; ++k) A[k] = p[k] / det;
}

void SYMINV(int32_t IFORM) {
    if (SYMINV_STATE == IFORM || SYMINV_STATE == IFORM + 2) return;
    const int32_t nop = NOP < 0 ? 0 : (NOP > MAXSYMOP ? MAXSYMOP : NOP);
    for (int32_t op = 1; op <= nop; ++op) {
        float m[9];
        for (int i = 1; i <= 3; ++i)
            for (int j = 1; j <= 3; ++j) m[(i - 1) + 3 * (j - 1)] = SYM(i, j, op);
        float det = 0.0f;
        TRINV3(m, det);
        if (std::fabs(det) < 1.0E-4f)
            FATAL_STOP(" symmetry matrix number" + fmt::I(op, 4) + " is singular");
        for (int i = 1; i <= 3; ++i)
            for (int j = 1; j <= 3; ++j) SYM(i, j, op) = m[(i - 1) + 3 * (j - 1)];
    }
    SYMINV_STATE = IFORM;
}

void GMPRD(const float* A, const float* B, float* C, int32_t NI, int32_t NJ, int32_t NK) {
    for (int i = 0; i < NI; ++i)
        for (int k = 0; k < NK; ++k) {
            float& c = C[i + k * NI];
            c = 0.0f;
            for (int j = 0; j < NJ; ++j) c = c + A[i + j * NI] * B[j + k * NJ];
        }
}

void GMADD(const float* A, const float* B, float* C, int32_t NI, int32_t NJ) {
    const int n = NI * NJ;
    for (int p = 0; p < n; ++p) C[p] = A[p] + B[p];
}

namespace {
// The first operator 1..N with the rotation of slot CAND (within 1.0E-4), or 0.
int32_t same_rotation(int32_t N, int32_t CAND) {
    for (int32_t i = 1; i <= N; ++i) {
        bool same = true;
        for (int r = 1; r <= 3 && same; ++r)
            for (int c = 1; c <= 3; ++c)
                if (std::fabs(SYM(r, c, i) - SYM(r, c, CAND)) > 1.0E-4f) {
                    same = false;
                    break;
                }
        if (same) return i;
    }
    return 0;
}

// DIFF = translation of I minus that of CAND, reduced into [0,1); true when it
// is a lattice vector (within 1.0E-4 of 0 or 1 on every axis).
bool lattice_difference(int32_t I, int32_t CAND, float DIFF[3]) {
    bool lattice = true;
    for (int k = 1; k <= 3; ++k) {
        const float d = TRANS(k, I) - TRANS(k, CAND);
        float r = d - std::floor(d);
        if (r >= 1.0f) r = 0.0f;
        DIFF[k - 1] = r;
        if (!(r <= 1.0E-4f || r >= 1.0f - 1.0E-4f)) lattice = false;
    }
    return lattice;
}

// The index of VEC among VEC1(.,1..N) modulo lattice translations, or 0.
int32_t known_vector(const FArray<float, 3, MAXLAT>& VEC1, const float VEC[3], int32_t N) {
    for (int32_t i = 1; i <= N && i <= MAXLAT; ++i) {
        bool equal = true;
        for (int k = 1; k <= 3; ++k) {
            const float t = std::fmod(std::fabs(VEC1(k, i) - VEC[k - 1]), 1.0f);
            if (!(t <= 5.0E-4f || t >= 0.9995f)) {
                equal = false;
                break;
            }
        }
        if (equal) return i;
    }
    return 0;
}
}  // namespace

int32_t EQOP_ROOM(int32_t N, int32_t NL) {
    const int32_t cand = N + 1;
    if (cand < 1 || cand > MAXSYMOP) return 1;
    const int32_t i = same_rotation(N, cand);
    if (i == 0) return N + 1 >= MAXSYMOP ? 1 : 0;
    float diff[3];
    if (lattice_difference(i, cand, diff)) return 0;
    if (known_vector(ALAT, diff, NL) == 0 && NL >= MAXLAT) return 2;
    return 0;
}

void EQOP(int32_t& N, int32_t& NL) {
    const int32_t cand = N + 1;
    if (cand < 1 || cand > MAXSYMOP) stop_console("too many symmetry operators - 48 allowed");
    const int32_t i = same_rotation(N, cand);
    if (i != 0) {
        // The same rotation: the translations differ by a lattice vector
        // (a duplicate) or by a centring vector.
        if (!lattice_difference(i, cand, g_eqop_diff)) {
            int32_t m = NL;
            EQPOS(ALAT, g_eqop_diff, m, MAXLAT);
            if (m == NL + 1) NL = NL + 1;
        }
        return;
    }
    N = N + 1;
    if (N >= MAXSYMOP) stop_console("too many symmetry operators - 48 allowed");
}

void EQPOS(FArray<float, 3, MAXLAT>& VEC1, const float VEC2[3], int32_t& N, int32_t NMAX) {
    const int32_t known = known_vector(VEC1, VEC2, N);
    if (known != 0) {
        N = known;
        return;
    }
    if (N + 1 > NMAX || N + 1 > MAXLAT)
        stop_console("more than" + fmt::I(NMAX, 3) + "equivalent positions found");
    for (int k = 1; k <= 3; ++k) VEC1(k, N + 1) = VEC2[k - 1];
    N = N + 1;
}

}  // namespace qm
