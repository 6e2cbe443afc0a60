// The GSAS EXP import is not built yet: the store is emptied and nothing is read.
#include "ciflib/cif_import.hpp"
#include "records/records.hpp"

namespace qm {
void READ_EXP_FOR_QUILLMARKER(int32_t& IERR) {
    NBLOCK = 0;
    for (int i = 1; i <= MAXBLOCK; ++i) { IPOINT(i) = i; IUSE(i) = 0; }
    IERR = 2;
}
}  // namespace qm
