// The images of the working atoms, the reduced centre and the metric of the
// working cell for the bond search (see bond_images.hpp). Reads X, CELL and
// the working symmetry; writes only the caches of this file.
#include "bonds/bond_images.hpp"

#include <algorithm>
#include <cmath>
#include <utility>
#include <limits>

#include "geometry/symmetry_matrix.hpp"

namespace qm::bondsearch {

ImageCache CACHE;

void check_symmetry_snapshot() {
    static_assert(sizeof(CACHE.sym) == sizeof(float) * decltype(SYM)::size());
    static_assert(sizeof(CACHE.trans) == sizeof(float) * decltype(TRANS)::size());
    static_assert(sizeof(CACHE.alat) == sizeof(float) * decltype(ALAT)::size());
    const int nop = std::clamp(NOP, 0, MAXSYMOP), nlat = std::clamp(NLAT, 0, MAXLAT);
    bool same = CACHE.epoch != 0 && CACHE.nop == nop && CACHE.nlat == nlat && CACHE.syminv == SYMINV_STATE;
    if (same) {
        // SYM(row, col, op), TRANS(axis, op) and ALAT(axis, lat) keep their
        // last index fastest: operator by operator, the bits in which its
        // twelve values differ from the snapshot (a fixed count per operator
        // is one short pass; this runs once per centre searched).
        auto bits = [](float x) {
            uint32_t b;
            std::memcpy(&b, &x, sizeof(b));
            return b;
        };
        const float *sym = SYM.data(), *trans = TRANS.data(), *alat = ALAT.data();
        uint32_t diff = 0;
        for (int op = 0; op < nop; ++op) {
            for (int r = 0; r < 9; ++r) diff |= bits(CACHE.sym[r * MAXSYMOP + op]) ^ bits(sym[r * MAXSYMOP + op]);
            for (int r = 0; r < 3; ++r) diff |= bits(CACHE.trans[r * MAXSYMOP + op]) ^ bits(trans[r * MAXSYMOP + op]);
        }
        for (int lat = 0; lat < nlat; ++lat)
            for (int r = 0; r < 3; ++r) diff |= bits(CACHE.alat[r * MAXLAT + lat]) ^ bits(alat[r * MAXLAT + lat]);
        same = diff == 0;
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

namespace {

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

// With fewer than MINAPART images per atom the duplicate test is kept: its
// scans are short.
constexpr int MINAPART = 4;

// Whether the n images of one atom lie apart (ImageCache::apart). The images
// are sorted by their first coordinate modulo 1, so that only neighbours
// along it (and those across 0 and 1) are compared on all three axes.
bool lie_apart(const float (*img)[MAXSYMOP * MAXLAT], int n) {
    constexpr double TOL = 1.0e-4;
    for (int q = 0; q < n; ++q)
        for (int a = 0; a < 3; ++a)
            if (!(std::fabs(img[a][q]) <= 2.0f)) return false;
    auto off_lattice = [](double x) { return std::fabs(x - std::nearbyint(x)) > TOL; };
    auto close = [&](int p, int q) {
        for (int a = 0; a < 3; ++a)
            if (off_lattice(static_cast<double>(img[a][p]) - static_cast<double>(img[a][q]))) return false;
        return true;
    };
    if (n <= 8) {
        for (int p = 0; p < n; ++p)
            for (int q = p + 1; q < n; ++q)
                if (close(p, q)) return false;
        return true;
    }
    std::pair<double, int> w[MAXSYMOP * MAXLAT];
    for (int q = 0; q < n; ++q) {
        const double x = static_cast<double>(img[0][q]);
        w[q] = {x - std::floor(x), q};
    }
    std::sort(w, w + n);
    for (int i = 0; i < n; ++i) {
        for (int j = i + 1; j < n && w[j].first - w[i].first <= 2.0 * TOL; ++j)
            if (close(w[i].second, w[j].second)) return false;
        // Across 0 and 1.
        for (int j = n - 1; j > i && w[j].first - w[i].first >= 1.0 - 2.0 * TOL; --j)
            if (close(w[i].second, w[j].second)) return false;
    }
    return true;
}

}  // namespace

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
        CACHE.apart[J] = NOP * NLAT >= MINAPART && lie_apart(CACHE.image[J], NOP * NLAT);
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
namespace {
CentreCache CENTRE;
}  // namespace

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

namespace {
Metric METRIC;
}  // namespace

}  // namespace qm::bondsearch

namespace qm {

bool WINDOW_REACH(const double G[3][3], float DMAX, double REACH[3], int32_t N[3]) {
    bool beyond = false;
    const double c11 = G[1][1] * G[2][2] - G[1][2] * G[2][1];
    const double c22 = G[0][0] * G[2][2] - G[0][2] * G[2][0];
    const double c33 = G[0][0] * G[1][1] - G[0][1] * G[1][0];
    const double det = G[0][0] * c11 - G[0][1] * (G[1][0] * G[2][2] - G[1][2] * G[2][0]) +
                       G[0][2] * (G[1][0] * G[2][1] - G[1][1] * G[2][0]);
    const bool definite = std::isfinite(det) && det > 0 && G[0][0] > 0 && c33 > 0 && c11 > 0 && c22 > 0;
    const double cof[3] = {c11, c22, c33};
    for (int i = 0; i < 3; ++i) {
        if (!definite || std::isnan(DMAX)) {
            REACH[i] = std::numeric_limits<double>::infinity();
            N[i] = 1;
            continue;
        }
        // |a*_i| = sqrt(Ginv(i,i)), Ginv(i,i) = cofactor(i,i) / det.
        REACH[i] = std::max(0.0, static_cast<double>(DMAX)) * std::sqrt(cof[i] / det);
        N[i] = REACH[i] < MAXSHIFT ? std::min(MAXSHIFT, static_cast<int32_t>(std::ceil(REACH[i])) + 1) : MAXSHIFT;
        if (!(REACH[i] + 1.0 <= MAXSHIFT)) beyond = true;
    }
    return beyond;
}

}  // namespace qm

namespace qm::bondsearch {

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
    m.floor_made = false;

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
    const double G[3][3] = {{g11, g12, g13}, {g12, g22, g23}, {g13, g23, g33}};
    double exact_reach[3];
    WINDOW_REACH(G, DMAX, exact_reach, m.shifts);
    m.cartesian = false;
    m.near_cells = false;
    m.prune = std::isfinite(det) && g11 > 0 && c33 > 0 && det > 0 && c11 > 0 && c22 > 0 && std::isfinite(DMAX);
    if (!m.prune) return m;
    // The squared end of the window plus a margin above any rounding of the
    // computed length: each term is within a few float roundings of its
    // value, and the components of DX lie within -2..2.
    const double span = 2.0 * (std::fabs(L[0]) + std::fabs(L[1]) + std::fabs(L[2]));
    m.span = span;
    const double dmax2 = DMAX < 0.0f ? 0.0 : static_cast<double>(DMAX) * static_cast<double>(DMAX);
    const double limit = dmax2 * (1.0 + 1.0e-5) + 1.0e-5 * span * span;
    const double cof[3] = {c11, c22, c33};
    for (int i = 0; i < 3; ++i) {
        const double r = std::sqrt(limit * cof[i] / det) * (1.0 + 1.0e-6);
        m.reach[i] = std::nextafter(static_cast<float>(r), std::numeric_limits<float>::infinity());
        if (!std::isfinite(m.reach[i])) m.prune = false;
    }
    // With |DX(i)| at most reach(i) below 1 on every axis, no shift beyond
    // -1..1 reaches the window (centre and image both lie in [0, 1]).
    m.near_cells = m.reach[0] < 1.0f && m.reach[1] < 1.0f && m.reach[2] < 1.0f;
    // The Cartesian frame by the Cholesky factor of the form. Its vectors are
    // made in floats from the reduced ones within a few roundings of the
    // span each: 1.0E-5 of the span on the length holds them all.
    const double r00 = std::sqrt(g11), r01 = g12 / r00, r02 = g13 / r00;
    const double r11 = std::sqrt(g22 - r01 * r01), r12 = (g23 - r01 * r02) / r11;
    const double r22 = std::sqrt(g33 - r02 * r02 - r12 * r12);
    const double reach = std::sqrt(limit) + 1.0e-5 * span;
    const float cart_limit = std::nextafter(static_cast<float>(reach * reach * (1.0 + 1.0e-5)),
                                            std::numeric_limits<float>::infinity());
    m.cartesian = m.prune && r00 > 0 && r11 > 0 && r22 > 0 && std::isfinite(r01 + r02 + r12 + r22) &&
                  std::isfinite(cart_limit);
    const double r[6] = {r00, r01, r02, r11, r12, r22};
    std::memcpy(m.r, r, sizeof(r));
    m.cart_limit = cart_limit;
    return m;
}

namespace {
float cart_floor(const Metric& m, float DMIN) {
    if (!m.cartesian || !(DMIN > 0.0f) || !std::isfinite(DMIN)) return 0.0f;
    // A computed length at DMIN or above: its squared sum at least DMIN^2
    // less the float rounding of the root, the true length t at least what
    // the margins of the upper bound allow below that, and the Cartesian
    // length within 1.0E-5 of the span of t, its float square within 1.0E-5.
    const double span = m.span, dmin = DMIN;
    const double t2 = (dmin * dmin * (1.0 - 1.0e-6) - 1.0e-5 * span * span) / (1.0 + 1.0e-5);
    if (!(t2 > 0.0)) return 0.0f;
    const double e = std::sqrt(t2) - 1.0e-5 * span;
    if (!(e > 0.0)) return 0.0f;
    return std::nextafter(static_cast<float>(e * e * (1.0 - 1.0e-5)), 0.0f);
}
}  // namespace

float cart_floor_of(float DMIN) {
    Metric& m = METRIC;
    if (!m.floor_made || !same_floats(&m.dmin, &DMIN, 1)) {
        m.cart_floor = cart_floor(m, DMIN);
        m.dmin = DMIN;
        m.floor_made = true;
    }
    return m.cart_floor;
}

}  // namespace qm::bondsearch
