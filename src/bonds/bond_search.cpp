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
//   window's upper end by more than any rounding of the length could bridge.
// Lengths are summed exactly as VCTMOD sums them, so every accepted image,
// its order, its vector and its length are those of the plain loops.
#include "bonds/bond_search.hpp"

#include <cmath>
#include <cstring>
#include <string>

#include "common/fortran_format.hpp"
#include "console/console.hpp"
#include "geometry/symmetry_matrix.hpp"
#include "records/records.hpp"

namespace qm {

namespace {

constexpr int MAXSTORED = 14;   // entries the search fills per centre
constexpr int MAXSAVED = 100;   // images per centre before the warning
constexpr int NSHIFT = 27;      // shifts -1..1 along three axes
// Images one call can accept: every operator slot, centring vector and shift.
constexpr int MAXCALLIMAGES = MAXSYMOP * MAXLAT * NSHIFT;

// NEW_BOND_SAVE: what the search keeps between calls.
struct NewBondSave {
    int32_t count = 0;        // images saved for the current centre since it started
    int32_t previous = 0;     // centre atom of the previous call
    int32_t block = 0;        // block named in the warning (0: not known)
    bool warned = false;      // the warning for this centre has been given
    int32_t ncall = 0;        // vectors saved by the current call
    float DXSAVE[MAXCALLIMAGES][3] = {};  // centre minus image, fractional, this call
};
NewBondSave NEW_BOND_SAVE;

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
    float image[MAXX + 1][MAXSYMOP * MAXLAT][3] = {};  // (atom, (op-1)*NLAT+lat, axis)
};
ImageCache CACHE;

bool same_bits(const void* a, const void* b, std::size_t n) { return std::memcmp(a, b, n) == 0; }

// Renews the symmetry snapshot when the working tables changed since the last call.
void check_symmetry_snapshot() {
    static_assert(sizeof(CACHE.sym) == sizeof(float) * decltype(SYM)::size());
    static_assert(sizeof(CACHE.trans) == sizeof(float) * decltype(TRANS)::size());
    static_assert(sizeof(CACHE.alat) == sizeof(float) * decltype(ALAT)::size());
    if (CACHE.epoch != 0 && CACHE.nop == NOP && CACHE.nlat == NLAT && CACHE.syminv == SYMINV_STATE &&
        same_bits(CACHE.sym, SYM.data(), sizeof(CACHE.sym)) &&
        same_bits(CACHE.trans, TRANS.data(), sizeof(CACHE.trans)) &&
        same_bits(CACHE.alat, ALAT.data(), sizeof(CACHE.alat)))
        return;
    CACHE.nop = NOP;
    CACHE.nlat = NLAT;
    CACHE.syminv = SYMINV_STATE;
    std::memcpy(CACHE.sym, SYM.data(), sizeof(CACHE.sym));
    std::memcpy(CACHE.trans, TRANS.data(), sizeof(CACHE.trans));
    std::memcpy(CACHE.alat, ALAT.data(), sizeof(CACHE.alat));
    ++CACHE.epoch;
}

// The reduced image of the position X2 under operator op and centring vector lat.
void reduced_image(const float X2[3], int op, int lat, float XD2[3]) {
    float R[9];
    for (int col = 1; col <= 3; ++col)
        for (int row = 1; row <= 3; ++row) R[(row - 1) + (col - 1) * 3] = SYM(row, col, op);
    float XD1[3];
    GMPRD(R, X2, XD1, 3, 3, 1);
    const float T[3] = {TRANS(1, op), TRANS(2, op), TRANS(3, op)};
    GMADD(XD1, T, XD1, 1, 3);
    const float A[3] = {ALAT(1, lat), ALAT(2, lat), ALAT(3, lat)};
    GMADD(XD1, A, XD2, 1, 3);
    for (int k = 0; k < 3; ++k) {
        float whole;
        int32_t code;
        FRACT(XD2[k], whole, code);
    }
}

// The images of atom J for the current snapshot, made when missing.
const float (*images_of(int32_t J))[3] {
    const float X2[3] = {X(1, J), X(2, J), X(3, J)};
    if (CACHE.atom_epoch[J] != CACHE.epoch || !same_bits(CACHE.atom_xyz[J], X2, sizeof(X2))) {
        for (int op = 1; op <= NOP; ++op)
            for (int lat = 1; lat <= NLAT; ++lat)
                reduced_image(X2, op, lat, CACHE.image[J][(op - 1) * NLAT + (lat - 1)]);
        std::memcpy(CACHE.atom_xyz[J], X2, sizeof(X2));
        CACHE.atom_epoch[J] = CACHE.epoch;
    }
    return CACHE.image[J];
}

// The metric of the working cell as VCTMOD reads it, and the per-axis bounds.
struct Metric {
    float len[3];      // CELL(i,1,1)
    float cosang[3];   // CELL(i,2,1)
    bool bounds;       // the form is positive definite: the bounds below hold
    double plane2[3];  // squared spacing of the lattice planes normal to axis i
};

Metric working_metric() {
    Metric m{};
    for (int i = 0; i < 3; ++i) {
        m.len[i] = CELL(i + 1, 1, 1);
        m.cosang[i] = CELL(i + 1, 2, 1);
    }
    // G(j,k) = L_j L_k cos(angle opposite the third axis), exactly the form
    // whose value VCTMOD rounds.
    double L[3] = {m.len[0], m.len[1], m.len[2]};
    double g11 = L[0] * L[0], g22 = L[1] * L[1], g33 = L[2] * L[2];
    double g23 = L[1] * L[2] * static_cast<double>(m.cosang[0]);
    double g13 = L[0] * L[2] * static_cast<double>(m.cosang[1]);
    double g12 = L[0] * L[1] * static_cast<double>(m.cosang[2]);
    double c11 = g22 * g33 - g23 * g23, c22 = g11 * g33 - g13 * g13, c33 = g11 * g22 - g12 * g12;
    double det = g11 * c11 - g12 * (g12 * g33 - g23 * g13) + g13 * (g12 * g23 - g22 * g13);
    m.bounds = std::isfinite(det) && g11 > 0 && c33 > 0 && det > 0 && c11 > 0 && c22 > 0;
    if (m.bounds) {
        // The smallest length of a vector whose component i is t is
        // |t| / sqrt(Ginv(i,i)), Ginv(i,i) = cofactor(i,i) / det.
        m.plane2[0] = det / c11;
        m.plane2[1] = det / c22;
        m.plane2[2] = det / c33;
    }
    return m;
}

// The length of DX in the working cell, summed term by term as VCTMOD does.
inline float metric_length(const Metric& m, const float H[3]) {
    double sum = 0.0;
    constexpr int JJ[3] = {1, 2, 0}, KK[3] = {2, 0, 1};
    for (int i = 0; i < 3; ++i) {
        const int j = JJ[i], k = KK[i];
        const float t1 = H[i] * m.len[i];
        const float sq = t1 * t1;
        sum += static_cast<double>(sq);
        const float t2 = H[j] * H[k] * m.cosang[i] * 2.0f * m.len[j] * m.len[k];
        sum += static_cast<double>(t2);
    }
    return static_cast<float>(std::sqrt(sum));
}

void overflow_warning(int32_t I) {
    std::string text = "MORE THAN 100 BONDS FROM ATOM ";
    const int32_t IB = NEW_BOND_SAVE.block;
    if (IB >= 1 && IB <= MAXBLOCK && I >= 1 && I <= MAXATOM)
        text += DATOM_NAME(IB, I).trimmed();
    else
        text += fmt::I(I, 3);
    text += " IN DATA BLOCK ";
    text += fmt::I(IB, 3);
    text += ": ONLY THE FIRST 14 KEPT";
    WARNING(text);
}

}  // namespace

void NEW_BOND_START(int32_t IB, int32_t I) {
    NEW_BOND_SAVE.count = 0;
    NEW_BOND_SAVE.previous = I;
    NEW_BOND_SAVE.block = IB;
    NEW_BOND_SAVE.warned = false;
}

void NEW_BOND(int32_t I, int32_t J, float DMIN, float DMAX) {
    if (SYMINV_STATE != 1) SYMINV(1);

    NewBondSave& S = NEW_BOND_SAVE;
    if (I != S.previous) {
        S.count = 0;
        S.warned = false;
    }
    S.previous = I;
    S.ncall = 0;

    float X1[3] = {X(1, I), X(2, I), X(3, I)};
    for (float& v : X1) {
        float whole;
        int32_t code;
        FRACT(v, whole, code);
    }

    check_symmetry_snapshot();
    const float (*img)[3] = images_of(J);
    const Metric m = working_metric();

    // Squared length a shift must exceed, by its per-axis bound, to be
    // skipped: the window's end plus a margin above any rounding of the
    // computed length (components of DX lie within -2..2).
    bool prune = m.bounds && std::isfinite(DMAX);
    double limit = 0.0;
    if (prune) {
        const double span = 2.0 * (std::fabs(static_cast<double>(m.len[0])) +
                                   std::fabs(static_cast<double>(m.len[1])) +
                                   std::fabs(static_cast<double>(m.len[2])));
        const double dmax2 = static_cast<double>(DMAX) * static_cast<double>(DMAX);
        limit = (DMAX < 0.0f ? 0.0 : dmax2) * (1.0 + 1.0e-5) + 1.0e-5 * span * span;
        prune = std::isfinite(limit);
    }
    auto outside = [&](float d, int axis) {
        return prune && static_cast<double>(d) * static_cast<double>(d) * m.plane2[axis] > limit;
    };

    const int nlat = NLAT;
    for (int op = 1; op <= NOP; ++op) {
        for (int lat = 1; lat <= nlat; ++lat) {
            const float* XD2 = img[(op - 1) * nlat + (lat - 1)];
            for (int sc = -1; sc <= 1; ++sc) {
                float DX[3];
                DX[2] = X1[2] - (XD2[2] + static_cast<float>(sc));
                if (outside(DX[2], 2)) continue;
                for (int sb = -1; sb <= 1; ++sb) {
                    DX[1] = X1[1] - (XD2[1] + static_cast<float>(sb));
                    if (outside(DX[1], 1)) continue;
                    for (int sa = -1; sa <= 1; ++sa) {
                        DX[0] = X1[0] - (XD2[0] + static_cast<float>(sa));
                        if (outside(DX[0], 0)) continue;
                        const float D = metric_length(m, DX);
                        if (!(DMIN <= D && D <= DMAX)) continue;

                        bool seen = false;
                        for (int k = 0; k < S.ncall && !seen; ++k)
                            seen = std::fabs(S.DXSAVE[k][0] - DX[0]) <= 1.0e-5f &&
                                   std::fabs(S.DXSAVE[k][1] - DX[1]) <= 1.0e-5f &&
                                   std::fabs(S.DXSAVE[k][2] - DX[2]) <= 1.0e-5f;
                        if (seen) continue;

                        ++S.count;
                        if (S.count > MAXSAVED && !S.warned) {
                            S.warned = true;
                            overflow_warning(I);
                        }
                        if (S.ncall < MAXCALLIMAGES) {
                            std::memcpy(S.DXSAVE[S.ncall], DX, sizeof(DX));
                            ++S.ncall;
                        }

                        if (NBONDS(I) >= MAXSTORED) continue;
                        const int n = ++NBONDS(I);
                        BONDS(I, n, 1) = static_cast<float>(J);
                        BONDS(I, n, 2) = D;
                        BONDS(I, n, 3) = 0.0f;
                        BONDS(I, n, 4) = -DX[0];
                        BONDS(I, n, 5) = -DX[1];
                        BONDS(I, n, 6) = -DX[2];
                    }
                }
            }
        }
    }
}

}  // namespace qm
