// The one-phase buffer's reset (see cif_buffer.hpp).
#include "ciflib/cif_buffer.hpp"

#include <algorithm>
#include <cstring>

#include "records/records.hpp"

namespace qm {

namespace {

// Everything of the buffer but the angle lists; of the atoms only slots
// 1..ATOMS, and of each atom's bond list only slots 1..its NBONDS when
// ALL_BONDS is false.
void clear_all_but_angles(int32_t atoms, bool all_bonds) {
    for (int i = 1; i <= atoms; ++i) {
        ATOM_NAME(i).blank();
        ATOM_TYPE(i) = 0;
        ATOM_BTYPE(i) = 0;
        for (int v = 1; v <= 2; ++v) {
            for (int k = 1; k <= 3; ++k) ATOM_XYZ(i, k, v) = 0.0f;
            for (int k = 1; k <= 6; ++k) ATOM_B(i, k, v) = 0.0f;
            ATOM_BISO(i, v) = 0.0f;
            ATOM_OCC(i, v) = 0.0f;
        }
    }
    NATOM = 0;
    for (int i = 1; i <= MAXATOM; ++i) {
        const int32_t slots = all_bonds ? MAXBOND : std::clamp(NBONDS(i), 0, static_cast<int32_t>(MAXBOND));
        NBONDS(i) = 0;
        for (int j = 1; j <= slots; ++j)
            for (int f = 1; f <= 3; ++f) BONDS(i, j, f) = 0.0f;
    }
    for (int s = 1; s <= 5; ++s)
        for (int v = 1; v <= 2; ++v) CONDITIONS(s, v) = 0.0f;
    for (int s = 1; s <= 7; ++s)
        for (int v = 1; v <= 2; ++v) UNITCELL(s, v) = 0.0f;
}

}  // namespace

void CLEAR_CIFATOMS() {
    clear_all_but_angles(MAXATOM, true);
    for (int i = 1; i <= MAXATOM; ++i) NANGLES(i) = 0;
    std::memset(ANGLES.data(), 0, sizeof ANGLES);
}

void clear_cifatoms_after_read() {
    clear_all_but_angles(std::clamp(NATOM, 0, static_cast<int32_t>(MAXATOM)), false);
    for (int i = 1; i <= MAXATOM; ++i) {
        const int32_t n = std::min(NANGLES(i), static_cast<int32_t>(MAXANGLE));
        if (n > 0) std::fill_n(&ANGLES(i, 1, 1), 4 * n, 0.0f);  // slots 1..n, their 4 fields
        NANGLES(i) = 0;
    }
}

}  // namespace qm
