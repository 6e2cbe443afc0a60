// Helpers that fill the store directly for the geometry tests.
#pragma once
#include <cstdint>
#include <initializer_list>

#include "records/records.hpp"

namespace qm::test {

// Empties block b: no atoms, zero cell, no symmetry, not in use.
inline void clear_block(int32_t b) {
    DNATOM(b) = 0;
    IUSE(b) = 0;
    for (int k = 1; k <= 7; ++k) DCELL(b, k, 1) = DCELL(b, k, 2) = 0.0f;
    SYM_NOP(b) = SYM_NLAT(b) = SYM_NCENT(b) = 0;
    for (int op = 1; op <= MAXSYMOP; ++op)
        for (int i = 1; i <= 3; ++i) {
            SYMTRANS(b, i, op) = 0.0f;
            for (int j = 1; j <= 3; ++j) SYMOPS(b, i, j, op) = 0.0f;
        }
    for (int l = 1; l <= MAXLAT; ++l)
        for (int i = 1; i <= 3; ++i) SYMLAT(b, i, l) = 0.0f;
}

// Store of n empty blocks.
inline void reset_store(int32_t n) {
    for (int32_t b = 1; b <= 8; ++b) clear_block(b);
    NBLOCK = n;
    for (int i = 1; i <= MAXBLOCK; ++i) IPOINT(i) = i;
}

inline void set_cell(int32_t b, float a, float bb, float c, float al, float be, float ga) {
    const float v[6] = {a, bb, c, al, be, ga};
    for (int k = 1; k <= 6; ++k) DCELL(b, k, 1) = v[k - 1];
}

// P1: the identity and the origin.
inline void set_p1(int32_t b) {
    SYM_NOP(b) = 1;
    SYM_NLAT(b) = 1;
    SYM_NCENT(b) = 1;
    for (int i = 1; i <= 3; ++i) SYMOPS(b, i, i, 1) = 1.0f;
}

// Appends operator op with rotation rows R and translation t.
inline void set_op(int32_t b, int op, std::initializer_list<float> R, std::initializer_list<float> t) {
    auto r = R.begin();
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) SYMOPS(b, i, j, op) = *r++;
    auto p = t.begin();
    for (int i = 1; i <= 3; ++i) SYMTRANS(b, i, op) = *p++;
}

inline int32_t add_atom(int32_t b, float x, float y, float z) {
    const int32_t n = ++DNATOM(b);
    DATOM_TYPE(b, n) = 0;  // no element, whatever an earlier test left in the slot
    DATOM_XYZ(b, n, 1, 1) = x;
    DATOM_XYZ(b, n, 2, 1) = y;
    DATOM_XYZ(b, n, 3, 1) = z;
    return n;
}

}  // namespace qm::test
