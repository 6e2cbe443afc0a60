// The images the bond search keeps (see saved_images.hpp): their state, the
// start of the duplicate test's hash, the count of centres past 100 images
// with its warning, and NEW_BOND_START. Reads DATOM_NAME (warning text).
#include "bonds/bond_search.hpp"
#include "bonds/saved_images.hpp"
#include "bonds/overflow_warning.hpp"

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

Overflow IMAGE_LIMIT;

void overflow_warning(int32_t I) {
    const int32_t IB = NEW_BOND_SAVE.block;
    std::string name;
    if (IB >= 1 && IB <= MAXBLOCK && I >= 1 && I <= MAXATOM) name = DATOM_NAME(IB, I).trimmed();
    if (name.empty()) name = fmt::I(I, 3);
    count_overflow(IMAGE_LIMIT, IB, I, name);
}

}  // namespace bondsearch

using namespace bondsearch;

void IMAGE_LIMIT_START() { IMAGE_LIMIT = Overflow{}; }

void IMAGE_LIMIT_WARNING() {
    warn_overflow(IMAGE_LIMIT, MAXSAVED, "BONDS", MAXSTORED);
    IMAGE_LIMIT = Overflow{};
}

void NEW_BOND_START(int32_t IB, int32_t I) {
    NEW_BOND_SAVE.count = 0;
    NEW_BOND_SAVE.previous = I;
    NEW_BOND_SAVE.block = IB;
    NEW_BOND_SAVE.warned = false;
    CANDIDATES.clear();
}

}  // namespace qm
