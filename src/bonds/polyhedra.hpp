// Coordination polyhedra of one atom of a block: tetrahedron volume,
// convex-hull volume and the polyhedron parameters.
// Reads: DCELL (metric of the block, through the geometry core), DNBONDS,
// DBONDS fields 2 and 4-6, DNANGLES, DANGLES field 3, POLYHEDRON fields 7-9.
// Writes: POLYHEDRON fields 1-4 and 10-12 (POLYHEDRA_CALCS,
// CLEAR_POLYHEDRON_RESULTS); the volume routines write nothing.
#pragma once
#include <cstdint>

namespace qm {

// Volume (A^3, >= 0) of the tetrahedron spanned by three fractional vectors
// from a common apex in the metric of block IB; 0 when (nearly) coplanar.
// No vector may have zero length.
float GET_TETVOL(int32_t IB, const float V1[3], const float V2[3], const float V3[3]);

// Volume (A^3) of the convex hull of the ligand positions of atom I of block
// IB (bond vectors DBONDS fields 4-6 of its DNBONDS bonds) and the atom
// itself: the ligands' own hull whenever the atom lies inside it. 0 for fewer
// than four ligands, a ligand within 0.01 A of the centre, or no face found.
float GET_POLYVOL(int32_t IB, int32_t I);
// The same volume, bit for bit, with the vectors taken one at a time: the
// plain form that GET_POLYVOL is tested against.
float GET_POLYVOL_PLAIN(int32_t IB, int32_t I);

// Polyhedron parameters of atom I of block IB from its stored bonds and
// angles into POLYHEDRON: mean bond, spread or quadratic elongation, angle
// variance, volume, barycentre, as far as they exist for its bond count.
void POLYHEDRA_CALCS(int32_t IB, int32_t I);

// Clears POLYHEDRON fields 1-4 and 10-12 of atom I of block IB; callers do
// this before POLYHEDRA_CALCS so that no value of an earlier structure stays.
void CLEAR_POLYHEDRON_RESULTS(int32_t IB, int32_t I);

}  // namespace qm
