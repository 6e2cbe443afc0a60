// The angles between the stored bonds of one atom (see angle_store.hpp).
#include "bonds/angle_store.hpp"

#include <algorithm>
#include <cmath>

#include "bonds/arc_cos.hpp"
#include "geometry/metric.hpp"
#include "records/records.hpp"

namespace qm {

ExactForm form_of(const RealCellLength& length) {
    ExactForm f{};
    constexpr int JJ[3] = {1, 2, 0}, KK[3] = {2, 0, 1};
    for (int a = 0; a < 3; ++a) {
        const double L = length.len[a];
        f.g[a][a] = L * L;
        const int j = JJ[a], k = KK[a];
        f.g[j][k] = f.g[k][j] =
            static_cast<double>(length.len[j]) * static_cast<double>(length.len[k]) * length.cosang[a];
    }
    return f;
}

ExactForm form_of_block(int32_t ib) {
    FArray<float, 3, 3> g;
    GET_METRIC(ib, g);
    ExactForm f{};
    for (int j = 0; j < 3; ++j)
        for (int k = 0; k < 3; ++k) f.g[j][k] = g(j + 1, k + 1);
    return f;
}

namespace {

// Beyond this single-precision cosine the law of cosines in floats loses the
// angle (up to a tenth of a degree at 180): the angle is measured again from
// the two bond vectors in doubles.
constexpr float NEAR_LINE = 0.9999f;
// Two bonds closer than the angle of this cosine (0.256 degrees) point the
// same way and form no angle.
constexpr double SAME_WAY = 0.99999;

// The angle in degrees between the fractional bond vectors U and V in the
// form F, in doubles, or 0 when they point the same way (or one is of no
// length).
float exact_angle(const ExactForm& f, const float U[3], const float V[3]) {
    double uv = 0.0, uu = 0.0, vv = 0.0;
    for (int j = 0; j < 3; ++j)
        for (int k = 0; k < 3; ++k) {
            uv += f.g[j][k] * U[j] * V[k];
            uu += f.g[j][k] * U[j] * U[k];
            vv += f.g[j][k] * V[j] * V[k];
        }
    if (!(uu > 0.0 && vv > 0.0)) return 0.0f;
    const double c = std::clamp(uv / std::sqrt(uu * vv), -1.0, 1.0);
    if (c > SAME_WAY) return 0.0f;
    return static_cast<float>(std::acos(c) * (180.0 / 3.14159265358979323846));
}

// Angles between the stored bonds 1..N of atom I of block IB, pairs (k, m)
// in entry order, into DANGLES with DNANGLES the number kept (an angle must
// be above 0). EDGES(np, vx, vy, vz, e2, e) gives, for each of the NP
// differences (vx, vy, vz) of two bond vectors, the squared edge and the
// edge (A); FORM is the cell's metric for the pairs near a line. A computed
// angle has no esd: fields 4 and 6 are 0. The work goes in passes over all
// pairs at once (the differences, the edges, the cosines, then the angles),
// each pair's values formed as a pair at a time would form them.
template <typename Edges>
void store_angles(int32_t ib, int32_t i, int32_t n, Edges edges, const ExactForm& form) {
    constexpr int MAXPAIR = MAXBOND * (MAXBOND - 1) / 2;
    float partner[MAXBOND], d[MAXBOND], dsq[MAXBOND], dtwice[MAXBOND], bx[MAXBOND], by[MAXBOND], bz[MAXBOND];
    uint32_t half[MAXBOND];  // each partner number as the angle record holds it
    int32_t sized[MAXBOND];  // 1: a bond of some length
    bool small = true;  // every partner a small whole number
    for (int32_t k = 0; k < n; ++k) {
        const float* b = DBONDS.entry_or_zero(ib, i, k + 1);
        // Fields 1, 2, 4, 5, 6 (the esd, field 3, is a side field).
        partner[k] = b[0];
        half[k] = AngleRecord::half_of(b[0]);
        small = small && half[k] != AngleRecord::ESCAPE;
        d[k] = b[1];
        dsq[k] = d[k] * d[k];
        dtwice[k] = d[k] + d[k];
        sized[k] = d[k] > 0.0f;
        bx[k] = b[2];
        by[k] = b[3];
        bz[k] = b[4];
    }
    // The pairs (k, m), m after k, with the two bonds' terms of the cosine
    // and the two bonds of each; for each k the run over m is one loop the
    // compiler can run several pairs at a time.
    alignas(16) float vx[MAXPAIR], vy[MAXPAIR], vz[MAXPAIR], e2[MAXPAIR], e[MAXPAIR];
    alignas(16) float sum_sq[MAXPAIR], twice_d[MAXPAIR], c[MAXPAIR];
    alignas(16) uint32_t bonds_of[MAXPAIR];  // the pair's bonds k + 256 m
    alignas(16) int32_t both[MAXPAIR];  // 1: both bonds of some length (a word, as the other arrays)
    int np = 0;
    for (int32_t k = 0; k + 1 < n; ++k) {
        const int32_t run = n - k - 1;
        for (int32_t j = 0; j < run; ++j) {
            const int32_t m = k + 1 + j;
            vx[np + j] = bx[k] - bx[m];
            vy[np + j] = by[k] - by[m];
            vz[np + j] = bz[k] - bz[m];
            sum_sq[np + j] = dsq[k] + dsq[m];
            twice_d[np + j] = dtwice[k] * d[m];
            bonds_of[np + j] = static_cast<uint32_t>(k) | static_cast<uint32_t>(m) << 8;
            both[np + j] = sized[k] & sized[m];
        }
        np += run;
    }
    edges(np, vx, vy, vz, e2, e);
    for (int q = 0; q < np; ++q) c[q] = (sum_sq[q] - e2[q]) / twice_d[q];
    // Both bonds of some length, and a cosine within rounding of [-1, 1].
    // The kept pairs, their cosines packed in place (entry nk is written
    // after entry q is read, and nk is never above q), then turned into
    // their angles; those near a line (nl of them) measured again from
    // their vectors, which keeps a bridge of 179.75 degrees at 179.75, makes
    // a line by symmetry 180 and two bonds pointing the same way no angle.
    int kept[MAXPAIR], near_line[MAXPAIR];
    int nk = 0, nl = 0;
    for (int q = 0; q < np; ++q) {
        const float cq = c[q];
        const int take = both[q] & (std::fabs(cq) < 1.001f);
        kept[nk] = q;
        near_line[nl] = nk;
        c[nk] = std::clamp(cq, -1.0f, 1.0f);
        nl += take & (std::fabs(cq) > NEAR_LINE);
        nk += take;
    }
    float* theta = c;
    arc_cos_in_place(nk, theta);
    for (int j = 0; j < nk; ++j) theta[j] = theta[j] * 45.0f / 0.7853982f;
    for (int l = 0; l < nl; ++l) {
        const int j = near_line[l];
        const uint32_t bonds = bonds_of[kept[j]];
        const uint32_t k = bonds & 255u, m = bonds >> 8;
        const float u[3] = {bx[k], by[k], bz[k]}, v[3] = {bx[m], by[m], bz[m]};
        theta[j] = exact_angle(form, u, v);
    }
    // The angles above 0 in order.
    // Fields 1 and 2 (the outer atoms), 3 and 5; the esds (4 and 6) are 0.
    int32_t na = 0;
    uint32_t outer[MAXANGLE];  // the outer atoms' halves, the first in the low bits
    uint32_t pair[MAXANGLE];   // the angle's bonds, as bonds_of
    float rest[MAXANGLE][2];
    static_assert(MAXPAIR <= MAXANGLE, "room for the angle of every pair of bonds");
    for (int j = 0; j < nk; ++j) {
        // Each entry written, and counted when its angle is above 0.
        const int q = kept[j];
        const uint32_t bonds = bonds_of[q];
        pair[na] = bonds;
        outer[na] = half[bonds & 255u] | half[bonds >> 8] << 16;
        rest[na][0] = theta[j];
        rest[na][1] = e[q];
        na += theta[j] > 0.0f;
    }
    if (small) {
        DANGLES.set_entries_halves(ib, i, na, outer, &rest[0][0]);
    } else {
        for (int a = 0; a < na; ++a) {
            const float fields[4] = {partner[pair[a] & 255u], partner[pair[a] >> 8], rest[a][0], rest[a][1]};
            DANGLES.set_entry(ib, i, a + 1, fields);
        }
    }
    DANGLES.clear_side_entries(ib, i, na);
    DNANGLES(ib, i) = na;
}

}  // namespace

void WORKING_CELL_ANGLES(int32_t ib, int32_t i, const RealCellLength& length, const ExactForm& form) {
    store_angles(
        ib, i, DNBONDS(ib, i),
        [&length](int np, const float* vx, const float* vy, const float* vz, float* e2, float* e) {
            length.many(np, vx, vy, vz, e);
            for (int q = 0; q < np; ++q) e2[q] = e[q] * e[q];
        },
        form);
}

void ANGLE_CALCS(int32_t IB, int32_t I) {
    int32_t n = DNBONDS(IB, I);
    if (n < 0) n = 0;
    if (n > MAXBOND) n = MAXBOND;
    store_angles(
        IB, I, n,
        [IB](int np, const float* vx, const float* vy, const float* vz, float* e2, float* e) {
            for (int q = 0; q < np; ++q) {
                const float v[3] = {vx[q], vy[q], vz[q]};
                e2[q] = SCALAR_METRIC(v, v, IB);
                e[q] = std::sqrt(e2[q]);
            }
        },
        form_of_block(IB));
}

}  // namespace qm
