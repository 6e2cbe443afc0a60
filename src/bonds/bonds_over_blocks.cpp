// CALC BONDS over all blocks (see bonds_over_blocks.hpp).
#include "bonds/bonds_over_blocks.hpp"

#include <bit>
#include <cstdint>

#include "bonds/angle_store.hpp"
#include "bonds/bond_search.hpp"
#include "bonds/overflow_warning.hpp"
#include "bonds/polyhedra.hpp"
#include "console/console.hpp"
#include "geometry/symmetry_matrix.hpp"
#include "geometry/working_cell.hpp"
#include "records/records.hpp"
#include "symmetry/transfer.hpp"

namespace qm {

namespace {

// Bonds of atom I of block IB, whose cell, atoms and symmetry are in the
// working tables and indexed (the symmetry unchanged since NEW_BOND_INDEX).
void bond_one_atom(int32_t ib, int32_t i, Overflow& overflow) {
    // Search over every partner in use, the centre itself included; of
    // coincident images the earlier stays, and of the rest the nearest 14.
    NEW_BOND_START(ib, i);
    NBONDS(i) = 0;
    NEW_BOND_CANDIDATES_SAME_SYMMETRY(i, DNATOM(ib), BONDMIN, BONDMAX);
    constexpr int32_t KEEP = 14;
    if (NEAREST_DISTINCT_BONDS(i, KEEP) > KEEP) count_overflow(overflow, ib, i, DATOM_NAME(ib, i).trimmed());
    const int32_t n = NBONDS(i);
    // The main fields 1, 2, 4, 5, 6 as entry() lays them out; the esd (field
    // 3, a side field) by itself, which takes no memory for a zero.
    // The search leaves the esds zero: then they are cleared at once
    // (callgrind, CALC BONDS 1.8-2.2 on 500 x 200, less READ: 473.5 M ->
    // 472.5 M; 0.01-3.0: 1481.9 M -> 1477.1 M), their bits gathered in the
    // copy (CALC BONDS less READ CIF: 1.8-2.2 381.6 M -> 380.1 M, 0.01-3.0
    // 1,025.6 M -> 1,022.0 M against a pass of their own; BONDS_ALLPHASES
    // 16.8 M -> 15.2 M and 28.7 M -> 25.2 M).
    float* stored = n > 0 ? DBONDS.entries(ib, i, n) : nullptr;
    uint32_t esd_bits = 0;
    for (int32_t k = 1; k <= n; ++k, stored += BondRecord::FIELDS) {
        stored[0] = BONDS(i, k, 1);
        stored[1] = BONDS(i, k, 2);
        esd_bits |= std::bit_cast<uint32_t>(static_cast<float>(BONDS(i, k, 3)));
        for (int f = 4; f <= 6; ++f) stored[f - 2] = BONDS(i, k, f);
    }
    if (esd_bits == 0) DBONDS.clear_side_entries(ib, i, n);
    else
        for (int32_t k = 1; k <= n; ++k) DBONDS(ib, i, k, 3) = BONDS(i, k, 3);
    DNBONDS(ib, i) = n;
}

// The polyhedron of atom I of block IB, around the reduced centre its bond
// vectors start from.
void polyhedron_of_atom(int32_t ib, int32_t i) {
    CLEAR_POLYHEDRON_RESULTS(ib, i);
    for (int c = 1; c <= 3; ++c) {
        float x = X(c, i), whole = 0.0f;
        int32_t side = 0;
        FRACT(x, whole, side);
        POLYHEDRON(ib, i, 6 + c) = x;
    }
    POLYHEDRA_CALCS(ib, i);
}

}  // namespace

void BONDS_ALLPHASES() {
    Overflow overflow;
    ShiftLimit shift_limit;
    IMAGE_LIMIT_START();
    for (int32_t ib = 1; ib <= NBLOCK; ++ib) {
        int32_t ierr = 0;
        LOAD_WORKING_CELL(ib, ierr);
        if (ierr != 0) {
            WARN_IMPOSSIBLE_CELL(ib);
            continue;
        }
        if (WINDOW_BEYOND_SHIFTS(ib)) count_shift_limit(shift_limit, ib);
        TRANSFER_SYM_TO_CCSL(ib);
        NEW_BOND_INDEX(DNATOM(ib), BONDMAX);
        // Each stage over the whole block in turn (the bonds, then the
        // angles, then the polyhedra): each atom's results depend on its own
        // bonds only, and each stage's code and tables stay at hand.
        const int32_t natom = DNATOM(ib);
        for (int32_t i = 1; i <= natom; ++i)
            if (DATOM_USE(i) != 0) bond_one_atom(ib, i, overflow);
        const RealCellLength length;
        const ExactForm form = form_of(length);
        for (int32_t i = 1; i <= natom; ++i)
            if (DATOM_USE(i) != 0) WORKING_CELL_ANGLES(ib, i, length, form);
        for (int32_t i = 1; i <= natom; ++i)
            if (DATOM_USE(i) != 0) polyhedron_of_atom(ib, i);
    }
    warn_shift_limit(shift_limit);
    IMAGE_LIMIT_WARNING();
    warn_overflow(overflow, 14, "BONDS", 14);
}

}  // namespace qm
