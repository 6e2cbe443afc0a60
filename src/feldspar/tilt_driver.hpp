// The iterative tilt driver: one new block made from a source block with
// its measured tilts driven, system by system (4, 3, then 1 or 11 and 12,
// then 2 or 21 and 22), to a target tilt vector within a tolerance.
// Reads: the source block and the blocks the engine makes. Writes: NBLOCK
// (one more at the end), the result block in slot NBLOCK and trial blocks in
// the slots above it, STORE_SERIAL (raised for the block appended); the
// warning lines go through WRITE_OUT.
#pragma once
#include <cstdint>

namespace qm {

// What TILT_MULTIPLE did.
enum TiltOutcome : int32_t {
    TILT_APPENDED = 0,  // one block appended (warnings say which targets were missed)
    TILT_NO_ROOM = 1,   // the result and its trial blocks would not fit: nothing done
    TILT_NO_ATOMS = 2,  // the source has no framework to tilt (message written): nothing done
};

// Appends one block made from block IPHASE with its tilts driven to the
// target vector TILTS(1..N) (N at least 22; slots 1-4, 11, 12, 21 and 22
// read) within |TOL| degrees (TOL is set to its absolute value). Systems 4
// and 3 are always visited, FORCE (a tilt system, 0 none) is visited even
// when its target is 0, the others when their targets exceed TOL. A system
// missed after 99 tries gives the line "*****WARNING: FAILED TO SET TILTS IN
// BLOCK #" and the result's number; one that reached its target and ends
// more than TOL off it (a later system moved it) gives "*****WARNING: TILT
// SYSTEM" with the system, "MOVED OFF ITS TARGET", the target, "TO", the
// result's value and the result's number. The fourth argument is not read.
TiltOutcome TILT_MULTIPLE(const float* TILTS, int32_t N, int32_t IPHASE, int32_t UNUSED, float& TOL,
                          int32_t FORCE = 0);
// The free blocks TILT_MULTIPLE needs beyond NBLOCK for the same target,
// tolerance and FORCE: one per system it visits (the result and its trial
// blocks); it refuses with TILT_NO_ROOM when fewer are free.
int32_t TILT_BLOCKS_NEEDED(const float* TILTS, float TOL, int32_t FORCE = 0);

}  // namespace qm
