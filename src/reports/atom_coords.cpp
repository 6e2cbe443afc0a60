// Coordinate listing of one atom across the series (see atom_coords.hpp).
#include "reports/atom_coords.hpp"

#include <cmath>
#include <string>

#include "common/elements.hpp"
#include "common/fortran_format.hpp"
#include "console/console.hpp"
#include "geometry/atom_lookup.hpp"
#include "records/records.hpp"

namespace qm {

namespace {

using fmt::A;
using fmt::F;
using fmt::I;

// The last search: atom found (0 none) and its image, per block.
FArray<int32_t, MAXBLOCK> g_found_atom;
FArray<float, MAXBLOCK, 3> g_found_xyz;

// A mixed site holds two atoms at one position (K/Na, Al/Si), so the search
// by position finds the lower-numbered one for both. Where an atom bearing the
// listed atom's label lies as near as the atom found, list that one instead:
// the reference block then lists the atom itself, and a series of blocks with
// the same labels lists the same species in every row.
void prefer_same_label_on_shared_site(int32_t IATOM, const float sxyz[3]) {
    const std::string name = DATOM_NAME(IREF, IATOM).trimmed();
    for (int32_t b = 1; b <= NBLOCK; ++b) {
        const int32_t found = g_found_atom(b);
        if (found < 1 || found > DNATOM(b) || DATOM_NAME(b, found).trimmed() == name) continue;
        for (int32_t a = 1; a <= DNATOM(b); ++a) {
            if (a == found || DATOM_NAME(b, a).trimmed() != name) continue;
            const float d_found = IMAGE_DISTANCE(b, found, sxyz);
            if (std::fabs(IMAGE_DISTANCE(b, a, sxyz) - d_found) <= 1.0e-4f) g_found_atom(b) = a;
            break;
        }
    }
}

}  // namespace

void WRITE_ATOM_COORDS(int32_t IATOM) {
    WRITE_OUT_CR(2);
    WRITE_OUT(fmt::X(30) + "NOTE THAT ATOM COORDS HAVE BEEN " + "TRANSFORMED BY SYMMETRY, BUT UIJ NOT");
    WRITE_OUT(std::string("        T    P        ATOM     TYPE      X         Y") +
              "         Z        OCC    U11      U22      U33" + "      U12      U13      U23      Uiso");

    const bool have_atom = IREF >= 1 && IREF <= NBLOCK && IATOM >= 1 && IATOM <= DNATOM(IREF);
    if (have_atom) {
        float sxyz[3];
        GET_ATOMXYZ(IREF, IATOM, sxyz);
        // A block without atoms keeps 0: the search finds nothing there.
        for (int32_t b = 1; b <= NBLOCK; ++b) g_found_atom(b) = 0;
        FIND_ATOM(DATOM_NAME(IREF, IATOM).str(), sxyz, g_found_atom, g_found_xyz);
        prefer_same_label_on_shared_site(IATOM, sxyz);

        for (int32_t i = 1; i <= NBLOCK; ++i) {
            const int32_t ib = IPOINT(i);
            if (IUSE(ib) == 0) continue;
            const int32_t ia = g_found_atom(ib);
            if (ia < 1 || ia > DNATOM(ib)) continue;
            std::string line = I(ib, 3) + ": " + fmt::X(1) + F(DCONDITIONS(ib, 1, 1), 6, 1) + fmt::X(1) +
                               F(DCONDITIONS(ib, 2, 1), 7, 3) + " :" + A(DATOM_NAME(ib, ia).str(), 10) + "(" +
                               A(element_symbol(DATOM_TYPE(ib, ia)), 2) + ")" + fmt::X(2);
            for (int k = 1; k <= 3; ++k) line += F(g_found_xyz(ib, k), 10, 5);
            line += F(DATOM_OCC(ib, ia, 1), 7, 3);
            for (int k = 1; k <= 6; ++k) line += F(DATOM_B(ib, ia, k, 1), 9, 5);
            line += F(DATOM_BISO(ib, ia, 1), 9, 5);
            WRITE_OUT(line);
        }
    }
    WRITE_OUT_CR(1);
}

}  // namespace qm
