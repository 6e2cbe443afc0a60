// The literal bond search: NEW_BOND, one centre and one partner, image by
// image over the working tables.
//
// The bond rule (images, cell shifts of WINDOW_REACH, window ends included,
// search order, repeats dropped) is written in three places, which must
// agree: here, in the indexed search (bond_search_indexed.cpp, held against
// this one by the bond tests) and in CALC POLY's shell search (FIND_BONDS in
// coordination_shells.cpp); the nearest-14 and nearest-15 cuts are one routine
// (nearest_bonds.cpp).
//
// What the search computes is fixed image by image: operator, centring vector,
// then the shifts along c, b and a (each from -n to n, n of WINDOW_REACH), each image measured with the length of the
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

#include <cmath>
#include <cstring>

#include "bonds/bond_images.hpp"
#include "bonds/saved_images.hpp"
#include "geometry/symmetry_matrix.hpp"

namespace qm {

using namespace bondsearch;

void NEW_BOND(int32_t I, int32_t J, float DMIN, float DMAX) {
    if (SYMINV_STATE != 1) SYMINV(1);

    start_call(I);
    const float* X1 = reduced_centre(I);

    check_symmetry_snapshot();
    const float (*img)[MAXSYMOP * MAXLAT] = images_of(J);
    call_partner(J, X1);
    const Metric& m = working_metric(DMAX);
    const bool prune = m.prune;
    const int nimages = NOP * NLAT;

    // First sweep: an image is passed over when along one axis all its
    // shifts lie beyond the reach. With t = centre minus image (both in
    // [0, 1]), shift 0 gives t itself and shifts -1 and 1 give t + 1 and
    // t - 1 to within 3.0E-7, at least 1 - |t| away from 0; further shifts
    // lie at least 1 away, beyond a reach below 1 - |t|.
    unsigned char keep[MAXSYMOP * MAXLAT];
    if (prune) {
        const float lo[3] = {m.reach[0] + 1.0e-6f, m.reach[1] + 1.0e-6f, m.reach[2] + 1.0e-6f};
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

    // Images in loop order: operator outer, centring vector inner; the
    // shifts -n..n along each axis, n of WINDOW_REACH.
    constexpr int NS = 2 * MAXSHIFT + 1;
    const int na = m.shifts[0], nb = m.shifts[1], nc = m.shifts[2];
    const int ns[3] = {2 * na + 1, 2 * nb + 1, 2 * nc + 1};
    for (int q = 0; q < nimages; ++q) {
        if (!keep[q]) continue;
        const float XD2[3] = {img[0][q], img[1][q], img[2][q]};
        // DX along each axis for the shifts -n..n (centre minus image), and
        // whether each lies beyond the reach.
        float d[3][NS];
        bool far[3][NS];
        bool all_far = false;
        for (int axis = 0; axis < 3; ++axis) {
            const int n = m.shifts[axis];
            const float reach = m.reach[axis];
            bool every = true;
            for (int s3 = 0; s3 < ns[axis]; ++s3) {
                d[axis][s3] = X1[axis] - (XD2[axis] + static_cast<float>(s3 - n));
                far[axis][s3] = prune & (std::fabs(d[axis][s3]) > reach);
                every = every & far[axis][s3];
            }
            all_far = all_far | every;
        }
        if (all_far) continue;
        for (int sc = 0; sc < ns[2]; ++sc) {
            if (far[2][sc]) continue;
            for (int sb = 0; sb < ns[1]; ++sb) {
                if (far[1][sb]) continue;
                for (int sa = 0; sa < ns[0]; ++sa) {
                    if (far[0][sa]) continue;
                    const float DX[3] = {d[0][sa], d[1][sb], d[2][sc]};
                    take_image(I, J, DX, m, DMIN, DMAX);
                }
            }
        }
    }
}

}  // namespace qm
