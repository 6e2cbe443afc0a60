// Placeholder until the SYMM command is built: ends the command at once
// (IFLOW and IOPTION 0). The dispatcher's handler table declares it.
#include <cstdint>

#include "records/records.hpp"

namespace qm {
void RUN_SYMM(int32_t& IERR);

void RUN_SYMM(int32_t&) {
    IFLOW = 0;
    IOPTION = 0;
}
}  // namespace qm
