// Placeholders until TILT and TSET are built. The dispatcher's handler table
// declares them; both end their command at once (IFLOW 0).
#include <cstdint>

#include "records/records.hpp"

namespace qm {
void RUN_TILT(int32_t& IERR);
void RUN_TILTSET(int32_t& IERR);

void RUN_TILT(int32_t&) { IFLOW = 0; }
void RUN_TILTSET(int32_t&) { IFLOW = 0; }
}  // namespace qm
