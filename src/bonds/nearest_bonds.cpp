// The nearest distinct bonds: NEAREST_DISTINCT_BONDS rewrites a centre's list
// in the work area from every image saved for it, dropping coincident images
// (within 0.001 A) and keeping the nearest. Reads the saved images; writes
// NBONDS/BONDS.
#include "bonds/bond_search.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// Bit k set for each of the first N lengths KEPT[k] that close() finds close
// to a candidate of length D (lane by lane the float operations of close();
// KEPT holds a length or NaN in every lane of its groups of four up to N, N
// at most 16).
uint32_t close_lanes(const float* kept, int32_t n, float d) {
    using F4 = float __attribute__((vector_size(16)));
    using I4 = int32_t __attribute__((vector_size(16)));
    uint32_t bits = 0;
    for (int32_t k = 0; k < n; k += 4) {
        F4 a;
        std::memcpy(&a, kept + k, sizeof(a));
        const F4 margin = 0.001f + 1.0e-5f * (a + d) + 1.0e-4f;
        const F4 diff = a - d;
        const F4 size = reinterpret_cast<F4>(reinterpret_cast<I4>(diff) & 0x7FFFFFFF);
        const I4 is_close = size <= margin;
#if defined(__SSE2__)
        const uint32_t mask = static_cast<uint32_t>(_mm_movemask_ps(reinterpret_cast<__m128>(is_close)));
#else
        const uint32_t mask = (is_close[0] ? 1u : 0u) | (is_close[1] ? 2u : 0u) | (is_close[2] ? 4u : 0u) |
                              (is_close[3] ? 8u : 0u);
#endif
        bits |= mask << k;
    }
    return bits;
}

// The order of a length D at position K, ties in position order: the
// length's bits (mapped so that they order as the values do, a negative zero
// taken as zero) above the position.
uint64_t order_key(float length, int32_t k) {
    const float d = length + 0.0f;
    uint32_t bits;
    std::memcpy(&bits, &d, sizeof(bits));
    bits = (bits & 0x80000000u) != 0 ? ~bits : bits | 0x80000000u;
    return (static_cast<uint64_t>(bits) << 32) | static_cast<uint32_t>(k);
}
uint64_t length_key(int32_t k) { return order_key(CANDIDATES[static_cast<std::size_t>(k)].dist, k); }

// Per candidate, dropped: within 0.001 A of an earlier candidate that stays.
std::vector<unsigned char> dropped;

// Candidate m lies within 0.001 A of candidate k.
bool coincide(const RealCellLength& length, const Candidate& ck, const Candidate& cm) {
    if (!close(ck, cm)) return false;
    float v[3];
    for (int c = 0; c < 3; ++c) v[c] = ck.v[c] - cm.v[c];
    return length(v) < 0.001f;
}

// The coincidence drop with the candidates ordered by one full sort of
// their lengths: only neighbours in length are measured.
void drop_by_sort(int32_t n) {
    const RealCellLength length;
    static std::vector<int32_t> by_length, rank;
    static std::vector<uint64_t> keys;
    by_length.resize(static_cast<std::size_t>(n));
    rank.resize(static_cast<std::size_t>(n));
    keys.resize(static_cast<std::size_t>(n));
    for (int32_t k = 0; k < n; ++k) keys[static_cast<std::size_t>(k)] = length_key(k);
    std::sort(keys.begin(), keys.end());
    for (int32_t r = 0; r < n; ++r)
        by_length[static_cast<std::size_t>(r)] = static_cast<int32_t>(keys[static_cast<std::size_t>(r)] & 0xFFFFFFFFu);
    for (int32_t r = 0; r < n; ++r) rank[static_cast<std::size_t>(by_length[static_cast<std::size_t>(r)])] = r;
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
                drop = coincide(length, ck, cm);
            }
        }
        dropped[static_cast<std::size_t>(m)] = drop;
    }
}

// The same drop in one pass in search order, the candidates that stay kept
// in bins of length wider than the margin of close(): two candidates it can
// find close lie in one bin or in neighbouring ones. False (nothing done)
// when a length is not finite or too long for the bins.
constexpr int NLENGTHBIN = 4096;  // power of two
bool drop_by_bins(int32_t n) {
    double longest = 0.0;
    for (int32_t k = 0; k < n; ++k) {
        const double d = static_cast<double>(CANDIDATES[static_cast<std::size_t>(k)].dist);
        if (!(std::fabs(d) < 1.0e4)) return false;
        longest = std::max(longest, std::fabs(d));
    }
    // The margin is at most 0.0011 + 2.0E-5 times the longest length, plus
    // the rounding of its float sums.
    const double width = 0.0012 + 2.1e-5 * longest;
    static std::vector<int64_t> bin;
    static std::vector<int32_t> next;
    static int32_t head[NLENGTHBIN];
    static uint32_t stamp_of[NLENGTHBIN];
    static uint32_t stamp = 0;
    if (++stamp == 0) {
        std::fill(stamp_of, stamp_of + NLENGTHBIN, 0u);
        stamp = 1;
    }
    bin.resize(static_cast<std::size_t>(n));
    next.resize(static_cast<std::size_t>(n));
    dropped.assign(static_cast<std::size_t>(n), 0);
    const RealCellLength length;
    for (int32_t m = 0; m < n; ++m) {
        const Candidate& cm = CANDIDATES[static_cast<std::size_t>(m)];
        const int64_t b = static_cast<int64_t>(std::floor(static_cast<double>(cm.dist) / width));
        bool drop = false;
        for (int64_t nb = b - 1; nb <= b + 1 && !drop; ++nb) {
            const std::size_t slot = static_cast<std::size_t>(nb) & (NLENGTHBIN - 1);
            if (stamp_of[slot] != stamp) continue;
            for (int32_t k = head[slot]; k >= 0 && !drop; k = next[static_cast<std::size_t>(k)])
                drop = coincide(length, CANDIDATES[static_cast<std::size_t>(k)], cm);
        }
        dropped[static_cast<std::size_t>(m)] = drop;
        if (drop) continue;
        const std::size_t slot = static_cast<std::size_t>(b) & (NLENGTHBIN - 1);
        if (stamp_of[slot] != stamp) {
            stamp_of[slot] = stamp;
            head[slot] = -1;
        }
        next[static_cast<std::size_t>(m)] = head[slot];
        head[slot] = m;
    }
    return true;
}

// Candidate of each stored entry. Grown only (callgrind, CALC BONDS less
// READ CIF on 500 x 200, 1.8-2.2 / 0.01-3.0: 465.0 M -> 463.7 M / 1,468.1 M
// -> 1,466.6 M against a resize for each centre).
std::vector<int32_t> stored;

// The N candidates, less those within 0.001 A of an earlier one that stays,
// stored as entries 1.. of atom I's list in search order; their count.
int32_t store_distinct(int32_t I, int32_t n) {
    const RealCellLength length;
    if (stored.size() < static_cast<std::size_t>(n)) stored.resize(static_cast<std::size_t>(n));
    int32_t nstored = 0;
    for (int32_t m = 0; m < n; ++m) {
        const Candidate& cm = CANDIDATES[static_cast<std::size_t>(m)];
        bool drop = false;
        for (int32_t k = 0; k < nstored && !drop; ++k) {
            const Candidate& ck = CANDIDATES[static_cast<std::size_t>(stored[static_cast<std::size_t>(k)])];
            if (!close(ck, cm)) continue;
            float v[3];
            for (int c = 0; c < 3; ++c) v[c] = ck.v[c] - cm.v[c];
            drop = length(v) < 0.001f;
        }
        if (drop) continue;
        stored[static_cast<std::size_t>(nstored)] = m;
        ++nstored;
        store_entry(I, nstored, cm.partner, cm.dist, cm.v);
    }
    return nstored;
}

// store_distinct for N at most LANED: the lengths of the stored entries four
// at a time (the lanes past them not a number, close to none), close() of a
// candidate with each of them at once, and only those close measured, in
// the order of the entries.
// callgrind, CALC BONDS less READ CIF on 500 x 200, 1.8-2.2 / 0.01-3.0:
// 387.2 M -> 386.1 M / 1,066.5 M -> 1,033.5 M against store_distinct
// (NEAREST_DISTINCT_BONDS 14.8 M -> 13.7 M / 83.0 M -> 50.1 M).
constexpr int32_t LANED = 16;
int32_t store_distinct_laned(int32_t I, int32_t n) {
    const RealCellLength length;
    alignas(16) float kept_dist[LANED];
    int32_t at[LANED];
    std::fill(kept_dist, kept_dist + LANED, std::numeric_limits<float>::quiet_NaN());
    int32_t nstored = 0;
    for (int32_t m = 0; m < n; ++m) {
        const Candidate& cm = CANDIDATES[static_cast<std::size_t>(m)];
        bool drop = false;
        for (uint32_t lanes = close_lanes(kept_dist, nstored, cm.dist); lanes != 0 && !drop; lanes &= lanes - 1) {
            const Candidate& ck = CANDIDATES[static_cast<std::size_t>(at[std::countr_zero(lanes)])];
            float v[3];
            for (int c = 0; c < 3; ++c) v[c] = ck.v[c] - cm.v[c];
            drop = length(v) < 0.001f;
        }
        if (drop) continue;
        at[nstored] = m;
        kept_dist[nstored] = cm.dist;
        ++nstored;
        store_entry(I, nstored, cm.partner, cm.dist, cm.v);
    }
    return nstored;
}
}  // namespace

void NEAREST_LENGTHS(const float* D, int32_t N, int32_t KEEP, std::vector<int32_t>& KEPT) {
    KEPT.clear();
    if (KEEP <= 0 || N <= 0) return;
    if (N <= KEEP) {
        for (int32_t k = 0; k < N; ++k) KEPT.push_back(k);
        return;
    }
    // By length (then position); a shell starts where a length lies more than
    // the tolerance above the one before it.
    static std::vector<uint64_t> keys;
    keys.resize(static_cast<std::size_t>(N));
    for (int32_t k = 0; k < N; ++k) keys[static_cast<std::size_t>(k)] = order_key(D[k], k);
    std::sort(keys.begin(), keys.end());
    auto at = [&](int32_t r) { return static_cast<int32_t>(keys[static_cast<std::size_t>(r)] & 0xFFFFFFFFu); };
    auto joins = [&](int32_t r) {  // rank r lies in the shell of rank r - 1
        return static_cast<double>(D[at(r)]) - static_cast<double>(D[at(r - 1)]) <= EQUAL_LENGTHS;
    };
    // The shell of rank KEEP - 1: whole shells before it stay, and of it the
    // earliest in search order.
    int32_t first = KEEP - 1, last = KEEP - 1;
    while (first > 0 && joins(first)) --first;
    while (last + 1 < N && joins(last + 1)) ++last;
    for (int32_t r = 0; r < first; ++r) KEPT.push_back(at(r));
    const std::size_t before = KEPT.size();
    for (int32_t r = first; r <= last; ++r) KEPT.push_back(at(r));
    std::sort(KEPT.begin() + static_cast<std::ptrdiff_t>(before), KEPT.end());
    KEPT.resize(static_cast<std::size_t>(KEEP));
    std::sort(KEPT.begin(), KEPT.end());
}

int32_t NEAREST_DISTINCT_BONDS(int32_t I, int32_t NKEEP) {
    const int32_t n = static_cast<int32_t>(CANDIDATES.size());
    if (n <= NKEEP) {
        // Room for all: only the coincidence drop, in search order.
        NBONDS(I) = n <= LANED ? store_distinct_laned(I, n) : store_distinct(I, n);
        return NBONDS(I);
    }
    if (!drop_by_bins(n)) drop_by_sort(n);

    // The NKEEP nearest of the rest (equal lengths in search order), back in
    // search order.
    static std::vector<int32_t> rest, kept;
    static std::vector<float> lengths;
    rest.clear();
    lengths.clear();
    for (int32_t k = 0; k < n; ++k)
        if (!dropped[static_cast<std::size_t>(k)]) {
            rest.push_back(k);
            lengths.push_back(CANDIDATES[static_cast<std::size_t>(k)].dist);
        }
    const int32_t distinct = static_cast<int32_t>(rest.size());
    NEAREST_LENGTHS(lengths.data(), distinct, NKEEP, kept);
    NBONDS(I) = 0;
    for (int32_t r : kept) {
        const Candidate& c = CANDIDATES[static_cast<std::size_t>(rest[static_cast<std::size_t>(r)])];
        ++NBONDS(I);
        store_entry(I, NBONDS(I), c.partner, c.dist, c.v);
    }
    return distinct;
}

}  // namespace qm
