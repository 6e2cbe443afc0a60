// SYMM APPLY: every block expanded to the full content of its cell, in P 1
// (see symm.hpp).
#include <cmath>
#include <string>

#include "ciflib/atom_labels.hpp"
#include "commands/symm.hpp"
#include "common/fortran_format.hpp"
#include "console/console.hpp"
#include "geometry/atom_lookup.hpp"
#include "geometry/block_copy.hpp"
#include "geometry/metric.hpp"
#include "geometry/symop_iterator.hpp"
#include "records/records.hpp"
#include "reports/atom_coords.hpp"
#include "symmetry/transfer.hpp"

namespace qm {

namespace {

// Two images of one atom closer than this (A) are one position.
constexpr float SAME_POSITION = 0.01f;

// The kept images of the block being expanded, 1..N.
FArray<float, 3, MAXATOM> TEMPXYZ;      // position reduced into the cell
FArray<float, 3, MAXATOM> TEMPESD;      // esds of the position, through the rotation
FArray<Text10, MAXATOM> TEMPNAME;       // the image's name
FArray<int32_t, MAXATOM> TEMPSOURCE;    // the atom it is an image of

// The name of image L of an atom named ROOTNAME: the name up to its first
// blank, at most 6 characters, "_" and L.
std::string image_name(const Text10& rootname, int32_t L) {
    std::string root = rootname.str();
    const std::size_t blank = root.find(' ');
    if (blank != std::string::npos) root.resize(blank);
    if (root.size() > 6) root.resize(6);
    std::string number = fmt::I(L, 11);
    return root + "_" + number.substr(number.find_first_not_of(' '));
}

// The kept images binned by position, so that an image is compared only
// with those near it: the cell cut into BINS^3 boxes of fractional edge
// 1/BINS, each a list of its images. Images with a coordinate that is not
// finite are listed apart (slot 1) and compared with every image. On the
// bench's APPLY of 500 C -1 blocks of 50 atoms (bench_store_output, counted
// by callgrind) RUN_APPLYSYM takes 1.22e9 instructions so, and 1.42e9 when
// each image is compared with every kept image; the test
// ApplyKeepsWhatThePlainSearchOfEveryImageKeeps holds the plain search.
constexpr int32_t BINS = 8;
FArray<int32_t, BINS * BINS * BINS + 1> BIN_HEAD;  // slot 2 + (i*BINS + j)*BINS + k: first image of box i,j,k; 0 none
FArray<int32_t, MAXATOM> BIN_NEXT;                  // the next image of the same box, 0 none
// Per axis, the fractional reach of the search in the block being expanded:
// two positions farther apart than this on one axis (nearest lattice
// translation taken off) are more than SAME_POSITION apart, since a
// distance is at least |d_k| / |a*_k|. The reach is twice SAME_POSITION *
// |a*_k|, for rounding; infinite (every image compared) when the cell gives none.
float REACH[3];

// The box of fractional coordinate X reduced into the cell, 0..BINS-1.
int32_t box_of(float x) {
    const float b = std::floor(x * static_cast<float>(BINS));
    return b < 0.0f ? 0 : b >= static_cast<float>(BINS) ? BINS - 1 : static_cast<int32_t>(b);
}

bool finite_position(const float xyz[3]) {
    return std::isfinite(xyz[0]) && std::isfinite(xyz[1]) && std::isfinite(xyz[2]);
}

// Empties the boxes and sets the reach for block B.
void start_bins(int32_t B) {
    BIN_HEAD.clear();
    FArray<float, 3, 3> gi;
    INVERSE_METRIC(B, gi);
    for (int k = 1; k <= 3; ++k) {
        const float r = 2.0f * SAME_POSITION * std::sqrt(gi(k, k));
        REACH[k - 1] = r > 0.0f && std::isfinite(r) ? r : INFINITY;
    }
}

// Lists kept image N in its box.
void bin_image(int32_t N) {
    const float p[3] = {TEMPXYZ(1, N), TEMPXYZ(2, N), TEMPXYZ(3, N)};
    const int32_t slot = finite_position(p) ? 2 + (box_of(p[0]) * BINS + box_of(p[1])) * BINS + box_of(p[2]) : 1;
    BIN_NEXT(N) = BIN_HEAD(slot);
    BIN_HEAD(slot) = N;
}

// True when kept image M stands for atom I of block B (an image of I
// itself, M >= FIRST, or of an earlier atom that I repeats: one element,
// occupancies summing to more than 1) and lies within SAME_POSITION of the
// image XYZOUT, measured by the difference with the nearest lattice
// translation taken off.
bool same_position(int32_t B, int32_t I, const float XYZOUT[3], int32_t M, int32_t first) {
    if (M < first && !listed_twice_if_one_site(B, TEMPSOURCE(M), I)) return false;
    float d[3];
    for (int k = 0; k < 3; ++k) {
        d[k] = XYZOUT[k] - TEMPXYZ(k + 1, M);
        d[k] -= std::nearbyint(d[k]);
    }
    return std::sqrt(SCALAR_METRIC(d, d, B)) < SAME_POSITION;
}

// The boxes LO..HI along one axis (to be wrapped into 0..BINS-1) within
// REACH of coordinate X: false when they would take in every box.
bool box_range(float x, float reach, int32_t& lo, int32_t& hi) {
    const float n = static_cast<float>(BINS);
    if (!(reach < 0.5f)) return false;
    lo = static_cast<int32_t>(std::floor((x - reach) * n));
    hi = static_cast<int32_t>(std::floor((x + reach) * n));
    return hi - lo + 1 < BINS;
}

// True when the image XYZOUT of atom I is already kept among images 1..N
// (same_position). Only the images listed apart and those in the boxes
// within REACH of it are compared: no other image can be that close.
bool already_kept(int32_t B, int32_t I, const float XYZOUT[3], int32_t first, int32_t N) {
    for (int32_t M = BIN_HEAD(1); M != 0; M = BIN_NEXT(M))
        if (same_position(B, I, XYZOUT, M, first)) return true;
    int32_t lo[3], hi[3];
    bool boxed = finite_position(XYZOUT);
    for (int k = 0; k < 3 && boxed; ++k) boxed = box_range(XYZOUT[k], REACH[k], lo[k], hi[k]);
    if (!boxed) {
        for (int32_t M = 1; M <= N; ++M)
            if (same_position(B, I, XYZOUT, M, first)) return true;
        return false;
    }
    const auto wrap = [](int32_t v) { return (v % BINS + BINS) % BINS; };
    for (int32_t i = lo[0]; i <= hi[0]; ++i)
        for (int32_t j = lo[1]; j <= hi[1]; ++j)
            for (int32_t k = lo[2]; k <= hi[2]; ++k) {
                const int32_t slot = 2 + (wrap(i) * BINS + wrap(j)) * BINS + wrap(k);
                for (int32_t M = BIN_HEAD(slot); M != 0; M = BIN_NEXT(M))
                    if (same_position(B, I, XYZOUT, M, first)) return true;
            }
    return false;
}

// Expands block B into the work tables: every atom's distinct images under
// the block's stored symmetry. An image is compared with the images of its
// own atom and with those of earlier atoms that it repeats, so that an atom
// the file lists twice gives its images once, while two species sharing a
// site (other elements, or occupancies summing to at most 1) both stay.
// An atom whose every image is already kept gives none. N the number
// kept; false when the block would need more than MAXATOM atoms (N then
// counts the images kept before the one that did not fit).
bool expand_block(int32_t B, int32_t& N) {
    N = 0;
    start_bins(B);
    const int32_t n0 = DNATOM(B);
    for (int32_t I = 1; I <= n0; ++I) {
        const int32_t first = N + 1;
        int32_t L = 0;
        const float XYZIN[3] = {DATOM_XYZ(B, I, 1, 1), DATOM_XYZ(B, I, 2, 1), DATOM_XYZ(B, I, 3, 1)};
        SymOp op;
        int32_t iend = 0;
        GETSYMOP(B, 0, iend, op);
        do {
            GETSYMOP(B, 1, iend, op);
            float XYZOUT[3];
            SYM_XYZ(op, XYZIN, XYZOUT);
            if (already_kept(B, I, XYZOUT, first, N)) continue;
            if (N == MAXATOM) return false;
            ++L;
            ++N;
            for (int k = 1; k <= 3; ++k) {
                TEMPXYZ(k, N) = XYZOUT[k - 1];
                // Independent esds carried through the rotation.
                float var = 0.0f;
                for (int j = 1; j <= 3; ++j) {
                    const float t = op(k, j) * DATOM_XYZ(B, I, j, 2);
                    var += t * t;
                }
                TEMPESD(k, N) = std::sqrt(var);
            }
            TEMPNAME(N) = image_name(DATOM_NAME(B, I), L);
            TEMPSOURCE(N) = I;
            bin_image(N);
        } while (iend == 0);
    }
    return true;
}

// Replaces block B's atoms by the N images of the work tables. Each image
// takes its source atom's record (type, occupancy, displacements, with
// esds); the slots are filled from the last, since the source of image n
// is an atom numbered n or lower.
void store_images(int32_t B, int32_t N) {
    const int32_t n0 = DNATOM(B);
    for (int32_t n = N; n >= 1; --n) {
        OVERWRITE_ATOM(B, TEMPSOURCE(n), B, n);
        for (int k = 1; k <= 3; ++k) {
            DATOM_XYZ(B, n, k, 1) = TEMPXYZ(k, n);
            DATOM_XYZ(B, n, k, 2) = TEMPESD(k, n);
        }
        DATOM_NAME(B, n) = TEMPNAME(n);
    }
    DNATOM(B) = N;
    // Labels that share their first six characters give equal names: the
    // later ones are numbered as the import numbers repeated labels.
    UNIQUE_ATOM_LABELS(B);
    // The stored bonds, angles and polyhedra name the old atom numbers.
    if (N != n0) forget_atom_bonds(B, N > n0 ? N : n0);
    SET_SYMMETRY_P1(B);
    DSPGP_SYMBOL(B) = "P 1";
}

}  // namespace

void RUN_APPLYSYM(int32_t&) {
    IOPTION = 0;
    const int32_t nb = NBLOCK < MAXBLOCK ? NBLOCK : MAXBLOCK;
    // Every block first: one that does not fit leaves the store as it is.
    for (int32_t B = 1; B <= nb; ++B) {
        int32_t N = 0;
        if (!expand_block(B, N)) {
            WARNING("DATA BLOCK " + fmt::I(B, 3) + " " + BLOCKNAME(B).trimmed() + " WOULD HOLD MORE THAN " +
                    fmt::I(MAXATOM, 3) + " ATOMS IN P 1: NOTHING CHANGED");
            return;
        }
    }
    int32_t most = 0;
    for (int32_t B = 1; B <= nb; ++B) {
        int32_t N = 0;
        expand_block(B, N);
        store_images(B, N);
        if (N > most) most = N;
    }
    // The expanded atoms are in use, up to the largest block, as after a READ.
    for (int32_t i = 1; i <= most; ++i) DATOM_USE(i) = 1;
    ++STORE_SERIAL;

    const ScopedLogHold hold;  // the listing is a line per atom and block
    WRITE_OUT(" ATOM COORDINATES GENERATED FOR COMPLETE UNIT CELL");
    WRITE_OUT("AND SYMMETRY SET TO P1");
    WRITE_OUT("        T    P     ATOM     TYPE     X           Y           Z         OCC");
    const int32_t nref = IREF >= 1 && IREF <= nb ? DNATOM(IREF) : 0;
    const ScopedStoreIndex index;  // the listing's searches; no block changes meanwhile
    for (int32_t i = 1; i <= nref; ++i) WRITE_ATOM_COORDS(i);
}

}  // namespace qm
