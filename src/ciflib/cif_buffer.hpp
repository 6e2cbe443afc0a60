// The one-phase buffer's reset: empties the atoms, bond and angle lists, cell
// and conditions of the buffer before a phase is read into it.
// Writes: NATOM, ATOM_NAME, ATOM_TYPE, ATOM_BTYPE, ATOM_XYZ, ATOM_B, ATOM_BISO,
// ATOM_OCC, NBONDS, BONDS fields 1-3, NANGLES, ANGLES, CONDITIONS, UNITCELL.
// Leaves SPGP_SYMBOL, CIF_FILE and the working symmetry tables alone.
#pragma once

namespace qm {

// Every atom slot unnamed, element 0, all values and esds 0; NATOM 0; no bonds
// or angles on any atom; cell and conditions 0. Sets no defaults.
void CLEAR_CIFATOMS();
// The same for a buffer into which only a phase has been read since the last
// CLEAR_CIFATOMS (the next block of an import): the CIF readers write atom
// slots only up to NATOM and an atom's bond and angle slots only up to its
// NBONDS and NANGLES counts, so only those are cleared.
void clear_cifatoms_after_read();

}  // namespace qm
