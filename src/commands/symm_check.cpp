// SYMM CHECK: the atoms equivalent under a typed space group, and the
// records it leaves for ADD (see symm.hpp).
#include <cmath>
#include <string>

#include "bonds/bond_search.hpp"
#include "commands/symm.hpp"
#include "common/elements.hpp"
#include "common/fortran_format.hpp"
#include "console/console.hpp"
#include "geometry/working_cell.hpp"
#include "records/records.hpp"
#include "symmetry/symbol.hpp"

namespace qm {

FArray<int32_t, MAXBLOCK, MAXATOM> IEQUIV;
Text20 CHECK_SPG;
FArray<float, MAXBLOCK, MAXATOM, 3> AVEPOS;
CheckRun LAST_CHECK;

namespace {

// Step of the CHECK dialogue: 0 starts it, 1 the symbol answer is expected,
// 2 the tolerance answer.
int32_t ICHECK_STAGE = 0;
// Spatial tolerance of the check (A).
float EPS = 0.0f;
// DEV(I): distance (A) from the representative of atom I to the nearest
// image of atom I, for the atoms marked in the block being checked.
FArray<float, MAXATOM> DEV;

// Equivalents shown on one report line; more continue on further lines, so
// that a line never passes 255 characters.
constexpr int PER_LINE = 16;

// The mean of SUM over N values, 0 when there are none.
float mean_or_zero(float sum, int32_t n) { return n > 0 ? sum / static_cast<float>(n) : 0.0f; }

// Two positions closer than this (A), up to a lattice translation, are one
// site.
constexpr float SAME_SITE = 0.01f;

// True when the fractional difference D, less its nearest lattice
// translation, is shorter than SAME_SITE in the working cell.
bool one_site(float d[3]) {
    for (int j = 0; j < 3; ++j) d[j] -= std::nearbyint(d[j]);
    return VCTMOD(1.0f, d, 1) < SAME_SITE;
}

// True when atoms I and J of the working list stand at one site.
bool stored_at_one_site(int32_t i, int32_t j) {
    float d[3];
    for (int k = 0; k < 3; ++k) d[k] = X(k + 1, i) - X(k + 1, j);
    return one_site(d);
}

// Drops from atom I1's list in the work area the images of atom I2 that are
// I2 where it stands (the identity, or an operation whose special position
// I2 occupies): two atoms at one site share that site, they are not
// symmetry copies of each other. The order of the rest is kept.
void drop_own_site_images(int32_t i1, int32_t i2) {
    int32_t kept = 0;
    for (int32_t k = 1; k <= NBONDS(i1); ++k) {
        float d[3];
        for (int j = 0; j < 3; ++j) d[j] = X(j + 1, i1) + BONDS(i1, k, 4 + j) - X(j + 1, i2);
        if (one_site(d)) continue;
        ++kept;
        if (kept != k)
            for (int f = 1; f <= 6; ++f) BONDS(i1, kept, f) = BONDS(i1, k, f);
    }
    NBONDS(i1) = kept;
}

// True when atom I2 shares a site with an atom that CHECK has already made
// an equivalent of I1 in block B (at one site, occupancies summing to at
// most 1): that copy of I1's site is taken, and I2 is left to the atom that
// shares I1's site. An I2 that repeats the taken atom is a copy of I1 too.
bool copy_site_taken(int32_t B, int32_t i1, int32_t i2) {
    for (int32_t k = i1 + 1; k < i2; ++k)
        if (IEQUIV(B, k) == i1 && !listed_twice_if_one_site(B, k, i2) && stored_at_one_site(k, i2)) return true;
    return false;
}

// Finds the equivalents of every atom of block B (cell and atoms in the
// working tables, the group in the working symmetry tables), marks them in
// IEQUIV, sums the offsets of their nearest images into AVEPOS and their
// distances into DEV. Only atoms of one element are paired. Two species that
// share a site (Al and Si, K and Na, Fe2+ and Fe3+ with occupancies summing
// to at most 1) are never paired through an image that is the other atom
// where it stands, and a representative takes one of them at each copy of
// its site: they stay two atoms, each paired with an atom of every copy of
// the site that the other operations give. An atom that the file lists
// twice (occupancies summing to more than 1) is paired with every copy,
// lattice vectors apart or through an operation.
void find_equivalents(int32_t B, int32_t N) {
    for (int32_t i = 1; i <= MAXATOM; ++i) IEQUIV(B, i) = 0;
    for (int32_t i1 = 1; i1 <= N; ++i1) {
        if (IEQUIV(B, i1) != 0) continue;
        for (int k = 1; k <= 3; ++k) AVEPOS(B, i1, k) = 0.0f;
        for (int32_t i2 = i1 + 1; i2 <= N; ++i2) {
            if (IEQUIV(B, i2) != 0 || element_of(DATOM_TYPE(B, i2)) != element_of(DATOM_TYPE(B, i1))) continue;
            if (copy_site_taken(B, i1, i2)) continue;
            // Every pair starts its own count of images.
            NEW_BOND_START(B, i1);
            NBONDS(i1) = 0;
            NEW_BOND(i1, i2, 0.0f, EPS);
            if (!listed_twice_if_one_site(B, i1, i2)) drop_own_site_images(i1, i2);
            if (NBONDS(i1) == 0) continue;
            IEQUIV(B, i2) = i1;
            int32_t nearest = 1;
            for (int32_t k = 2; k <= NBONDS(i1); ++k)
                if (BONDS(i1, k, 2) < BONDS(i1, nearest, 2)) nearest = k;
            DEV(i2) = BONDS(i1, nearest, 2);
            for (int k = 1; k <= 3; ++k) AVEPOS(B, i1, k) += BONDS(i1, nearest, 3 + k);
        }
    }
}

// The report of block B, and the average positions of its representatives.
void report_block(int32_t B, int32_t N) {
    using namespace fmt;
    WRITE_OUT("DATA BLOCK " + I(B, 3) + " AT " + F(DCONDITIONS(B, 1, 1), 10, 4) + F(DCONDITIONS(B, 2, 1), 10, 4));
    float block_sum = 0.0f;
    int32_t block_count = 0;
    for (int32_t i1 = 1; i1 <= N; ++i1) {
        if (IEQUIV(B, i1) != 0) continue;
        std::string text = fmt::X(6) + A(DATOM_NAME(B, i1).str(), 5) + ":";
        float sum = 0.0f;
        int32_t n = 0;
        for (int32_t i2 = i1 + 1; i2 <= N; ++i2) {
            if (IEQUIV(B, i2) != i1) continue;
            if (n > 0 && n % PER_LINE == 0) {
                WRITE_OUT(text);
                text = fmt::X(12);
            }
            text += fmt::X(2) + A(DATOM_NAME(B, i2).str(), 5) + fmt::X(1) + F(DEV(i2), 5, 3) + ",";
            sum += DEV(i2);
            ++n;
        }
        text += " AVE = " + F(mean_or_zero(sum, n), 5, 3);
        WRITE_OUT(text);
        block_sum += sum;
        block_count += n;
        for (int k = 1; k <= 3; ++k)
            AVEPOS(B, i1, k) = DATOM_XYZ(B, i1, k, 1) + AVEPOS(B, i1, k) / static_cast<float>(n + 1);
    }
    WRITE_OUT(fmt::X(10) + "AVERAGE DEVIATION FOR THIS PHASE = " + F(mean_or_zero(block_sum, block_count), 5, 3));
    WRITE_OUT_CR(1);
}

// The check of every block in use, in display order, with the group now in
// the working symmetry tables.
void check_all_blocks() {
    LAST_CHECK.done = true;
    LAST_CHECK.serial = STORE_SERIAL;
    LAST_CHECK.symbol = CHECK_SPG;
    LAST_CHECK.processed.clear();
    const int32_t nb = NBLOCK < MAXBLOCK ? NBLOCK : MAXBLOCK;
    IMAGE_LIMIT_START();
    for (int32_t i = 1; i <= nb; ++i) {
        const int32_t B = IPOINT(i);
        if (IUSE(B) == 0) continue;
        int32_t ierr = 0;
        LOAD_WORKING_CELL(B, ierr);
        if (ierr != 0) {
            WARN_IMPOSSIBLE_CELL(B);
            continue;
        }
        const int32_t N = NX;
        find_equivalents(B, N);
        report_block(B, N);
        LAST_CHECK.processed(B) = 1;
    }
    IMAGE_LIMIT_WARNING();
}

// The tolerance answer: (F10.0) from the first column. False when it
// cannot be read as a finite number.
bool read_tolerance(const std::string& answer, float& eps) {
    float v = 0.0f;
    if (!fmt::read_fixed_reals(answer, 1, 10, &v) || !std::isfinite(v)) return false;
    eps = v;
    return true;
}

}  // namespace

void SYMM_DIALOGUE_RESTART() {
    ICHECK_STAGE = 0;
    ADDSYM_RESTART();
}

void RUN_CHECKSYM(int32_t&) {
    if (ICHECK_STAGE == 0) {
        WRITE_OUT_CR(1);
        WRITE_OUT("CHECKSYM UTILITY to check additional symmetry:");
        SET_PROMPT("Enter space group to check:");
        ICHECK_STAGE = 1;
        return;
    }
    if (ICHECK_STAGE == 1) {
        Text20 spg;
        spg.assign(STRINGIN.str().substr(0, 20));
        int32_t ierr = 0;
        SYMMETRY_FROM_SYMBOL(spg, ierr);
        if (ierr != 0) {
            // The warning names the symbol; nothing is checked.
            ICHECK_STAGE = 0;
            IOPTION = 0;
            return;
        }
        CHECK_SPG = spg;
        SET_PROMPT("Enter spatial tolerance:");
        ICHECK_STAGE = 2;
        return;
    }
    float eps = 0.0f;
    if (!read_tolerance(STRINGIN.str(), eps)) {
        WRITE_OUT(" Tolerance not read: nothing checked");
    } else if (eps >= 1.0E-5f) {
        EPS = eps;
        check_all_blocks();
    }
    ICHECK_STAGE = 0;
    IOPTION = 0;
}

}  // namespace qm
