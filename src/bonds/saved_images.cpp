// The images the bond search keeps (see saved_images.hpp): their state, the
// start of the duplicate test's hash, the warning past 100 images, and
// NEW_BOND_START. Reads DATOM_NAME (warning text).
#include "bonds/bond_search.hpp"
#include "bonds/saved_images.hpp"

#include <string>

#include "common/fortran_format.hpp"
#include "console/console.hpp"

namespace qm {

namespace bondsearch {

NewBondSave NEW_BOND_SAVE;
SavedCells SAVED_CELLS;
std::vector<Candidate> CANDIDATES;

void start_hash() {
    SavedCells& H = SAVED_CELLS;
    if (++H.stamp == 0) {
        std::fill(H.bucket_stamp, H.bucket_stamp + NBUCKET, 0u);
        H.stamp = 1;
    }
    NEW_BOND_SAVE.hashed = true;
    for (int32_t k = 0; k < NEW_BOND_SAVE.ncall; ++k) hash_saved(k);
}

void overflow_warning(int32_t I) {
    std::string text = " MORE THAN 100 BONDS FROM ATOM ";
    const int32_t IB = NEW_BOND_SAVE.block;
    std::string name;
    if (IB >= 1 && IB <= MAXBLOCK && I >= 1 && I <= MAXATOM) name = DATOM_NAME(IB, I).trimmed();
    text += name.empty() ? fmt::I(I, 3) : name;
    text += " IN DATA BLOCK ";
    text += fmt::I(IB, 3);
    text += ": THE NEAREST 14 KEPT";
    WARNING(text);
}

}  // namespace bondsearch

using namespace bondsearch;

void NEW_BOND_START(int32_t IB, int32_t I) {
    NEW_BOND_SAVE.count = 0;
    NEW_BOND_SAVE.previous = I;
    NEW_BOND_SAVE.block = IB;
    NEW_BOND_SAVE.warned = false;
    CANDIDATES.clear();
}

}  // namespace qm
