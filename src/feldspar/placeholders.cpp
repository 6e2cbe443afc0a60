// Placeholders until FELD, TILT and TSET are built. The dispatcher's handler
// table declares them; FELD never waits and does nothing, TILT and TSET end
// their command at once (IFLOW 0).
#include <cstdint>

#include "records/records.hpp"

namespace qm {
void FELDSPAR_TILTS(int32_t& IERR);
void RUN_TILT(int32_t& IERR);
void RUN_TILTSET(int32_t& IERR);

void FELDSPAR_TILTS(int32_t&) {}
void RUN_TILT(int32_t&) { IFLOW = 0; }
void RUN_TILTSET(int32_t&) { IFLOW = 0; }
}  // namespace qm
