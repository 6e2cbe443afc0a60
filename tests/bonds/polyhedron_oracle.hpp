// The face-by-face polyhedron volume, the oracle the convex hull of
// GET_POLYVOL is checked against, and the face normal it is built on. Test
// code: the program computes the volume with the hull alone.
// Reads: DCELL (metric of the block), DNBONDS, DBONDS fields 4-6. Writes
// nothing in the records.
#pragma once
#include <cstdint>

namespace qm {

// Unit normal FNORM (fractional, metric length 1) of the plane through the
// tips of V1, V2, V3, pointing away from the origin, and the plane's distance
// DIST (A) from the origin; IERR 0, or 1 when the plane (nearly) passes
// through the origin, FNORM and DIST then unchanged.
void GET_FACE_NORMAL(int32_t IB, const float V1[3], const float V2[3], const float V3[3],
                     float FNORM[3], float& DIST, int32_t& IERR);

// The volume (A^3) of GET_POLYVOL found face by face: every triple of
// ligands whose plane has no ligand outside it, triples in one plane merged
// into a polygon, each face counted as a pyramid from the centre.
float GET_POLYVOL_FACES(int32_t IB, int32_t I);

}  // namespace qm
