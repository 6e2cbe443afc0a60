// Placeholder until CALS is built.
#include "records/records.hpp"
#include "shell/handlers.hpp"

namespace qm {
void RUN_CALS(int32_t&) { IFLOW = 0; }
}  // namespace qm
