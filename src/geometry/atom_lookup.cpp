// Nearest symmetry image of any atom to a fractional position.
#include "geometry/atom_lookup.hpp"

#include <cmath>

#include "geometry/metric.hpp"
#include "geometry/symop_iterator.hpp"

namespace qm {

namespace {
int32_t atom_count(int32_t IB) {
    const int32_t n = DNATOM(IB);
    return n < 0 ? 0 : (n > MAXATOM ? MAXATOM : n);
}

// Lowers DMIN to the distance of the nearest image of atom A of block IB to
// the reduced position R when one lies strictly nearer; returns true then,
// with POS that image (plus lattice shift, in the frame of R).
bool nearer_image(const float R[3], int32_t IB, int32_t a, float& dmin, float POS[3]) {
    bool found = false;
    SymOp op;
    float xyzin[3], xyzout[3], dxyz[3];
    for (int i = 1; i <= 3; ++i) xyzin[i - 1] = DATOM_XYZ(IB, a, i, 1);
    int32_t iend = 0;
    GETSYMOP(IB, 0, iend, op);
    do {
        GETSYMOP(IB, 1, iend, op);
        SYM_XYZ(op, xyzin, xyzout);
        for (int l1 = -1; l1 <= 1; ++l1)
            for (int l2 = -1; l2 <= 1; ++l2)
                for (int l3 = -1; l3 <= 1; ++l3) {
                    const float lv[3] = {float(l1), float(l2), float(l3)};
                    for (int i = 0; i < 3; ++i) dxyz[i] = (xyzout[i] + lv[i]) - R[i];
                    const float d = std::sqrt(SCALAR_METRIC(dxyz, dxyz, IB));
                    if (d < dmin) {
                        dmin = d;
                        for (int i = 0; i < 3; ++i) POS[i] = xyzout[i] + lv[i];
                        found = true;
                    }
                }
    } while (iend == 0);
    return found;
}

// Searches block IB for the image nearest to the reduced position R (in
// [0,1) on every axis). Returns true when an image was taken; IATOM and
// POS (image plus lattice shift, in the frame of R) then hold it.
bool nearest_in_block(const float R[3], int32_t IB, int32_t& IATOM, float POS[3]) {
    float dmin = 1000.0f;
    bool found = false;
    const int32_t natom = atom_count(IB);
    for (int32_t a = 1; a <= natom; ++a) {
        if (!nearer_image(R, IB, a, dmin, POS)) continue;
        IATOM = a;
        found = true;
    }
    return found;
}

// Whole-cell part of the search position (floor, so that the reduced
// position lies in [0,1) and the 27 shifts reach the nearest image) and the
// reduced position.
void split_search(const float SXYZ[3], float SHIFT[3], float R[3]) {
    for (int i = 0; i < 3; ++i) {
        SHIFT[i] = std::floor(SXYZ[i]);
        R[i] = SXYZ[i] - SHIFT[i];
    }
}
}  // namespace

void FIND_ATOM(std::string_view, const float SXYZ[3], FArray<int32_t, MAXBLOCK>& IFATOM,
               FArray<float, MAXBLOCK, 3>& FXYZ) {
    float shift[3], r[3];
    split_search(SXYZ, shift, r);
    const int32_t nb = NBLOCK > MAXBLOCK ? MAXBLOCK : NBLOCK;
    for (int32_t b = 1; b <= nb; ++b) {
        int32_t iatom = 0;
        float pos[3];
        if (!nearest_in_block(r, b, iatom, pos)) continue;
        IFATOM(b) = iatom;
        for (int i = 1; i <= 3; ++i) FXYZ(b, i) = pos[i - 1] + shift[i - 1];
    }
}

void FIND_ATOM_ONEBLOCK(std::string_view, const float SXYZ[3], int32_t IB, int32_t& IATOM,
                        float FXYZ[3]) {
    if (IB < 1 || IB > MAXBLOCK) return;
    float shift[3], r[3];
    split_search(SXYZ, shift, r);
    int32_t iatom = 0;
    float pos[3];
    if (!nearest_in_block(r, IB, iatom, pos)) return;
    IATOM = iatom;
    for (int i = 0; i < 3; ++i) FXYZ[i] = pos[i] + shift[i];
}

float IMAGE_DISTANCE(int32_t IB, int32_t IATOM, const float SXYZ[3]) {
    float dmin = 1000.0f;
    if (IB < 1 || IB > MAXBLOCK || IATOM < 1 || IATOM > atom_count(IB)) return dmin;
    float shift[3], r[3], pos[3];
    split_search(SXYZ, shift, r);
    nearer_image(r, IB, IATOM, dmin, pos);
    return dmin;
}

void GET_ATOMXYZ(int32_t IB, int32_t IATOM, float XYZ[3]) {
    for (int i = 0; i < 3; ++i) XYZ[i] = 0.0f;
    if (IB < 1 || IB > NBLOCK || IB > MAXBLOCK) return;
    if (IATOM < 1 || IATOM > atom_count(IB)) return;
    for (int i = 1; i <= 3; ++i) XYZ[i - 1] = DATOM_XYZ(IB, IATOM, i, 1);
}

}  // namespace qm
