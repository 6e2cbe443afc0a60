// TILT and TSET: tilted copies of feldspar blocks made by the tilt driver,
// for a typed tilt system and angle range (TILT) or for the target vectors
// of a tilt-instruction file (TSET), and the reader of that file.
// Reads: STRINGIN, NBLOCK and the blocks chosen. Writes: IFLOW, the blocks
// the driver appends (NBLOCK), channel 56 (TSET); lines through WRITE_OUT.
#pragma once
#include <cstdint>

namespace qm {

// The TILT dialogue (waits under 24): tilt system and angles, then blocks.
void RUN_TILT(int32_t& IERR);
// The TSET dialogue (waits under 26): file name, then blocks.
void RUN_TILTSET(int32_t& IERR);
// Reads the instruction lines of the file open on channel LUN into TILTS,
// N2 vectors of N1 reals (vector v, slot n at TILTS[(v - 1) * N1 + n - 1]),
// all zero first; NSETS = the lines read. IERR 0 at the end of the file, 1
// on a read error, 2 (with "*****TOO MANY LINES IN TILT FILE") for more than
// N2 lines. A value that is not a finite number within +-90 degrees is
// refused with a message and its slot stays 0.
void READ_TILTS_FILE(int32_t LUN, float* TILTS, int32_t N1, int32_t N2, int32_t& NSETS, int32_t& IERR);

}  // namespace qm
