// Copy of a stored block into another slot, and overwriting one atom's
// coordinates.
// Reads: the source block's atoms, cell, conditions and symmetry.
// Writes: the target's DNATOM, DATOM_NAME/TYPE/XYZ/OCC/BTYPE/B/BISO, DCELL,
// IUSE, DCONDITIONS(1..2), symmetry and symbol, and clears its DNBONDS,
// DNANGLES and POLYHEDRON; never NBLOCK or BLOCKNAME.
// REPLACE_ATOM_COORDS writes DATOM_XYZ values; clear_atom_bonds the bond,
// angle and polyhedron records of one atom slot; forget_atom_bonds the
// counts and polyhedron values of a block's first atoms.
#pragma once
#include <cstdint>

namespace qm {

// Copies block IFROM into slot ITO and marks ITO in use; the target gets a
// clean slot (no bonds, angles or polyhedra; atoms above the new count keep
// their old contents). ITO outside 1..500 is refused with a WARNING and
// nothing changes. IFROM = ITO only sets IUSE(ITO) = 1.
void COPY_BLOCK(int32_t IFROM, int32_t ITO);
// Sets the coordinate values of atom IATOM of block IB to XYZ (esds kept).
void REPLACE_ATOM_COORDS(int32_t IB, int32_t IATOM, const float XYZ[3]);
// Clears the bond and angle counts and records and the polyhedron values of
// atom slot IATOM (1..200) of block IB (1..500).
void clear_atom_bonds(int32_t IB, int32_t IATOM);
// Atoms 1..N of block IB (1..500) have no bonds, angles or polyhedron any
// more: both counts 0 and the 15 polyhedron values 0. The entries beyond
// the counts are never read, so they are left as they are (untouched
// records stay out of memory).
void forget_atom_bonds(int32_t IB, int32_t N);

}  // namespace qm
