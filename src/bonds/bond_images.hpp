// The images of the working atoms and the metric of the working cell, as the
// bond search reads them (bond_images.cpp): the reduced images of each
// partner under every operator and centring vector, kept while the working
// symmetry and the partner's position stay bit for bit the same; the reduced
// centre; the per-axis reach of a window. Internal to the bond search.
// Reads X, CELL, SYM/TRANS/ALAT/NOP/NLAT/SYMINV_STATE.
#pragma once
#include <cmath>
#include <cstdint>
#include <cstring>

#include "bonds/bond_search.hpp"
#include "geometry/working_cell.hpp"
#include "records/records.hpp"

namespace qm::bondsearch {

constexpr int MAXSTORED = 14;   // entries the search fills per centre
constexpr int MAXSAVED = 100;   // images per centre before the warning
constexpr int NSHIFT = 27;      // shifts -1..1 along three axes (the index's shift codes)
constexpr int MAXSHIFTS = (2 * MAXSHIFT + 1) * (2 * MAXSHIFT + 1) * (2 * MAXSHIFT + 1);
// Images one call can accept: every operator slot, centring vector and shift.
constexpr int MAXCALLIMAGES = MAXSYMOP * MAXLAT * MAXSHIFTS;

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
    // The atom's images lie apart: any two, with any lattice shift between
    // them, differ by more than 1.0E-4 along some axis, and all are finite
    // and within [-2, 2] (see images_apart).
    bool apart[MAXX + 1] = {};
};
extern ImageCache CACHE;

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
void check_symmetry_snapshot();
// The images of atom J for the current snapshot, made when missing.
const float (*images_of(int32_t J))[MAXSYMOP * MAXLAT];
// True when the duplicate test cannot match two images of atom J seen from
// centre X1: the images lie apart (ImageCache::apart, read here or given as
// atom_apart) and the centre is finite and within [-2, 2]. Then two vectors
// centre minus image (made with shifts within MAXSHIFT in floats, rounding
// below 1.0E-6) differ by more than 1.0E-5 along some axis. Call after
// images_of(J).
inline bool images_apart(bool atom_apart, const float X1[3]) {
    return atom_apart && std::fabs(X1[0]) <= 2.0f && std::fabs(X1[1]) <= 2.0f && std::fabs(X1[2]) <= 2.0f;
}
inline bool images_apart(int32_t J, const float X1[3]) { return images_apart(CACHE.apart[J], X1); }
// The position of centre I reduced into the cell.
const float* reduced_centre(int32_t I);

// The metric of the working cell as VCTMOD reads it, and the per-axis
// bounds for one upper end of the window.
struct Metric {
    float len[3];      // CELL(i,1,1)
    float cosang[3];   // CELL(i,2,1)
    float dmax;        // window end the bounds were made for
    bool valid;        // set up at least once
    bool prune;        // the bounds hold (positive definite form, finite end)
    float reach[3];    // a shift whose |DX(i)| exceeds reach(i) lies outside the window
    int32_t shifts[3]; // cell shifts -shifts(i)..shifts(i) to try along axis i (WINDOW_REACH)
    bool near_cells;   // prune, and every image in the window lies within the shifts -1..1
    // A Cartesian frame of the cell, R upper triangular with R^T R the form
    // of the lengths (rows 0 0 0, 0 1 1, 0 1 2 of r: r00 r01 r02 r11 r12 r22),
    // and a bound on the squared Cartesian length, as floats sum it, of any
    // vector centre minus image with components within -2..2 that can lie in
    // the window. Set when cartesian.
    bool cartesian;
    double r[6];
    float cart_limit;
    double span;       // 2 (|a| + |b| + |c|): the scale of the margins
    // cart_floor_of for the window's lower end dmin (valid while floor_made).
    bool floor_made;
    float dmin, cart_floor;
};

// A bound below the squared Cartesian length, as floats sum it, of any vector
// centre minus image of the window's lower end DMIN and above (as cart_limit
// for its upper end), for the metric of the last working_metric: 0 when the
// margins leave none.
float cart_floor_of(float DMIN);

// The metric of the working cell tables, renewed when they or DMAX changed.
const Metric& working_metric(float DMAX);

// The length of DX in the working cell, summed term by term as VCTMOD does.
inline float metric_length(const Metric& m, const float H[3]) {
    return static_cast<float>(std::sqrt(CELL_NORM2(m.len, m.cosang, H)));
}

}  // namespace qm::bondsearch
