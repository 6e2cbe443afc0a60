// Volume of the convex hull of a few points (a coordination polyhedron with
// its centre), by an incremental hull whose decisions are those of double
// precision.
// Reads and writes no record.
#pragma once

namespace qm {

constexpr int MAXHULL = 16;  // points a hull takes: 15 ligands and the centre

// Volume of the convex hull of the N points P (Cartesian, any unit of
// length; N <= MAXHULL), in that unit cubed; 0 when the points lie in one
// plane (within 1.0E-6 of their extent) or N < 4.
double HULL_VOLUME(const double P[][3], int N);
// The same volume, bit for bit, with every face test made in doubles: the
// plain form that HULL_VOLUME is tested against.
double HULL_VOLUME_PLAIN(const double P[][3], int N);
// HULL_VOLUME in the form it takes on a processor without AVX (AVX false)
// or with it (true), into V, for the tests; false when that form is not
// there (not an x86-64, or no AVX).
bool HULL_VOLUME_FORM(const double P[][3], int N, bool avx, double& V);

}  // namespace qm
