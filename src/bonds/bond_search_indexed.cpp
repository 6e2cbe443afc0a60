// The indexed bond search: NEW_BOND_INDEX bins the reduced images of the
// working atoms in use by slots along each axis, and NEW_BONDS_ALL finds a
// centre's bonds to every partner through those slots, taking the images it
// finds in the order, and with the vectors and lengths, of the calls of
// NEW_BOND it stands for. Reads IX, CELL, DATOM_USE and the working symmetry;
// writes NBONDS/BONDS through the saved images. The bond rule is also
// written in the literal search (bond_search_literal.cpp, which this one must
// match image for image) and in CALC POLY's shell search (FIND_BONDS in
// coordination_shells.cpp). When the window's reach is below half the cell
// on every axis the index holds the images with their cell shifts instead
// of slots (GhostIndex), and a centre takes a few runs of cells.
#include "bonds/bond_search.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "bonds/bond_images.hpp"
#include "bonds/saved_images.hpp"
#include "geometry/symmetry_matrix.hpp"

namespace qm {

using namespace bondsearch;

namespace {

// ---- The spatial index of one block's images ---------------------------------
//
// The reduced images of the atoms in use, binned along each axis in slots
// about as wide as the per-axis reach of the window (slot n holds an image at
// exactly 1). A centre looks only at the slots, with the cell shifts -1..1, that can
// hold an image within the reach on every axis (a window that needs further
// shifts is searched by the plain calls); the images found are sorted
// into the search's own order (partner, operator and centring vector, shift
// along c, b, a) and then taken exactly as the partner-by-partner search
// takes them.

constexpr int MAXSLOTS = 8192;                  // slots of the index
constexpr int MAXINDEXED = MAXX * MAXSYMOP * MAXLAT;

// The images of the index by entry: the reduced image along each axis
// (with room past the last entry, for reads of four at a time), the partner
// and the place in the search order less the shift code, ((J * NOP * NLAT) +
// image) * 27 with image (op - 1) * NLAT + lat - 1.
struct BondIndex {
    bool valid = false;
    uint64_t epoch = 0;      // symmetry snapshot it was made in
    int32_t natom = 0;       // atoms 1..natom of the working list (those in use)
    int32_t nimages = 0;     // NOP * NLAT
    float dmax = 0;          // window end the slots were sized for
    float len[3] = {}, cosang[3] = {};
    int n[3] = {1, 1, 1};    // slots per axis, plus one for an image at 1
    int32_t start[MAXSLOTS + 2] = {};
    float u[3][MAXINDEXED + 4] = {};
    float c[3][MAXINDEXED + 4] = {};   // the Cartesian image (Metric::r times u); images in [0, 1] only
    int32_t J[MAXINDEXED] = {};        // partner * 2 + 1 when its images lie apart (ImageCache::apart)
    uint32_t key[MAXINDEXED] = {};
    int32_t nentry = 0;
    int32_t odd[MAXINDEXED];  // images outside [0, 1]: tried with every shift
    int32_t nodd = 0;
};
BondIndex INDEX;

// With the Cartesian frame and a reach below GHOST_REACH on every axis (the
// common case: windows of a few A in cells of ten A or more), the
// images in [0, 1] are also kept once for each cell shift -1..1 that brings
// them within the reach (and a margin) of the cell, binned in cells of the
// box so widened: a centre then takes, for each row of cells along a within
// its reach, one run of entries, with no shift to add and no run split at
// the cell's faces. Each entry is the Cartesian image with its shift (the
// test's only use of it; the vectors in the window are made again from the
// reduced image and the shift) and its place entry * 32 + shift code. The
// entries of BondIndex then lie in image order, without slots.
// callgrind, CALC BONDS less READ CIF on 500 x 200: 1.8-2.2 610 M -> 511 M,
// 0.01-3.0 2,045 M -> 1,944 M (NEW_BONDS_ALL and NEW_BOND_INDEX 317 M -> 218 M and
// 497 M -> 397 M).
constexpr double GHOST_REACH = 0.5;
constexpr int MAXGHOSTS = 9 * MAXINDEXED;  // (1 + 2 * GHOST_REACH)^3 = 8 copies of each image at most
// Cells per reach along a and along b and c: a centre takes runs along a
// of narrow cells (few images beyond its reach) in few rows of wide ones.
// callgrind, READ CIF + CALC BONDS 1.8-2.2 / 0.01-3.0 on 500 x 200 (the
// slots alone: 859 M / 2,294 M): 4 and 0.5 759 M / 2,193 M; 4 and 1 782 M /
// 2,177 M; 8 and 0.5 760 M / 2,190 M; 4 and 0.34 783 M / 2,242 M. With the
// candidates alone and the bound below (CALC BONDS less READ CIF, 1.8-2.2 /
// 0.01-3.0): 4 and 0.5 463.7 M / 1,466.6 M; 4 and 0.7 462.8 M / 1,444.3 M;
// 4 and 0.6 462.4 M / 1,453.1 M; 4 and 0.75 465.9 M / 1,444.3 M; 4 and 1
// 483.9 M / 1,449.7 M; 6 and 0.75 474.2 M / 1,444.1 M; 3.5 and 0.65
// 462.3 M / 1,448.4 M.
constexpr double CELLS_A = 4.0, CELLS_BC = 0.7;
struct GhostIndex {
    bool valid = false;
    int n[3] = {1, 1, 1};       // cells per axis
    double lo[3] = {};          // the widened box: lo .. 1 - lo
    double scale[3] = {};       // cells per unit of the box
    double top[3] = {};         // the last cell along each axis, as a double
    int32_t start[MAXSLOTS + 1] = {};
    float c[3][MAXGHOSTS + 4] = {};   // Cartesian image with its shift (room for reads of four)
    uint32_t place[MAXGHOSTS + 4] = {};
    int32_t count = 0;
};
GhostIndex GHOSTS;

// Cell along axis a of a reduced coordinate v of the widened box (any v:
// clamped into the box's cells), the same rounding at build and search.
inline int ghost_cell(const GhostIndex& G, int a, double v) {
    // Truncation is the floor from 0 on; the top clamped below the cell
    // count, as a double (callgrind, READ CIF + CALC BONDS 1.8-2.2 /
    // 0.01-3.0 on 500 x 200: 760.2 M -> 757.4 M / 2,193.5 M -> 2,190.4 M
    // against the clamp on the integer count).
    const double y = std::min((v - G.lo[a]) * G.scale[a], G.top[a]);
    return y >= 0.0 ? static_cast<int>(y) : 0;
}

// Four floats or four lanes of flags (-1 true, 0 false) in one register;
// each lane computes as the float operations of one image would.
using F4 = float __attribute__((vector_size(16)));
using I4 = int32_t __attribute__((vector_size(16)));
inline F4 load4(const float* p) {
    F4 v;
    std::memcpy(&v, p, sizeof(v));
    return v;
}
// |v| lane by lane: the sign bits cleared, as fabs does.
inline F4 magnitude(F4 v) { return reinterpret_cast<F4>(reinterpret_cast<I4>(v) & 0x7FFFFFFF); }

// The lanes not far of four, packed to the front: for each mask of them
// (lane j: bit j) their lane numbers times STEP in order, and their count.
struct LanePack {
    uint32_t lane[16][4];
    int32_t count[16];
};
constexpr LanePack lane_pack(uint32_t step) {
    LanePack p{};
    for (int mask = 0; mask < 16; ++mask)
        for (int j = 0; j < 4; ++j)
            if ((mask >> j) & 1) p.lane[mask][p.count[mask]++] = static_cast<uint32_t>(j) * step;
    return p;
}
constexpr LanePack PACK = lane_pack(32u);
constexpr LanePack PACK1 = lane_pack(1u);

// Writes base + lane * step (the step of P) of the lanes of four not far at
// out[k] on (four words written whatever the count) and returns k plus their
// count.
inline int32_t pack_lanes(const LanePack& P, uint32_t* out, int32_t k, I4 far, uint32_t base) {
#if defined(__SSE2__)
    const int mask = _mm_movemask_ps(reinterpret_cast<__m128>(~far));
#else
    const int mask = (far[0] ? 0 : 1) | (far[1] ? 0 : 2) | (far[2] ? 0 : 4) | (far[3] ? 0 : 8);
#endif
    using U4 = uint32_t __attribute__((vector_size(16)));
    U4 v;
    std::memcpy(&v, P.lane[mask], sizeof(v));
    v += base;
    std::memcpy(out + k, &v, sizeof(v));
    return k + P.count[mask];
}
inline int32_t pack_near(uint32_t* out, int32_t k, I4 far, uint32_t base) { return pack_lanes(PACK, out, k, far, base); }
inline int32_t pack_near_by_one(uint32_t* out, int32_t k, I4 far, uint32_t base) {
    return pack_lanes(PACK1, out, k, far, base);
}

// The shifts along a, b, c of each shift code (c+1)*9 + (b+1)*3 + (a+1).
constexpr auto SHIFTS = [] {
    std::array<std::array<float, 3>, NSHIFT> s{};
    for (int code = 0; code < NSHIFT; ++code)
        for (int a = 0, c = code; a < 3; ++a, c /= 3) s[code][a] = static_cast<float>(c % 3 - 1);
    return s;
}();

// floor(x) for x well within the range of int.
inline int floor_int(double x) {
    const int k = static_cast<int>(x);
    return k - (static_cast<double>(k) > x ? 1 : 0);
}

int slot_of(const BondIndex& IX, const int s[3]) { return (s[2] * (IX.n[1] + 1) + s[1]) * (IX.n[0] + 1) + s[0]; }

// Slot along one axis of the reduced coordinate u; -1 outside [0, 1].
int axis_slot(float u, int n) {
    if (!(u >= 0.0f && u <= 1.0f)) return -1;
    const int k = static_cast<int>(std::floor(static_cast<double>(u) * n));
    return k < 0 ? -1 : (k > n ? -1 : k);
}

[[gnu::always_inline]] inline bool index_matches(const Metric& m, float DMAX, int32_t natom) {
    const BondIndex& IX = INDEX;
    return IX.valid && IX.epoch == CACHE.epoch && IX.natom == natom && IX.nimages == NOP * NLAT &&
           same_floats(&IX.dmax, &DMAX, 1) && same_floats(IX.len, m.len, 3) && same_floats(IX.cosang, m.cosang, 3);
}

}  // namespace

namespace {

// Whether the shifted images (GhostIndex) serve the metric M, and if so the
// widened box and its cells in G.
bool ghosts_fit(const Metric& m, GhostIndex& G, double widen[3]) {
    if (!m.cartesian) return false;
    int total = 1;
    for (int a = 0; a < 3; ++a) {
        // Beyond the reach and the margin a centre looks within (2.0E-5 more
        // than the 1.0E-5 of the search). Below one half, an image takes at
        // most two shifts along each axis.
        widen[a] = static_cast<double>(m.reach[a]) + 3.0e-5;
        if (!(widen[a] < GHOST_REACH)) return false;
        G.lo[a] = -widen[a];
        const double span = 1.0 + 2.0 * widen[a];
        const double w = static_cast<double>(m.reach[a]) / (a == 0 ? CELLS_A : CELLS_BC);
        G.n[a] = static_cast<int>(std::clamp(std::floor(span / std::max(w, 1.0e-3)), 1.0, 64.0));
        G.scale[a] = G.n[a] / span;
        G.top[a] = G.n[a] - 1;
        total *= G.n[a];
    }
    return total <= MAXSLOTS;
}

// The index of the images of the atoms 1..NATOM in use as shifted images
// (GhostIndex): the entries of IX in image order (those outside [0, 1] also
// in IX.odd), and G with the shifted images in [0, 1] by cell.
void build_ghost_index(BondIndex& IX, GhostIndex& G, const Metric& m, int32_t natom, const double widen[3]) {
    const int total = G.n[0] * G.n[1] * G.n[2];
    std::fill(G.start, G.start + total + 1, 0);
    // The cell and place of each shifted image, in entry and shift order.
    static int32_t ghost_cell_of[MAXGHOSTS];
    static uint32_t ghost_place[MAXGHOSTS];
    // The Cartesian image of each shifted image: the image's (in doubles)
    // plus its shift's, made once per image and shift (callgrind, CALC BONDS
    // less READ CIF on 500 x 200, 1.8-2.2 / 0.01-3.0: 469.1 M -> 468.7 M /
    // 1,473.5 M -> 1,471.3 M against each shifted image made in the placing).
    static float ghost_cart[3][MAXGHOSTS];
    const double* r = m.r;
    double shift_cart[NSHIFT][3];
    for (int code = 0; code < NSHIFT; ++code) {
        const double s0 = SHIFTS[code][0], s1 = SHIFTS[code][1], s2 = SHIFTS[code][2];
        shift_cart[code][0] = r[0] * s0 + r[1] * s1 + r[2] * s2;
        shift_cart[code][1] = r[3] * s1 + r[4] * s2;
        shift_cart[code][2] = r[5] * s2;
    }
    int32_t nghost = 0;
    int32_t t = 0;
    IX.nodd = 0;
    for (int32_t J = 1; J <= natom; ++J) {
        if (DATOM_USE(J) == 0) continue;
        const float (*img)[MAXSYMOP * MAXLAT] = images_of(J);
        const int32_t partner = J * 2 + (CACHE.apart[J] ? 1 : 0);
        for (int q = 0; q < IX.nimages; ++q, ++t) {
            IX.u[0][t] = img[0][q];
            IX.u[1][t] = img[1][q];
            IX.u[2][t] = img[2][q];
            IX.J[t] = partner;
            IX.key[t] = (static_cast<uint32_t>(J) * static_cast<uint32_t>(IX.nimages) + static_cast<uint32_t>(q)) * NSHIFT;
            // Per axis the unshifted image and, when the shift -1 or +1 also
            // keeps it in the box, that one: each as its cell's part of the
            // cell number above its part of the shift code (bit 0, 1, 2 of
            // EXTRA: axis a, b, c has the second).
            uint32_t mark[3][2];
            uint32_t extra = 0;
            bool inside = true;
            for (int a = 0; a < 3; ++a) {
                const float u = img[a][q];
                inside = inside && u >= 0.0f && u <= 1.0f;
                const double x = u;
                const uint32_t weight = a == 0 ? 1u : (a == 1 ? 3u : 9u);
                const uint32_t stride = a == 0 ? 1u : (a == 1 ? static_cast<uint32_t>(G.n[0])
                                                              : static_cast<uint32_t>(G.n[0] * G.n[1]));
                auto at = [&](double v, uint32_t part) {
                    return (static_cast<uint32_t>(ghost_cell(G, a, v)) * stride) << 5 | part;
                };
                mark[a][0] = at(x, weight);
                if (x - 1.0 >= -widen[a]) {
                    mark[a][1] = at(x - 1.0, 0u);
                    extra |= 1u << a;
                } else if (x + 1.0 <= 1.0 + widen[a]) {
                    mark[a][1] = at(x + 1.0, 2u * weight);
                    extra |= 1u << a;
                }
            }
            if (!inside) {
                IX.odd[IX.nodd++] = t;
                continue;
            }
            const double v0 = img[0][q], v1 = img[1][q], v2 = img[2][q];
            const double cart[3] = {r[0] * v0 + r[1] * v1 + r[2] * v2, r[3] * v1 + r[4] * v2, r[5] * v2};
            // Each choice of the image or its second along each axis: the
            // subsets of EXTRA (callgrind, READ CIF + CALC BONDS 1.8-2.2 /
            // 0.01-3.0 on 500 x 200: 757.4 M -> 743.4 M / 2,190.4 M ->
            // 2,176.7 M against three nested loops over the shifts).
            for (uint32_t pick = extra;; pick = (pick - 1) & extra) {
                const uint32_t key = mark[0][pick & 1u] + mark[1][(pick >> 1) & 1u] + mark[2][(pick >> 2) & 1u];
                const int c = static_cast<int>(key >> 5);
                const uint32_t code = key & 31u;
                for (int a = 0; a < 3; ++a) ghost_cart[a][nghost] = static_cast<float>(cart[a] + shift_cart[code][a]);
                ghost_cell_of[nghost] = c;
                ghost_place[nghost++] = static_cast<uint32_t>(t) * 32u + code;
                ++G.start[c + 1];
                if (pick == 0) break;
            }
        }
    }
    IX.nentry = t;
    for (int k = 0; k < total; ++k) G.start[k + 1] += G.start[k];
    static int32_t fill[MAXSLOTS];
    std::copy(G.start, G.start + total, fill);
    for (int32_t k = 0; k < nghost; ++k) {
        const int32_t g = fill[ghost_cell_of[k]]++;
        for (int a = 0; a < 3; ++a) G.c[a][g] = ghost_cart[a][k];
        G.place[g] = ghost_place[k];
    }
    G.count = nghost;
    G.valid = true;
    IX.valid = true;
}

}  // namespace

void NEW_BOND_INDEX(int32_t NXATOM, float DMAX) {
    if (SYMINV_STATE != 1) SYMINV(1);
    check_symmetry_snapshot();
    const Metric& m = working_metric(DMAX);
    BondIndex& IX = INDEX;
    IX.valid = false;
    GHOSTS.valid = false;
    // Atoms in use are those of the use flags' extent.
    const int32_t natom = std::clamp(NXATOM, 0, std::min(MAXX, MAXATOM));
    if (!m.prune || !m.near_cells) return;
    double widen[3];
    IX.epoch = CACHE.epoch;
    IX.natom = natom;
    IX.nimages = NOP * NLAT;
    IX.dmax = DMAX;
    std::memcpy(IX.len, m.len, sizeof(IX.len));
    std::memcpy(IX.cosang, m.cosang, sizeof(IX.cosang));
    if (ghosts_fit(m, GHOSTS, widen)) {
        build_ghost_index(IX, GHOSTS, m, natom, widen);
        return;
    }
    // Slots of two thirds of the reach along the first axis (a centre takes
    // a run of them at once) and of the reach along the others (and a
    // margin), at most MAXSLOTS.
    int total = 1;
    for (int a = 0; a < 3; ++a) {
        const double w = static_cast<double>(m.reach[a]) + 1.0e-4;
        IX.n[a] = w >= 1.0 ? 1 : static_cast<int>(std::min(64.0, std::floor((a == 0 ? 1.5 : 1.0) / w)));
        if (IX.n[a] < 1) IX.n[a] = 1;
        total *= IX.n[a] + 1;
    }
    while (total > MAXSLOTS) {
        int widest = 0;
        for (int a = 1; a < 3; ++a)
            if (IX.n[a] > IX.n[widest]) widest = a;
        IX.n[widest] = std::max(1, IX.n[widest] / 2);
        total = (IX.n[0] + 1) * (IX.n[1] + 1) * (IX.n[2] + 1);
    }
    // Count per slot, then place (counting sort keeps atoms and images in order).
    static int32_t slot_of_image[MAXINDEXED];
    std::fill(IX.start, IX.start + total + 1, 0);
    IX.nodd = 0;
    int32_t nimg = 0;
    static int32_t image_J[MAXINDEXED], image_q[MAXINDEXED];
    for (int32_t J = 1; J <= natom; ++J) {
        if (DATOM_USE(J) == 0) continue;
        const float (*img)[MAXSYMOP * MAXLAT] = images_of(J);
        for (int q = 0; q < IX.nimages; ++q) {
            int s[3];
            bool inside = true;
            for (int a = 0; a < 3; ++a) {
                s[a] = axis_slot(img[a][q], IX.n[a]);
                inside = inside && s[a] >= 0;
            }
            image_J[nimg] = J;
            image_q[nimg] = q;
            if (inside) {
                slot_of_image[nimg] = slot_of(IX, s);
                ++IX.start[slot_of_image[nimg] + 1];
            } else {
                slot_of_image[nimg] = -1;
            }
            ++nimg;
        }
    }
    for (int k = 0; k < total; ++k) IX.start[k + 1] += IX.start[k];
    static int32_t fill[MAXSLOTS + 1];
    std::copy(IX.start, IX.start + total, fill);
    IX.nentry = 0;
    for (int32_t k = 0; k < nimg; ++k) {
        const int32_t J = image_J[k], q = image_q[k];
        const float (*img)[MAXSYMOP * MAXLAT] = CACHE.image[J];
        const uint32_t key =
            (static_cast<uint32_t>(J) * static_cast<uint32_t>(IX.nimages) + static_cast<uint32_t>(q)) * NSHIFT;
        int32_t t;
        if (slot_of_image[k] < 0) {
            t = IX.start[total] + IX.nodd;
            IX.odd[IX.nodd++] = t;
        } else {
            t = fill[slot_of_image[k]]++;
        }
        for (int a = 0; a < 3; ++a) IX.u[a][t] = img[a][q];
        if (m.cartesian && slot_of_image[k] >= 0) {
            const double u0 = img[0][q], u1 = img[1][q], u2 = img[2][q];
            IX.c[0][t] = static_cast<float>(m.r[0] * u0 + m.r[1] * u1 + m.r[2] * u2);
            IX.c[1][t] = static_cast<float>(m.r[3] * u1 + m.r[4] * u2);
            IX.c[2][t] = static_cast<float>(m.r[5] * u2);
        }
        IX.J[t] = J * 2 + (CACHE.apart[J] ? 1 : 0);
        IX.key[t] = key;
    }
    IX.nentry = IX.start[total] + IX.nodd;
    IX.valid = true;
}

namespace {

// The partner-by-partner calls NEW_BONDS_ALL stands for.
void plain_calls(int32_t I, int32_t natom, float DMIN, float DMAX) {
    for (int32_t J = 1; J <= natom; ++J)
        if (DATOM_USE(J) != 0) NEW_BOND(I, J, DMIN, DMAX);
}

// A run of index slots along one axis with one cell shift.
struct SlotRun {
    int lo, hi;      // slots
    float shift;     // -1, 0, 1
    uint32_t code;   // the shift's part of the shift code
};
// Per axis, the runs of slots that can hold an image within reach of the
// centre X1, one run per shift.
struct SlotRuns {
    SlotRun run[3][3];
    int nshifts[3];  // shifts with at least one slot
};

// Step 1: the runs of slots per axis. False when an axis has more than
// MAXPAIRS (slot, shift) pairs (a window far wider than the cell), which the
// plain calls then take.
bool slot_runs(const BondIndex& IX, const Metric& m, const float* X1, SlotRuns& R) {
    constexpr int MAXPAIRS = 24;
    for (int a = 0; a < 3; ++a) {
        const int n = IX.n[a];
        // Slots 0..n with shifts -1..1 cover -n..2n: a window wider than the
        // cells looks at those only (and never overflows the slot number).
        const double lo = std::max((static_cast<double>(X1[a]) - m.reach[a] - 1.0e-5) * n, -n - 1.0);
        const double hi = std::min((static_cast<double>(X1[a]) + m.reach[a] + 1.0e-5) * n, 2.0 * n + 1.0);
        const int elo = floor_int(lo), ehi = floor_int(hi);
        // For each shift the slots elo..ehi less the shift times the slots,
        // within 0..n: each pair once.
        const uint32_t weight = a == 0 ? 1u : (a == 1 ? 3u : 9u);
        int npairs = 0;
        R.nshifts[a] = 0;
        for (int sh = -1; sh <= 1; ++sh) {
            const int first = std::max(0, elo - sh * n), last = std::min(n, ehi - sh * n);
            if (first > last) continue;
            npairs += last - first + 1;
            if (npairs > MAXPAIRS) return false;
            R.run[a][R.nshifts[a]++] = {first, last, static_cast<float>(sh), static_cast<uint32_t>(sh + 1) * weight};
        }
    }
    return true;
}

// Step 2: the images within reach of X1 on every axis (the three axes
// tested together), as entry * 32 + shift code in OUT; their count. Each
// image looked at is written and counted when within reach, without a
// branch on the data. An image of the index lies in one slot per axis, so
// that it is looked at once per shift along each axis at most. The centre
// and the bounds are read into locals, which the stores of the list cannot
// alias.
int32_t images_within_reach(const BondIndex& IX, const Metric& m, const float* X1, const SlotRuns& R,
                            uint32_t* const out) {
    int32_t nnear = 0;
    const int nrun = R.nshifts[0];
    const int stride[3] = {1, IX.n[0] + 1, (IX.n[0] + 1) * (IX.n[1] + 1)};
    const float x0 = X1[0], x1 = X1[1], x2 = X1[2];
    const float reach0 = m.reach[0], reach1 = m.reach[1], reach2 = m.reach[2];
    const float *const u0 = IX.u[0], *const u1 = IX.u[1], *const u2 = IX.u[2];
    // Four images at a time (the lanes past t1 count as far).
    auto gather = [&](int32_t t0, int32_t t1, float s0, float s1, float s2, uint32_t code) {
        int32_t k = nnear;
        I4 lane = I4{0, 1, 2, 3} + t0;
        for (int32_t t = t0; t < t1; t += 4) {
            const I4 far = (magnitude(x0 - (load4(u0 + t) + s0)) > reach0) |
                           (magnitude(x1 - (load4(u1 + t) + s1)) > reach1) |
                           (magnitude(x2 - (load4(u2 + t) + s2)) > reach2) | (lane >= t1);
            lane += 4;
            k = pack_near(out, k, far, static_cast<uint32_t>(t) * 32u + code);
        }
        nnear = k;
    };
    // With the Cartesian frame the images of the slots are tested instead by
    // their squared Cartesian length against the bound on it (Metric): the
    // centre less the shift once per run, in doubles, then one difference
    // and three squares per image.
    const float *const c0 = IX.c[0], *const c1 = IX.c[1], *const c2 = IX.c[2];
    const float cart_limit = m.cart_limit;
    auto gather_cartesian = [&](int32_t t0, int32_t t1, float b0, float b1, float b2, uint32_t code) {
        int32_t k = nnear;
        I4 lane = I4{0, 1, 2, 3} + t0;
        for (int32_t t = t0; t < t1; t += 4) {
            const F4 e0 = b0 - load4(c0 + t), e1 = b1 - load4(c1 + t), e2 = b2 - load4(c2 + t);
            const I4 far = ((e0 * e0 + e1 * e1 + e2 * e2) > cart_limit) | (lane >= t1);
            lane += 4;
            k = pack_near(out, k, far, static_cast<uint32_t>(t) * 32u + code);
        }
        nnear = k;
    };
    const double* r = m.r;
    const double p0 = r[0] * x0 + r[1] * x1 + r[2] * x2, p1 = r[3] * x1 + r[4] * x2, p2 = r[5] * x2;
    for (int gc = 0; gc < R.nshifts[2]; ++gc)
        for (int gb = 0; gb < R.nshifts[1]; ++gb) {
            const SlotRun &rb = R.run[1][gb], &rc = R.run[2][gc];
            const double sb = rb.shift, sc = rc.shift;
            // The centre less the shift along b and c, and along a per run.
            const float b1 = static_cast<float>(p1 - (r[3] * sb + r[4] * sc));
            const float b2 = static_cast<float>(p2 - r[5] * sc);
            float b0[3];
            uint32_t code[3];
            int lo[3], hi[3];
            for (int q = 0; q < nrun; ++q) {
                b0[q] = static_cast<float>(p0 - (r[0] * R.run[0][q].shift + r[1] * sb + r[2] * sc));
                code[q] = R.run[0][q].code + rb.code + rc.code;
                lo[q] = R.run[0][q].lo;
                hi[q] = R.run[0][q].hi + 1;
            }
            for (int slot_c = rc.lo; slot_c <= rc.hi; ++slot_c)
                for (int slot_b = rb.lo; slot_b <= rb.hi; ++slot_b) {
                    const int32_t* const row = IX.start + slot_c * stride[2] + slot_b * stride[1];
                    for (int q = 0; q < nrun; ++q) {
                        if (m.cartesian)
                            gather_cartesian(row[lo[q]], row[hi[q]], b0[q], b1, b2, code[q]);
                        else
                            gather(row[lo[q]], row[hi[q]], R.run[0][q].shift, rb.shift, rc.shift, code[q]);
                    }
                }
        }
    for (int32_t t = 0; t < IX.nodd; ++t)
        for (uint32_t code = 0; code < NSHIFT; ++code)
            gather(IX.odd[t], IX.odd[t] + 1, SHIFTS[code][0], SHIFTS[code][1], SHIFTS[code][2], code);
    return nnear;
}

// Step 2 with the shifted images (GhostIndex): the images whose Cartesian
// vector from X1 passes the bound of the window (with FLOOR also the bound
// CART_FLOOR below it, of the window's lower end), as entry * 32 + shift code
// in OUT; their count.
// The bound below: callgrind, CALC BONDS less READ CIF on 500 x 200, 1.8-2.2:
// 479.7 M -> 469.1 M (at 0.01-3.0 the margins leave none).
template <bool FLOOR>
[[gnu::always_inline]] inline int32_t ghosts_within_reach(const BondIndex& IX, const GhostIndex& G, const Metric& m, const float* X1,
                            float cart_floor, uint32_t* const out) {
    int cell_lo[3], cell_hi[3];
    for (int a = 0; a < 3; ++a) {
        const double x = X1[a], reach = static_cast<double>(m.reach[a]) + 1.0e-5;
        cell_lo[a] = ghost_cell(G, a, x - reach);
        cell_hi[a] = ghost_cell(G, a, x + reach);
    }
    const double* r = m.r;
    const double x0 = X1[0], x1 = X1[1], x2 = X1[2];
    const float b0 = static_cast<float>(r[0] * x0 + r[1] * x1 + r[2] * x2);
    const float b1 = static_cast<float>(r[3] * x1 + r[4] * x2);
    const float b2 = static_cast<float>(r[5] * x2);
    const float cart_limit = m.cart_limit;
    const float *const c0 = G.c[0], *const c1 = G.c[1], *const c2 = G.c[2];
    // Ghost numbers first (lanes of four packed to the front), their places
    // after.
    int32_t k = 0;
    for (int cc = cell_lo[2]; cc <= cell_hi[2]; ++cc)
        for (int cb = cell_lo[1]; cb <= cell_hi[1]; ++cb) {
            const int32_t* const row = G.start + (cc * G.n[1] + cb) * G.n[0];
            const int32_t t0 = row[cell_lo[0]], t1 = row[cell_hi[0] + 1];
            I4 lane = I4{0, 1, 2, 3} + t0;
            for (int32_t t = t0; t < t1; t += 4) {
                const F4 e0 = b0 - load4(c0 + t), e1 = b1 - load4(c1 + t), e2 = b2 - load4(c2 + t);
                const F4 e = e0 * e0 + e1 * e1 + e2 * e2;
                I4 far = (e > cart_limit) | (lane >= t1);
                if constexpr (FLOOR) far |= e < cart_floor;
                lane += 4;
                k = pack_near_by_one(out, k, far, static_cast<uint32_t>(t));
            }
        }
    for (int32_t q = 0; q < k; ++q) out[q] = G.place[out[q]];
    // The images outside [0, 1], with every shift, as the slots' search
    // takes them.
    const float *const u0 = IX.u[0], *const u1 = IX.u[1], *const u2 = IX.u[2];
    for (int32_t q = 0; q < IX.nodd; ++q) {
        const int32_t t = IX.odd[q];
        for (uint32_t code = 0; code < NSHIFT; ++code) {
            const bool near = !(std::fabs(X1[0] - (u0[t] + SHIFTS[code][0])) > m.reach[0]) &&
                              !(std::fabs(X1[1] - (u1[t] + SHIFTS[code][1])) > m.reach[1]) &&
                              !(std::fabs(X1[2] - (u2[t] + SHIFTS[code][2])) > m.reach[2]);
            out[k] = static_cast<uint32_t>(t) * 32u + code;
            k += near ? 1 : 0;
        }
    }
    return k;
}

// The lengths of four vectors H (components by axis, lane by lane), each lane
// summed as CELL_NORM2 sums it (its float terms, their double sum, the
// square root rounded to float): the same bits as metric_length.
// Part of take_in_window's figures.
inline F4 lengths4(const float len[3], const float cosang[3], const F4 H[3]) {
    constexpr int JJ[3] = {1, 2, 0}, KK[3] = {2, 0, 1};
#if defined(__SSE2__)
    __m128d lo = _mm_setzero_pd(), hi = _mm_setzero_pd();
    auto add = [&](F4 t) {
        const __m128 v = reinterpret_cast<__m128>(t);
        lo = _mm_add_pd(lo, _mm_cvtps_pd(v));
        hi = _mm_add_pd(hi, _mm_cvtps_pd(_mm_movehl_ps(v, v)));
    };
#else
    double sum[4] = {0.0, 0.0, 0.0, 0.0};
    auto add = [&](F4 t) {
        for (int q = 0; q < 4; ++q) sum[q] += static_cast<double>(t[q]);
    };
#endif
    for (int i = 0; i < 3; ++i) {
        const int j = JJ[i], k = KK[i];
        const F4 t1 = H[i] * len[i];
        add(t1 * t1);
        add(H[j] * H[k] * cosang[i] * 2.0f * len[j] * len[k]);
    }
#if defined(__SSE2__)
    const __m128 a = _mm_cvtpd_ps(_mm_sqrt_pd(lo)), b = _mm_cvtpd_ps(_mm_sqrt_pd(hi));
    return reinterpret_cast<F4>(_mm_movelh_ps(a, b));
#else
    return F4{static_cast<float>(std::sqrt(sum[0])), static_cast<float>(std::sqrt(sum[1])),
              static_cast<float>(std::sqrt(sum[2])), static_cast<float>(std::sqrt(sum[3]))};
#endif
}

// Step 3: of the NNEAR images in NEAR, those in the window DMIN..DMAX, each
// with its vector made again as above and measured, taken into centre I's
// list in the order of the partner-by-partner calls (with LIST false only
// saved as candidates of NEAREST_DISTINCT_BONDS, the list left as it is).
// callgrind, CALC BONDS less READ CIF on 500 x 200, 1.8-2.2 / 0.01-3.0: the
// vectors by axis, their lengths four at a time and the candidates alone,
// with the bound below, 471.5 M / 1,476.5 M -> 469.1 M / 1,473.5 M (the
// candidates alone and the bound below are each worth more than that: see
// NEW_BOND_CANDIDATES_SAME_SYMMETRY and ghosts_within_reach).
// With IN_ORDER the entries of IX lie in image order (the shifted images'
// index), so that the places entry * 32 + shift code themselves order as
// the search does: the place is the sort key, without IX.key (callgrind,
// CALC BONDS less READ CIF on 500 x 200, 1.8-2.2 / 0.01-3.0: 368.6 M ->
// 367.5 M / 991.6 M -> 987.7 M; take_in_window 48.4 M -> 47.5 M / 161.0 M
// -> 157.3 M). Not inlined: inlined into bonds_all_checked the whole took
// 277 M against 267 M apart at 0.01-3.0.
template <bool LIST, bool IN_ORDER>
[[gnu::noinline]] void take_in_window(const BondIndex& IX, const Metric& m, int32_t I, const float* X1, const uint32_t* near,
                    int32_t nnear, float DMIN, float DMAX) {
    const float x0 = X1[0], x1 = X1[1], x2 = X1[2];
    const float *const u0 = IX.u[0], *const u1 = IX.u[1], *const u2 = IX.u[2];
    const float len[3] = {m.len[0], m.len[1], m.len[2]};
    const float cosang[3] = {m.cosang[0], m.cosang[1], m.cosang[2]};
    // Per image: the vector by axis (room for a last group of four), its
    // length and partner; then the places of those in the window.
    static std::vector<float> dx[4];
    static std::vector<int32_t> partner_of;
    static std::vector<uint64_t> order;   // key above the place
    const std::size_t room = static_cast<std::size_t>(nnear) + 4;
    if (order.size() < room) {
        const std::size_t size = std::max(room, 2 * order.size());
        for (auto& v : dx) v.resize(size);
        partner_of.resize(size);
        order.resize(size);
    }
    float *const d0 = dx[0].data(), *const d1 = dx[1].data(), *const d2 = dx[2].data(), *const dl = dx[3].data();
    int32_t* const jx = partner_of.data();
    uint64_t* const key = order.data();
    for (int32_t k = 0; k < nnear; ++k) {
        const uint32_t t = near[k] / 32u, code = near[k] % 32u;
        d0[k] = x0 - (u0[t] + SHIFTS[code][0]);
        d1[k] = x1 - (u1[t] + SHIFTS[code][1]);
        d2[k] = x2 - (u2[t] + SHIFTS[code][2]);
        jx[k] = IX.J[t];
    }
    // Measured four at a time (the lanes past NNEAR hold finite values of
    // earlier calls, or zeros, and are not read).
    for (int32_t k = 0; k < nnear; k += 4) {
        const F4 H[3] = {load4(d0 + k), load4(d1 + k), load4(d2 + k)};
        const F4 D4 = lengths4(len, cosang, H);
        std::memcpy(dl + k, &D4, sizeof(D4));
    }
    // Each written and counted when in the window, without a branch on the
    // data.
    int32_t nfound = 0;
    for (int32_t k = 0; k < nnear; ++k) {
        const uint32_t place = near[k];
        const uint64_t order_key = IN_ORDER ? place : IX.key[place / 32u] + place % 32u;
        key[nfound] = (order_key << 32) | static_cast<uint32_t>(k);
        nfound += (DMIN <= dl[k]) & (dl[k] <= DMAX);
    }
    // A few keys (the common case) by insertion, more by std::sort
    // (callgrind, CALC BONDS less READ CIF on 500 x 200, 1.8-2.2 / 0.01-3.0:
    // 468.7 M -> 465.0 M / 1,471.3 M -> 1,468.1 M).
    if (nfound <= 16) {
        for (int32_t k = 1; k < nfound; ++k) {
            const uint64_t v = key[k];
            int32_t q = k;
            for (; q > 0 && key[q - 1] > v; --q) key[q] = key[q - 1];
            key[q] = v;
        }
    } else {
        std::sort(key, key + nfound);
    }
    auto at = [&](int32_t r) { return static_cast<int32_t>(key[r] & 0xFFFFFFFFu); };

    // Taken partner by partner, as the calls of NEW_BOND take them.
    start_call(I);
    if constexpr (LIST) {
        int32_t partner = -1;
        for (int32_t r = 0; r < nfound; ++r) {
            const int32_t k = at(r);
            if (jx[k] != partner) {
                restart_call();
                call_partner_apart((jx[k] & 1) != 0, X1);
                partner = jx[k];
            }
            const float DX[3] = {d0[k], d1[k], d2[k]};
            take_measured(I, partner / 2, DX, dl[k]);
        }
        return;
    }
    // Candidates only. A partner's images found here fewer than the
    // duplicate test's hash takes are scanned as seen_in_call scans them,
    // the count raised once at the end (the vectors saved in a call are not
    // read after it: each call restarts them; the warning names the centre
    // alone).
    const bool centre_within = images_apart(true, X1);
    // Appended one by one (callgrind, CALC BONDS less READ CIF on 500 x 200,
    // 1.8-2.2 / 0.01-3.0: 386.1 M -> 381.6 M / 1,033.5 M -> 1,025.6 M with
    // the room reserved first, against the list grown by nfound zeroed
    // entries and cut back; without the reserve 380.1 M -> 378.3 M /
    // 1,022.0 M -> 1,020.8 M; NEW_BOND_CANDIDATES_SAME_SYMMETRY in all
    // 129.3 M -> 123.1 M / 280.9 M -> 271.7 M).
    // A partner with one image here (the common case: few images an atom,
    // a window of a few A) is appended at once, with no scan and no run
    // start kept (callgrind, CALC BONDS less READ CIF on 500 x 200, 1.8-2.2
    // / 0.01-3.0: 367.5 M -> 360.3 M / 987.7 M -> 957.7 M; take_in_window
    // 47.5 M -> 40.2 M / 157.3 M -> 127.3 M).
    int32_t saved_here = 0;
    for (int32_t r = 0; r < nfound;) {
        const int32_t k0 = at(r);
        const int32_t partner = jx[k0];
        int32_t end = r + 1;
        while (end < nfound && jx[at(end)] == partner) ++end;
        if (end == r + 1) {
            CANDIDATES.push_back(Candidate{partner / 2, dl[k0], {-d0[k0], -d1[k0], -d2[k0]}});
            ++saved_here;
            r = end;
            continue;
        }
        if (end - r >= SCANNED) {
            restart_call();
            call_partner_apart((partner & 1) != 0, X1);
            for (; r < end; ++r) {
                const int32_t k = at(r);
                const float DX[3] = {d0[k], d1[k], d2[k]};
                save_measured(I, partner / 2, DX, dl[k]);
            }
            continue;
        }
        const std::size_t first = CANDIDATES.size();
        if ((partner & 1) != 0 && centre_within) {
            saved_here += end - r;
            for (; r < end; ++r) {
                const int32_t k = at(r);
                CANDIDATES.push_back(Candidate{partner / 2, dl[k], {-d0[k], -d1[k], -d2[k]}});
            }
        } else {
            for (; r < end; ++r) {
                const int32_t k = at(r);
                const float DX[3] = {d0[k], d1[k], d2[k]};
                bool seen = false;
                // The saved vector is minus the candidate's.
                const Candidate* const next = CANDIDATES.data() + CANDIDATES.size();
                for (const Candidate* c = CANDIDATES.data() + first; c < next && !seen; ++c) {
                    const float sv[3] = {-c->v[0], -c->v[1], -c->v[2]};
                    seen = matches(sv, DX);
                }
                if (!seen) {
                    CANDIDATES.push_back(Candidate{partner / 2, dl[k], {-DX[0], -DX[1], -DX[2]}});
                    ++saved_here;
                }
            }
        }
    }
    restart_call();
    count_saved(I, saved_here);
}

// NEW_BONDS_ALL once the symmetry snapshot is current.
template <bool LIST>
void bonds_all_checked(int32_t I, int32_t NXATOM, float DMIN, float DMAX) {
    const Metric& m = working_metric(DMAX);
    // Atoms in use are those of the use flags' extent.
    const int32_t natom = std::clamp(NXATOM, 0, std::min(MAXX, MAXATOM));
    const float* X1 = reduced_centre(I);
    const bool finite = std::isfinite(X1[0]) && std::isfinite(X1[1]) && std::isfinite(X1[2]);
    // The index holds the shifts -1..1: a window that reaches further (a
    // cell narrower than the window along some axis) takes the plain calls.
    if (!finite || !m.near_cells || !index_matches(m, DMAX, natom)) {
        plain_calls(I, natom, DMIN, DMAX);
        return;
    }
    const BondIndex& IX = INDEX;
    if (GHOSTS.valid) {
        static std::vector<uint32_t> found;
        const std::size_t most = static_cast<std::size_t>(GHOSTS.count) + static_cast<std::size_t>(IX.nodd) * NSHIFT + 4;
        if (found.size() < most) found.resize(std::max(most, 2 * found.size()));
        const float floor = cart_floor_of(DMIN);
        const int32_t nnear = floor > 0.0f ? ghosts_within_reach<true>(IX, GHOSTS, m, X1, floor, found.data())
                                           : ghosts_within_reach<false>(IX, GHOSTS, m, X1, 0.0f, found.data());
        take_in_window<LIST, true>(IX, m, I, X1, found.data(), nnear, DMIN, DMAX);
        return;
    }
    SlotRuns runs;
    if (!slot_runs(IX, m, X1, runs)) {
        plain_calls(I, natom, DMIN, DMAX);
        return;
    }
    static std::vector<uint32_t> near;   // entry * 32 + shift code
    const std::size_t most = static_cast<std::size_t>(IX.nentry - IX.nodd) * static_cast<std::size_t>(runs.nshifts[0]) *
                                 static_cast<std::size_t>(runs.nshifts[1]) * static_cast<std::size_t>(runs.nshifts[2]) +
                             static_cast<std::size_t>(IX.nodd) * NSHIFT + 4;
    if (near.size() < most) near.resize(std::max(most, 2 * near.size()));
    const int32_t nnear = images_within_reach(IX, m, X1, runs, near.data());
    take_in_window<LIST, false>(IX, m, I, X1, near.data(), nnear, DMIN, DMAX);
}

}  // namespace

void NEW_BONDS_ALL(int32_t I, int32_t NXATOM, float DMIN, float DMAX) {
    if (SYMINV_STATE != 1) SYMINV(1);
    check_symmetry_snapshot();
    bonds_all_checked<true>(I, NXATOM, DMIN, DMAX);
}

// The caller's symmetry is the snapshot's: one comparison per block (in
// NEW_BOND_INDEX) rather than one per centre (callgrind, CALC BONDS 1.8-2.2
// on 500 x 200, less READ: 490 M -> 475 M; 0.01-3.0: 1502 M -> 1487 M). The
// list that NEAREST_DISTINCT_BONDS rewrites is not kept on the way
// (callgrind, CALC BONDS less READ CIF on 500 x 200, 1.8-2.2 / 0.01-3.0:
// 466.4 M / 1,480.7 M -> 462.8 M / 1,444.3 M against the list kept by
// take_measured).
void NEW_BOND_CANDIDATES_SAME_SYMMETRY(int32_t I, int32_t NXATOM, float DMIN, float DMAX) {
    if (SYMINV_STATE != 1) {
        SYMINV(1);
        check_symmetry_snapshot();
    }
    bonds_all_checked<false>(I, NXATOM, DMIN, DMAX);
}

}  // namespace qm
