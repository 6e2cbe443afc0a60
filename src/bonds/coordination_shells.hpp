// CALC POLY over all blocks (coordination_shells.cpp): the coordination
// shell of each atom of the reference block, matched to its atom in every
// block, with the bonds, angles, edges and polyhedra of that shell (the
// command, with its reports, is in commands/calc_poly.cpp).
// Reads: NBLOCK, DCELL, DNATOM, DATOM_XYZ, DATOM_NAME, the stored symmetry,
// BONDMIN/BONDMAX, IREF.
// Writes: DNBONDS, DBONDS, DNANGLES, DANGLES, POLYHEDRON, and the image index
// of the last block it matched (ATOM_IMAGE_INDEX), which it leaves built.
// Warnings (console and user log): one for all atoms whose shells were cut
// to the nearest 15; two reference atoms matched to one atom; the bond window
// beyond the cell shifts searched.
#pragma once
#include <cstdint>

#include "common/farray.hpp"

namespace qm {

// Positions of one coordination shell (column = ligand), fractional.
constexpr int MAXSHELL = 20;
using ShellPositions = FArray<float, 3, MAXSHELL>;

// Bonds, angles, edges and polyhedra of every block from the coordination of
// the reference block IREF, each block's centres matched through its image
// index.
void POLY_ALLPHASES();

// The shell of atom I of block IB: the distinct positions (not vectors) of
// the images of the other atoms of the block within BONDMIN..BONDMAX of the
// atom (every image under the cell shifts WINDOW_REACH gives: per image the
// shifts -1..1, then the further ones, shift along a outermost), in the cell
// frame of its stored position; NCOORD 0..20 (the search ends at the 21st
// distinct position). DIST, when given, receives the
// distance (A) of each position from the atom.
void FIND_BONDS(int32_t IB, int32_t I, ShellPositions& COORD, int32_t& NCOORD, float* DIST = nullptr);
// Keeps the KEEP positions of COORD(1..NCOORD) nearest to the centre (DIST
// their distances; lengths within EQUAL_LENGTHS of each other in their
// order), in their order; NCOORD the number kept.
void KEEP_NEAREST_SHELL(ShellPositions& COORD, float DIST[], int32_t& NCOORD, int32_t KEEP);
// Removes positions 1..NPOS of SOURCE that lie within 0.001 (plain length of
// the fractional difference) of an earlier kept one; kept ones move up in
// order, columns NPOS+1..N become 0, NPOS the number kept.
void REMOVE_DUPLICATES(ShellPositions& SOURCE, int32_t N, int32_t& NPOS);
// Length in A of B - A in the metric of block IB; 0 when its square is
// below 0.001 A^2.
float DISTANCE(const float A[3], const float B[3], int32_t IB);

}  // namespace qm
