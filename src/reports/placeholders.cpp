// Placeholders until LIST and TABL are built. The dispatcher's handler
// table declares them; LIST ends its command at once (IFLOW and IOPTION 0),
// TABL never waits and does nothing.
#include <cstdint>

#include "records/records.hpp"

namespace qm {
void LIST();
void RUN_TABLES(int32_t& IERR);

void LIST() {
    IFLOW = 0;
    IOPTION = 0;
}
void RUN_TABLES(int32_t&) {}
}  // namespace qm
