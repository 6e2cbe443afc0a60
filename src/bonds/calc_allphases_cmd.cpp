// Placeholder until CALC BONDS and CALC POLY are built.
#include "bonds/calc_allphases.hpp"

namespace qm {
void CALC_BONDS_ALLPHASES() {}
void CALC_POLY_ALLPHASES() {}
}  // namespace qm
