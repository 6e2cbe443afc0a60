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

// True when the image XYZOUT of atom I lies within SAME_POSITION of a kept
// image 1..N that stands for the same atom: an image of I itself (FIRST..N)
// or of an earlier atom that I repeats (one element, occupancies summing to
// more than 1). The distance is that of the difference with the nearest
// lattice translation taken off.
bool already_kept(int32_t B, int32_t I, const float XYZOUT[3], int32_t first, int32_t N) {
    for (int32_t M = 1; M <= N; ++M) {
        if (M < first && !listed_twice_if_one_site(B, TEMPSOURCE(M), I)) continue;
        float d[3];
        for (int k = 0; k < 3; ++k) {
            d[k] = XYZOUT[k] - TEMPXYZ(k + 1, M);
            d[k] -= std::nearbyint(d[k]);
        }
        if (std::sqrt(SCALAR_METRIC(d, d, B)) < SAME_POSITION) return true;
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
