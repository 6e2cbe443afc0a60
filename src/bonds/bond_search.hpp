// Symmetry-complete bond search of one centre atom in the working tables.
// Reads: the working atom list X and cell tables (WORKING_CELL), the working
// symmetry SYM/TRANS/ALAT/NOP/NLAT/SYMINV_STATE, DATOM_NAME (warning text).
// Writes: NBONDS/BONDS (the bond-search work area), the saved-vector memory
// private to this folder; SYM and SYMINV_STATE through SYMINV when the
// rotations are not in their loaded form; IMAGE_LIMIT_WARNING: one WARNING
// (console and user log) for the centres that passed 100 images.
#pragma once
#include <cstdint>
#include <vector>

namespace qm {

// The most cell shifts each way along one axis: a window reaches every image
// up to MAXSHIFT lattice-plane spacings of its axis from the centre (the
// search's cost grows with the cube of the shifts, so a window typed far too
// wide stays within bounds; CALC BONDS and CALC POLY then warn that images
// farther out are not searched).
constexpr int32_t MAXSHIFT = 4;
// For a window ending at DMAX in the cell of metric form G (A^2, G(j,k) the
// scalar product of axes j and k): REACH(i) = DMAX |a*_i|, the most a
// fractional component i of a vector in the window can be, and N(i) =
// ceil(REACH(i)) + 1, at most MAXSHIFT, the cell shifts -N(i)..N(i) to try
// along axis i for images brought into the cell. A form that is not positive
// definite gives REACH infinite and N 1. True when some axis needs more
// than MAXSHIFT shifts, so that the window is searched only in part.
bool WINDOW_REACH(const double G[3][3], float DMAX, double REACH[3], int32_t N[3]);

// Starts the search of centre I of block IB: restarts the count of images
// saved for the centre and names block IB and atom I in the warning given
// when that count passes 100. Call it once per centre, per block and per
// command, before the first NEW_BOND of that centre (callers still set
// NBONDS(I) themselves).
void NEW_BOND_START(int32_t IB, int32_t I);

// A command's count of the centres that passed 100 images: started afresh,
// and its one summary warning (nothing when no centre passed), which starts
// it afresh again.
void IMAGE_LIMIT_START();
void IMAGE_LIMIT_WARNING();

// Adds to atom I's list in the work area every image of atom J (all
// operators, centring vectors and the shifts of WINDOW_REACH, loop order
// operator, centring vector, shift along c, b, a, each from -N to N) with DMIN <= distance <= DMAX that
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
// NEW_BONDS_ALL for a caller that has changed none of the working symmetry
// (SYM, TRANS, ALAT, NOP, NLAT, SYMINV_STATE) since its last NEW_BOND_INDEX,
// NEW_BONDS_ALL or NEW_BOND, and takes centre I's list from
// NEAREST_DISTINCT_BONDS right after, as CALC BONDS over one block: the
// symmetry is not compared again with the snapshot those took of it, the
// images are saved as that search saves them, and the list in the work area
// is left undefined.
void NEW_BOND_CANDIDATES_SAME_SYMMETRY(int32_t I, int32_t NXATOM, float DMIN, float DMAX);

// Rewrites atom I's list in the work area from every image saved for centre
// I since it started (NEW_BOND_START or a change of centre): of two images
// whose bond vectors lie within 0.001 A of each other only the earlier stays,
// and of the rest the NKEEP nearest (ties to the earlier), in search order.
// Returns the number of images that stayed before the cut to NKEEP. With
// NKEEP or fewer images the list is the one NEW_BOND gave, less the
// coincident images.
int32_t NEAREST_DISTINCT_BONDS(int32_t I, int32_t NKEEP);

// Lengths within this many A of each other are equal where the nearest are
// chosen: rounding must not pick among a shell of equidistant ligands.
constexpr double EQUAL_LENGTHS = 1.0e-4;
// KEPT = the positions (0-based, ascending) of the KEEP nearest of the N
// lengths D (all when N <= KEEP): lengths are compared with the tolerance
// EQUAL_LENGTHS (a run of lengths each within it of the next is one shell)
// before their position, so that of a shell cut by the KEEP the earliest stay.
void NEAREST_LENGTHS(const float* D, int32_t N, int32_t KEEP, std::vector<int32_t>& KEPT);

}  // namespace qm
