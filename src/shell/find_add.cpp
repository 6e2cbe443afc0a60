// Placeholder until FIND and ADD are built.
#include "records/records.hpp"
#include "shell/handlers.hpp"

namespace qm {
void RUN_FIND(int32_t&) { IFLOW = 0; }
void RUN_ADD(int32_t&) { IFLOW = 0; }
}  // namespace qm
