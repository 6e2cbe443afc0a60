// Placeholders until LIST, TABL and WRIT are built. The dispatcher's handler
// table declares them; LIST ends its command at once (IFLOW and IOPTION 0),
// TABL and WRIT never wait and do nothing.
#include <cstdint>

#include "records/records.hpp"

namespace qm {
void LIST();
void RUN_TABLES(int32_t& IERR);
void WRITE_DATA();

void LIST() {
    IFLOW = 0;
    IOPTION = 0;
}
void RUN_TABLES(int32_t&) {}
void WRITE_DATA() {}
}  // namespace qm
