// Placeholder until the CIF import is built.
#include "ciflib/cif_import.hpp"

namespace qm {
void READ_CIF_FOR_QUILLMARKER(int32_t& IERR) { IERR = 2; }
}  // namespace qm
