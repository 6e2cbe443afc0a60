// What the bond search keeps of the images it accepts (saved_images.cpp):
// the vectors of the current call with the hash of the duplicate test, the
// count and the warning per centre, every image saved for the centre (the
// candidates of NEAREST_DISTINCT_BONDS), and the list of the work area they
// are offered to. Internal to the bond search; the routines run per image
// and are inline. Writes NBONDS/BONDS; counts the centres past 100 images.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "bonds/bond_images.hpp"

namespace qm::bondsearch {

// NEW_BOND_SAVE: what the search keeps between calls. The count goes on past
// 100 (one warning, the search continues); the duplicate test only ever
// looks at the vectors of the current call, so those are what is kept.
struct NewBondSave {
    int32_t count = 0;        // images saved for the current centre since it started
    int32_t previous = 0;     // centre atom of the previous call
    int32_t block = 0;        // block named in the warning (0: not known)
    bool warned = false;      // this centre has been counted past 100 images
    int32_t ncall = 0;        // vectors saved by the current call
    float DXSAVE[MAXCALLIMAGES][3] = {};  // centre minus image, fractional, this call
    bool hashed = false;      // the call's vectors are also in SAVED_CELLS
    bool apart = false;       // the call's images cannot match: no test, nothing saved
};
extern NewBondSave NEW_BOND_SAVE;


// The duplicate test asks whether a vector lies within 1.0E-5 on every axis
// of one saved earlier in the call. A call with few saved vectors scans them;
// past SCANNED (a wide window, many operators) they are also kept in a hash
// of cells 1.0E-4 wide, and a vector is compared with those of its own cell
// and of a neighbouring one where it lies within 1.5E-5 of the edge: the
// same vectors that match as in the scan, without the quadratic cost.
// Vectors not finite, or with a component of 1.0E6 or more (floats there
// lie 0.0625 apart), are left out of the hash and looked up by the scan;
// they match no vector of the hash.
constexpr int SCANNED = 32;
constexpr int NBUCKET = 8192;   // power of two
constexpr double CELLS_PER_UNIT = 1.0e4;
constexpr double EDGE = 0.15;   // of a cell: beyond the 0.1 of the tolerance

struct SavedCells {
    uint32_t stamp = 0;                   // bucket_stamp == stamp: bucket in use
    uint32_t bucket_stamp[NBUCKET] = {};
    int32_t head[NBUCKET] = {};           // first vector of the bucket, -1 none
    int32_t next[MAXCALLIMAGES] = {};     // next vector of the same bucket
};
extern SavedCells SAVED_CELLS;

inline bool hashable(const float DX[3]) {
    for (int a = 0; a < 3; ++a)
        if (!(std::fabs(DX[a]) < 1.0e6f)) return false;
    return true;
}

inline uint32_t bucket_of(int64_t c0, int64_t c1, int64_t c2) {
    uint64_t h = static_cast<uint64_t>(c0) * 0x9E3779B97F4A7C15ull;
    h ^= static_cast<uint64_t>(c1) * 0xC2B2AE3D27D4EB4Full + (h >> 29);
    h ^= static_cast<uint64_t>(c2) * 0x165667B19E3779F9ull + (h >> 31);
    h ^= h >> 33;
    return static_cast<uint32_t>(h) & (NBUCKET - 1);
}

inline void hash_saved(int32_t k) {
    const float* v = NEW_BOND_SAVE.DXSAVE[k];
    if (!hashable(v)) return;
    SavedCells& H = SAVED_CELLS;
    int64_t c[3];
    for (int a = 0; a < 3; ++a) c[a] = static_cast<int64_t>(std::floor(static_cast<double>(v[a]) * CELLS_PER_UNIT));
    const uint32_t b = bucket_of(c[0], c[1], c[2]);
    if (H.bucket_stamp[b] != H.stamp) {
        H.bucket_stamp[b] = H.stamp;
        H.head[b] = -1;
    }
    H.next[k] = H.head[b];
    H.head[b] = k;
}

// Starts the hash of the current call with the vectors saved so far.
void start_hash();

// Forgets the vectors of the call: the next call saves its own.
inline void restart_call() {
    NEW_BOND_SAVE.ncall = 0;
    NEW_BOND_SAVE.hashed = false;
    NEW_BOND_SAVE.apart = false;
}

// Names the partner of the call: when its images seen from centre X1 cannot
// match one another (images_apart), the duplicate test is left out.
inline void call_partner(int32_t J, const float X1[3]) { NEW_BOND_SAVE.apart = images_apart(J, X1); }
// The same with the partner's ImageCache::apart read before (the index keeps
// it with each image).
inline void call_partner_apart(bool atom_apart, const float X1[3]) {
    NEW_BOND_SAVE.apart = images_apart(atom_apart, X1);
}

inline bool matches(const float s[3], const float DX[3]) {
    return std::fabs(s[0] - DX[0]) <= 1.0e-5f && std::fabs(s[1] - DX[1]) <= 1.0e-5f &&
           std::fabs(s[2] - DX[2]) <= 1.0e-5f;
}

// True when DX matches a vector saved earlier in the call.
inline bool seen_in_call(const float DX[3]) {
    const NewBondSave& S = NEW_BOND_SAVE;
    if (!S.hashed || !hashable(DX)) {
        for (int k = 0; k < S.ncall; ++k)
            if (matches(S.DXSAVE[k], DX)) return true;
        return false;
    }
    const SavedCells& H = SAVED_CELLS;
    int64_t lo[3], hi[3];
    for (int a = 0; a < 3; ++a) {
        const double x = static_cast<double>(DX[a]) * CELLS_PER_UNIT;
        const double c = std::floor(x);
        lo[a] = static_cast<int64_t>(c) - (x - c < EDGE ? 1 : 0);
        hi[a] = static_cast<int64_t>(c) + (x - c > 1.0 - EDGE ? 1 : 0);
    }
    for (int64_t c2 = lo[2]; c2 <= hi[2]; ++c2)
        for (int64_t c1 = lo[1]; c1 <= hi[1]; ++c1)
            for (int64_t c0 = lo[0]; c0 <= hi[0]; ++c0) {
                const uint32_t b = bucket_of(c0, c1, c2);
                if (H.bucket_stamp[b] != H.stamp) continue;
                for (int32_t k = H.head[b]; k >= 0; k = H.next[k])
                    if (matches(S.DXSAVE[k], DX)) return true;
            }
    return false;
}

// Every image saved for the current centre since it started, in search order:
// what the nearest distinct bonds are chosen from.
struct Candidate {
    int32_t partner;   // atom J
    float dist;        // length, A
    float v[3];        // bond vector centre (reduced) to image, fractional
};
extern std::vector<Candidate> CANDIDATES;

// Counts centre I, past 100 images, for the command's warning.
void overflow_warning(int32_t I);

// Entry n of atom I's list in the work area.
inline void store_entry(int32_t I, int n, int32_t J, float D, const float v[3]) {
    BONDS(I, n, 1) = static_cast<float>(J);
    BONDS(I, n, 2) = D;
    BONDS(I, n, 3) = 0.0f;
    BONDS(I, n, 4) = v[0];
    BONDS(I, n, 5) = v[1];
    BONDS(I, n, 6) = v[2];
}

// Adds an image to atom I's list: appended while the list has room; else it
// takes the place of the farthest entry (the latest of equally far ones) when
// it is nearer, the entries after that moving up, so that the list holds the
// nearest images found, ties going to the earlier one, in search order.
inline void keep_nearest(int32_t I, int32_t J, float D, const float v[3]) {
    const int n = NBONDS(I);
    if (n < MAXSTORED) {
        NBONDS(I) = n + 1;
        store_entry(I, n + 1, J, D, v);
        return;
    }
    int far = 0;
    for (int k = 1; k <= n; ++k)
        if (far == 0 || !(BONDS(I, k, 2) < BONDS(I, far, 2))) far = k;
    if (far == 0 || !(D < BONDS(I, far, 2))) return;
    for (int k = far; k < n; ++k)
        for (int f = 1; f <= 6; ++f) BONDS(I, k, f) = BONDS(I, k + 1, f);
    store_entry(I, n, J, D, v);
}

// N more images (one by default) saved for centre I: counted, and past 100
// counted for the warning.
inline void count_saved(int32_t I, int32_t N = 1) {
    NewBondSave& S = NEW_BOND_SAVE;
    S.count += N;
    if (S.count > MAXSAVED && !S.warned) {
        S.warned = true;
        overflow_warning(I);
    }
}

// One image of partner J for centre I, DX centre minus image: measured, and
// when it lies in the window and this call has not saved it yet, counted,
// saved, and offered to the list.
inline void take_measured(int32_t I, int32_t J, const float DX[3], float D);
inline bool save_measured(int32_t I, int32_t J, const float DX[3], float D);

inline void take_image(int32_t I, int32_t J, const float DX[3], const Metric& m, float DMIN, float DMAX) {
    const float D = metric_length(m, DX);
    if (!(DMIN <= D && D <= DMAX)) return;
    take_measured(I, J, DX, D);
}

// An image already measured and found in the window: when this call has not
// saved it yet, counted and saved (in the call and as a candidate); true
// then.
inline bool save_measured(int32_t I, int32_t J, const float DX[3], float D) {
    NewBondSave& S = NEW_BOND_SAVE;

    if (!S.apart && seen_in_call(DX)) return false;

    count_saved(I);
    if (!S.apart && S.ncall < MAXCALLIMAGES) {
        std::memcpy(S.DXSAVE[S.ncall], DX, sizeof(float) * 3);
        ++S.ncall;
        if (S.hashed)
            hash_saved(S.ncall - 1);
        else if (S.ncall == SCANNED)
            start_hash();
    }

    CANDIDATES.push_back(Candidate{J, D, {-DX[0], -DX[1], -DX[2]}});
    return true;
}

// The same, and offered to the list.
inline void take_measured(int32_t I, int32_t J, const float DX[3], float D) {
    if (save_measured(I, J, DX, D)) keep_nearest(I, J, D, CANDIDATES.back().v);
}

// The start of a search from centre I: a new centre restarts the count of
// saved images, the warning and the saved images.
inline void start_call(int32_t I) {
    NewBondSave& S = NEW_BOND_SAVE;
    if (I != S.previous) {
        S.count = 0;
        S.warned = false;
        CANDIDATES.clear();
    }
    S.previous = I;
    restart_call();
}

}  // namespace qm::bondsearch
