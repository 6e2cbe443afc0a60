// Working cell tables: reciprocal cell, volume, quadratic products,
// orthogonalisation matrices and their side listing.
#include "geometry/working_cell.hpp"

#include <cmath>
#include <cstring>
#include <string>
#include <string_view>

#include "common/fortran_format.hpp"
#include "console/console.hpp"
#include "records/records.hpp"

namespace qm {

namespace {
// The six angles in degrees of the last set-up, (angle, space), for the listing.
FArray<float, 3, 2> g_angles;

// The axis pair (j, k) of axis i: (2,3), (3,1), (1,2).
int pair_j(int i) { return i % 3 + 1; }
// For i = 2 the pair is (3, 1) and for i = 3 it is (1, 2), so loops over i see the cyclic triples
// that the cell formulas need.
int pair_k(int i) { return (i + 1) % 3 + 1; }

// A line of the side listing made in place: texts and F fields written one
// after another, as the record builder joins them (READ + CALC BONDS
// 0.01-3.0 on 500 x 200, callgrind, the lines joined from fmt::F texts:
// RECELL 9.0 M -> 5.6 M with its listing, whole run 1,309.4 M -> 1,306.1 M).
class ListingLine {
public:
    ListingLine& text(std::string_view t) {
        std::memcpy(end_, t.data(), t.size());
        end_ += t.size();
        return *this;
    }
    // fmt::put_F writes the field at end_ and returns the position after it, which becomes the new
    // end.
    ListingLine& F(double v, int w, int d) {
        end_ = fmt::put_F(end_, v, w, d);
        return *this;
    }
    std::string_view view() const { return {buf_, static_cast<std::size_t>(end_ - buf_)}; }

private:
    char buf_[128];  // room for the longest line (73 characters)
    char* end_ = buf_;
};

// Reads g_angles, VOL, CELL and CPARS as RECELL left them; mode 2 adds the quadratic-product
// lines.
void list_cell(int32_t mode) {
    SIDE_LISTING("");
    ListingLine real;
    real.text(" real cell      ");
    for (int i = 1; i <= 3; ++i) real.F(CELL(i, 1, 1), 10, 4);
    for (int i = 1; i <= 3; ++i) real.F(g_angles(i, 1), 8, 2);
    SIDE_LISTING(real.view());
    // The temporary line lives until the end of the statement, so its view is still valid when
    // SIDE_LISTING reads it.
    SIDE_LISTING(ListingLine().text(" volume = ").F(VOL, 10, 4).view());
    SIDE_LISTING("");
    ListingLine reciprocal;
    reciprocal.text(" reciprocal cell");
    for (int i = 1; i <= 3; ++i) reciprocal.F(CELL(i, 1, 2), 10, 4);
    for (int i = 1; i <= 3; ++i) reciprocal.F(g_angles(i, 2), 8, 2);
    SIDE_LISTING(reciprocal.view());
    if (mode == 2) {
        SIDE_LISTING("");
        SIDE_LISTING(" reciprocal cell quadratic products:");
        SIDE_LISTING(" a*(=a* sqrd)     b*          c*  d*(=b*c*cos alpha*)  e*         f*");
        ListingLine products;
        products.text(" ");
        for (int i = 1; i <= 6; ++i) products.F(CPARS(i), 12, 5);
        SIDE_LISTING(products.view());
    }
}
}  // namespace

// Example: VALUE 1.00005 passes the 1.0E-4 tolerance and is set to 1 with complement 0, while
// 1.0002 is reported and gives IERR 1 with VALUE unchanged. The complement is never negative, so
// angles built from the pair lie in 0..180.
void SINCOS(float& VALUE, float& COMPLEMENT, int32_t LOC, int32_t& IERR) {
    IERR = 0;
    const float av = std::fabs(VALUE);
    if (av - 1.0E-4f > 1.0f) {
        SIDE_LISTING(" sin or cos greater than  unity, value is" + fmt::E(VALUE, 12, 4) + " loc =" +
                     fmt::I(LOC, 5));
        IERR = 1;
        return;
    }
    if (av >= 1.0f) {
        VALUE = VALUE >= 0.0f ? 1.0f : -1.0f;
        COMPLEMENT = 0.0f;
    } else {
        COMPLEMENT = std::sqrt(1.0f - VALUE * VALUE);
    }
}

// 57.29578 is degrees per radian.
float DEGREE(float ANGLE_RAD) { return 57.29578f * ANGLE_RAD; }

void RECELL(int32_t MODE, int32_t& IERR) {
    IERR = 0;
    if (MODE != 1 && MODE != 2) FATAL_STOP(" error - entry to recell neither 1 nor 2");
    // m is the space being derived and s the space it is derived from. MODE 1 goes from the
    // reciprocal products in CPARS to the real cell; MODE 2 goes from the real cell to the
    // reciprocal one and then back into CPARS.
    const int m = MODE, s = 3 - MODE;
    if (m == 1) {
        for (int i = 1; i <= 3; ++i) {
            if (CPARS(i) > 0.0f) {
                CELL(i, 1, 2) = std::sqrt(CPARS(i));
            } else {
                SIDE_LISTING(" cell side" + fmt::I(i, 3) + " negative square - set to zero");
                CELL(i, 1, 2) = 0.0f;
            }
        }
        for (int i = 1; i <= 3; ++i) {
            const int j = pair_j(i), k = pair_k(i);
            // CPARS(4..6) hold products such as b* c* cos(alpha*), so dividing by the two lengths
            // of the pair leaves the cosine.
            CELL(i, 2, 2) = CPARS(i + 3) / (CELL(j, 1, 2) * CELL(k, 1, 2));
            if (std::fabs(CELL(i, 2, 2)) > 1.0f) {
                SIDE_LISTING(" cell angle" + fmt::I(i, 3) + " cosine modulus greater than 1 - set to 1");
                CELL(i, 2, 2) = CELL(i, 2, 2) >= 0.0f ? 1.0f : -1.0f;
            }
        }
    }
    for (int i = 1; i <= 3; ++i) {
        // Each step stops at the first bad sine or cosine; the entries after it keep their
        // previous values.
        SINCOS(CELL(i, 2, s), CELL(i, 3, s), i, IERR);
        if (IERR != 0) return;
        // With a sine that is never negative, atan2 gives the angle in 0..180 degrees.
        g_angles(i, s) = DEGREE(std::atan2(CELL(i, 3, s), CELL(i, 2, s)));
    }
    for (int i = 1; i <= 3; ++i) {
        const int j = pair_j(i), k = pair_k(i);
        // The cosine of angle i in space m is (cos j cos k - cos i) / (sin j sin k), taken over
        // the angles of space s.
        const float num = CELL(j, 2, s) * CELL(k, 2, s) - CELL(i, 2, s);
        const float den = CELL(j, 3, s) * CELL(k, 3, s);
        // The quotient is formed in double and rounded to float once.
        CELL(i, 2, m) = static_cast<float>(static_cast<double>(num) / static_cast<double>(den));
        SINCOS(CELL(i, 2, m), CELL(i, 3, m), i + 3, IERR);
        if (IERR != 0) return;
        g_angles(i, m) = DEGREE(std::atan2(CELL(i, 3, m), CELL(i, 2, m)));
    }
    // When s is the real space this is a b c sin(alpha*) sin(beta) sin(gamma). In MODE 1 the same
    // product over the reciprocal cell gives the reciprocal volume, which is inverted at the end.
    VOL = CELL(1, 1, s) * CELL(2, 1, s) * CELL(3, 1, s) * CELL(1, 3, m) * CELL(2, 3, s) * CELL(3, 3, s);
    for (int i = 1; i <= 3; ++i) {
        const int j = pair_j(i), k = pair_k(i);
        // Lengths of space m, for example a* = b c sin(alpha) / V.
        CELL(i, 1, m) = CELL(j, 1, s) * CELL(k, 1, s) * CELL(i, 3, s) / VOL;
    }
    if (m == 2) {
        for (int i = 1; i <= 3; ++i) {
            const int j = pair_j(i), k = pair_k(i);
            CPARS(i) = CELL(i, 1, 2) * CELL(i, 1, 2);
            CPARS(i + 3) = CELL(j, 1, 2) * CELL(k, 1, 2) * CELL(i, 2, 2);
        }
    }
    // This must come after the lengths above, which divide by the volume of space s.
    if (m == 1) VOL = 1.0f / VOL;
    list_cell(m);
    // ORTHOG reads both spaces of CELL, so it must follow the full derivation.
    ORTHOG();
}

void ORTHOG() {
    // The entries not set below stay zero: the real matrix is upper triangular and the reciprocal
    // one lower triangular.
    ORTH.clear();
    const float a = CELL(1, 1, 1), b = CELL(2, 1, 1), c = CELL(3, 1, 1);
    const float ca = CELL(1, 2, 1), cb = CELL(2, 2, 1);
    const float sa = CELL(1, 3, 1), sb = CELL(2, 3, 1);
    const float as = CELL(1, 1, 2), bs = CELL(2, 1, 2), cs = CELL(3, 1, 2);
    const float cbs = CELL(2, 2, 2), cgs = CELL(3, 2, 2);
    const float sbs = CELL(2, 3, 2), sgs = CELL(3, 3, 2);
    ORTH(1, 1, 1) = a * sb * sgs;
    ORTH(1, 2, 1) = -a * sb * cgs;
    ORTH(1, 3, 1) = a * cb;
    ORTH(2, 2, 1) = b * sa;
    ORTH(2, 3, 1) = b * ca;
    ORTH(3, 3, 1) = c;
    ORTH(1, 1, 2) = as;
    ORTH(2, 1, 2) = bs * cgs;
    ORTH(2, 2, 2) = bs * sgs;
    ORTH(3, 1, 2) = cs * cbs;
    ORTH(3, 2, 2) = -cs * sbs * ca;
    ORTH(3, 3, 2) = cs * sbs * sa;
    SIDE_LISTING("");
    SIDE_LISTING(" matrices for transformation of vectors to orthogonal axes");
    for (int k = 1; k <= 2; ++k) {
        SIDE_LISTING(k == 1 ? " real space:" : " reciprocal space:");
        // Each listed line holds column j of one matrix.
        for (int j = 1; j <= 3; ++j)
            SIDE_LISTING(ListingLine().F(ORTH(1, j, k), 10, 4).F(ORTH(2, j, k), 10, 4).F(ORTH(3, j, k), 10, 4).view());
    }
    SIDE_LISTING("");
}

float VCTMOD(float SCALE, const float H[3], int32_t SPACE) {
    // Any SPACE other than 2 uses the real cell.
    const int r = SPACE == 2 ? 2 : 1;
    const float len[3] = {CELL(1, 1, r), CELL(2, 1, r), CELL(3, 1, r)};
    const float cosang[3] = {CELL(1, 2, r), CELL(2, 2, r), CELL(3, 2, r)};
    // The scale and the root are combined in double before one rounding to float.
    return static_cast<float>(static_cast<double>(SCALE) * std::sqrt(CELL_NORM2(len, cosang, H)));
}

RealCellLength::RealCellLength() {
    for (int i = 0; i < 3; ++i) {
        // Takes a snapshot, so a later RECELL does not change a length built before it.
        len[i] = CELL(i + 1, 1, 1);
        cosang[i] = CELL(i + 1, 2, 1);
    }
}

void LOAD_WORKING_CELL(int32_t IB, int32_t& IERR) {
    for (int i = 1; i <= 3; ++i) {
        CELL(i, 1, 1) = DCELL(IB, i, 1);
        // The stored angles are in degrees.
        const float ang = DCELL(IB, i + 3, 1) * 0.017453292f;
        CELL(i, 2, 1) = std::cos(ang);
        CELL(i, 3, 1) = std::sin(ang);
    }
    // Derives the reciprocal cell, CPARS, the volume, the listing and ORTH from the real cell just
    // loaded.
    RECELL(2, IERR);
    // On failure the atoms are not loaded, so NX and X keep their previous contents.
    if (IERR != 0) return;
    int32_t n = DNATOM(IB);
    // The atom count is clamped to 0..MAXATOM.
    if (n < 0) n = 0;
    if (n > MAXATOM) n = MAXATOM;
    NX = n;
    for (int32_t a = 1; a <= n; ++a)
        for (int k = 1; k <= 3; ++k) X(k, a) = DATOM_XYZ(IB, a, k, 1);
}

void WARN_IMPOSSIBLE_CELL(int32_t IB) {
    // An IB out of range gives an empty name, and the warning is still issued.
    std::string name = (IB >= 1 && IB <= MAXBLOCK) ? BLOCKNAME(IB).trimmed() : std::string();
    WARNING("IMPOSSIBLE CELL ANGLES IN DATA BLOCK " + fmt::I(IB, 3) + " " + name + ": BLOCK SKIPPED");
}

}  // namespace qm
