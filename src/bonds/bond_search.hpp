// Symmetry-complete bond search of one centre atom in the working tables.
// Reads: the working atom list X and cell tables (WORKING_CELL), the working
// symmetry SYM/TRANS/ALAT/NOP/NLAT/SYMINV_STATE, DATOM_NAME (warning text).
// Writes: NBONDS/BONDS (the bond-search work area), the saved-vector memory
// private to this folder; SYM and SYMINV_STATE through SYMINV when the
// rotations are not in their loaded form; one WARNING (console and user log)
// when a centre passes 100 images.
#pragma once
#include <cstdint>

namespace qm {

// Starts the search of centre I of block IB: restarts the count of images
// saved for the centre and names block IB and atom I in the warning given
// when that count passes 100. Call it once per centre, per block and per
// command, before the first NEW_BOND of that centre (callers still set
// NBONDS(I) themselves).
void NEW_BOND_START(int32_t IB, int32_t I);

// Adds to atom I's list in the work area every image of atom J (all
// operators, centring vectors and shifts -1..1, loop order operator,
// centring vector, shift along c, b, a) with DMIN <= distance <= DMAX that
// this call has not found yet. The list holds at most 14 entries: past that
// the nearest ones stay (ties to the earlier), in search order.
// Field 1 J, 2 distance (A), 3 zero, 4-6 vector centre (reduced) to image.
void NEW_BOND(int32_t I, int32_t J, float DMIN, float DMAX);

// Indexes the images of the atoms 1..NXATOM of the working list whose use
// flag is set, for searches whose window ends at DMAX. Call it again once the
// working atoms, their use flags, cell or symmetry change.
void NEW_BOND_INDEX(int32_t NXATOM, float DMAX);
// The same as NEW_BOND(I, J, DMIN, DMAX) for every J = 1..NXATOM in use, in
// that order, found through the index (the plain calls when the index was
// made for other tables or another DMAX).
void NEW_BONDS_ALL(int32_t I, int32_t NXATOM, float DMIN, float DMAX);

// Rewrites atom I's list in the work area from every image saved for centre
// I since it started (NEW_BOND_START or a change of centre): of two images
// whose bond vectors lie within 0.001 A of each other only the earlier stays,
// and of the rest the NKEEP nearest (ties to the earlier), in search order.
// Returns the number of images that stayed before the cut to NKEEP. With
// NKEEP or fewer images the list is the one NEW_BOND gave, less the
// coincident images.
int32_t NEAREST_DISTINCT_BONDS(int32_t I, int32_t NKEEP);

}  // namespace qm
