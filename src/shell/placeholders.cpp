// Placeholders until SORT, UNSO, RENA, USE, OMIT, DEL and UNDE are built:
// each ends its command at once (IFLOW 0), changing nothing else.
#include "records/records.hpp"
#include "shell/handlers.hpp"

namespace qm {
void RUN_SORT(int32_t&) { IFLOW = 0; }
void RUN_UNSORT(int32_t&) { IFLOW = 0; }
void RUN_RENAME(int32_t&) { IFLOW = 0; }
void RUN_USE(int32_t&) { IFLOW = 0; }
void RUN_OMIT(int32_t&) { IFLOW = 0; }
void RUN_DELETE(int32_t&) { IFLOW = 0; }
void RUN_UNDELETE(int32_t&) { IFLOW = 0; }
}  // namespace qm
