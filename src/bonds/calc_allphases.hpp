// CALC BONDS and CALC POLY over all blocks, with their reports, and the
// coordination-shell routines of CALC POLY.
// Reads: NBLOCK, DCELL, DNATOM, DATOM_XYZ, DATOM_NAME, DATOM_USE, the stored
// symmetry, BONDMIN/BONDMAX, IREF, ROOT_NAME/LROOT.
// Writes: DNBONDS, DBONDS, DNANGLES, DANGLES, POLYHEDRON; ESDANS; CALC BONDS
// also the working cell and symmetry tables and the bond-search work area,
// which keep the last block's contents afterwards, and one cell listing per
// block on the side listing. Warnings (console and user log): a block refused
// for its cell (CALC BONDS); one for all atoms whose bonds were cut to the
// nearest 14 (CALC BONDS) or 15 (CALC POLY); two reference atoms matched to
// one atom (CALC POLY).
#pragma once
#include <cstdint>

#include "common/farray.hpp"

namespace qm {

// Positions of one coordination shell (column = ligand), fractional.
constexpr int MAXSHELL = 20;
using ShellPositions = FArray<float, 3, MAXSHELL>;

// Bond search within the window in every block 1..NBLOCK (atoms in use),
// angles with their edges and polyhedra, then the bond report of every atom
// of block 1 on the console and the user log.
void CALC_BONDS_ALLPHASES();
// Bonds, angles, edges and polyhedra of every block from the coordination of
// the reference block IREF, then the polyhedron report of every atom of the
// reference block on the console and the user log.
void CALC_POLY_ALLPHASES();

// The shell of atom I of block IB: the distinct positions (not vectors) of
// the images of the other atoms of the block within BONDMIN..BONDMAX of the
// atom, in the cell frame of its stored position; NCOORD 0..20 (the search
// ends at the 21st distinct position). DIST, when given, receives the
// distance (A) of each position from the atom.
void FIND_BONDS(int32_t IB, int32_t I, ShellPositions& COORD, int32_t& NCOORD, float* DIST = nullptr);
// Keeps the KEEP positions of COORD(1..NCOORD) nearest to the centre (DIST
// their distances; ties to the earlier), in their order; NCOORD the number
// kept.
void KEEP_NEAREST_SHELL(ShellPositions& COORD, float DIST[], int32_t& NCOORD, int32_t KEEP);
// Removes positions 1..NPOS of SOURCE that lie within 0.001 (plain length of
// the fractional difference) of an earlier kept one; kept ones move up in
// order, columns NPOS+1..N become 0, NPOS the number kept.
void REMOVE_DUPLICATES(ShellPositions& SOURCE, int32_t N, int32_t& NPOS);
// Length in A of B - A in the metric of block IB; 0 when its square is
// below 0.001 A^2.
float DISTANCE(const float A[3], const float B[3], int32_t IB);
// Angles (field 3) and edges (field 5, fields 4 and 6 zero) between the
// stored bonds of atom I of block IB, pairs in entry order, with the filters
// of CALC BONDS; DNANGLES(IB, I) the number stored.
void ANGLE_CALCS(int32_t IB, int32_t I);

}  // namespace qm
