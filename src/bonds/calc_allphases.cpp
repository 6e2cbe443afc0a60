// The bonds, angles and polyhedra of CALC BONDS and CALC POLY over all
// blocks (see calc_allphases.hpp).
#include "bonds/calc_allphases.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "bonds/bond_search.hpp"
#include "bonds/overflow_warning.hpp"
#include "bonds/polyhedra.hpp"
#include "common/arc_cos.hpp"
#include "common/fortran_format.hpp"
#include "console/console.hpp"
#include "geometry/atom_lookup.hpp"
#include "geometry/frames.hpp"
#include "geometry/metric.hpp"
#include "geometry/symmetry_matrix.hpp"
#include "geometry/symop_iterator.hpp"
#include "geometry/working_cell.hpp"
#include "records/records.hpp"
#include "symmetry/transfer.hpp"

namespace qm {

namespace {

// An integer as text, without leading blanks.
std::string int_text(int32_t v) {
    std::string s = fmt::I(v, 11);
    return s.substr(s.find_first_not_of(' '));
}

// The metric form of a cell in doubles, G(j,k) the scalar product of axes j
// and k (A^2), for the angles near 0 and 180 degrees.
struct ExactForm {
    double g[3][3];
};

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

// Atoms of the blocks in the store.
int64_t store_atoms() {
    int64_t n = 0;
    for (int32_t ib = 1; ib <= NBLOCK; ++ib) n += DNATOM(ib);
    return n;
}

// True when the bond window reaches, in block IB's cell, beyond the cell
// shifts the searches take.
bool window_beyond_shifts(int32_t ib) {
    const ExactForm f = form_of_block(ib);
    double reach[3];
    int32_t n[3];
    return WINDOW_REACH(f.g, BONDMAX, reach, n);
}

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

// Bonds of atom I of block IB, whose cell, atoms and symmetry are in the
// working tables.
void bond_one_atom(int32_t ib, int32_t i, Overflow& overflow) {
    // Search over every partner in use, the centre itself included; of
    // coincident images the earlier stays, and of the rest the nearest 14.
    NEW_BOND_START(ib, i);
    NBONDS(i) = 0;
    NEW_BONDS_ALL(i, DNATOM(ib), BONDMIN, BONDMAX);
    constexpr int32_t KEEP = 14;
    if (NEAREST_DISTINCT_BONDS(i, KEEP) > KEEP) count_overflow(overflow, ib, i, DATOM_NAME(ib, i).trimmed());
    const int32_t n = NBONDS(i);
    // The main fields 1, 2, 4, 5, 6 as entry() lays them out; the esd (field
    // 3, a side field) by itself, which takes no memory for a zero.
    float* stored = n > 0 ? DBONDS.entries(ib, i, n) : nullptr;
    for (int32_t k = 1; k <= n; ++k, stored += BondRecord::FIELDS) {
        stored[0] = BONDS(i, k, 1);
        stored[1] = BONDS(i, k, 2);
        for (int f = 4; f <= 6; ++f) stored[f - 2] = BONDS(i, k, f);
    }
    for (int32_t k = 1; k <= n; ++k) DBONDS(ib, i, k, 3) = BONDS(i, k, 3);
    DNBONDS(ib, i) = n;
}

// Angles between the stored bonds of atom I of block IB, with the edge
// between the ligands measured in the working cell.
void angles_of_atom(int32_t ib, int32_t i, const RealCellLength& length, const ExactForm& form) {
    store_angles(
        ib, i, DNBONDS(ib, i),
        [&length](int np, const float* vx, const float* vy, const float* vz, float* e2, float* e) {
            length.many(np, vx, vy, vz, e);
            for (int q = 0; q < np; ++q) e2[q] = e[q] * e[q];
        },
        form);
}

// The polyhedron of atom I of block IB, around the reduced centre its bond
// vectors start from.
void polyhedron_of_atom(int32_t ib, int32_t i) {
    CLEAR_POLYHEDRON_RESULTS(ib, i);
    for (int c = 1; c <= 3; ++c) {
        float x = X(c, i), whole = 0.0f;
        int32_t side = 0;
        FRACT(x, whole, side);
        POLYHEDRON(ib, i, 6 + c) = x;
    }
    POLYHEDRA_CALCS(ib, i);
}

}  // namespace

void BONDS_ALLPHASES() {
    expect_bond_records(store_atoms());
    Overflow overflow;
    ShiftLimit shift_limit;
    IMAGE_LIMIT_START();
    for (int32_t ib = 1; ib <= NBLOCK; ++ib) {
        int32_t ierr = 0;
        LOAD_WORKING_CELL(ib, ierr);
        if (ierr != 0) {
            WARN_IMPOSSIBLE_CELL(ib);
            continue;
        }
        if (window_beyond_shifts(ib)) count_shift_limit(shift_limit, ib);
        TRANSFER_SYM_TO_CCSL(ib);
        NEW_BOND_INDEX(DNATOM(ib), BONDMAX);
        // Each stage over the whole block in turn (the bonds, then the
        // angles, then the polyhedra): each atom's results depend on its own
        // bonds only, and each stage's code and tables stay at hand.
        const int32_t natom = DNATOM(ib);
        for (int32_t i = 1; i <= natom; ++i)
            if (DATOM_USE(i) != 0) bond_one_atom(ib, i, overflow);
        const RealCellLength length;
        const ExactForm form = form_of(length);
        for (int32_t i = 1; i <= natom; ++i)
            if (DATOM_USE(i) != 0) angles_of_atom(ib, i, length, form);
        for (int32_t i = 1; i <= natom; ++i)
            if (DATOM_USE(i) != 0) polyhedron_of_atom(ib, i);
    }
    warn_shift_limit(shift_limit);
    IMAGE_LIMIT_WARNING();
    warn_overflow(overflow, 14, "BONDS", 14);
}

float DISTANCE(const float A[3], const float B[3], int32_t IB) {
    float d[3];
    for (int k = 0; k < 3; ++k) d[k] = B[k] - A[k];
    float d2 = SCALAR_METRIC(d, d, IB);
    if (d2 < 0.001f) return 0.0f;
    return std::sqrt(d2);
}

void REMOVE_DUPLICATES(ShellPositions& SOURCE, int32_t N, int32_t& NPOS) {
    int32_t kept = 0;
    for (int32_t m = 1; m <= NPOS; ++m) {
        bool repeated = false;
        for (int32_t k = 1; k <= kept && !repeated; ++k) {
            float d[3];
            for (int c = 1; c <= 3; ++c) d[c - 1] = SOURCE(c, m) - SOURCE(c, k);
            repeated = OLENGTH(d) < 0.001f;
        }
        if (repeated) continue;
        ++kept;
        for (int c = 1; c <= 3; ++c) SOURCE(c, kept) = SOURCE(c, m);
    }
    for (int32_t m = kept + 1; m <= N; ++m)
        for (int c = 1; c <= 3; ++c) SOURCE(c, m) = 0.0f;
    NPOS = kept;
}

// CALC POLY's shell search. The bond rule is also written in the literal
// and indexed searches of CALC BONDS (bond_search_literal.cpp,
// bond_search_indexed.cpp); a change to one is a change to all three.
void FIND_BONDS(int32_t IB, int32_t I, ShellPositions& COORD, int32_t& NCOORD, float* DIST) {
    NCOORD = 0;
    // The centre reduced into the cell (R) and its whole-cell part (S): the
    // images are measured from R and stored translated back by S.
    float xyzcen[3], whole[3];
    GET_ATOMXYZ(IB, I, xyzcen);
    for (int k = 0; k < 3; ++k) {
        int32_t side = 0;
        FRACT(xyzcen[k], whole[k], side);
    }
    // The cell shifts the window needs along each axis; a shift beyond -1..1
    // is measured only when the image's component along that axis can lie
    // within the window's reach (a margin well above rounding).
    double reach[3];
    int32_t nshift[3];
    {
        FArray<float, 3, 3> g;
        GET_METRIC(IB, g);
        double G[3][3];
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) G[r][c] = g(r + 1, c + 1);
        WINDOW_REACH(G, BONDMAX, reach, nshift);
    }
    auto within = [&reach](int axis, float component, int shift) {
        return std::abs(shift) <= 1 || std::fabs(static_cast<double>(component)) <= reach[axis] * (1.0 + 1.0e-3) + 1.0e-3;
    };
    bool full = false;
    for (int32_t j = 1; j <= DNATOM(IB) && !full; ++j) {
        if (j == I) continue;
        float xyzin[3];
        GET_ATOMXYZ(IB, j, xyzin);
        SymOp op;
        int32_t iend = 0;
        GETSYMOP(IB, 0, iend, op);
        do {
            GETSYMOP(IB, 1, iend, op);
            if (full) continue;  // runs the iteration to its end mark
            float xyzout[3];
            SYM_XYZ(op, xyzin, xyzout);
            // The shifts -1..1 first, then the further ones (the shell ends
            // at its 21st position, and the nearer images lie among the first).
            for (int pass = 0; pass < 2; ++pass)
            for (int la = -nshift[0]; la <= nshift[0] && !full; ++la) {
                if (!within(0, xyzout[0] + static_cast<float>(la) - xyzcen[0], la)) continue;
                for (int lb = -nshift[1]; lb <= nshift[1] && !full; ++lb) {
                    if (!within(1, xyzout[1] + static_cast<float>(lb) - xyzcen[1], lb)) continue;
                    for (int lc = -nshift[2]; lc <= nshift[2] && !full; ++lc) {
                        if (!within(2, xyzout[2] + static_cast<float>(lc) - xyzcen[2], lc)) continue;
                        const bool near = std::abs(la) <= 1 && std::abs(lb) <= 1 && std::abs(lc) <= 1;
                        if (near != (pass == 0)) continue;
                        const float lv[3] = {static_cast<float>(la), static_cast<float>(lb),
                                             static_cast<float>(lc)};
                        float dxyz[3], pos[3];
                        for (int k = 0; k < 3; ++k) dxyz[k] = xyzout[k] + lv[k] - xyzcen[k];
                        const float d = std::sqrt(SCALAR_METRIC(dxyz, dxyz, IB));
                        if (!(BONDMIN <= d && d <= BONDMAX)) continue;
                        for (int k = 0; k < 3; ++k) pos[k] = xyzout[k] + lv[k] + whole[k];
                        // A position already in the shell is not counted again.
                        bool repeated = false;
                        for (int32_t m = 1; m <= NCOORD && !repeated; ++m) {
                            float diff[3];
                            for (int k = 0; k < 3; ++k) diff[k] = pos[k] - COORD(k + 1, m);
                            repeated = OLENGTH(diff) < 0.001f;
                        }
                        if (repeated) continue;
                        if (NCOORD + 1 > MAXSHELL) {
                            full = true;
                            continue;
                        }
                        ++NCOORD;
                        for (int k = 0; k < 3; ++k) COORD(k + 1, NCOORD) = pos[k];
                        if (DIST) DIST[NCOORD - 1] = d;
                    }
                }
            }
        } while (iend == 0);
    }
    REMOVE_DUPLICATES(COORD, MAXSHELL, NCOORD);
}

void KEEP_NEAREST_SHELL(ShellPositions& COORD, float DIST[], int32_t& NCOORD, int32_t KEEP) {
    if (NCOORD <= KEEP) return;
    static std::vector<int32_t> kept;
    NEAREST_LENGTHS(DIST, NCOORD, KEEP, kept);
    int32_t n = 0;
    for (int32_t m : kept) {
        for (int c = 1; c <= 3; ++c) COORD(c, n + 1) = COORD(c, m + 1);
        DIST[n] = DIST[m];
        ++n;
    }
    NCOORD = n;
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

namespace {

// Reference centre that claimed each atom of each block in this run of
// CALC POLY (0: none).
FArray<int32_t, MAXBLOCK, MAXATOM> g_claimed_by;

// Warnings of two centres on one atom, given after the computation in the
// order of reference centre, then block.
struct Clash {
    int32_t centre, block;
    std::string text;
};
std::vector<Clash> g_clashes;

// Stores the shell of reference centre IC (position XC) under the atom of
// block IB nearest to XC; returns that atom (0: none).
int32_t store_shell(int32_t ir, int32_t ic, const float xc[3], const ShellPositions& coord, int32_t ncoord,
                 int32_t ib) {
    const std::string name = DATOM_NAME(ir, ic).str();
    int32_t icen = 0;
    float fc[3] = {0.0f, 0.0f, 0.0f};
    FIND_ATOM_ONEBLOCK(name, xc, ib, icen, fc);
    if (icen < 1 || icen > DNATOM(ib)) return 0;

    // Two reference centres on one atom: the later one replaces the earlier.
    if (DNBONDS(ib, icen) != 0) {
        const int32_t earlier = g_claimed_by(ib, icen) != 0 ? g_claimed_by(ib, icen) : icen;
        g_clashes.push_back({ic, ib,
                             " CENTRAL ATOMS " + DATOM_NAME(ir, earlier).trimmed() + " AND " +
                                 DATOM_NAME(ir, ic).trimmed() + " BOTH MATCH ATOM " + DATOM_NAME(ib, icen).trimmed() +
                                 " OF DATA BLOCK " + int_text(ib) + "; " + DATOM_NAME(ir, ic).trimmed() +
                                 " REPLACES " + DATOM_NAME(ir, earlier).trimmed()});
        DNBONDS(ib, icen) = 0;
        DNANGLES(ib, icen) = 0;
    }
    g_claimed_by(ib, icen) = ic;

    for (int f = 1; f <= 15; ++f) POLYHEDRON(ib, icen, f) = 0.0f;
    for (int k = 0; k < 3; ++k) POLYHEDRON(ib, icen, 7 + k) = fc[k];

    for (int32_t j = 1; j <= ncoord; ++j) {
        float xl[3], fl[3] = {0.0f, 0.0f, 0.0f};
        COPYXYZ(coord, ncoord, j, xl);
        int32_t ico = 0;
        FIND_ATOM_ONEBLOCK(name, xl, ib, ico, fl);
        DBONDS(ib, icen, j, 1) = static_cast<float>(ico);
        DBONDS(ib, icen, j, 2) = DISTANCE(fc, fl, ib);
        DBONDS(ib, icen, j, 3) = 0.0f;
        for (int k = 0; k < 3; ++k) DBONDS(ib, icen, j, 4 + k) = fl[k] - fc[k];
        DNBONDS(ib, icen) += 1;
    }
    ANGLE_CALCS(ib, icen);
    POLYHEDRA_CALCS(ib, icen);
    return icen;
}

}  // namespace

void POLY_ALLPHASES() {
    expect_bond_records(store_atoms());
    DNBONDS.clear();
    DNANGLES.clear();
    g_claimed_by.clear();
    ATOM_IMAGE_INDEX(0);

    // The reference block, taken once; a number outside the store has no
    // atoms here.
    const int32_t ir = IREF;
    const int32_t natom_ref = ir >= 1 && ir <= NBLOCK ? DNATOM(ir) : 0;
    // The reference block first: duplicate atoms, and the shell of every other
    // atom cut to its 15 nearest positions.
    static ShellPositions shells[MAXATOM + 1];
    static int32_t nshell[MAXATOM + 1], duplicate_of[MAXATOM + 1];
    static bool cut[MAXATOM + 1];
    static float centre[MAXATOM + 1][3];
    for (int32_t i = 1; i <= natom_ref; ++i) {
        GET_ATOMXYZ(ir, i, centre[i]);
        nshell[i] = 0;
        cut[i] = false;
        // An atom at the position of an earlier one, or of one of its
        // symmetry images (squared distance below 0.001 A^2), is its duplicate.
        duplicate_of[i] = 0;
        for (int32_t j = 1; j < i && duplicate_of[i] == 0; ++j) {
            const float d = IMAGE_DISTANCE(ir, j, centre[i]);
            if (d * d < 0.001f) duplicate_of[i] = j;
        }
        if (duplicate_of[i] != 0) continue;
        float dist[MAXSHELL];
        FIND_BONDS(ir, i, shells[i], nshell[i], dist);
        cut[i] = nshell[i] > MAXBOND;
        KEEP_NEAREST_SHELL(shells[i], dist, nshell[i], MAXBOND);
    }

    // Then block by block (each block's records depend on that block alone),
    // every centre matched through the block's image index, which the
    // reports use as well.
    Overflow overflow;
    g_clashes.clear();
    for (int32_t ib = 1; ib <= NBLOCK; ++ib) {
        if (DNATOM(ib) < 1) continue;
        ATOM_IMAGE_INDEX(ib);
        for (int32_t i = 1; i <= natom_ref; ++i) {
            if (duplicate_of[i] != 0) {
                if (ib == ir) DNBONDS(ir, i) = -duplicate_of[i];
                continue;
            }
            if (nshell[i] == 0) continue;
            const int32_t icen = store_shell(ir, i, centre[i], shells[i], nshell[i], ib);
            if (cut[i] && icen != 0) count_overflow(overflow, ib, icen, DATOM_NAME(ib, icen).trimmed());
        }
    }
    std::stable_sort(g_clashes.begin(), g_clashes.end(), [](const Clash& a, const Clash& b) {
        return a.centre != b.centre ? a.centre < b.centre : a.block < b.block;
    });
    for (const Clash& c : g_clashes) WARNING(c.text);
    ShiftLimit shift_limit;
    if (natom_ref > 0 && window_beyond_shifts(ir)) count_shift_limit(shift_limit, ir);
    warn_shift_limit(shift_limit);
    warn_overflow(overflow, MAXBOND, "LIGANDS", MAXBOND);
}

}  // namespace qm
