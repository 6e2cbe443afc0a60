// The angles between the stored bonds of one atom (see angle_store.hpp).
#include "bonds/angle_store.hpp"

#include <algorithm>
#include <bit>
#include <cmath>

#include "bonds/arc_cos.hpp"
#include "geometry/metric.hpp"
#include "records/records.hpp"

// An AVX form beside the SSE2 one, chosen at run time (g++ and clang++ on
// x86-64).
#if defined(__SSE2__) && defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define QM_AVX_FORM 1
#endif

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

// The NA angles stored for atom I of block IB counted, their esds zero.
inline void end_angles(int32_t ib, int32_t i, int32_t na) {
    DANGLES.clear_side_entries(ib, i, na);
    DNANGLES(ib, i) = na;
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
    end_angles(ib, i, na);
}

// The plain form of WORKING_CELL_ANGLES for the N bonds of atom I of block IB.
void plain_form(int32_t ib, int32_t i, int32_t n, const RealCellLength& length, const ExactForm& form) {
    store_angles(
        ib, i, n,
        [&length](int np, const float* vx, const float* vy, const float* vz, float* e2, float* e) {
            length.many(np, vx, vy, vz, e);
            for (int q = 0; q < np; ++q) e2[q] = e[q] * e[q];
        },
        form);
}

#if defined(__SSE2__)
// One atom's bonds as the lanes forms read them, with room for a group of
// eight read past the last bond (no length there, so no angle).
struct AtomBonds {
    alignas(32) float d[MAXBOND + 7], dsq[MAXBOND + 7], bx[MAXBOND + 7], by[MAXBOND + 7], bz[MAXBOND + 7];
    alignas(32) int32_t sized[MAXBOND + 7];  // all bits set: a bond of some length
    alignas(32) uint32_t half[MAXBOND + 7];  // each partner number as the angle record holds it
    float partner[MAXBOND], dtwice[MAXBOND];
    bool small;  // every partner a small whole number
};
[[gnu::always_inline]] inline void load_bonds(int32_t ib, int32_t i, int32_t n, AtomBonds& B) {
    B.small = true;
    for (int32_t k = 0; k < n; ++k) {
        const float* b = DBONDS.entry_or_zero(ib, i, k + 1);
        B.partner[k] = b[0];
        B.half[k] = AngleRecord::half_of(b[0]);
        B.small = B.small && B.half[k] != AngleRecord::ESCAPE;
        B.d[k] = b[1];
        B.dsq[k] = B.d[k] * B.d[k];
        B.dtwice[k] = B.d[k] + B.d[k];
        B.sized[k] = B.d[k] > 0.0f ? -1 : 0;
        B.bx[k] = b[2];
        B.by[k] = b[3];
        B.bz[k] = b[4];
    }
    for (int32_t k = n; k < n + 7; ++k) {
        B.d[k] = B.dsq[k] = B.bx[k] = B.by[k] = B.bz[k] = 0.0f;
        B.sized[k] = 0;
        B.half[k] = 0;
    }
}
// The kept angles of one atom in order, with room for a group of eight
// written past the last.
struct Kept {
    uint32_t outer[MAXANGLE + 7];  // the outer atoms' halves, the first in the low bits
    uint32_t pair[MAXANGLE + 7];   // the angle's bonds k + 256 m
    float rest[MAXANGLE + 7][2];   // angle and edge
};
// The NA kept angles into the records of atom I of block IB, as store_angles
// writes them.
[[gnu::always_inline]] inline void store_kept(int32_t ib, int32_t i, int32_t na, const AtomBonds& B, const Kept& K) {
    if (B.small) {
        DANGLES.set_entries_halves(ib, i, na, K.outer, &K.rest[0][0]);
    } else {
        for (int a = 0; a < na; ++a) {
            const float fields[4] = {B.partner[K.pair[a] & 255u], B.partner[K.pair[a] >> 8], K.rest[a][0], K.rest[a][1]};
            DANGLES.set_entry(ib, i, a + 1, fields);
        }
    }
    end_angles(ib, i, na);
}

// The bonds of atom I of block IB into B when it has a pair of them; with
// fewer than two bonds it stores that the atom has no angle and returns false.
[[gnu::always_inline]] inline bool load_pairs(int32_t ib, int32_t i, int32_t n, AtomBonds& B) {
    if (n < 2) {
        end_angles(ib, i, 0);
        return false;
    }
    load_bonds(ib, i, n, B);
    return true;
}

// The angles of atom I of block IB as store_angles gives them with the
// lengths of LENGTH, in one pass over the pairs, four at a time (SSE2, which
// every x86-64 has): for each bond k the run of pairs (k, m), m after k, in
// groups of four, each pair's difference, edge (the squared length summed in
// doubles as CELL_NORM2 sums it), cosine, filters and arc cosine formed by
// the same operations in the same order as one pair at a time, and the kept
// angles packed in order straight from the group. Pairs near a line are
// measured again in doubles, one at a time, as store_angles measures them.
// tests/bonds/angle_store_test.cpp holds it against store_angles.
// callgrind, CALC BONDS 0.01-3.0 on 500 x 200, less READ: 1,923 M -> 1,819 M
// instructions (the angle store with its arc cosines 491 M -> 386 M); at
// 1.8-2.2, 609.4 M -> 604.2 M. The arc cosine of the clamped cosines in the
// form for lanes within [-1, 1]: 1,819 M -> 1,809 M; 604.2 M -> 603.2 M.
// Inlined into each of its two forms below.
[[gnu::always_inline]] inline void store_angles_fused(int32_t ib, int32_t i, int32_t n, const RealCellLength& length,
                                                      const ExactForm& form) {
    AtomBonds B;
    if (!load_pairs(ib, i, n, B)) return;
    const float *d = B.d, *dsq = B.dsq, *dtwice = B.dtwice, *bx = B.bx, *by = B.by, *bz = B.bz;
    const int32_t* sized = B.sized;
    const uint32_t* half = B.half;
    // The cell's terms of CELL_NORM2, term i: H[i] LEN[i] squared, and
    // H[j] H[k] COSANG[i] 2 LEN[j] LEN[k] (j, k the other two axes).
    const __m128 len0 = _mm_set1_ps(length.len[0]), len1 = _mm_set1_ps(length.len[1]), len2 = _mm_set1_ps(length.len[2]);
    const __m128 cos0 = _mm_set1_ps(length.cosang[0]), cos1 = _mm_set1_ps(length.cosang[1]),
                 cos2 = _mm_set1_ps(length.cosang[2]), two = _mm_set1_ps(2.0f);
    const __m128 abs_mask = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
    const __m128 limit = _mm_set1_ps(1.001f), near_line = _mm_set1_ps(NEAR_LINE);
    const __m128 minus_one = _mm_set1_ps(-1.0f), one = _mm_set1_ps(1.0f), zero = _mm_setzero_ps();
    const __m128 deg45 = _mm_set1_ps(45.0f), quarter_pi = _mm_set1_ps(0.7853982f);
    const __m128i lane = _mm_set_epi32(3, 2, 1, 0);

    int32_t na = 0;
    Kept K;
    uint32_t* outer = K.outer;
    uint32_t* pair = K.pair;
    float(*rest)[2] = K.rest;
    for (int32_t k = 0; k + 1 < n; ++k) {
        const __m128 xk = _mm_set1_ps(bx[k]), yk = _mm_set1_ps(by[k]), zk = _mm_set1_ps(bz[k]);
        const __m128 dsqk = _mm_set1_ps(dsq[k]), dtwicek = _mm_set1_ps(dtwice[k]);
        const __m128i sizedk = _mm_set1_epi32(sized[k]), halfk = _mm_set1_epi32(static_cast<int32_t>(half[k]));
        for (int32_t m = k + 1; m < n; m += 4) {
            const __m128 hx = _mm_sub_ps(xk, _mm_loadu_ps(bx + m));
            const __m128 hy = _mm_sub_ps(yk, _mm_loadu_ps(by + m));
            const __m128 hz = _mm_sub_ps(zk, _mm_loadu_ps(bz + m));
            // CELL_NORM2: term by term, each rounded in floats, summed in
            // doubles from 0 (two lanes to a double register).
            __m128d lo = _mm_setzero_pd(), hi = _mm_setzero_pd();
#define sum(t) (lo = _mm_add_pd(lo, _mm_cvtps_pd(t)), hi = _mm_add_pd(hi, _mm_cvtps_pd(_mm_movehl_ps((t), (t)))))
            const __m128 t0 = _mm_mul_ps(hx, len0), t1 = _mm_mul_ps(hy, len1), t2 = _mm_mul_ps(hz, len2);
            sum(_mm_mul_ps(t0, t0));
            sum(_mm_mul_ps(_mm_mul_ps(_mm_mul_ps(_mm_mul_ps(_mm_mul_ps(hy, hz), cos0), two), len1), len2));
            sum(_mm_mul_ps(t1, t1));
            sum(_mm_mul_ps(_mm_mul_ps(_mm_mul_ps(_mm_mul_ps(_mm_mul_ps(hz, hx), cos1), two), len2), len0));
            sum(_mm_mul_ps(t2, t2));
            sum(_mm_mul_ps(_mm_mul_ps(_mm_mul_ps(_mm_mul_ps(_mm_mul_ps(hx, hy), cos2), two), len0), len1));
#undef sum
            const __m128 e = _mm_movelh_ps(_mm_cvtpd_ps(_mm_sqrt_pd(lo)), _mm_cvtpd_ps(_mm_sqrt_pd(hi)));
            const __m128 c = _mm_div_ps(_mm_sub_ps(_mm_add_ps(dsqk, _mm_loadu_ps(dsq + m)), _mm_mul_ps(e, e)),
                                        _mm_mul_ps(dtwicek, _mm_loadu_ps(d + m)));
            const __m128 ac = _mm_and_ps(c, abs_mask);
            // Pairs of bonds of some length (the lanes past the last bond
            // have none) with a cosine within rounding of [-1, 1].
            const __m128 both = _mm_castsi128_ps(_mm_and_si128(sizedk, _mm_loadu_si128(reinterpret_cast<const __m128i*>(sized + m))));
            const __m128 take = _mm_and_ps(both, _mm_cmplt_ps(ac, limit));
            // In [-1, 1], a NaN included (max gives -1 for it).
            const __m128 clamped = _mm_min_ps(_mm_max_ps(c, minus_one), one);
            __m128 theta = _mm_div_ps(_mm_mul_ps(arc_cos4_in_range(clamped), deg45), quarter_pi);
            alignas(16) float th[4], ed[4];
            int near = _mm_movemask_ps(_mm_and_ps(take, _mm_cmpgt_ps(ac, near_line)));
            if (near != 0) {
                _mm_store_ps(th, theta);
                for (; near != 0; near &= near - 1) {
                    const int l = std::countr_zero(static_cast<unsigned>(near));
                    const float u[3] = {bx[k], by[k], bz[k]}, v[3] = {bx[m + l], by[m + l], bz[m + l]};
                    th[l] = exact_angle(form, u, v);
                }
                theta = _mm_load_ps(th);
            }
            // The lanes kept (angle above 0) in order: when they are the
            // first lanes of the group, as a rule, all four are written and
            // those kept counted; otherwise each lane is written and counted
            // when kept.
            const int keep = _mm_movemask_ps(_mm_and_ps(take, _mm_cmpgt_ps(theta, zero)));
            if (keep == 0) continue;
            const __m128i ou = _mm_or_si128(halfk, _mm_slli_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(half + m)), 16));
            const __m128i pa = _mm_or_si128(_mm_set1_epi32(k), _mm_slli_epi32(_mm_add_epi32(_mm_set1_epi32(m), lane), 8));
            if ((keep & (keep + 1)) == 0) {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(outer + na), ou);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(pair + na), pa);
                _mm_storeu_ps(&rest[na][0], _mm_unpacklo_ps(theta, e));
                _mm_storeu_ps(&rest[na + 2][0], _mm_unpackhi_ps(theta, e));
                na += std::bit_width(static_cast<unsigned>(keep));
                continue;
            }
            alignas(16) uint32_t o4[4], p4[4];
            _mm_store_ps(th, theta);
            _mm_store_ps(ed, e);
            _mm_store_si128(reinterpret_cast<__m128i*>(o4), ou);
            _mm_store_si128(reinterpret_cast<__m128i*>(p4), pa);
            for (int l = 0; l < 4; ++l) {
                outer[na] = o4[l];
                pair[na] = p4[l];
                rest[na][0] = th[l];
                rest[na][1] = ed[l];
                na += (keep >> l) & 1;
            }
        }
    }
    store_kept(ib, i, na, B, K);
}

// The two forms: the SSE2 encoding, and the same operations in the AVX
// encoding (three operands, so no copies of registers) where the processor
// has AVX, chosen at run time; the lanes and results are the same.
// callgrind, CALC BONDS 0.01-3.0 on 500 x 200, less READ: 1,774 M -> 1,723 M
// instructions (AVX); at 1.8-2.2, 602.9 M -> 601.1 M.
void fused_sse2(int32_t ib, int32_t i, int32_t n, const RealCellLength& length, const ExactForm& form) {
    store_angles_fused(ib, i, n, length, form);
}
#if defined(QM_AVX_FORM)
__attribute__((target("avx"))) void fused_avx(int32_t ib, int32_t i, int32_t n, const RealCellLength& length,
                                              const ExactForm& form) {
    store_angles_fused(ib, i, n, length, form);
}
#endif
#endif

#if defined(QM_AVX_FORM) && defined(QM_ARC_COS8)
// The pairs (k, m) of the bonds of an atom with N bonds, in entry order,
// from FIRST[N] to FIRST[N + 1] in whole groups of eight, the last group
// filled up with the pair (15, 15) of the lane past every bond (no length
// there, so no angle).
constexpr int pair_groups(int n) { return (n * (n - 1) / 2 + 7) / 8; }
constexpr int all_pair_groups() {
    int t = 0;
    for (int n = 0; n <= MAXBOND; ++n) t += pair_groups(n);
    return t;
}
struct PairTable {
    static constexpr int PAD = 15;
    static constexpr int groups(int n) { return pair_groups(n); }
    uint8_t k[8 * all_pair_groups()], m[8 * all_pair_groups()];
    int16_t first[MAXBOND + 2];
};
static_assert(MAXBOND <= PairTable::PAD, "a lane past every bond among sixteen");
constexpr PairTable make_pair_table() {
    PairTable t{};
    int at = 0;
    for (int n = 0; n <= MAXBOND; ++n) {
        t.first[n] = static_cast<int16_t>(at);
        const int end = at + 8 * PairTable::groups(n);
        for (int a = 0; a + 1 < n; ++a)
            for (int b = a + 1; b < n; ++b, ++at) t.k[at] = static_cast<uint8_t>(a), t.m[at] = static_cast<uint8_t>(b);
        for (; at < end; ++at) t.k[at] = t.m[at] = PairTable::PAD;
    }
    t.first[MAXBOND + 1] = static_cast<int16_t>(at);
    return t;
}
constexpr PairTable PAIRS = make_pair_table();

// For each mask of eight lanes, the lanes set in order (then lane 0): the
// permutation that packs the kept lanes of a group to its front; and the
// same for eight 16-bit words, as the bytes a byte shuffle takes.
struct PackTable {
    uint8_t lane[256][8];
    alignas(16) uint8_t word_bytes[256][16];
};
constexpr PackTable make_pack_table() {
    PackTable t{};
    for (int mask = 0; mask < 256; ++mask)
        for (int l = 0, at = 0; l < 8; ++l)
            if ((mask >> l) & 1) {
                t.lane[mask][at] = static_cast<uint8_t>(l);
                t.word_bytes[mask][2 * at] = static_cast<uint8_t>(2 * l);
                t.word_bytes[mask][2 * at + 1] = static_cast<uint8_t>(2 * l + 1);
                ++at;
            }
    return t;
}
constexpr PackTable PACK = make_pack_table();

// The same angles in groups of eight pairs, with the AVX2 instructions
// (where the processor has them): the pairs of all bonds one list in entry
// order (PAIRS), so the groups are full, each pair's bonds taken from the
// sixteen lanes of each field by its bond numbers; each pair's values formed
// by the same operations in the same order as in store_angles_fused (the
// squared edge's doubles four lanes to a register, its first term taken as
// it is: it is never a negative zero, so adding it to 0 changes nothing).
// The bonds are read from the run of DBONDS at once, the kept lanes packed
// to the front of each group and the angles' columns copied into DANGLES
// once. An atom with a partner the angle record cannot hold as a half (no
// whole number from 0 to 254), or whose bond run is shorter than its count,
// takes the plain form.
// callgrind, CALC BONDS 0.01-3.0 on 500 x 200, less READ: 1,665 M -> 1,606 M
// instructions with the runs of pairs of one bond (at 1.8-2.2, 598.7 M the
// same); one list of pairs, 1,476.5 M -> 1,354.7 M (the angle store 250.9 M
// -> 122.0 M, and 4.8 M of copies of its columns); at 1.8-2.2, 471.5 M ->
// 460.7 M (49.2 M -> 36.0 M and 1.6 M). The bonds copied into columns
// rather than gathered, and the groups taken in two passes (edges and
// cosines, then angles): 118.4 M -> 133.0 M instructions, but CPU time of
// READ + CALC BONDS 0.01-3.0 0.338 s -> 0.329 s (medians of 15 runs; perf:
// this function from 1.13 to 0.88 times the time of the hull), since the
// processor no longer waits on each group's chain of roots and divisions
// or on the gathers.
__attribute__((target("avx2"))) void fused_avx2(int32_t ib, int32_t i, int32_t n, const RealCellLength& length,
                                               const ExactForm& form) {
    if (n < 2) {
        end_angles(ib, i, 0);
        return;
    }
    const float* run = DBONDS.run_or_null(ib, i, n);
    if (run == nullptr) {
        plain_form(ib, i, n, length, form);
        return;
    }
    // Fields 1, 2, 4, 5, 6 of bonds 0..15 (none past N), eight to a register.
    constexpr int F = BondRecord::FIELDS;
    static_assert(F == 5, "partner, length and vector as entry() lays them out");
    // The fields laid out as columns by plain copies, which cost less time
    // than ten gathers.
    alignas(32) float col[F][16];
    for (int f = 0; f < F; ++f) _mm256_store_ps(&col[f][0], _mm256_setzero_ps()), _mm256_store_ps(&col[f][8], _mm256_setzero_ps());
    for (int b = 0; b < n; ++b)
        for (int f = 0; f < F; ++f) col[f][b] = run[b * F + f];
    const __m256 zero = _mm256_setzero_ps();
#define field(f, h) _mm256_load_ps(&col[f][8 * (h)])
    const __m256 P0 = field(0, 0), P1 = field(0, 1);
    const __m256 D[2] = {field(1, 0), field(1, 1)};
    const __m256 X[2] = {field(2, 0), field(2, 1)};
    const __m256 Y[2] = {field(3, 0), field(3, 1)};
    const __m256 Z[2] = {field(4, 0), field(4, 1)};
#undef field
    // The partners as halves (AngleRecord::half_of): whole numbers from 0
    // to 254, not a negative zero.
    const __m256 top = _mm256_set1_ps(254.0f);
    const __m256i H0 = _mm256_cvttps_epi32(P0), H1 = _mm256_cvttps_epi32(P1);
#define whole(p, h)                                                                                      \
    _mm256_and_ps(_mm256_and_ps(_mm256_cmp_ps(p, zero, _CMP_GE_OQ), _mm256_cmp_ps(p, top, _CMP_LE_OQ)), \
                  _mm256_cmp_ps(_mm256_cvtepi32_ps(h), p, _CMP_EQ_OQ))
    if (_mm256_movemask_ps(_mm256_and_ps(whole(P0, H0), whole(P1, H1))) != 0xff ||
        _mm256_movemask_ps(_mm256_or_ps(P0, P1)) != 0) {
        plain_form(ib, i, n, length, form);
        return;
    }
#undef whole
    static_assert(AngleRecord::ESCAPE == 0xffu, "halves of a byte");
    // The sixteen halves as bytes, in bond order.
    const __m128i halves = _mm_packus_epi16(
        _mm_packus_epi32(_mm256_castsi256_si128(H0), _mm256_extracti128_si256(H0, 1)),
        _mm_packus_epi32(_mm256_castsi256_si128(H1), _mm256_extracti128_si256(H1, 1)));
    const float *bx = col[2], *by = col[3], *bz = col[4];

    const __m256 len0 = _mm256_set1_ps(length.len[0]), len1 = _mm256_set1_ps(length.len[1]),
                 len2 = _mm256_set1_ps(length.len[2]);
    const __m256 cos0 = _mm256_set1_ps(length.cosang[0]), cos1 = _mm256_set1_ps(length.cosang[1]),
                 cos2 = _mm256_set1_ps(length.cosang[2]), two = _mm256_set1_ps(2.0f);
    const __m256 abs_mask = _mm256_castsi256_ps(_mm256_set1_epi32(0x7fffffff));
    const __m256 limit = _mm256_set1_ps(1.001f), near_line = _mm256_set1_ps(NEAR_LINE);
    const __m256 minus_one = _mm256_set1_ps(-1.0f), one = _mm256_set1_ps(1.0f);
    const __m256 deg45 = _mm256_set1_ps(45.0f), quarter_pi = _mm256_set1_ps(0.7853982f);
    // Two passes over the groups, each short enough that the processor
    // works on several groups at once: the edges and cosines of every
    // group, then the angles, packed.
    constexpr int ROOM = 8 * PairTable::groups(MAXBOND);
    static_assert(ROOM <= MAXANGLE + 8, "room for every group");
    const int groups = PairTable::groups(n);
    const uint8_t* const pk0 = PAIRS.k + PAIRS.first[n];
    const uint8_t* const pm0 = PAIRS.m + PAIRS.first[n];
    alignas(32) float edge_all[ROOM], cos_all[ROOM], take_all[ROOM];
    alignas(16) uint16_t outer_all[ROOM];
    for (int g = 0; g < groups; ++g) {
        const uint8_t* const pk = pk0 + 8 * g;
        const uint8_t* const pm = pm0 + 8 * g;
        // Field values of each lane's bonds k and m: the bond number's low
        // three bits pick the lane, its fourth bit the register.
        const __m128i k8 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(pk));
        const __m128i m8 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(pm));
        const __m256i ik = _mm256_cvtepu8_epi32(k8), im = _mm256_cvtepu8_epi32(m8);
        const __m256 sk = _mm256_castsi256_ps(_mm256_slli_epi32(ik, 28)), sm = _mm256_castsi256_ps(_mm256_slli_epi32(im, 28));
#define pick(R, i, s) _mm256_blendv_ps(_mm256_permutevar8x32_ps(R[0], i), _mm256_permutevar8x32_ps(R[1], i), s)
        const __m256 hx = _mm256_sub_ps(pick(X, ik, sk), pick(X, im, sm));
        const __m256 hy = _mm256_sub_ps(pick(Y, ik, sk), pick(Y, im, sm));
        const __m256 hz = _mm256_sub_ps(pick(Z, ik, sk), pick(Z, im, sm));
        const __m256 dk = pick(D, ik, sk), dm = pick(D, im, sm);
        // The halves of bonds k and m as one 16-bit word each (k's the low byte).
        _mm_store_si128(reinterpret_cast<__m128i*>(outer_all + 8 * g), _mm_shuffle_epi8(halves, _mm_unpacklo_epi8(k8, m8)));
#undef pick
#define sum(t)                                                         \
    (lo = _mm256_add_pd(lo, _mm256_cvtps_pd(_mm256_castps256_ps128(t))), \
     hi = _mm256_add_pd(hi, _mm256_cvtps_pd(_mm256_extractf128_ps((t), 1))))
        const __m256 t0 = _mm256_mul_ps(hx, len0), t1 = _mm256_mul_ps(hy, len1), t2 = _mm256_mul_ps(hz, len2);
        const __m256 s0 = _mm256_mul_ps(t0, t0);
        __m256d lo = _mm256_cvtps_pd(_mm256_castps256_ps128(s0)), hi = _mm256_cvtps_pd(_mm256_extractf128_ps(s0, 1));
        sum(_mm256_mul_ps(_mm256_mul_ps(_mm256_mul_ps(_mm256_mul_ps(_mm256_mul_ps(hy, hz), cos0), two), len1), len2));
        sum(_mm256_mul_ps(t1, t1));
        sum(_mm256_mul_ps(_mm256_mul_ps(_mm256_mul_ps(_mm256_mul_ps(_mm256_mul_ps(hz, hx), cos1), two), len2), len0));
        sum(_mm256_mul_ps(t2, t2));
        sum(_mm256_mul_ps(_mm256_mul_ps(_mm256_mul_ps(_mm256_mul_ps(_mm256_mul_ps(hx, hy), cos2), two), len0), len1));
#undef sum
        const __m256 e = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm256_cvtpd_ps(_mm256_sqrt_pd(lo))),
                                              _mm256_cvtpd_ps(_mm256_sqrt_pd(hi)), 1);
        const __m256 c = _mm256_div_ps(_mm256_sub_ps(_mm256_add_ps(_mm256_mul_ps(dk, dk), _mm256_mul_ps(dm, dm)), _mm256_mul_ps(e, e)),
                                       _mm256_mul_ps(_mm256_add_ps(dk, dk), dm));
        const __m256 both = _mm256_and_ps(_mm256_cmp_ps(dk, zero, _CMP_GT_OQ), _mm256_cmp_ps(dm, zero, _CMP_GT_OQ));
        _mm256_store_ps(edge_all + 8 * g, e);
        _mm256_store_ps(cos_all + 8 * g, c);
        _mm256_store_ps(take_all + 8 * g, both);
    }
    // The kept angles' columns, with room for a group written past the last.
    alignas(32) float theta_of[MAXANGLE + 8], edge_of[MAXANGLE + 8];
    alignas(16) uint16_t outer_of[MAXANGLE + 8];
    int32_t na = 0;
    for (int g = 0; g < groups; ++g) {
        const __m256 c = _mm256_load_ps(cos_all + 8 * g);
        const __m256 ac = _mm256_and_ps(c, abs_mask);
        const __m256 take = _mm256_and_ps(_mm256_load_ps(take_all + 8 * g), _mm256_cmp_ps(ac, limit, _CMP_LT_OQ));
        const __m256 clamped = _mm256_min_ps(_mm256_max_ps(c, minus_one), one);
        __m256 theta = _mm256_div_ps(_mm256_mul_ps(arc_cos8_in_range(clamped), deg45), quarter_pi);
        int near = _mm256_movemask_ps(_mm256_and_ps(take, _mm256_cmp_ps(ac, near_line, _CMP_GT_OQ)));
        if (near != 0) {
            alignas(32) float th[8];
            _mm256_store_ps(th, theta);
            for (; near != 0; near &= near - 1) {
                const int l = __builtin_ctz(static_cast<unsigned>(near));
                const int k = pk0[8 * g + l], m = pm0[8 * g + l];
                const float u[3] = {bx[k], by[k], bz[k]}, v[3] = {bx[m], by[m], bz[m]};
                th[l] = exact_angle(form, u, v);
            }
            theta = _mm256_load_ps(th);
        }
        // The kept lanes (angle above 0) packed to the front, in order.
        const int keep = _mm256_movemask_ps(_mm256_and_ps(take, _mm256_cmp_ps(theta, zero, _CMP_GT_OQ)));
        const __m256i to = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(PACK.lane[keep])));
        _mm256_storeu_ps(theta_of + na, _mm256_permutevar8x32_ps(theta, to));
        _mm256_storeu_ps(edge_of + na, _mm256_permutevar8x32_ps(_mm256_load_ps(edge_all + 8 * g), to));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(outer_of + na),
                         _mm_shuffle_epi8(_mm_load_si128(reinterpret_cast<const __m128i*>(outer_all + 8 * g)),
                                          _mm_load_si128(reinterpret_cast<const __m128i*>(PACK.word_bytes[keep]))));
        na += __builtin_popcount(static_cast<unsigned>(keep));
    }
    const float* const columns[2] = {theta_of, edge_of};
    DANGLES.set_entries_columns(ib, i, na, outer_of, columns);
    end_angles(ib, i, na);
}
#endif

// The bond count of atom I of block IB, as the angle store takes it.
int32_t bonds_of_atom(int32_t ib, int32_t i) {
    int32_t n = DNBONDS(ib, i);
    if (n < 0) n = 0;
    if (n > MAXBOND) n = MAXBOND;
    return n;
}

}  // namespace

bool WORKING_CELL_ANGLES_FORM(int32_t ib, int32_t i, const RealCellLength& length, const ExactForm& form, int which) {
#if defined(__SSE2__)
    if (which == 0) {
        fused_sse2(ib, i, bonds_of_atom(ib, i), length, form);
        return true;
    }
#if defined(QM_AVX_FORM)
    if (which == 1 && __builtin_cpu_supports("avx")) {
        fused_avx(ib, i, bonds_of_atom(ib, i), length, form);
        return true;
    }
#if defined(QM_ARC_COS8)
    if (which == 2 && __builtin_cpu_supports("avx2")) {
        fused_avx2(ib, i, bonds_of_atom(ib, i), length, form);
        return true;
    }
#endif
#endif
#endif
    (void)ib, (void)i, (void)length, (void)form, (void)which;
    return false;
}

void WORKING_CELL_ANGLES(int32_t ib, int32_t i, const RealCellLength& length, const ExactForm& form) {
#if defined(__SSE2__)
#if defined(QM_AVX_FORM)
    // The form the processor takes (AVX2, AVX, or neither), found once.
#if defined(QM_ARC_COS8)
    static const int lanes = __builtin_cpu_supports("avx2") ? 2 : __builtin_cpu_supports("avx") ? 1 : 0;
#else
    static const int lanes = __builtin_cpu_supports("avx") ? 1 : 0;
#endif
    if (lanes == 2) {
#if defined(QM_ARC_COS8)
        fused_avx2(ib, i, bonds_of_atom(ib, i), length, form);
#endif
        return;
    }
    if (lanes == 1) {
        fused_avx(ib, i, bonds_of_atom(ib, i), length, form);
        return;
    }
#endif
    fused_sse2(ib, i, bonds_of_atom(ib, i), length, form);
#else
    WORKING_CELL_ANGLES_PLAIN(ib, i, length, form);
#endif
}

void WORKING_CELL_ANGLES_PLAIN(int32_t ib, int32_t i, const RealCellLength& length, const ExactForm& form) {
    plain_form(ib, i, DNBONDS(ib, i), length, form);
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
