// Export of all blocks to a new CIF (see cif_export.hpp).
#include "ciflib/cif_export.hpp"

#include <cmath>
#include <string>
#include <unordered_set>

#include "ciflib/cif_writer.hpp"
#include "common/fortran_format.hpp"
#include "records/records.hpp"
#include "symmetry/transfer.hpp"

namespace qm {

namespace {

// The block codes written so far in this export, upper-cased: block codes
// are compared without regard to letter case, as CIF readers compare them.
std::unordered_set<std::string> g_codes;

// The code of block IB: its name made a valid block code, with _2, _3 ...
// appended when an earlier block of the file has that code.
std::string unique_code(int32_t IB) {
    const std::string base = cif_block_code(BLOCKNAME(IB).str(), IB);
    std::string code = base;
    for (int32_t copy = 2; g_codes.count(fmt::upper(code)) > 0; ++copy) {
        const std::string suffix = "_" + std::to_string(copy);
        code = base.substr(0, 74 - suffix.size()) + suffix;
    }
    g_codes.insert(fmt::upper(code));
    return code;
}

// A pressure (or its esd) of the store, GPa, back in kPa: the decimal of
// fewest significant digits (up to 9) whose single-precision value the
// import divides by 1000000 into G, so that a pressure a CIF gives is
// written back as it was given (130000, not the 129999.99 of the plain
// product, which the whole-number form would cut to 129999). Where no such
// decimal exists, the product.
float kpa_of(float G) {
    const float product = G * 1000000.0f;
    if (G == 0.0f || !std::isfinite(product)) return product;
    const double kpa = static_cast<double>(G) * 1.0e6;
    const int top = static_cast<int>(std::floor(std::log10(std::fabs(kpa))));
    for (int digits = 1; digits <= 9; ++digits) {
        // KPA rounded to DIGITS significant digits, as a decimal is read:
        // whole units of 10^p, or a whole number divided by 10^-p.
        const int p = top - digits + 1;
        const double unit = std::pow(10.0, std::abs(p));
        const double d = p >= 0 ? std::round(kpa / unit) * unit : std::round(kpa * unit) / unit;
        const float f = static_cast<float>(d);
        if (f / 1000000.0f == G) return f;
    }
    return product;
}

// Fills the one-phase buffer and the working symmetry tables from block IB.
void load_block(int32_t IB) {
    for (int k = 1; k <= 7; ++k)
        for (int v = 1; v <= 2; ++v) UNITCELL(k, v) = DCELL(IB, k, v);
    for (int v = 1; v <= 2; ++v) {
        CONDITIONS(1, v) = DCONDITIONS(IB, 1, v);
        CONDITIONS(2, v) = kpa_of(DCONDITIONS(IB, 2, v));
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
    g_codes.clear();
    for (int32_t i = 1; i <= NBLOCK; ++i) {
        const int32_t IB = IPOINT(i);
        CURRENT_DATA_BLOCK.assign(unique_code(IB));
        load_block(IB);
        WRITE_ONEPHASE_CIF(IERR);
    }
    END_CIF_OUTPUT(IERR);
}

}  // namespace qm
