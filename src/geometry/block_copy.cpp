// Copy of one stored block into another slot.
#include "geometry/block_copy.hpp"

#include <bit>
#include <cstdint>
#include <cstring>

#include "common/fortran_format.hpp"
#include "console/console.hpp"
#include "records/records.hpp"

namespace qm {

void COPY_BLOCK(int32_t IFROM, int32_t ITO) {
    // Both slot numbers are checked before anything is written, so a bad source is also refused
    // with the warning and leaves the target as it was.
    if (ITO < 1 || ITO > MAXBLOCK || IFROM < 1 || IFROM > MAXBLOCK) {
        WARNING("CANNOT COPY DATA BLOCK " + fmt::I(IFROM, 4) + " TO DATA BLOCK " + fmt::I(ITO, 4) +
                ": ONLY " + fmt::I(MAXBLOCK, 3) + " BLOCKS ALLOWED");
        return;
    }
    // Copying a block onto itself would change nothing, so only the in-use mark is set.
    if (IFROM == ITO) {
        IUSE(ITO) = 1;
        return;
    }
    const int32_t f = IFROM, t = ITO;
    // The target gets the source count unchanged, even a negative one or one above MAXATOM; only
    // the loop bound is clamped, so per-atom records are never indexed outside 1..MAXATOM.
    int32_t n = DNATOM(f);
    DNATOM(t) = n;
    if (n < 0) n = 0;
    if (n > MAXATOM) n = MAXATOM;
    for (int32_t a = 1; a <= n; ++a) {
        DATOM_NAME(t, a) = DATOM_NAME(f, a);
        DATOM_OCC(t, a, 1) = DATOM_OCC(f, a, 1);
        DATOM_OCC(t, a, 2) = DATOM_OCC(f, a, 2);
        DATOM_TYPE(t, a) = DATOM_TYPE(f, a);
        for (int k = 1; k <= 3; ++k)
            for (int v = 1; v <= 2; ++v) DATOM_XYZ(t, a, k, v) = DATOM_XYZ(f, a, k, v);
        DATOM_BTYPE(t, a) = DATOM_BTYPE(f, a);
        for (int k = 1; k <= 6; ++k)
            for (int v = 1; v <= 2; ++v) DATOM_B(t, a, k, v) = DATOM_B(f, a, k, v);
        for (int v = 1; v <= 2; ++v) DATOM_BISO(t, a, v) = DATOM_BISO(f, a, v);
    }
    // All seven cell entries are copied with both their value and their esd (second index).
    for (int k = 1; k <= 7; ++k)
        for (int v = 1; v <= 2; ++v) DCELL(t, k, v) = DCELL(f, k, v);
    IUSE(t) = 1;
    for (int k = 1; k <= 2; ++k)
        for (int v = 1; v <= 2; ++v) DCONDITIONS(t, k, v) = DCONDITIONS(f, k, v);
    SYM_NOP(t) = SYM_NOP(f);
    SYM_NLAT(t) = SYM_NLAT(f);
    SYM_NCENT(t) = SYM_NCENT(f);
    DSPGP_SYMBOL(t) = DSPGP_SYMBOL(f);
    // Every operator and lattice slot is copied, not only the SYM_NOP and SYM_NLAT in use, so
    // nothing from the target's earlier block survives past the new counts.
    for (int op = 1; op <= MAXSYMOP; ++op)
        for (int i = 1; i <= 3; ++i) {
            for (int j = 1; j <= 3; ++j) SYMOPS(t, i, j, op) = SYMOPS(f, i, j, op);
            SYMTRANS(t, i, op) = SYMTRANS(f, i, op);
        }
    for (int l = 1; l <= MAXLAT; ++l)
        for (int i = 1; i <= 3; ++i) SYMLAT(t, i, l) = SYMLAT(f, i, l);
    // The copy starts without bonds, angles or polyhedra of its own.
    forget_atom_bonds(t, MAXATOM);
}

namespace {
// Zeroes V only when it holds something (any bit set): a record slot never
// written stays untouched, so clearing it keeps its pages out of resident
// memory.
template <typename T>
void zero_if_set(T& v) {
    static_assert(sizeof(T) == sizeof(uint32_t));
    // The test is on raw bits: a float -0.0 counts as set and is rewritten as +0.0, while an
    // all-zero slot is only read.
    if (std::bit_cast<uint32_t>(v) != 0) v = T{};
}
}  // namespace

void clear_atom_bonds(int32_t IB, int32_t IATOM) {
    // Out-of-range slots are ignored without a warning.
    if (IB < 1 || IB > MAXBLOCK || IATOM < 1 || IATOM > MAXATOM) return;
    zero_if_set(DNBONDS(IB, IATOM));
    zero_if_set(DNANGLES(IB, IATOM));
    DBONDS.clear_slot(IB, IATOM);
    DANGLES.clear_slot(IB, IATOM);
    for (int k = 1; k <= 15; ++k) zero_if_set(POLYHEDRON(IB, IATOM, k));
}

void forget_atom_bonds(int32_t IB, int32_t N) {
    if (IB < 1 || IB > MAXBLOCK || N < 1) return;
    if (N > MAXATOM) N = MAXATOM;
    // Unlike clear_atom_bonds these writes are unconditional; for N = 10 they write 40 bytes to
    // each count array and 600 bytes of polyhedron values.
    std::memset(&DNBONDS(IB, 1), 0, sizeof(int32_t) * N);
    std::memset(&DNANGLES(IB, 1), 0, sizeof(int32_t) * N);
    std::memset(&POLYHEDRON(IB, 1, 1), 0, sizeof(float) * 15 * N);
}

void REPLACE_ATOM_COORDS(int32_t IB, int32_t IATOM, const float XYZ[3]) {
    // Only value index 1 is written; the esds in index 2 keep their old numbers.
    if (IB < 1 || IB > MAXBLOCK || IATOM < 1 || IATOM > MAXATOM) return;
    for (int k = 1; k <= 3; ++k) DATOM_XYZ(IB, IATOM, k, 1) = XYZ[k - 1];
}

}  // namespace qm
