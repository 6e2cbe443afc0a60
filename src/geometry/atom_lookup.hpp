// Atom lookup by position: the atom whose symmetry image lies nearest to a
// fractional position, in every block or in one block; one atom's stored
// coordinates.
// Reads: NBLOCK, DNATOM, DATOM_XYZ (values), DCELL and the stored symmetry
// (through GETSYMOP). Writes: nothing shared (uses the GETSYMOP iteration, so
// never call these from inside a caller's own iteration).
#pragma once
#include <cstdint>
#include <string_view>

#include "records/records.hpp"

namespace qm {

// For every block 1..NBLOCK with atoms: IFATOM(b) = the atom with the nearest
// image to SXYZ (strictly nearest, first found wins a tie; no distance limit)
// and FXYZ(b,1..3) = that image in the cell frame of SXYZ. Blocks without
// atoms and entries above NBLOCK keep the caller's values. NAME is not read.
void FIND_ATOM(std::string_view NAME, const float SXYZ[3], FArray<int32_t, MAXBLOCK>& IFATOM,
               FArray<float, MAXBLOCK, 3>& FXYZ);
// The same search in block IB alone (1..500): IATOM and FXYZ written when the
// block has atoms, otherwise left as the caller had them.
void FIND_ATOM_ONEBLOCK(std::string_view NAME, const float SXYZ[3], int32_t IB, int32_t& IATOM,
                        float FXYZ[3]);
// Distance (A) from SXYZ to the nearest image of atom IATOM of block IB,
// searched as FIND_ATOM searches; 1000 when the atom is not in the block.
float IMAGE_DISTANCE(int32_t IB, int32_t IATOM, const float SXYZ[3]);
// Indexes every symmetry image of every atom of block IB (as far as the
// index's pools hold), so that FIND_ATOM and FIND_ATOM_ONEBLOCK search that
// block only near their position (same result); IB 0 drops every index. An
// index is of the block as it is now: drop the indexes before the atoms,
// cells or symmetry of an indexed block change.
void ATOM_IMAGE_INDEX(int32_t IB);
// Block IB indexed for the searches made while the object lives: every other
// index is dropped first and all at its end. The block must not change while
// it lives.
class ScopedImageIndex {
public:
    explicit ScopedImageIndex(int32_t IB) {
        ATOM_IMAGE_INDEX(0);
        ATOM_IMAGE_INDEX(IB);
    }
    ~ScopedImageIndex() { ATOM_IMAGE_INDEX(0); }
    ScopedImageIndex(const ScopedImageIndex&) = delete;
    ScopedImageIndex& operator=(const ScopedImageIndex&) = delete;
};
// Every stored block (1..NBLOCK) indexed for the searches made while the
// object lives, all indexes dropped at its start and end; no block may
// change while it lives.
class ScopedStoreIndex {
public:
    ScopedStoreIndex();
    ~ScopedStoreIndex() { ATOM_IMAGE_INDEX(0); }
    ScopedStoreIndex(const ScopedStoreIndex&) = delete;
    ScopedStoreIndex& operator=(const ScopedStoreIndex&) = delete;
};
// XYZ = stored coordinate values of atom IATOM of block IB; (0,0,0) when IB is
// outside 1..NBLOCK or IATOM outside 1..DNATOM(IB).
void GET_ATOMXYZ(int32_t IB, int32_t IATOM, float XYZ[3]);

}  // namespace qm
