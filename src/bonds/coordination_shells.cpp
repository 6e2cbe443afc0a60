// CALC POLY over all blocks and its coordination-shell routines (see
// coordination_shells.hpp).
#include "bonds/coordination_shells.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "bonds/angle_store.hpp"
#include "bonds/bond_search.hpp"
#include "bonds/overflow_warning.hpp"
#include "bonds/polyhedra.hpp"
#include "common/fortran_format.hpp"
#include "console/console.hpp"
#include "geometry/atom_lookup.hpp"
#include "geometry/frames.hpp"
#include "geometry/metric.hpp"
#include "geometry/symmetry_matrix.hpp"
#include "geometry/symop_iterator.hpp"
#include "records/records.hpp"

namespace qm {

namespace {

// An integer as text, without leading blanks.
std::string int_text(int32_t v) {
    std::string s = fmt::I(v, 11);
    return s.substr(s.find_first_not_of(' '));
}

}  // namespace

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
    if (natom_ref > 0 && WINDOW_BEYOND_SHIFTS(ir)) count_shift_limit(shift_limit, ir);
    warn_shift_limit(shift_limit);
    warn_overflow(overflow, MAXBOND, "LIGANDS", MAXBOND);
}

}  // namespace qm
