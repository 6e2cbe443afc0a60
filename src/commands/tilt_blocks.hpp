// What TILT and TSET share: the block question, the message for an empty
// store, the block range of an answer and the run of the tilt driver for one
// target.
// Reads: NBLOCK. Writes: the blocks the driver appends (NBLOCK); the no-room
// and missing-block messages through WRITE_OUT.
#pragma once
#include <cstdint>
#include <string>

namespace qm {

extern const char* const TILT_BLOCK_PROMPT;
extern const char* const TILT_EMPTY_STORE;

// The first and last block of a block-range answer, within 1..NBLOCK; first
// above last when no block is chosen. Blocks typed that the store does not
// hold get one line, "*****BLOCK(S) ... DO(ES) NOT EXIST (THE STORE HOLDS n
// BLOCKS)", and the others are chosen; a number too large for a block
// number chooses none, with its own line.
void tilt_block_range(const std::string& answer, int32_t& first, int32_t& last);
// Runs the driver for one target (NTILT_SLOTS values) on BLOCK with tolerance
// TOL and forced tilt system FORCE (0 none), MADE counting the blocks
// appended; false when the command must stop (no room for the result), after
// the message naming the blocks made, the free blocks the next copy needs
// and the free blocks there are.
bool drive_tilt(float* target, int32_t block, float tol, int32_t force, int32_t& made);

}  // namespace qm
