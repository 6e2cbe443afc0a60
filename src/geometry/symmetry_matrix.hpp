// Symmetry-matrix routines in the CCSL conventions, on 3 x 3 matrices, on
// translations and on the working symmetry tables.
// Reads and writes: SYM, TRANS, ALAT, NOP, SYMINV_STATE of WORKING_SYMMETRY
// (NLAT through the argument of EQOP). EQOP keeps its work vector here.
// Raw matrices are column-major: element (i,j) of an ni-row matrix at
// position (i-1) + (j-1)*ni, as GMPRD/GMADD/TRINV3 take them.
#pragma once
#include <cmath>
#include <cstdint>

#include "common/farray.hpp"
#include "records/records.hpp"

namespace qm {

// Brings SYM(.,.,1..NOP) into form IFORM (transpose of the inverse of each
// rotation, by TRINV3) unless SYMINV_STATE is IFORM or IFORM+2; sets the
// state to IFORM. A singular rotation ends the program.
void SYMINV(int32_t IFORM);
// A (9, column-major) = transpose of its inverse; D = its determinant. A is
// left alone when |D| < 1.0E-4.
void TRINV3(float A[9], float& D);
// Splits F into integral part Y and fraction: F >= 1: N = 1, F in [0,1);
// 0 <= F < 1: N = 0, F unchanged, Y = 0; F < 0: N = -1, F in (0,1].
// Inline: the bond search reduces every image and centre by it.
inline void FRACT(float& F, float& Y, int32_t& N) {
    Y = 0.0f;
    N = 1;
    if (!(F >= 1.0f)) {
        N = 0;
        if (F >= 0.0f) return;
        N = -1;
    }
    Y = std::trunc(F);
    if (N == -1) Y = Y - 1.0f;
    F = F - Y;
}
// C(NI,NK) = A(NI,NJ).B(NJ,NK), column-major; C must not share storage.
void GMPRD(const float* A, const float* B, float* C, int32_t NI, int32_t NJ, int32_t NK);
// C = A + B over NI*NJ elements; C may be A or B.
void GMADD(const float* A, const float* B, float* C, int32_t NI, int32_t NJ);
// Files the candidate in slot N+1 of SYM and TRANS: a new rotation raises N
// (a 49th operator ends the program); a known rotation whose translation
// differs by a new centring vector appends it to ALAT and raises NL; else a
// duplicate. Translations are equal when their difference reduced into [0,1)
// lies within 1.0E-4 of 0 or 1 on every axis.
void EQOP(int32_t& N, int32_t& NL);
// What EQOP(N, NL) would need for the candidate in slot N+1: 0 it has room,
// 1 a 49th operator, 2 a fifth centring vector (both would end the program).
int32_t EQOP_ROOM(int32_t N, int32_t NL);
// N = index of VEC2 among VEC1(.,1..N) modulo lattice translations,
// appending it as VEC1(.,N+1) when new; more than NMAX vectors end the program.
void EQPOS(FArray<float, 3, MAXLAT>& VEC1, const float VEC2[3], int32_t& N, int32_t NMAX);

}  // namespace qm
