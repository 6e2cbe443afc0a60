// Symmetry-complete bond search (NEW_BOND) over the working tables.
//
// What the search computes is fixed image by image: operator, centring vector,
// then the shifts along c, b and a, each image measured with the length of the
// working cell tables. Two things are kept out of the inner loops without
// changing any stored value:
// - the reduced images of each partner under every operator and centring
//   vector do not depend on the centre, so they are computed once per partner
//   and reused for as long as the partner's position and the working symmetry
//   stay bit for bit the same;
// - a shift is skipped only when the distance from the centre to the plane of
//   the lattice it lies in (a per-axis lower bound of the length) exceeds the
//   window's upper end by more than any rounding of the length could bridge;
//   a first sweep over the images passes over those whose three shifts along
//   one axis are all that far.
// Lengths are summed exactly as VCTMOD sums them, so every accepted image,
// its order, its vector and its length are those of the plain loops.
#include "bonds/bond_search.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "common/fortran_format.hpp"
#include "console/console.hpp"
#include "geometry/symmetry_matrix.hpp"
#include "geometry/working_cell.hpp"
#include "records/records.hpp"

namespace qm {

namespace {

constexpr int MAXSTORED = 14;   // entries the search fills per centre
constexpr int MAXSAVED = 100;   // images per centre before the warning
constexpr int NSHIFT = 27;      // shifts -1..1 along three axes
// Images one call can accept: every operator slot, centring vector and shift.
constexpr int MAXCALLIMAGES = MAXSYMOP * MAXLAT * NSHIFT;

// NEW_BOND_SAVE: what the search keeps between calls. The count goes on past
// 100 (one warning, the search continues); the duplicate test only ever
// looks at the vectors of the current call, so those are what is kept.
struct NewBondSave {
    int32_t count = 0;        // images saved for the current centre since it started
    int32_t previous = 0;     // centre atom of the previous call
    int32_t block = 0;        // block named in the warning (0: not known)
    bool warned = false;      // the warning for this centre has been given
    int32_t ncall = 0;        // vectors saved by the current call
    float DXSAVE[MAXCALLIMAGES][3] = {};  // centre minus image, fractional, this call
    bool hashed = false;      // the call's vectors are also in SAVED_CELLS
};
NewBondSave NEW_BOND_SAVE;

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
SavedCells SAVED_CELLS;

bool hashable(const float DX[3]) {
    for (int a = 0; a < 3; ++a)
        if (!(std::fabs(DX[a]) < 1.0e6f)) return false;
    return true;
}

uint32_t bucket_of(int64_t c0, int64_t c1, int64_t c2) {
    uint64_t h = static_cast<uint64_t>(c0) * 0x9E3779B97F4A7C15ull;
    h ^= static_cast<uint64_t>(c1) * 0xC2B2AE3D27D4EB4Full + (h >> 29);
    h ^= static_cast<uint64_t>(c2) * 0x165667B19E3779F9ull + (h >> 31);
    h ^= h >> 33;
    return static_cast<uint32_t>(h) & (NBUCKET - 1);
}

void hash_saved(int32_t k) {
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
void start_hash() {
    SavedCells& H = SAVED_CELLS;
    if (++H.stamp == 0) {
        std::fill(H.bucket_stamp, H.bucket_stamp + NBUCKET, 0u);
        H.stamp = 1;
    }
    NEW_BOND_SAVE.hashed = true;
    for (int32_t k = 0; k < NEW_BOND_SAVE.ncall; ++k) hash_saved(k);
}

// Forgets the vectors of the call: the next call saves its own.
void restart_call() {
    NEW_BOND_SAVE.ncall = 0;
    NEW_BOND_SAVE.hashed = false;
}

bool matches(const float s[3], const float DX[3]) {
    return std::fabs(s[0] - DX[0]) <= 1.0e-5f && std::fabs(s[1] - DX[1]) <= 1.0e-5f &&
           std::fabs(s[2] - DX[2]) <= 1.0e-5f;
}

// True when DX matches a vector saved earlier in the call.
bool seen_in_call(const float DX[3]) {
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
std::vector<Candidate> CANDIDATES;

// Reduced images of every atom of the working list under every operator and
// centring vector, valid while the working symmetry matches its snapshot and
// the atom's position matches the one they were made from.
struct ImageCache {
    uint64_t epoch = 0;       // current symmetry snapshot; 0: none yet
    int32_t nop = 0, nlat = 0, syminv = 0;
    float sym[3 * 3 * MAXSYMOP] = {};
    float trans[3 * MAXSYMOP] = {};
    float alat[3 * MAXLAT] = {};
    uint64_t atom_epoch[MAXX + 1] = {};        // epoch an atom's images were made in
    float atom_xyz[MAXX + 1][3] = {};          // the position they were made from
    // (atom, axis, image q = (op-1)*NLAT + lat-1): one run of images per axis
    float image[MAXX + 1][3][MAXSYMOP * MAXLAT] = {};
};
ImageCache CACHE;


// N floats of A and B are equal bit for bit (a short run: no library call).
inline bool same_floats(const float* A, const float* B, int N) {
    uint32_t diff = 0;
    for (int k = 0; k < N; ++k) {
        uint32_t x, y;
        std::memcpy(&x, A + k, sizeof(x));
        std::memcpy(&y, B + k, sizeof(y));
        diff |= x ^ y;
    }
    return diff == 0;
}

// Renews the symmetry snapshot when the operators, translations or centring
// vectors in use differ from it in any bit.
void check_symmetry_snapshot() {
    static_assert(sizeof(CACHE.sym) == sizeof(float) * decltype(SYM)::size());
    static_assert(sizeof(CACHE.trans) == sizeof(float) * decltype(TRANS)::size());
    static_assert(sizeof(CACHE.alat) == sizeof(float) * decltype(ALAT)::size());
    const int nop = std::clamp(NOP, 0, MAXSYMOP), nlat = std::clamp(NLAT, 0, MAXLAT);
    bool same = CACHE.epoch != 0 && CACHE.nop == nop && CACHE.nlat == nlat && CACHE.syminv == SYMINV_STATE;
    if (same) {
        // SYM(row, col, op), TRANS(axis, op) and ALAT(axis, lat) keep their
        // last index fastest: each row is one run of the counts in use.
        for (int r = 0; r < 9 && same; ++r)
            same = same_floats(CACHE.sym + r * MAXSYMOP, SYM.data() + r * MAXSYMOP, nop);
        for (int r = 0; r < 3 && same; ++r)
            same = same_floats(CACHE.trans + r * MAXSYMOP, TRANS.data() + r * MAXSYMOP, nop) &&
                   same_floats(CACHE.alat + r * MAXLAT, ALAT.data() + r * MAXLAT, nlat);
    }
    if (same) return;
    CACHE.nop = nop;
    CACHE.nlat = nlat;
    CACHE.syminv = SYMINV_STATE;
    std::memcpy(CACHE.sym, SYM.data(), sizeof(CACHE.sym));
    std::memcpy(CACHE.trans, TRANS.data(), sizeof(CACHE.trans));
    std::memcpy(CACHE.alat, ALAT.data(), sizeof(CACHE.alat));
    ++CACHE.epoch;
}

// The reduced image of the position X2 under operator op and centring vector
// lat: the rotation times X2 summed as GMPRD sums it (from zero, column by
// column), plus the translation, plus the centring vector (as GMADD adds
// them), each coordinate reduced by FRACT.
void reduced_image(const float X2[3], int op, int lat, float XD2[3]) {
    for (int row = 1; row <= 3; ++row) {
        float c = 0.0f;
        for (int col = 1; col <= 3; ++col) c = c + SYM(row, col, op) * X2[col - 1];
        c = c + TRANS(row, op);
        XD2[row - 1] = c + ALAT(row, lat);
        float whole;
        int32_t code;
        FRACT(XD2[row - 1], whole, code);
    }
}

// The images of atom J for the current snapshot, made when missing.
const float (*images_of(int32_t J))[MAXSYMOP * MAXLAT] {
    const float X2[3] = {X(1, J), X(2, J), X(3, J)};
    if (CACHE.atom_epoch[J] != CACHE.epoch || !same_floats(CACHE.atom_xyz[J], X2, 3)) {
        for (int op = 1; op <= NOP; ++op)
            for (int lat = 1; lat <= NLAT; ++lat) {
                float XD2[3];
                reduced_image(X2, op, lat, XD2);
                const int q = (op - 1) * NLAT + (lat - 1);
                for (int k = 0; k < 3; ++k) CACHE.image[J][k][q] = XD2[k];
            }
        std::memcpy(CACHE.atom_xyz[J], X2, sizeof(X2));
        CACHE.atom_epoch[J] = CACHE.epoch;
    }
    return CACHE.image[J];
}

// The centre's position reduced into the cell, kept while its stored
// position stays the same.
struct CentreCache {
    int32_t atom = 0;
    float stored[3] = {};
    float reduced[3] = {};
};
CentreCache CENTRE;

const float* reduced_centre(int32_t I) {
    const float XI[3] = {X(1, I), X(2, I), X(3, I)};
    if (CENTRE.atom != I || !same_floats(CENTRE.stored, XI, 3)) {
        for (int k = 0; k < 3; ++k) {
            CENTRE.stored[k] = XI[k];
            CENTRE.reduced[k] = XI[k];
            float whole;
            int32_t code;
            FRACT(CENTRE.reduced[k], whole, code);
        }
        CENTRE.atom = I;
    }
    return CENTRE.reduced;
}

// The metric of the working cell as VCTMOD reads it, and the per-axis
// bounds for one upper end of the window.
struct Metric {
    float len[3];      // CELL(i,1,1)
    float cosang[3];   // CELL(i,2,1)
    float dmax;        // window end the bounds were made for
    bool valid;        // set up at least once
    bool prune;        // the bounds hold (positive definite form, finite end)
    float reach[3];    // a shift whose |DX(i)| exceeds reach(i) lies outside the window
};
Metric METRIC;

// The metric of the working cell tables, renewed when they or DMAX changed.
const Metric& working_metric(float DMAX) {
    float len[3], cosang[3];
    for (int i = 0; i < 3; ++i) {
        len[i] = CELL(i + 1, 1, 1);
        cosang[i] = CELL(i + 1, 2, 1);
    }
    Metric& m = METRIC;
    if (m.valid && same_floats(m.len, len, 3) && same_floats(m.cosang, cosang, 3) && same_floats(&m.dmax, &DMAX, 1))
        return m;
    std::memcpy(m.len, len, sizeof(len));
    std::memcpy(m.cosang, cosang, sizeof(cosang));
    m.dmax = DMAX;
    m.valid = true;

    // G(j,k) = L_j L_k cos(angle opposite the third axis): exactly the form
    // whose value VCTMOD rounds. The shortest vector whose component i is t
    // has the length |t| / sqrt(Ginv(i,i)), Ginv(i,i) = cofactor(i,i) / det.
    const double L[3] = {len[0], len[1], len[2]};
    const double g11 = L[0] * L[0], g22 = L[1] * L[1], g33 = L[2] * L[2];
    const double g23 = L[1] * L[2] * static_cast<double>(cosang[0]);
    const double g13 = L[0] * L[2] * static_cast<double>(cosang[1]);
    const double g12 = L[0] * L[1] * static_cast<double>(cosang[2]);
    const double c11 = g22 * g33 - g23 * g23, c22 = g11 * g33 - g13 * g13, c33 = g11 * g22 - g12 * g12;
    const double det = g11 * c11 - g12 * (g12 * g33 - g23 * g13) + g13 * (g12 * g23 - g22 * g13);
    m.prune = std::isfinite(det) && g11 > 0 && c33 > 0 && det > 0 && c11 > 0 && c22 > 0 && std::isfinite(DMAX);
    if (!m.prune) return m;
    // The squared end of the window plus a margin above any rounding of the
    // computed length: each term is within a few float roundings of its
    // value, and the components of DX lie within -2..2.
    const double span = 2.0 * (std::fabs(L[0]) + std::fabs(L[1]) + std::fabs(L[2]));
    const double dmax2 = DMAX < 0.0f ? 0.0 : static_cast<double>(DMAX) * static_cast<double>(DMAX);
    const double limit = dmax2 * (1.0 + 1.0e-5) + 1.0e-5 * span * span;
    const double cof[3] = {c11, c22, c33};
    for (int i = 0; i < 3; ++i) {
        const double r = std::sqrt(limit * cof[i] / det) * (1.0 + 1.0e-6);
        m.reach[i] = std::nextafter(static_cast<float>(r), std::numeric_limits<float>::infinity());
        if (!std::isfinite(m.reach[i])) m.prune = false;
    }
    return m;
}

// The length of DX in the working cell, summed term by term as VCTMOD does.
inline float metric_length(const Metric& m, const float H[3]) {
    return static_cast<float>(std::sqrt(CELL_NORM2(m.len, m.cosang, H)));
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

// Entry n of atom I's list in the work area.
void store_entry(int32_t I, int n, int32_t J, float D, const float v[3]) {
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
void keep_nearest(int32_t I, int32_t J, float D, const float v[3]) {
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

// One image of partner J for centre I, DX centre minus image: measured, and
// when it lies in the window and this call has not saved it yet, counted,
// saved, and offered to the list.
void take_measured(int32_t I, int32_t J, const float DX[3], float D);

void take_image(int32_t I, int32_t J, const float DX[3], const Metric& m, float DMIN, float DMAX) {
    const float D = metric_length(m, DX);
    if (!(DMIN <= D && D <= DMAX)) return;
    take_measured(I, J, DX, D);
}

// The same for an image already measured and found in the window.
void take_measured(int32_t I, int32_t J, const float DX[3], float D) {
    NewBondSave& S = NEW_BOND_SAVE;

    if (seen_in_call(DX)) return;

    ++S.count;
    if (S.count > MAXSAVED && !S.warned) {
        S.warned = true;
        overflow_warning(I);
    }
    if (S.ncall < MAXCALLIMAGES) {
        std::memcpy(S.DXSAVE[S.ncall], DX, sizeof(float) * 3);
        ++S.ncall;
        if (S.hashed)
            hash_saved(S.ncall - 1);
        else if (S.ncall == SCANNED)
            start_hash();
    }

    Candidate c{J, D, {-DX[0], -DX[1], -DX[2]}};
    CANDIDATES.push_back(c);
    keep_nearest(I, J, D, c.v);
}

// The start of a search from centre I: a new centre restarts the count of
// saved images, the warning and the saved images.
void start_call(int32_t I) {
    NewBondSave& S = NEW_BOND_SAVE;
    if (I != S.previous) {
        S.count = 0;
        S.warned = false;
        CANDIDATES.clear();
    }
    S.previous = I;
    restart_call();
}

// ---- The spatial index of one block's images ---------------------------------
//
// The reduced images of the atoms in use, binned along each axis in slots
// about as wide as the per-axis reach of the window (slot n holds an image at
// exactly 1). A centre looks only at the slots, with the cell shifts -1..1, that can
// hold an image within the reach on every axis; the images found are sorted
// into the search's own order (partner, operator and centring vector, shift
// along c, b, a) and then taken exactly as the partner-by-partner search
// takes them.

constexpr int MAXSLOTS = 8192;                  // slots of the index
constexpr int MAXINDEXED = MAXX * MAXSYMOP * MAXLAT;

struct IndexEntry {
    int32_t J;       // partner atom
    int32_t q;       // image: (op - 1) * NLAT + lat - 1
    float u[3];      // reduced image
};

struct BondIndex {
    bool valid = false;
    uint64_t epoch = 0;      // symmetry snapshot it was made in
    int32_t natom = 0;       // atoms 1..natom of the working list (those in use)
    int32_t nimages = 0;     // NOP * NLAT
    float dmax = 0;          // window end the slots were sized for
    float len[3] = {}, cosang[3] = {};
    int n[3] = {1, 1, 1};    // slots per axis, plus one for an image at 1
    int32_t start[MAXSLOTS + 2] = {};
    IndexEntry entry[MAXINDEXED];
    int32_t nentry = 0;
    int32_t odd[MAXINDEXED];  // images outside [0, 1]: tried with every shift
    int32_t nodd = 0;
};
BondIndex INDEX;

struct Found {
    uint64_t key;            // search order
    float DX[3];
    float D;                 // length, in the window
    int32_t J;
};
std::vector<Found> FOUND;

// An image within reach of the centre on every axis.
struct Reach {
    float DX[3];             // centre minus image
    int32_t t;               // its entry in the index
    int32_t code;            // its shifts: (c+1)*9 + (b+1)*3 + (a+1)
};

int slot_of(const BondIndex& X, const int s[3]) { return (s[2] * (X.n[1] + 1) + s[1]) * (X.n[0] + 1) + s[0]; }

// Slot along one axis of the reduced coordinate u; -1 outside [0, 1].
int axis_slot(float u, int n) {
    if (!(u >= 0.0f && u <= 1.0f)) return -1;
    const int k = static_cast<int>(std::floor(static_cast<double>(u) * n));
    return k < 0 ? -1 : (k > n ? -1 : k);
}

bool index_matches(const Metric& m, float DMAX, int32_t natom) {
    const BondIndex& X = INDEX;
    return X.valid && X.epoch == CACHE.epoch && X.natom == natom && X.nimages == NOP * NLAT &&
           same_floats(&X.dmax, &DMAX, 1) && same_floats(X.len, m.len, 3) && same_floats(X.cosang, m.cosang, 3);
}

}  // namespace

void NEW_BOND_INDEX(int32_t NATOM, float DMAX) {
    if (SYMINV_STATE != 1) SYMINV(1);
    check_symmetry_snapshot();
    const Metric& m = working_metric(DMAX);
    BondIndex& X = INDEX;
    X.valid = false;
    const int32_t natom = std::clamp(NATOM, 0, MAXX);
    if (!m.prune) return;
    X.epoch = CACHE.epoch;
    X.natom = natom;
    X.nimages = NOP * NLAT;
    X.dmax = DMAX;
    std::memcpy(X.len, m.len, sizeof(X.len));
    std::memcpy(X.cosang, m.cosang, sizeof(X.cosang));
    // Slots of two thirds of the reach along the first axis (a centre takes
    // a run of them at once) and of the reach along the others (and a
    // margin), at most MAXSLOTS.
    int total = 1;
    for (int a = 0; a < 3; ++a) {
        const double w = static_cast<double>(m.reach[a]) + 1.0e-4;
        X.n[a] = w >= 1.0 ? 1 : static_cast<int>(std::min(64.0, std::floor((a == 0 ? 1.5 : 1.0) / w)));
        if (X.n[a] < 1) X.n[a] = 1;
        total *= X.n[a] + 1;
    }
    while (total > MAXSLOTS) {
        int widest = 0;
        for (int a = 1; a < 3; ++a)
            if (X.n[a] > X.n[widest]) widest = a;
        X.n[widest] = std::max(1, X.n[widest] / 2);
        total = (X.n[0] + 1) * (X.n[1] + 1) * (X.n[2] + 1);
    }
    // Count per slot, then place (counting sort keeps atoms and images in order).
    static int32_t slot_of_image[MAXINDEXED];
    std::fill(X.start, X.start + total + 1, 0);
    X.nodd = 0;
    int32_t nimg = 0;
    static int32_t image_J[MAXINDEXED], image_q[MAXINDEXED];
    for (int32_t J = 1; J <= natom; ++J) {
        if (DATOM_USE(J) == 0) continue;
        const float (*img)[MAXSYMOP * MAXLAT] = images_of(J);
        for (int q = 0; q < X.nimages; ++q) {
            int s[3];
            bool inside = true;
            for (int a = 0; a < 3; ++a) {
                s[a] = axis_slot(img[a][q], X.n[a]);
                inside = inside && s[a] >= 0;
            }
            image_J[nimg] = J;
            image_q[nimg] = q;
            if (inside) {
                slot_of_image[nimg] = slot_of(X, s);
                ++X.start[slot_of_image[nimg] + 1];
            } else {
                slot_of_image[nimg] = -1;
            }
            ++nimg;
        }
    }
    for (int k = 0; k < total; ++k) X.start[k + 1] += X.start[k];
    static int32_t fill[MAXSLOTS + 1];
    std::copy(X.start, X.start + total, fill);
    X.nentry = 0;
    for (int32_t k = 0; k < nimg; ++k) {
        const int32_t J = image_J[k], q = image_q[k];
        const float (*img)[MAXSYMOP * MAXLAT] = CACHE.image[J];
        IndexEntry e{J, q, {img[0][q], img[1][q], img[2][q]}};
        if (slot_of_image[k] < 0) {
            X.odd[X.nodd] = X.start[total] + X.nodd;
            X.entry[X.start[total] + X.nodd] = e;
            ++X.nodd;
        } else {
            X.entry[fill[slot_of_image[k]]++] = e;
        }
    }
    X.nentry = X.start[total] + X.nodd;
    X.valid = true;
}

namespace {
// The partner-by-partner calls NEW_BONDS_ALL stands for.
void plain_calls(int32_t I, int32_t natom, float DMIN, float DMAX) {
    for (int32_t J = 1; J <= natom; ++J)
        if (DATOM_USE(J) != 0) NEW_BOND(I, J, DMIN, DMAX);
}
}  // namespace

void NEW_BONDS_ALL(int32_t I, int32_t NATOM, float DMIN, float DMAX) {
    if (SYMINV_STATE != 1) SYMINV(1);
    check_symmetry_snapshot();
    const Metric& m = working_metric(DMAX);
    const int32_t natom = std::clamp(NATOM, 0, MAXX);
    const float* X1 = reduced_centre(I);
    const bool finite = std::isfinite(X1[0]) && std::isfinite(X1[1]) && std::isfinite(X1[2]);
    if (!finite || !index_matches(m, DMAX, natom)) {
        plain_calls(I, natom, DMIN, DMAX);
        return;
    }
    const BondIndex& X = INDEX;
    static constexpr float SHIFT[3] = {-1.0f, 0.0f, 1.0f};

    // Per axis, the (slot, shift) pairs that can hold an image within reach.
    constexpr int MAXPAIRS = 24;
    int pairs[3][MAXPAIRS][2];
    int npairs[3] = {0, 0, 0};
    bool crowded = false;
    int pairs_lo[3] = {0, 0, 0}, pairs_hi[3] = {-1, -1, -1};  // per axis, slot + shift * slots within reach
    for (int a = 0; a < 3; ++a) {
        const int n = X.n[a];
        // Slots 0..n with shifts -1..1 cover -n..2n: a window wider than the
        // cells looks at those only (and never overflows the slot number).
        const double lo = std::max((static_cast<double>(X1[a]) - m.reach[a] - 1.0e-5) * n, -n - 1.0);
        const double hi = std::min((static_cast<double>(X1[a]) + m.reach[a] + 1.0e-5) * n, 2.0 * n + 1.0);
        const int elo = static_cast<int>(std::floor(lo)), ehi = static_cast<int>(std::floor(hi));
        pairs_lo[a] = elo;
        pairs_hi[a] = ehi;
        // For each shift the slots elo..ehi less the shift times the slots,
        // within 0..n: each pair once.
        for (int sh = -1; sh <= 1 && !crowded; ++sh) {
            const int first = std::max(0, elo - sh * n), last = std::min(n, ehi - sh * n);
            for (int slot = first; slot <= last; ++slot) {
                if (npairs[a] >= MAXPAIRS) {
                    crowded = true;
                    break;
                }
                pairs[a][npairs[a]][0] = slot;
                pairs[a][npairs[a]][1] = sh;
                ++npairs[a];
            }
        }
    }

    if (crowded) {
        plain_calls(I, natom, DMIN, DMAX);
        return;
    }

    // The images within reach on every axis and in the window, with their
    // place in the search order: first the images within reach (the three
    // axes tested together), then those in the window. Both lists are filled
    // without a branch on the data: each image is written and counted when
    // it belongs.
    const uint64_t Q = static_cast<uint64_t>(X.nimages);
    static std::vector<Reach> near;
    int32_t nnear = 0;
    auto gather = [&](int32_t t0, int32_t t1, int sa, int sb, int sc) {
        const std::size_t need = static_cast<std::size_t>(nnear) + static_cast<std::size_t>(t1 - t0);
        if (near.size() < need) near.resize(2 * need);
        const float s0 = SHIFT[sa + 1], s1 = SHIFT[sb + 1], s2 = SHIFT[sc + 1];
        const int code = (sc + 1) * 9 + (sb + 1) * 3 + (sa + 1);
        for (int32_t t = t0; t < t1; ++t) {
            const IndexEntry& e = X.entry[t];
            Reach& r = near[static_cast<std::size_t>(nnear)];
            r.DX[0] = X1[0] - (e.u[0] + s0);
            r.DX[1] = X1[1] - (e.u[1] + s1);
            r.DX[2] = X1[2] - (e.u[2] + s2);
            r.t = t;
            r.code = code;
            const int far = static_cast<int>(std::fabs(r.DX[0]) > m.reach[0]) |
                            static_cast<int>(std::fabs(r.DX[1]) > m.reach[1]) |
                            static_cast<int>(std::fabs(r.DX[2]) > m.reach[2]);
            nnear += 1 - far;
        }
    };
    // Along the first axis the slots of one shift are a run, whose images
    // lie together in the index: one range of entries per row and shift (the
    // order does not matter, the images are sorted by their key).
    int run_lo[3], run_hi[3];
    {
        const int n = X.n[0];
        const int elo = pairs_lo[0], ehi = pairs_hi[0];
        for (int sh = -1; sh <= 1; ++sh) {
            run_lo[sh + 1] = std::max(0, elo - sh * n);
            run_hi[sh + 1] = std::min(n, ehi - sh * n);
        }
    }
    for (int ic = 0; ic < npairs[2]; ++ic)
        for (int ib = 0; ib < npairs[1]; ++ib) {
            const int s0[3] = {0, pairs[1][ib][0], pairs[2][ic][0]};
            const int row = slot_of(X, s0);
            for (int sh = -1; sh <= 1; ++sh) {
                if (run_lo[sh + 1] > run_hi[sh + 1]) continue;
                gather(X.start[row + run_lo[sh + 1]], X.start[row + run_hi[sh + 1] + 1], sh, pairs[1][ib][1],
                       pairs[2][ic][1]);
            }
        }
    for (int32_t t = 0; t < X.nodd; ++t)
        for (int sc = -1; sc <= 1; ++sc)
            for (int sb = -1; sb <= 1; ++sb)
                for (int sa = -1; sa <= 1; ++sa) gather(X.odd[t], X.odd[t] + 1, sa, sb, sc);

    if (FOUND.size() < static_cast<std::size_t>(nnear)) FOUND.resize(2 * static_cast<std::size_t>(nnear));
    std::size_t nfound = 0;
    for (int32_t k = 0; k < nnear; ++k) {
        const Reach& r = near[static_cast<std::size_t>(k)];
        const IndexEntry& e = X.entry[r.t];
        Found& f = FOUND[nfound];
        f.key = ((static_cast<uint64_t>(e.J) * Q + static_cast<uint64_t>(e.q)) * 27u) + static_cast<uint64_t>(r.code);
        for (int a = 0; a < 3; ++a) f.DX[a] = r.DX[a];
        f.D = metric_length(m, r.DX);
        f.J = e.J;
        nfound += (DMIN <= f.D && f.D <= DMAX) ? 1 : 0;
    }
    std::sort(FOUND.begin(), FOUND.begin() + static_cast<std::ptrdiff_t>(nfound),
              [](const Found& a, const Found& b) { return a.key < b.key; });

    // Taken partner by partner, as the calls of NEW_BOND take them.
    start_call(I);
    int32_t partner = -1;
    for (std::size_t k = 0; k < nfound; ++k) {
        const Found& f = FOUND[k];
        if (f.J != partner) {
            restart_call();
            partner = f.J;
        }
        take_measured(I, f.J, f.DX, f.D);
    }
}

void NEW_BOND_START(int32_t IB, int32_t I) {
    NEW_BOND_SAVE.count = 0;
    NEW_BOND_SAVE.previous = I;
    NEW_BOND_SAVE.block = IB;
    NEW_BOND_SAVE.warned = false;
    CANDIDATES.clear();
}

void NEW_BOND(int32_t I, int32_t J, float DMIN, float DMAX) {
    if (SYMINV_STATE != 1) SYMINV(1);

    start_call(I);
    const float* X1 = reduced_centre(I);

    check_symmetry_snapshot();
    const float (*img)[MAXSYMOP * MAXLAT] = images_of(J);
    const Metric& m = working_metric(DMAX);
    const bool prune = m.prune;
    const float reach_a = m.reach[0], reach_b = m.reach[1], reach_c = m.reach[2];
    const int nimages = NOP * NLAT;

    // First sweep: an image is passed over when along one axis all three
    // shifts lie beyond the reach. With t = centre minus image (both in
    // [0, 1]), shift 0 gives t itself and shifts -1 and 1 give t + 1 and
    // t - 1 to within 3.0E-7, at least 1 - |t| away from 0.
    unsigned char keep[MAXSYMOP * MAXLAT];
    if (prune) {
        const float lo[3] = {reach_a + 1.0e-6f, reach_b + 1.0e-6f, reach_c + 1.0e-6f};
        const float hi[3] = {1.0f - lo[0], 1.0f - lo[1], 1.0f - lo[2]};
        for (int q = 0; q < nimages; ++q) {
            const float ta = std::fabs(X1[0] - img[0][q]);
            const float tb = std::fabs(X1[1] - img[1][q]);
            const float tc = std::fabs(X1[2] - img[2][q]);
            const bool far = ((ta > lo[0]) & (ta < hi[0])) | ((tb > lo[1]) & (tb < hi[1])) |
                             ((tc > lo[2]) & (tc < hi[2]));
            keep[q] = static_cast<unsigned char>(!far);
        }
    } else {
        std::memset(keep, 1, static_cast<std::size_t>(nimages));
    }

    // Images in loop order: operator outer, centring vector inner.
    static constexpr float SHIFT[3] = {-1.0f, 0.0f, 1.0f};
    for (int q = 0; q < nimages; ++q) {
        if (!keep[q]) continue;
        const float XD2[3] = {img[0][q], img[1][q], img[2][q]};
        // DX along each axis for the shifts -1, 0, 1 (centre minus image).
        float d[3][3];
        for (int axis = 0; axis < 3; ++axis)
            for (int s3 = 0; s3 < 3; ++s3) d[axis][s3] = X1[axis] - (XD2[axis] + SHIFT[s3]);
        bool far[3][3];
        for (int s3 = 0; s3 < 3; ++s3) {
            far[0][s3] = prune & (std::fabs(d[0][s3]) > reach_a);
            far[1][s3] = prune & (std::fabs(d[1][s3]) > reach_b);
            far[2][s3] = prune & (std::fabs(d[2][s3]) > reach_c);
        }
        if ((far[0][0] & far[0][1] & far[0][2]) | (far[1][0] & far[1][1] & far[1][2]) |
            (far[2][0] & far[2][1] & far[2][2]))
            continue;
        for (int sc = 0; sc < 3; ++sc) {
            if (far[2][sc]) continue;
            for (int sb = 0; sb < 3; ++sb) {
                if (far[1][sb]) continue;
                for (int sa = 0; sa < 3; ++sa) {
                    if (far[0][sa]) continue;
                    const float DX[3] = {d[0][sa], d[1][sb], d[2][sc]};
                    take_image(I, J, DX, m, DMIN, DMAX);
                }
            }
        }
    }
}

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
