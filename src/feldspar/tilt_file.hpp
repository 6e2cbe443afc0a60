// The reader of the tilt-instruction files of TSET (commands/tset.cpp): lines
// "TILTS n=value, ..." giving target vectors of tilt angles.
// Reads: the file open on the channel given. Writes: the caller's vectors;
// a refused value and a file of too many lines get a line through WRITE_OUT.
#pragma once
#include <cstdint>

namespace qm {

// The largest tilt angle, in degrees either way, that TILT and TSET take.
constexpr float MAX_TILT_ANGLE = 90.0f;

// Reads the instruction lines of the file open on channel LUN into TILTS,
// N2 vectors of N1 reals (vector v, slot n at TILTS[(v - 1) * N1 + n - 1]),
// all zero first; NSETS = the lines read. IERR 0 at the end of the file, 1
// on a read error, 2 (with "*****TOO MANY LINES IN TILT FILE") for more than
// N2 lines. A value that is not a finite number within +-90 degrees is
// refused with a message and its slot stays 0. A 0 given in slot 1, 2, 11,
// 12, 21 or 22, which the driver takes as not given, is read and named in a
// line " *****TILTS LINE n: A ZERO IN SLOT k IS TAKEN AS NOT GIVEN" (n the
// line's number in the file).
void READ_TILTS_FILE(int32_t LUN, float* TILTS, int32_t N1, int32_t N2, int32_t& NSETS, int32_t& IERR);

}  // namespace qm
