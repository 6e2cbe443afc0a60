// The indexed bond search: NEW_BOND_INDEX bins the reduced images of the
// working atoms in use by slots along each axis, and NEW_BONDS_ALL finds a
// centre's bonds to every partner through those slots, taking the images it
// finds in the order, and with the vectors and lengths, of the calls of
// NEW_BOND it stands for. Reads IX, CELL, DATOM_USE and the working symmetry;
// writes NBONDS/BONDS through the saved images.
#include "bonds/bond_search.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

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

int slot_of(const BondIndex& IX, const int s[3]) { return (s[2] * (IX.n[1] + 1) + s[1]) * (IX.n[0] + 1) + s[0]; }

// Slot along one axis of the reduced coordinate u; -1 outside [0, 1].
int axis_slot(float u, int n) {
    if (!(u >= 0.0f && u <= 1.0f)) return -1;
    const int k = static_cast<int>(std::floor(static_cast<double>(u) * n));
    return k < 0 ? -1 : (k > n ? -1 : k);
}

bool index_matches(const Metric& m, float DMAX, int32_t natom) {
    const BondIndex& IX = INDEX;
    return IX.valid && IX.epoch == CACHE.epoch && IX.natom == natom && IX.nimages == NOP * NLAT &&
           same_floats(&IX.dmax, &DMAX, 1) && same_floats(IX.len, m.len, 3) && same_floats(IX.cosang, m.cosang, 3);
}

}  // namespace

void NEW_BOND_INDEX(int32_t NXATOM, float DMAX) {
    if (SYMINV_STATE != 1) SYMINV(1);
    check_symmetry_snapshot();
    const Metric& m = working_metric(DMAX);
    BondIndex& IX = INDEX;
    IX.valid = false;
    const int32_t natom = std::clamp(NXATOM, 0, MAXX);
    if (!m.prune) return;
    IX.epoch = CACHE.epoch;
    IX.natom = natom;
    IX.nimages = NOP * NLAT;
    IX.dmax = DMAX;
    std::memcpy(IX.len, m.len, sizeof(IX.len));
    std::memcpy(IX.cosang, m.cosang, sizeof(IX.cosang));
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
        IndexEntry e{J, q, {img[0][q], img[1][q], img[2][q]}};
        if (slot_of_image[k] < 0) {
            IX.odd[IX.nodd] = IX.start[total] + IX.nodd;
            IX.entry[IX.start[total] + IX.nodd] = e;
            ++IX.nodd;
        } else {
            IX.entry[fill[slot_of_image[k]]++] = e;
        }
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
}  // namespace

void NEW_BONDS_ALL(int32_t I, int32_t NXATOM, float DMIN, float DMAX) {
    if (SYMINV_STATE != 1) SYMINV(1);
    check_symmetry_snapshot();
    const Metric& m = working_metric(DMAX);
    const int32_t natom = std::clamp(NXATOM, 0, MAXX);
    const float* X1 = reduced_centre(I);
    const bool finite = std::isfinite(X1[0]) && std::isfinite(X1[1]) && std::isfinite(X1[2]);
    if (!finite || !index_matches(m, DMAX, natom)) {
        plain_calls(I, natom, DMIN, DMAX);
        return;
    }
    const BondIndex& IX = INDEX;
    static constexpr float SHIFT[3] = {-1.0f, 0.0f, 1.0f};

    // Per axis, the (slot, shift) pairs that can hold an image within reach.
    constexpr int MAXPAIRS = 24;
    int pairs[3][MAXPAIRS][2];
    int npairs[3] = {0, 0, 0};
    bool crowded = false;
    int pairs_lo[3] = {0, 0, 0}, pairs_hi[3] = {-1, -1, -1};  // per axis, slot + shift * slots within reach
    for (int a = 0; a < 3; ++a) {
        const int n = IX.n[a];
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
    const uint64_t Q = static_cast<uint64_t>(IX.nimages);
    static std::vector<Reach> near;
    int32_t nnear = 0;
    auto gather = [&](int32_t t0, int32_t t1, int sa, int sb, int sc) {
        const std::size_t need = static_cast<std::size_t>(nnear) + static_cast<std::size_t>(t1 - t0);
        if (near.size() < need) near.resize(2 * need);
        const float s0 = SHIFT[sa + 1], s1 = SHIFT[sb + 1], s2 = SHIFT[sc + 1];
        const int code = (sc + 1) * 9 + (sb + 1) * 3 + (sa + 1);
        for (int32_t t = t0; t < t1; ++t) {
            const IndexEntry& e = IX.entry[t];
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
        const int n = IX.n[0];
        const int elo = pairs_lo[0], ehi = pairs_hi[0];
        for (int sh = -1; sh <= 1; ++sh) {
            run_lo[sh + 1] = std::max(0, elo - sh * n);
            run_hi[sh + 1] = std::min(n, ehi - sh * n);
        }
    }
    for (int ic = 0; ic < npairs[2]; ++ic)
        for (int ib = 0; ib < npairs[1]; ++ib) {
            const int s0[3] = {0, pairs[1][ib][0], pairs[2][ic][0]};
            const int row = slot_of(IX, s0);
            for (int sh = -1; sh <= 1; ++sh) {
                if (run_lo[sh + 1] > run_hi[sh + 1]) continue;
                gather(IX.start[row + run_lo[sh + 1]], IX.start[row + run_hi[sh + 1] + 1], sh, pairs[1][ib][1],
                       pairs[2][ic][1]);
            }
        }
    for (int32_t t = 0; t < IX.nodd; ++t)
        for (int sc = -1; sc <= 1; ++sc)
            for (int sb = -1; sb <= 1; ++sb)
                for (int sa = -1; sa <= 1; ++sa) gather(IX.odd[t], IX.odd[t] + 1, sa, sb, sc);

    if (FOUND.size() < static_cast<std::size_t>(nnear)) FOUND.resize(2 * static_cast<std::size_t>(nnear));
    std::size_t nfound = 0;
    for (int32_t k = 0; k < nnear; ++k) {
        const Reach& r = near[static_cast<std::size_t>(k)];
        const IndexEntry& e = IX.entry[r.t];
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
            call_partner(f.J, X1);
            partner = f.J;
        }
        take_measured(I, f.J, f.DX, f.D);
    }
}

}  // namespace qm
