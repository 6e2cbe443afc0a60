// CIF import into the data-block store (see cif_import.hpp).
#include "ciflib/cif_import.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <unordered_set>

#include "bonds/polyhedra.hpp"
#include "ciflib/atom_labels.hpp"
#include "ciflib/cell_check.hpp"
#include "ciflib/cif_phase.hpp"
#include "ciflib/cif_scanner.hpp"
#include "ciflib/cif_symmetry.hpp"
#include "common/fortran_format.hpp"
#include "common/ftext.hpp"
#include "console/console.hpp"
#include "geometry/metric.hpp"
#include "records/records.hpp"
#include "symmetry/transfer.hpp"

namespace qm {

namespace {

constexpr float DTOR = 0.017453292f;

// Drops the line image whichever way the import returns.
struct ImageRelease {
    ~ImageRelease() { cif_release(); }
};

// NAME as a stored block name compares: its first 80 characters padded with
// blanks; STORED: as the name stored from it reads (zero bytes as blanks).
std::string block_key(const std::string& name, bool stored) {
    std::string key = name.substr(0, 80);
    key.resize(80, ' ');
    if (stored) blank_zero_bytes(key);
    return key;
}

}  // namespace

void store_block(int32_t NB, const std::string& name) {
    BLOCKNAME(NB).assign(name);
    DNATOM(NB) = NATOM;
    // The atoms' fields lie in the same order in the buffer and in the
    // block: each is one stretch.
    const std::size_t n = static_cast<std::size_t>(std::clamp(NATOM, 0, MAXATOM));
    auto copy_atoms = [n](void* block, const void* buffer, std::size_t per_atom) {
        std::memcpy(block, buffer, n * per_atom);
    };
    {
        copy_atoms(&DATOM_NAME(NB, 1), &ATOM_NAME(1), sizeof(Text10));
        copy_atoms(&DATOM_TYPE(NB, 1), &ATOM_TYPE(1), sizeof(int32_t));
        copy_atoms(&DATOM_BTYPE(NB, 1), &ATOM_BTYPE(1), sizeof(int32_t));
        copy_atoms(&DATOM_OCC(NB, 1, 1), &ATOM_OCC(1, 1), 2 * sizeof(float));
        copy_atoms(&DATOM_BISO(NB, 1, 1), &ATOM_BISO(1, 1), 2 * sizeof(float));
        copy_atoms(&DATOM_XYZ(NB, 1, 1, 1), &ATOM_XYZ(1, 1, 1), 6 * sizeof(float));
        copy_atoms(&DATOM_B(NB, 1, 1, 1), &ATOM_B(1, 1, 1), 12 * sizeof(float));
        copy_atoms(&DNBONDS(NB, 1), &NBONDS(1), sizeof(int32_t));
        copy_atoms(&DNANGLES(NB, 1), &NANGLES(1), sizeof(int32_t));
    }
    for (int32_t i = 1; i <= NATOM; ++i) {
        for (int32_t j = 1; j <= NBONDS(i) && j <= MAXBOND; ++j) {
            for (int f = 1; f <= 3; ++f) DBONDS(NB, i, j, f) = BONDS(i, j, f);
            // The file gives no bond vectors: none of an earlier structure stays.
            for (int f = 4; f <= 6; ++f) DBONDS(NB, i, j, f) = 0.0f;
        }
        for (int32_t j = 1; j <= NANGLES(i) && j <= MAXANGLE; ++j) {
            for (int f = 1; f <= 4; ++f) DANGLES(NB, i, j, f) = ANGLES(i, j, f);
            // The file gives no edge lengths: none of an earlier structure stays.
            for (int f = 5; f <= 6; ++f) DANGLES(NB, i, j, f) = 0.0f;
        }
    }
    // The file's bonds and angles already name atoms by number.
    UNIQUE_ATOM_LABELS(NB);
    if (UNITCELL(7, 1) < 1.0f) {
        float c6[6];
        for (int k = 0; k < 6; ++k) c6[k] = UNITCELL(k + 1, 1);
        UNITCELL(7, 1) = GETCELLVOL(c6, 0);
    }
    for (int k = 1; k <= 7; ++k)
        for (int v = 1; v <= 2; ++v) DCELL(NB, k, v) = UNITCELL(k, v);
    float c6[6], r6[6];
    for (int k = 0; k < 6; ++k) c6[k] = DCELL(NB, k + 1, 1);
    RECIPCELL(c6, r6);
    for (int k = 0; k < 6; ++k) RCELL(NB, k + 1) = r6[k];
    for (int v = 1; v <= 2; ++v) {
        DCONDITIONS(NB, 1, v) = CONDITIONS(1, v);
        DCONDITIONS(NB, 2, v) = CONDITIONS(2, v) / 1000000.0f;
    }
    TRANSFER_SYM_FROM_CCSL(NB);
    DSPGP_SYMBOL(NB) = SPGP_SYMBOL;
    COMPLETE_PHASE(NB);
    // The whole polyhedron record starts empty, centre position included.
    std::memset(&POLYHEDRON(NB, 1, 1), 0, n * 15 * sizeof(float));
    for (int32_t i = 1; i <= DNATOM(NB); ++i) POLYHEDRA_CALCS(NB, i);
    IUSE(NB) = 1;
}

namespace {

// The cell terms of the equivalent isotropic U of block IB.
struct UeqCell {
    float a, b, c, ca, cb, cg, as, bs, cs;
};

UeqCell ueq_cell(int32_t IB) {
    UeqCell m;
    m.a = DCELL(IB, 1, 1);
    m.b = DCELL(IB, 2, 1);
    m.c = DCELL(IB, 3, 1);
    m.ca = std::cos(DCELL(IB, 4, 1) * DTOR);
    m.cb = std::cos(DCELL(IB, 5, 1) * DTOR);
    m.cg = std::cos(DCELL(IB, 6, 1) * DTOR);
    m.as = RCELL(IB, 1);
    m.bs = RCELL(IB, 2);
    m.cs = RCELL(IB, 3);
    return m;
}

// The equivalent isotropic U of atom I of block IB in the cell M.
float u_equiv(const UeqCell& m, int32_t IB, int32_t I) {
    const float a = m.a, b = m.b, c = m.c, ca = m.ca, cb = m.cb, cg = m.cg, as = m.as, bs = m.bs, cs = m.cs;
    const float u11 = DATOM_B(IB, I, 1, 1), u22 = DATOM_B(IB, I, 2, 1), u33 = DATOM_B(IB, I, 3, 1);
    const float u12 = DATOM_B(IB, I, 4, 1), u13 = DATOM_B(IB, I, 5, 1), u23 = DATOM_B(IB, I, 6, 1);
    const float sum = u11 * (a * a) * (as * as) + u22 * (b * b) * (bs * bs) + u33 * (c * c) * (cs * cs) +
                      2.0f * u12 * a * b * as * bs * cg + 2.0f * u13 * a * c * as * cs * cb +
                      2.0f * u23 * b * c * bs * cs * ca;
    return sum * 0.33333334f;
}

}  // namespace

void U_EQUIV(int32_t IB, int32_t I) { DATOM_BISO(IB, I, 1) = u_equiv(ueq_cell(IB), IB, I); }

void COMPLETE_PHASE(int32_t IB) {
    if (RCELL(IB, 1) == 0.0f && RCELL(IB, 2) == 0.0f && RCELL(IB, 3) == 0.0f) return;
    const UeqCell m = ueq_cell(IB);
    // With finite cell terms and squares, Uij that are all +0 give +0: the
    // first term is +0 and adding zeros of either sign to +0 leaves +0.
    const bool finite = std::isfinite(m.a * m.a) && std::isfinite(m.b * m.b) && std::isfinite(m.c * m.c) &&
                        std::isfinite(m.as * m.as) && std::isfinite(m.bs * m.bs) && std::isfinite(m.cs * m.cs) &&
                        std::isfinite(m.ca) && std::isfinite(m.cb) && std::isfinite(m.cg);
    for (int32_t i = 1; i <= DNATOM(IB); ++i) {
        if (!(DATOM_BISO(IB, i, 1) < 1.1754944E-38f)) continue;
        bool zero_uij = finite;
        for (int k = 1; k <= 6 && zero_uij; ++k) zero_uij = DATOM_B(IB, i, k, 1) == 0.0f && !std::signbit(DATOM_B(IB, i, k, 1));
        // Written only when it changes the value (a page of zeros stays untouched).
        const float u = zero_uij ? 0.0f : u_equiv(m, IB, i);
        if (std::memcmp(&u, &DATOM_BISO(IB, i, 1), sizeof u) != 0) DATOM_BISO(IB, i, 1) = u;
    }
}

void READ_CIF_FOR_QUILLMARKER(int32_t& IERR) {
    ImageRelease release;
    int32_t lerr = 0;
    cif_load_file(channel_file(ICIFIN), lerr);
    cif_import_image(IERR);
}

void cif_import_image(int32_t& IERR) {
    NBLOCK = 0;
    CURRENT_DATA_BLOCK.blank();
    cif_leave_block();
    for (int i = 1; i <= MAXBLOCK; ++i) {
        IPOINT(i) = i;
        IUSE(i) = 0;
    }
    IREF = 1;
    bool global_met = false;
    // The names of the blocks stored so far, as they compare.
    std::unordered_set<std::string> stored_names;
    for (;;) {
        READ_ONEPHASE_CIF(IERR);
        // A block whose operator list is refused (its WARNING given) is
        // skipped; the blocks after it are read.
        if (IERR == CIF_ERR_SYMMETRY_LIMIT) continue;
        // So is a block of more than 200 atoms, which the store cannot hold.
        if (IERR == CIF_ERR_ATOM_LIMIT) {
            WARNING("DATA BLOCK " + cif_block_name() + " NOT STORED: MORE THAN " + fmt::I(MAXATOM, 3) + " ATOMS");
            continue;
        }
        if (IERR >= 10) {
            WARNING("IERR = " + fmt::I(IERR, 2) + " ARRAY BOUNDS EXCEEDED");
            return;
        }
        // No data_ line in the file. A header line whose first 80 columns
        // are blank is still a block (its name is blank).
        if (!cif_block_in_hand()) return;
        // A block that runs into a read fault may be incomplete: it is not stored.
        if (IERR == 3) return;
        if (IERR == 2 && NATOM == 0) return;
        // Only a block named global itself is the database's global block.
        if (cif_block_name() == "GLOBAL") {
            // A global block without atoms holds only what the file says about
            // its source; one with atoms is stored like any other block.
            if (NATOM == 0) {
                global_met = true;
                continue;
            }
            if (global_met) {
                IERR = 46;
                WARNING("INPUT SUSPENDED - DATA_GLOBAL BLOCKNAME OCCURS TWICE: THIS IS NOT ALLOWED!");
                return;
            }
            global_met = true;
        }
        if (NATOM == 0) continue;
        // A block whose cell cannot be used is not stored.
        float cell[6];
        bool given[6];
        for (int k = 0; k < 6; ++k) {
            cell[k] = UNITCELL(k + 1, 1);
            given[k] = cif_cell_given(k + 1);
        }
        const std::string fault = CELL_FAULT(cell, given);
        if (!fault.empty()) {
            WARNING("DATA BLOCK " + cif_block_name() + " NOT STORED: " + fault);
            if (IERR == 2) return;
            continue;
        }
        const std::string name = cif_block_name_field();
        if (stored_names.count(block_key(name, false)) > 0) {
            IERR = CIF_ERR_REPEATED_NAME;
            WARNING("INPUT SUSPENDED - BLOCKNAME OCCURS TWICE: " + fmt::A(name, 80));
            return;
        }
        if (NBLOCK >= MAXBLOCK) {
            IERR = 15;
            WARNING("MORE THAN " + fmt::I(MAXBLOCK, 3) + " PHASE BLOCKS. TRUNCATED TO " + fmt::I(MAXBLOCK, 3));
            return;
        }
        // Stored: now the block may be said to be stored in P 1.
        cif_give_p1_warning();
        NBLOCK = NBLOCK + 1;
        store_block(NBLOCK, name);
        stored_names.insert(block_key(name, true));
        if (IERR == 2) return;
    }
}

}  // namespace qm
