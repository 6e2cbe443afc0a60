// Volume of the convex hull of a few points (a coordination polyhedron with
// its centre), by an incremental hull whose decisions are made in double
// precision.
// Reads and writes no record.
#pragma once

namespace qm {

constexpr int MAXHULL = 16;  // points a hull takes: 15 ligands and the centre

// Volume of the convex hull of the N points P (Cartesian, any unit of
// length; N <= MAXHULL), in that unit cubed; 0 when the points lie in one
// plane (within 1.0E-6 of their extent), N < 4, or a coordinate is not
// finite or lies 1.0E100 or more from the others. The hull takes the points relative to point 0 and in the order
// 1, ..., N-1, 0: a polyhedron's ligands, then its centre.
double HULL_VOLUME(const double P[][3], int N);
// The same volume, bit for bit, with each face made and tested one at a
// time: the plain form that HULL_VOLUME is tested against.
double HULL_VOLUME_PLAIN(const double P[][3], int N);
// HULL_VOLUME in the form it takes on a processor without AVX (WIDE false)
// or with it (true), into V, for the tests; false when that form is not
// there (not an x86-64, or no AVX).
bool HULL_VOLUME_FORM(const double P[][3], int N, bool wide, double& V);

}  // namespace qm
