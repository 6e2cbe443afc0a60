// The nearest distinct bonds: NEAREST_DISTINCT_BONDS rewrites a centre's list
// in the work area from every image saved for it, dropping coincident images
// (within 0.001 A) and keeping the nearest. Reads the saved images; writes
// NBONDS/BONDS.
#include "bonds/bond_search.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "bonds/saved_images.hpp"
#include "geometry/working_cell.hpp"

namespace qm {

using namespace bondsearch;

namespace {
// False when two search positions differ in length by more than 0.001 A
// plus rounding, so that they cannot lie within 0.001 A of each other.
bool close(const Candidate& a, const Candidate& b) {
    const float margin = 0.001f + 1.0e-5f * (a.dist + b.dist) + 1.0e-4f;
    return std::fabs(a.dist - b.dist) <= margin;
}
}  // namespace

int32_t NEAREST_DISTINCT_BONDS(int32_t I, int32_t NKEEP) {
    const RealCellLength length;
    const int32_t n = static_cast<int32_t>(CANDIDATES.size());
    if (n <= NKEEP) {
        // Room for all: only the coincidence drop, in search order.
        NBONDS(I) = 0;
        static std::vector<int32_t> stored;  // candidate of each stored entry
        stored.resize(static_cast<std::size_t>(n));
        for (int32_t m = 0; m < n; ++m) {
            const Candidate& cm = CANDIDATES[static_cast<std::size_t>(m)];
            bool drop = false;
            for (int32_t k = 0; k < NBONDS(I) && !drop; ++k) {
                const Candidate& ck = CANDIDATES[static_cast<std::size_t>(stored[static_cast<std::size_t>(k)])];
                if (!close(ck, cm)) continue;
                float v[3];
                for (int c = 0; c < 3; ++c) v[c] = ck.v[c] - cm.v[c];
                drop = length(v) < 0.001f;
            }
            if (drop) continue;
            stored[static_cast<std::size_t>(NBONDS(I))] = m;
            ++NBONDS(I);
            store_entry(I, NBONDS(I), cm.partner, cm.dist, cm.v);
        }
        return NBONDS(I);
    }
    // Search positions ordered by length, ties in search order: one sort of
    // keys holding the length's bits (mapped so that they order as the
    // values do, a negative zero taken as zero) above the position.
    static std::vector<int32_t> by_length, kept;
    static std::vector<unsigned char> dropped;
    static std::vector<uint64_t> keys;
    by_length.resize(static_cast<std::size_t>(n));
    keys.resize(static_cast<std::size_t>(n));
    for (int32_t k = 0; k < n; ++k) {
        const float d = CANDIDATES[static_cast<std::size_t>(k)].dist + 0.0f;
        uint32_t bits;
        std::memcpy(&bits, &d, sizeof(bits));
        bits = (bits & 0x80000000u) != 0 ? ~bits : bits | 0x80000000u;
        keys[static_cast<std::size_t>(k)] = (static_cast<uint64_t>(bits) << 32) | static_cast<uint32_t>(k);
    }
    std::sort(keys.begin(), keys.end());
    for (int32_t r = 0; r < n; ++r)
        by_length[static_cast<std::size_t>(r)] = static_cast<int32_t>(keys[static_cast<std::size_t>(r)] & 0xFFFFFFFFu);
    static std::vector<int32_t> rank;
    rank.resize(static_cast<std::size_t>(n));
    for (int32_t r = 0; r < n; ++r) rank[static_cast<std::size_t>(by_length[static_cast<std::size_t>(r)])] = r;

    // Coincidence drop in search order: an image within 0.001 A of an earlier
    // image that stays is dropped. Two such images differ in length by less
    // than that (plus rounding), so only neighbours in length are measured.
    dropped.assign(static_cast<std::size_t>(n), 0);
    for (int32_t m = 0; m < n; ++m) {
        const Candidate& cm = CANDIDATES[static_cast<std::size_t>(m)];
        const int32_t r = rank[static_cast<std::size_t>(m)];
        bool drop = false;
        for (int dir = -1; dir <= 1 && !drop; dir += 2) {
            for (int32_t q = r + dir; q >= 0 && q < n && !drop; q += dir) {
                const int32_t k = by_length[static_cast<std::size_t>(q)];
                const Candidate& ck = CANDIDATES[static_cast<std::size_t>(k)];
                if (!close(ck, cm)) break;
                if (k >= m || dropped[static_cast<std::size_t>(k)]) continue;
                float v[3];
                for (int c = 0; c < 3; ++c) v[c] = ck.v[c] - cm.v[c];
                drop = length(v) < 0.001f;
            }
        }
        dropped[static_cast<std::size_t>(m)] = drop;
    }

    // The NKEEP nearest of the rest, back in search order.
    kept.clear();
    int32_t distinct = 0;
    for (int32_t q = 0; q < n; ++q) {
        const int32_t k = by_length[static_cast<std::size_t>(q)];
        if (dropped[static_cast<std::size_t>(k)]) continue;
        ++distinct;
        if (static_cast<int32_t>(kept.size()) < NKEEP) kept.push_back(k);
    }
    std::sort(kept.begin(), kept.end());
    NBONDS(I) = 0;
    for (int32_t k : kept) {
        const Candidate& c = CANDIDATES[static_cast<std::size_t>(k)];
        ++NBONDS(I);
        store_entry(I, NBONDS(I), c.partner, c.dist, c.v);
    }
    return distinct;
}

}  // namespace qm
