// The tilting engine, in single precision, in the c-axis Cartesian frame of
// the source block.
#include "feldspar/tilt_engine.hpp"

#include <cmath>

#include "common/fortran_format.hpp"
#include "geometry/atom_lookup.hpp"
#include "geometry/block_copy.hpp"
#include "geometry/frames.hpp"
#include "geometry/matrix.hpp"
#include "geometry/metric.hpp"
#include "geometry/symop_iterator.hpp"
#include "records/records.hpp"

namespace qm {

namespace {
FArray<float, 3, 16> make_ref16() {
    FArray<float, 3, 16> r;
    const float v[16][3] = {{0.00f, 0.15f, 0.21f},  {0.00f, 0.15f, 0.79f},  {-0.35f, 0.11f, 0.30f},
                            {0.35f, 0.11f, 0.70f},  {0.00f, 0.11f, 1.00f},  {0.50f, 0.00f, 0.79f},
                            {-0.20f, 0.11f, 0.20f}, {0.21f, 0.11f, 0.80f},  {0.00f, 0.28f, 0.21f},
                            {0.00f, 0.28f, 0.79f},  {0.21f, 0.11f, 0.44f},  {-0.21f, 0.11f, 0.56f},
                            {0.00f, 0.11f, 0.00f},  {-0.50f, 0.00f, 0.21f}, {0.50f, 0.21f, 0.79f},
                            {-0.50f, 0.22f, 0.21f}};
    for (int n = 1; n <= 16; ++n)
        for (int k = 1; k <= 3; ++k) r(k, n) = v[n - 1][k - 1];
    return r;
}

constexpr int NPOS = 16;
constexpr int MAX_PASSES = 1000;  // restoring passes of systems 3 and 4
constexpr float SAME_SITE = 0.01f;  // atoms closer than this (A) share a site

// Work tables of the engine.
FArray<int32_t, NPOS> IFATOM;    // atom number found for each position
FArray<float, 3, NPOS> XYZO;     // found positions, fractional, then Cartesian
FArray<float, 3, NPOS> XYZR;     // new fractional coordinates
FArray<int32_t, MAXATOM> FOLLOWS;  // position whose new coordinates atom I takes (0 none)

// Atoms that follow a position through a symmetry operation of the block:
// CARRY_OP(I) the operation (rotation in columns 1-3, translation plus
// centring vector in column 4) and CARRY_SHIFT(I) the lattice translation
// that bring atom I onto the image the engine moves.
FArray<int32_t, MAXATOM> CARRIED;          // 1: atom I follows through CARRY_OP
FArray<float, MAXATOM, 3, 4> CARRY_OP;
FArray<float, MAXATOM, 3> CARRY_SHIFT;
FArray<float, MAXATOM> CARRY_D2;           // squared distance (A^2) of that image

// Squared length (A^2) of the fractional difference D in the metric G.
float length2(const FArray<float, 3, 3>& g, const float d[3]) {
    float gd[3];
    for (int r = 1; r <= 3; ++r) gd[r - 1] = g(r, 1) * d[0] + g(r, 2) * d[1] + g(r, 3) * d[2];
    return d[0] * gd[0] + d[1] * gd[1] + d[2] * gd[2];
}

// For every atom of block IB that the stored-site rule leaves behind: the
// highest-numbered position whose image (still fractional in XYZO) lies
// within SAME_SITE of an image of the atom under the block's operations,
// lattice translations allowed (the nearest such image, the first of equals).
// An atom stored at the inversion, mirror or centring image of a framework
// atom's site thus moves with that site.
void find_image_followers(int32_t IB, int32_t natom, const FArray<float, 3, 3>& g) {
    for (int32_t j = 1; j <= natom; ++j) CARRIED(j) = 0;
    SymOp op;
    int32_t iend = 0;
    GETSYMOP(IB, 0, iend, op);
    while (iend == 0) {
        GETSYMOP(IB, 1, iend, op);
        for (int32_t j = 1; j <= natom; ++j) {
            if (FOLLOWS(j) != 0 && CARRIED(j) == 0) continue;
            float p[3];
            for (int r = 1; r <= 3; ++r)
                p[r - 1] = op(r, 1) * DATOM_XYZ(IB, j, 1, 1) + op(r, 2) * DATOM_XYZ(IB, j, 2, 1) +
                           op(r, 3) * DATOM_XYZ(IB, j, 3, 1) + op(r, 4);
            for (int n = NPOS; n >= 1 && n >= FOLLOWS(j); --n) {
                float d[3], shift[3];
                for (int k = 0; k < 3; ++k) {
                    d[k] = XYZO(k + 1, n) - p[k];
                    shift[k] = std::nearbyint(d[k]);
                    d[k] -= shift[k];
                }
                const float dd = length2(g, d);
                if (!(dd < SAME_SITE * SAME_SITE)) continue;
                if (n == FOLLOWS(j) && !(dd < CARRY_D2(j))) break;
                FOLLOWS(j) = n;
                CARRIED(j) = 1;
                CARRY_D2(j) = dd;
                for (int r = 1; r <= 3; ++r) {
                    CARRY_SHIFT(j, r) = shift[r - 1];
                    for (int c = 1; c <= 4; ++c) CARRY_OP(j, r, c) = op(r, c);
                }
                break;
            }
        }
    }
}

// FOLLOWS for the atoms of block IB: the atom found for each position and
// every atom that shares its site (stored position within SAME_SITE, up to a
// lattice translation) follow that position, the highest-numbered one when
// several claim an atom; then the atoms stored at another image of a moved
// site (find_image_followers). Returns the atom count of the block.
int32_t find_followers(int32_t IB) {
    const int32_t natom = DNATOM(IB) < MAXATOM ? DNATOM(IB) : MAXATOM;
    FArray<float, 3, 3> g;
    GET_METRIC(IB, g);
    for (int32_t j = 1; j <= natom; ++j) FOLLOWS(j) = 0;
    for (int n = 1; n <= NPOS; ++n) {
        const int32_t i = IFATOM(n);
        for (int32_t j = 1; j <= natom; ++j) {
            if (j != i) {
                float d[3];
                for (int k = 1; k <= 3; ++k) {
                    d[k - 1] = DATOM_XYZ(IB, j, k, 1) - DATOM_XYZ(IB, i, k, 1);
                    d[k - 1] -= std::nearbyint(d[k - 1]);
                }
                if (!(length2(g, d) < SAME_SITE * SAME_SITE)) continue;
            }
            FOLLOWS(j) = n;
        }
    }
    find_image_followers(IB, natom, g);
    return natom;
}

// The new coordinates X of atom J that follows position N: the position's
// new coordinates, carried back through the operation that brought the atom
// onto it when it follows through one (X = R^-1 (new - shift - t)).
void follower_coords(int32_t j, int n, float x[3]) {
    for (int k = 1; k <= 3; ++k) x[k - 1] = XYZR(k, n);
    if (CARRIED(j) == 0) return;
    FArray<float, 3, 3> r, rinv;
    for (int a = 1; a <= 3; ++a)
        for (int b = 1; b <= 3; ++b) r(a, b) = CARRY_OP(j, a, b);
    float det = 0.0f;
    MINV(r, rinv, det, 3);
    if (!(std::fabs(det) > 0.5f)) return;  // not a symmetry rotation: the image's position
    float y[3];
    for (int k = 1; k <= 3; ++k) y[k - 1] = x[k - 1] - CARRY_SHIFT(j, k) - CARRY_OP(j, k, 4);
    for (int a = 1; a <= 3; ++a) {
        float s = 0.0f;
        for (int b = 1; b <= 3; ++b) s = s + rinv(a, b) * y[b - 1];
        x[a - 1] = s;
    }
}

// Column n of XYZO as a vector, and back.
void col(int n, float v[3]) {
    for (int k = 0; k < 3; ++k) v[k] = XYZO(k + 1, n);
}
void set_col(int n, const float v[3]) {
    for (int k = 0; k < 3; ++k) XYZO(k + 1, n) = v[k];
}
// y = M.x, each component summed from 0 in column order.
void mat_vec(const FArray<float, 3, 3>& M, const float x[3], float y[3]) {
    for (int i = 1; i <= 3; ++i) {
        float s = 0.0f;
        for (int j = 1; j <= 3; ++j) s = s + M(i, j) * x[j - 1];
        y[i - 1] = s;
    }
}
float dist(int i, int j) {
    float a[3], b[3];
    col(i, a);
    col(j, b);
    return ODIST(a, b);
}
// Adds D to positions LIST of XYZO.
void shift_positions(std::initializer_list<int> list, const float d[3]) {
    for (int n : list)
        for (int k = 1; k <= 3; ++k) XYZO(k, n) = XYZO(k, n) + d[k - 1];
}
void rotate_positions(std::initializer_list<int> list, int axis, const float point[3], float angle) {
    for (int n : list) OROTATE(XYZO, NPOS, n, axis, point, angle);
}

// System 3: the two T1 tetrahedra turn in opposite senses about Z, are
// moved apart along Z until Obo-Odm has its old length, and the T2
// tetrahedra follow and are turned back onto their ring oxygens.
bool twist_ring(float angle) {
    float x7[3], x8[3], x11[3], x12[3];
    col(7, x7);
    col(8, x8);
    col(11, x11);
    col(12, x12);
    float obod[3], odo[3], odm[3], obo[3], obm[3], point[3];
    for (int k = 0; k < 3; ++k) {
        obod[k] = x12[k] - x7[k];
        odo[k] = x11[k];
        odm[k] = x12[k];
        obo[k] = x7[k];
        obm[k] = x8[k];
    }
    const float rl = OLENGTH(obod);
    for (int k = 0; k < 3; ++k) point[k] = (x7[k] + x11[k]) / 2.0f;
    rotate_positions({1, 13, 7, 9, 11}, 3, point, -angle / 2.0f);
    col(8, x8);
    col(12, x12);
    for (int k = 0; k < 3; ++k) point[k] = (x8[k] + x12[k]) / 2.0f;
    rotate_positions({2, 5, 8, 10, 12}, 3, point, angle / 2.0f);

    float dz = rl * 0.5f * (1.0f - std::cos(angle / 2.0f * 0.017453292f));
    for (int pass = 1;; ++pass) {
        for (int n : {1, 13, 7, 9, 11}) XYZO(3, n) = XYZO(3, n) + dz;
        for (int n : {2, 5, 8, 10, 12}) XYZO(3, n) = XYZO(3, n) - dz;
        const float d = dist(7, 12) - rl;
        if (!std::isfinite(d)) return false;
        if (std::fabs(d) < rl * 1.0E-5f) break;
        if (pass == MAX_PASSES) return false;
        dz = d * 0.5f;
    }

    float shifto[3], shiftd[3];
    col(11, x11);
    col(12, x12);
    for (int k = 0; k < 3; ++k) {
        shifto[k] = x11[k] - odo[k];
        shiftd[k] = x12[k] - odm[k];
    }
    shift_positions({3, 14, 16}, shiftd);
    shift_positions({4, 6, 15}, shifto);
    for (int k = 0; k < 3; ++k) {
        obo[k] = obo[k] + shiftd[k];
        obm[k] = obm[k] + shifto[k];
    }
    // Re-attach T2o at Odm and T2m at Odo.
    const struct {
        int ring_ob, ring_od;
        const float* copy;
        int moved[3];
    } joins[2] = {{7, 12, obo, {3, 14, 16}}, {8, 11, obm, {4, 6, 15}}};
    for (const auto& j : joins) {
        float xb[3], xd[3], v[3], axis[3];
        col(j.ring_ob, xb);
        col(j.ring_od, xd);
        for (int k = 0; k < 3; ++k) {
            obod[k] = xb[k] - xd[k];
            v[k] = j.copy[k] - xd[k];
            point[k] = xd[k];
        }
        const float rangle = OANGLE(obod, v);
        OVECTORPRODUCT(v, obod, axis);
        for (int n : j.moved) GENROTATE2(XYZO, NPOS, n, axis, point, rangle);
    }
    return true;
}

// System 4: T2m with Obm turns about Y at Odo, T1m follows Obm and is
// turned back about Y at Obm until Obo-Odm has its old length, and T2o
// turns with the Obo-Odm edge.
bool distort_ring(float angle) {
    float x7[3], x8[3], x11[3], x12[3], obod[3], point[3], p8[3], v[3];
    col(7, x7);
    col(11, x11);
    col(12, x12);
    for (int k = 0; k < 3; ++k) obod[k] = x12[k] - x7[k];
    const float rl = OLENGTH(obod);
    for (int k = 0; k < 3; ++k) point[k] = x11[k];
    col(8, p8);
    rotate_positions({4, 6, 8, 15}, 2, point, -angle);
    col(8, x8);
    float move[3];
    for (int k = 0; k < 3; ++k) move[k] = x8[k] - p8[k];
    shift_positions({2, 5, 10, 12}, move);
    for (int k = 0; k < 3; ++k) point[k] = x8[k];
    for (int pass = 1;; ++pass) {
        col(7, x7);
        col(12, x12);
        for (int k = 0; k < 3; ++k) v[k] = x12[k] - x7[k];
        const float d = OLENGTH(v) - rl;
        if (!std::isfinite(d)) return false;
        if (std::fabs(d) < rl * 1.0E-4f) break;
        if (pass == MAX_PASSES) return false;
        const float rangle = -(d / rl) * 45.0f / 0.7853982f;
        rotate_positions({2, 5, 10, 12}, 2, point, rangle);
    }
    float rangle = OANGLE(obod, v);
    if (angle > 0.0f) rangle = -rangle;
    col(7, x7);
    rotate_positions({3, 14, 16}, 2, x7, rangle);
    return true;
}

// Turns point A about the unit axis U through P by ANGLE degrees.
void turn_about(float A[3], const float P[3], const float U[3], float angle) {
    float ap[3], f[3], r[3];
    for (int k = 0; k < 3; ++k) ap[k] = A[k] - P[k];
    const float t = ap[0] * U[0] + ap[1] * U[1] + ap[2] * U[2];
    for (int k = 0; k < 3; ++k) {
        f[k] = P[k] + t * U[k];
        r[k] = A[k] - f[k];
    }
    if (OLENGTH(r) < 0.001f) return;
    float ur[3];
    OVECTORPRODUCT(U, r, ur);
    const float c = std::cos(angle * 0.017453292f), s = std::sin(angle * 0.017453292f);
    for (int k = 0; k < 3; ++k) A[k] = f[k] + (c * r[k] + s * ur[k]);
}
}  // namespace

const FArray<float, 3, 16> REF16 = make_ref16();

void GENROTATE(FArray<float, 3, 16>& XYZ, int32_t, int32_t IAT, int32_t I1, int32_t I2, float ANGLE) {
    if (IAT == I1 || IAT == I2 || I1 == I2 || !(std::fabs(ANGLE) >= 0.001f)) return;
    float p[3], u[3], a[3];
    for (int k = 0; k < 3; ++k) {
        p[k] = XYZ(k + 1, I1);
        u[k] = XYZ(k + 1, I2) - p[k];
        a[k] = XYZ(k + 1, IAT);
    }
    const float len = OLENGTH(u);
    if (!(len > 0.0f)) return;
    for (float& x : u) x = x / len;
    turn_about(a, p, u, ANGLE);
    for (int k = 0; k < 3; ++k) XYZ(k + 1, IAT) = a[k];
}

void GENROTATE2(FArray<float, 3, 16>& XYZ, int32_t, int32_t IAT, float AXIS[3], const float AXISPOINT[3],
                float ANGLE) {
    if (!(std::fabs(ANGLE) >= 0.001f)) return;
    const float len = OLENGTH(AXIS);
    if (!(len > 0.0f) || !std::isfinite(len)) return;
    for (int k = 0; k < 3; ++k) AXIS[k] = AXIS[k] / len;
    float a[3];
    for (int k = 0; k < 3; ++k) a[k] = XYZ(k + 1, IAT);
    turn_about(a, AXISPOINT, AXIS, ANGLE);
    for (int k = 0; k < 3; ++k) XYZ(k + 1, IAT) = a[k];
}

void set_reciprocal_cell(int32_t IB) {
    float cell[6], rc[6];
    for (int k = 0; k < 6; ++k) cell[k] = DCELL(IB, k + 1, 1);
    RECIPCELL(cell, rc);
    for (int k = 0; k < 6; ++k) RCELL(IB, k + 1) = rc[k];
}

bool TILT_FELDSPAR(int32_t ISYS, float ANGLE, int32_t IPHASE, int32_t) {
    if (NBLOCK >= MAXBLOCK || IPHASE < 1 || IPHASE > MAXBLOCK) return false;
    // 1-2. The frame and the framework atoms, found afresh for this block.
    FArray<float, 3, 3> m;
    ORTHO_CELL(IPHASE, m);
    {
        const ScopedImageIndex index(IPHASE);
        for (int n = 1; n <= NPOS; ++n) {
            const float sxyz[3] = {REF16(1, n), REF16(2, n), REF16(3, n)};
            int32_t iatom = 0;
            float f[3];
            FIND_ATOM_ONEBLOCK("", sxyz, IPHASE, iatom, f);
            if (iatom == 0) return false;
            IFATOM(n) = iatom;
            set_col(n, f);
        }
    }
    const int32_t natom = find_followers(IPHASE);
    // 3-4. Origin at the mean of the ring oxygens; Cartesian.
    float ori[3];
    for (int k = 1; k <= 3; ++k) ori[k - 1] = (XYZO(k, 7) + XYZO(k, 8) + XYZO(k, 11) + XYZO(k, 12)) * 0.25f;
    for (int n = 1; n <= NPOS; ++n) {
        float f[3], c[3];
        col(n, f);
        for (int k = 0; k < 3; ++k) f[k] = f[k] - ori[k];
        mat_vec(m, f, c);
        set_col(n, c);
    }
    // 5. The tilt of the system.
    if (ISYS == 1 || ISYS == 11)
        for (int n : {1, 13, 7, 9, 11}) GENROTATE(XYZO, NPOS, n, 7, 11, ANGLE);
    if (ISYS == 1 || ISYS == 12)
        for (int n : {2, 5, 8, 10, 12}) GENROTATE(XYZO, NPOS, n, 8, 12, ANGLE);
    if (ISYS == 2 || ISYS == 21)
        for (int n : {3, 14, 16}) GENROTATE(XYZO, NPOS, n, 7, 12, ANGLE);
    if (ISYS == 2 || ISYS == 22)
        for (int n : {4, 6, 15}) GENROTATE(XYZO, NPOS, n, 8, 11, ANGLE);
    if (ISYS == 3 && !twist_ring(ANGLE)) return false;
    if (ISYS == 4 && !distort_ring(ANGLE)) return false;
    // 6. The new cell from the moved framework.
    FArray<float, 3, 3> c;
    for (int k = 1; k <= 3; ++k) {
        c(k, 1) = XYZO(k, 15) - XYZO(k, 16) + XYZO(k, 9) - XYZO(k, 10);
        c(k, 2) = XYZO(k, 9) + XYZO(k, 10) + XYZO(k, 15) + XYZO(k, 16) - 2.0f * (XYZO(k, 6) + XYZO(k, 14));
        c(k, 3) = XYZO(k, 5) - XYZO(k, 13);
    }
    float cell[6];
    float det = 0.0f;
    MINV(c, m, det, 3);
    GET_ORTHO_TO_REAL(c, m, cell);
    for (float v : cell)
        if (!std::isfinite(v)) return false;
    if (cell[0] < 1.0f || cell[1] < 1.0f || cell[2] < 1.0f || !(std::fabs(det) >= 1.0f)) return false;
    // 7. New fractional coordinates, the midpoint of 9 and 15 at (1/4, 1/4, 1/2).
    for (int n = 1; n <= NPOS; ++n) {
        float x[3], f[3];
        col(n, x);
        mat_vec(m, x, f);
        for (int k = 1; k <= 3; ++k) XYZR(k, n) = f[k - 1];
    }
    const float target[3] = {0.25f, 0.25f, 0.5f};
    for (int k = 1; k <= 3; ++k) ori[k - 1] = target[k - 1] - (XYZR(k, 9) + XYZR(k, 15)) / 2.0f;
    for (int n = 1; n <= NPOS; ++n)
        for (int k = 1; k <= 3; ++k) XYZR(k, n) = XYZR(k, n) + ori[k - 1];
    // 8. The new block.
    NBLOCK = NBLOCK + 1;
    const int32_t inew = NBLOCK;
    COPY_BLOCK(IPHASE, inew);
    BLOCKNAME(inew).assign("TILTED " + fmt::I(inew, 3));
    for (int k = 1; k <= 6; ++k) DCELL(inew, k, 1) = cell[k - 1];
    SET_VOLUME(inew);
    set_reciprocal_cell(inew);
    // Every atom of a moved site: the framework atom and its partners.
    for (int32_t j = 1; j <= natom; ++j) {
        const int32_t n = FOLLOWS(j);
        if (n == 0) continue;
        float x[3];
        follower_coords(j, n, x);
        REPLACE_ATOM_COORDS(inew, j, x);
    }
    return true;
}

}  // namespace qm
