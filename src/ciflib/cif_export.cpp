// Export of all blocks to a new CIF (see cif_export.hpp).
#include "ciflib/cif_export.hpp"

#include <string>

#include "ciflib/cif_writer.hpp"
#include "common/fortran_format.hpp"
#include "records/records.hpp"
#include "symmetry/transfer.hpp"

namespace qm {

namespace {

// The block codes written so far in this export, in file order.
FArray<Text80, MAXBLOCK> g_codes;

// True when CODE equals one of the first N codes written; block codes are
// compared without regard to letter case, as CIF readers compare them.
bool code_taken(const std::string& code, int32_t n) {
    const std::string key = fmt::upper(code);
    for (int32_t k = 1; k <= n; ++k)
        if (fmt::upper(g_codes(k).trimmed()) == key) return true;
    return false;
}

// The code of block IB, the N-th block of the file: its name made a valid
// block code, with _2, _3 ... appended when an earlier block has that code.
std::string unique_code(int32_t IB, int32_t n) {
    const std::string base = cif_block_code(BLOCKNAME(IB).str(), IB);
    std::string code = base;
    for (int32_t copy = 2; code_taken(code, n - 1); ++copy) {
        const std::string suffix = "_" + std::to_string(copy);
        code = base.substr(0, 74 - suffix.size()) + suffix;
    }
    g_codes(n).assign(code);
    return code;
}

// Fills the one-phase buffer and the working symmetry tables from block IB.
void load_block(int32_t IB) {
    for (int k = 1; k <= 7; ++k)
        for (int v = 1; v <= 2; ++v) UNITCELL(k, v) = DCELL(IB, k, v);
    for (int v = 1; v <= 2; ++v) {
        CONDITIONS(1, v) = DCONDITIONS(IB, 1, v);
        CONDITIONS(2, v) = DCONDITIONS(IB, 2, v) * 1000000.0f;
    }
    SPGP_SYMBOL = DSPGP_SYMBOL(IB);
    TRANSFER_SYM_TO_CCSL(IB);
    NATOM = 0;
    const int32_t n = DNATOM(IB) < MAXATOM ? DNATOM(IB) : MAXATOM;
    for (int32_t i = 1; i <= n; ++i) {
        if (DATOM_USE(i) == 0) continue;
        NATOM = NATOM + 1;
        ATOM_NAME(NATOM) = DATOM_NAME(IB, i);
        ATOM_TYPE(NATOM) = DATOM_TYPE(IB, i);
        for (int v = 1; v <= 2; ++v) {
            ATOM_OCC(NATOM, v) = DATOM_OCC(IB, i, v);
            for (int k = 1; k <= 3; ++k) ATOM_XYZ(NATOM, k, v) = DATOM_XYZ(IB, i, k, v);
        }
    }
}

}  // namespace

void WRITE_CIF_FOR_QUILLMARKER(int32_t& IERR) {
    for (int32_t i = 1; i <= NBLOCK; ++i) {
        const int32_t IB = IPOINT(i);
        CURRENT_DATA_BLOCK.assign(unique_code(IB, i));
        load_block(IB);
        WRITE_ONEPHASE_CIF(IERR);
    }
    END_CIF_OUTPUT(IERR);
}

}  // namespace qm
