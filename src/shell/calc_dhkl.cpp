// Placeholder until CALC DHKL is built.
#include "records/records.hpp"
#include "shell/handlers.hpp"

namespace qm {
void RUN_CALC_DHKL() { IFLOW = 0; }
}  // namespace qm
