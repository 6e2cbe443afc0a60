// Crout LU decomposition with implicit pivoting, and inversion built on it.
#include "geometry/matrix.hpp"

#include <cmath>

namespace qm {

namespace {
// Work storage of MINV: the copy of A and then its LU factors, the identity
// that becomes the inverse, and the pivot record.
FArray<float, 6, 6> g_z;
FArray<float, 6, 6> g_y;
FArray<int32_t, 6> g_indx;
}  // namespace

// Crout's method finishes one column at a time. Elements above the diagonal become U; those below,
// divided by the pivot, become L with an implied unit diagonal. INDX records each row exchange in
// the order LUBKSB replays it.
void LUDCMP(FArray<float, 6, 6>& A, FArray<int32_t, 6>& INDX, int32_t N, float& D, int32_t& IERR) {
    // Replaces a zero pivot so the divisions can go on; a singular matrix then yields huge factors
    // rather than an error.
    const float tiny = 1.0E-20f;
    float vv[6];
    IERR = 0;
    D = 1.0f;
    // This pass only reads A, so a zero row returns IERR 1 before any element has changed.
    for (int i = 1; i <= N; ++i) {
        float big = 0.0f;
        for (int j = 1; j <= N; ++j) {
            const float t = std::fabs(A(i, j));
            if (t > big) big = t;
        }
        if (big == 0.0f) {
            IERR = 1;
            return;
        }
        vv[i - 1] = 1.0f / big;
    }
    for (int j = 1; j <= N; ++j) {
        for (int i = 1; i <= j - 1; ++i) {
            float sum = A(i, j);
            for (int k = 1; k <= i - 1; ++k) sum = sum - A(i, k) * A(k, j);
            A(i, j) = sum;
        }
        float big = 0.0f;
        int imax = j;
        for (int i = j; i <= N; ++i) {
            float sum = A(i, j);
            for (int k = 1; k <= j - 1; ++k) sum = sum - A(i, k) * A(k, j);
            A(i, j) = sum;
            const float dum = vv[i - 1] * std::fabs(sum);
            // The pivot is chosen by its size relative to its row's largest element; with >= a tie
            // goes to the later row.
            if (dum >= big) {
                big = dum;
                imax = i;
            }
        }
        if (j != imax) {
            for (int k = 1; k <= N; ++k) {
                const float dum = A(imax, k);
                A(imax, k) = A(j, k);
                A(j, k) = dum;
            }
            D = -D;
            // Row imax now holds the old row j, so it takes that row's scale; row j's scale is not
            // read again.
            vv[imax - 1] = vv[j - 1];
        }
        INDX(j) = imax;
        if (j != N) {
            if (A(j, j) == 0.0f) A(j, j) = tiny;
            const float dum = 1.0f / A(j, j);
            for (int i = j + 1; i <= N; ++i) A(i, j) = A(i, j) * dum;
        }
    }
    if (A(N, N) == 0.0f) A(N, N) = tiny;
}

void LUBKSB(const FArray<float, 6, 6>& A, const FArray<int32_t, 6>& INDX, int32_t N, float B[]) {
    // first marks the first nonzero permuted element; the terms before it are zero and are
    // skipped, which saves work on the identity columns MINV passes.
    int first = 0;
    for (int i = 1; i <= N; ++i) {
        const int ll = INDX(i);
        float sum = B[ll - 1];
        B[ll - 1] = B[i - 1];
        if (first != 0) {
            for (int j = first; j <= i - 1; ++j) sum = sum - A(i, j) * B[j - 1];
        } else if (sum != 0.0f) {
            first = i;
        }
        B[i - 1] = sum;
    }
    for (int i = N; i >= 1; --i) {
        float sum = B[i - 1];
        for (int j = i + 1; j <= N; ++j) sum = sum - A(i, j) * B[j - 1];
        B[i - 1] = sum / A(i, i);
    }
}

void MINV(const float* A, float* B, float& D, int32_t N) {
    if (N < 1 || N > 6) {
        D = 0.0f;
        return;
    }
    for (int i = 1; i <= N; ++i) {
        for (int j = 1; j <= N; ++j) {
            g_y(i, j) = 0.0f;
            g_z(i, j) = A[(i - 1) * N + (j - 1)];
        }
        g_y(i, i) = 1.0f;
    }
    float parity = 1.0f;
    int32_t ierr = 0;
    LUDCMP(g_z, g_indx, N, parity, ierr);
    if (ierr == 1) {
        D = 0.0f;
        return;
    }
    // Example: A = [[0,2],[3,0]] swaps its rows (parity -1), U's diagonal is 3 and 2, so det = -6.
    float det = parity;
    for (int i = 1; i <= N; ++i) det = det * g_z(i, i);
    D = det;
    for (int j = 1; j <= N; ++j) {
        float col[6];
        for (int i = 1; i <= N; ++i) col[i - 1] = g_y(i, j);
        LUBKSB(g_z, g_indx, N, col);
        for (int i = 1; i <= N; ++i) g_y(i, j) = col[i - 1];
    }
    for (int i = 1; i <= N; ++i)
        for (int j = 1; j <= N; ++j) B[(i - 1) * N + (j - 1)] = g_y(i, j);
}

// N is ignored. Whatever order FArray keeps its elements in, reading and writing them in the same
// order gives the inverse, since the inverse of a transpose is the transpose of the inverse.
void MINV(const FArray<float, 3, 3>& A, FArray<float, 3, 3>& B, float& D, int32_t N) {
    (void)N;
    MINV(A.data(), B.data(), D, 3);
}

}  // namespace qm
