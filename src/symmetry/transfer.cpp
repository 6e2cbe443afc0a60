// Symmetry transfer between a block of the store and the working tables, the
// atom-record move, the P1 symmetry of a block and the identity reset.
#include "symmetry/transfer.hpp"

namespace qm {

void TRANSFER_SYM_TO_CCSL(int32_t IB) {
    // The counts are copied first because they bound the loops below.
    NOP = SYM_NOP(IB);
    NLAT = SYM_NLAT(IB);
    NCENT = SYM_NCENT(IB);
    for (int op = 1; op <= NOP; ++op)
        for (int i = 1; i <= 3; ++i) {
            TRANS(i, op) = SYMTRANS(IB, i, op);
            for (int j = 1; j <= 3; ++j) SYM(i, j, op) = SYMOPS(IB, i, j, op);
        }
    for (int v = 1; v <= NLAT; ++v)
        for (int i = 1; i <= 3; ++i) ALAT(i, v) = SYMLAT(IB, i, v);
    // SYMINV_STATE is set to 1 after every load.
    SYMINV_STATE = 1;
}

void TRANSFER_SYM_FROM_CCSL(int32_t IB) {
    SYM_NOP(IB) = NOP;
    SYM_NLAT(IB) = NLAT;
    SYM_NCENT(IB) = NCENT;
    // Only operators 1..NOP and vectors 1..NLAT are written; stored slots above these counts keep
    // their old contents.
    for (int op = 1; op <= NOP; ++op)
        for (int i = 1; i <= 3; ++i) {
            SYMTRANS(IB, i, op) = TRANS(i, op);
            for (int j = 1; j <= 3; ++j) SYMOPS(IB, i, j, op) = SYM(i, j, op);
        }
    for (int v = 1; v <= NLAT; ++v)
        for (int i = 1; i <= 3; ++i) SYMLAT(IB, i, v) = ALAT(i, v);
}

void OVERWRITE_ATOM(int32_t B1, int32_t A1, int32_t B2, int32_t A2) {
    // Copying a slot onto itself returns at once.
    if (B1 == B2 && A1 == A2) return;
    // k runs over both stored copies of each quantity.
    for (int k = 1; k <= 2; ++k) {
        for (int i = 1; i <= 3; ++i) DATOM_XYZ(B2, A2, i, k) = DATOM_XYZ(B1, A1, i, k);
        for (int i = 1; i <= 6; ++i) DATOM_B(B2, A2, i, k) = DATOM_B(B1, A1, i, k);
        DATOM_BISO(B2, A2, k) = DATOM_BISO(B1, A1, k);
        DATOM_OCC(B2, A2, k) = DATOM_OCC(B1, A1, k);
    }
    DATOM_BTYPE(B2, A2) = DATOM_BTYPE(B1, A1);
    DATOM_TYPE(B2, A2) = DATOM_TYPE(B1, A1);
    DATOM_NAME(B2, A2) = DATOM_NAME(B1, A1);
}

void SET_SYMMETRY_P1(int32_t IB) {
    SYM_NOP(IB) = 1;
    SYM_NLAT(IB) = 1;
    SYM_NCENT(IB) = 1;
    for (int i = 1; i <= 3; ++i) {
        // The stored operator is the identity, with a zero translation and a zero centring vector.
        for (int j = 1; j <= 3; ++j) SYMOPS(IB, i, j, 1) = (i == j) ? 1.0f : 0.0f;
        SYMTRANS(IB, i, 1) = 0.0f;
        SYMLAT(IB, i, 1) = 0.0f;
    }
}

void INIT_SYMMETRY() {
    NOP = 1;
    NLAT = 1;
    NCENT = 1;
    SYMINV_STATE = 1;
    // Slots 1 and 2 are both reset although NOP and NLAT are 1.
    for (int op = 1; op <= 2; ++op)
        for (int i = 1; i <= 3; ++i) {
            TRANS(i, op) = 0.0f;
            ALAT(i, op) = 0.0f;
            for (int j = 1; j <= 3; ++j) SYM(i, j, op) = (i == j) ? 1.0f : 0.0f;
        }
}

}  // namespace qm
