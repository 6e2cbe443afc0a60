// What CALC BONDS and CALC POLY leave in the bond, angle and polyhedron
// records: computed angles carry no esd, the edge is stored, stale values of
// an earlier structure are cleared, CALC BONDS stores the
// centre reduced into the cell, CALC POLY where the block holds it.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "bonds/calc_allphases.hpp"
#include "commands/commands.hpp"
#include "console/console.hpp"
#include "records/records.hpp"

using namespace qm;

namespace {

// One P 1 block of a = 4 A: a centre stored one cell off (1.5, 0.5, 0.5) with
// three ligands that its lattice images turn into a regular octahedron of
// 2 A bonds; stale values in every field the computation must clear.
void octahedron_block() {
    init_records();
    NBLOCK = 1;
    IREF = 1;
    LROOT = 0;
    IUSE(1) = 1;
    for (int k = 1; k <= 3; ++k) {
        DCELL(1, k, 1) = 4.0f;
        DCELL(1, k + 3, 1) = 90.0f;
    }
    DCELL(1, 7, 1) = 64.0f;
    SYM_NOP(1) = 1;
    SYM_NLAT(1) = 1;
    SYM_NCENT(1) = 1;
    SYMOPS.clear();
    SYMTRANS.clear();
    SYMLAT.clear();
    for (int k = 1; k <= 3; ++k) SYMOPS(1, k, k, 1) = 1.0f;
    const float xyz[4][3] = {{1.5f, 0.5f, 0.5f}, {0.0f, 0.5f, 0.5f}, {0.5f, 0.0f, 0.5f}, {0.5f, 0.5f, 0.0f}};
    const char* names[4] = {"TI1", "O1", "O2", "O3"};
    DNATOM(1) = 4;
    for (int a = 1; a <= 4; ++a) {
        DATOM_NAME(1, a).assign(names[a - 1]);
        DATOM_USE(a) = 1;
        for (int k = 1; k <= 3; ++k) DATOM_XYZ(1, a, k, 1) = xyz[a - 1][k - 1];
        for (int f = 1; f <= 15; ++f) POLYHEDRON(1, a, f) = 99.0f;
        for (int n = 1; n <= MAXANGLE; ++n)
            for (int f = 1; f <= 6; ++f) DANGLES(1, a, n, f) = 77.0f;
    }
    for (int a = 5; a <= MAXATOM; ++a) DATOM_USE(a) = 0;
    BONDMIN = 1.9f;
    BONDMAX = 2.1f;
}

// CENTRE_X: the first coordinate stored for the centre, as measured from.
void expect_octahedron_records(float centre_x) {
    ASSERT_EQ(DNBONDS(1, 1), 6);
    const int n = DNANGLES(1, 1);
    ASSERT_GT(n, 0);
    for (int e = 1; e <= n; ++e) {
        const float angle = DANGLES(1, 1, e, 3);
        // Two 2 A bonds: the edge follows from the angle between them.
        const float edge = 2.0f * 2.0f * std::sin(0.5f * angle * 0.017453292f);
        EXPECT_EQ(DANGLES(1, 1, e, 4), 0.0f) << "angle " << e;
        EXPECT_NEAR(DANGLES(1, 1, e, 5), edge, 1e-4) << "angle " << e;
        EXPECT_EQ(DANGLES(1, 1, e, 6), 0.0f) << "angle " << e;
    }
    EXPECT_NEAR(POLYHEDRON(1, 1, 1), 2.0f, 1e-5);   // mean bond
    EXPECT_NEAR(POLYHEDRON(1, 1, 2), 1.0f, 1e-5);   // quadratic elongation
    EXPECT_NEAR(POLYHEDRON(1, 1, 3), 0.0f, 1e-3);   // angle variance
    EXPECT_NEAR(POLYHEDRON(1, 1, 4), 32.0f / 3.0f, 1e-3);  // volume
    // Centre in 7-9 and barycentre in 10-12: the same point for a regular octahedron.
    for (int k : {7, 10}) EXPECT_NEAR(POLYHEDRON(1, 1, k), centre_x, 1e-6) << "field " << k;
    for (int k : {8, 9, 11, 12}) EXPECT_NEAR(POLYHEDRON(1, 1, k), 0.5f, 1e-6) << "field " << k;
}

}  // namespace

TEST(CalcRecords, BondsStoreEdgesNoEsdsAndTheReducedCentre) {
    octahedron_block();
    std::string console;
    capture_console(&console);
    CALC_BONDS_ALLPHASES();
    capture_console(nullptr);
    // CALC BONDS measures from the centre reduced into the cell.
    expect_octahedron_records(0.5f);
}

TEST(CalcRecords, PolyStoresEdgesNoEsdsAndTheReducedCentre) {
    octahedron_block();
    std::string console;
    capture_console(&console);
    CALC_POLY_ALLPHASES();
    capture_console(nullptr);
    // CALC POLY keeps the centre where the block stores it.
    expect_octahedron_records(1.5f);
}

namespace {

// Block IB: a cube of 4 A, atoms at the given positions, the identity and,
// when body-centred, the centring vector (1/2, 1/2, 1/2).
void cubic_block(int ib, const std::vector<std::array<float, 3>>& xyz, bool body_centred) {
    for (int k = 1; k <= 3; ++k) {
        DCELL(ib, k, 1) = 4.0f;
        DCELL(ib, k + 3, 1) = 90.0f;
    }
    DCELL(ib, 7, 1) = 64.0f;
    IUSE(ib) = 1;
    SYM_NOP(ib) = 1;
    SYM_NLAT(ib) = body_centred ? 2 : 1;
    for (int r = 1; r <= 3; ++r) {
        for (int c = 1; c <= 3; ++c) SYMOPS(ib, r, c, 1) = r == c ? 1.0f : 0.0f;
        SYMTRANS(ib, r, 1) = 0.0f;
        SYMLAT(ib, r, 1) = 0.0f;
        SYMLAT(ib, r, 2) = 0.5f;
    }
    DNATOM(ib) = static_cast<int32_t>(xyz.size());
    for (std::size_t a = 0; a < xyz.size(); ++a) {
        DATOM_NAME(ib, static_cast<int>(a) + 1).assign("A" + std::to_string(a + 1));
        for (int k = 1; k <= 3; ++k) DATOM_XYZ(ib, static_cast<int>(a) + 1, k, 1) = xyz[a][k - 1];
    }
}

}  // namespace

TEST(CalcRecords, PolyTwoReferenceCentresOnOneAtomTheLaterReplaces) {
    // Block 1 (P 1): A1 at the corner, A2 at the body centre, 3.46 A apart.
    // Block 2 is body-centred with one atom: both centres match its A1.
    init_records();
    LROOT = 0;
    NBLOCK = 2;
    IREF = 1;
    cubic_block(1, {{0, 0, 0}, {0.5f, 0.5f, 0.5f}}, false);
    cubic_block(2, {{0, 0, 0}}, true);
    BONDMIN = 3.0f;
    BONDMAX = 3.5f;
    std::string console;
    capture_console(&console);
    CALC_POLY_ALLPHASES();
    capture_console(nullptr);
    EXPECT_NE(console.find(" **********WARNING**********\n CENTRAL ATOMS A1 AND A2 BOTH MATCH ATOM A1 OF DATA BLOCK 2; "
                           "A2 REPLACES A1\n"),
              std::string::npos);
    // The later centre's eight ligands, the count equal to the entries written.
    EXPECT_EQ(DNBONDS(2, 1), 8);
    EXPECT_NEAR(DBONDS(2, 1, 1, 2), 2.0f * std::sqrt(3.0f), 1e-4);
    EXPECT_EQ(DNBONDS(1, 1), 8);
    EXPECT_EQ(DNBONDS(1, 2), 8);
}

TEST(CalcRecords, PolyCentreThatIsASymmetryImageOfAnEarlierOne) {
    // In the body-centred block, A2 at the body centre is the image of A1.
    init_records();
    LROOT = 0;
    NBLOCK = 1;
    IREF = 1;
    cubic_block(1, {{0, 0, 0}, {0.5f, 0.5f, 0.5f}, {1.5f, -0.5f, 0.5f}, {0.25f, 0, 0}}, true);
    BONDMIN = 0.5f;
    BONDMAX = 3.5f;
    std::string console;
    capture_console(&console);
    CALC_POLY_ALLPHASES();
    capture_console(nullptr);
    EXPECT_GT(DNBONDS(1, 1), 0);
    EXPECT_EQ(DNBONDS(1, 2), -1);
    EXPECT_EQ(DNBONDS(1, 3), -1);  // the same image one cell off
    EXPECT_GT(DNBONDS(1, 4), 0);
    EXPECT_NE(console.find("CENTRAL ATOM A2         IN REFERENCE DATA BLOCK"), std::string::npos);
    EXPECT_EQ(console.find("BOTH MATCH"), std::string::npos);
}

namespace {

// Block IB: a P 1 cube of 10 A with O1 at its centre and two ligands in the
// xy plane, SI1 at 1.6 A along x and SI2 at R2 A in the direction THETA
// degrees from it.
void two_bond_block(int ib, double theta, double r2) {
    const double t = theta * 3.14159265358979323846 / 180.0;
    const std::array<std::array<double, 3>, 3> xyz = {{{0.5, 0.5, 0.5},
                                                       {0.5 + 0.16, 0.5, 0.5},
                                                       {0.5 + r2 * std::cos(t) / 10.0, 0.5 + r2 * std::sin(t) / 10.0, 0.5}}};
    const char* names[3] = {"O1", "SI1", "SI2"};
    for (int k = 1; k <= 3; ++k) {
        DCELL(ib, k, 1) = 10.0f;
        DCELL(ib, k + 3, 1) = 90.0f;
    }
    DCELL(ib, 7, 1) = 1000.0f;
    IUSE(ib) = 1;
    SYM_NOP(ib) = 1;
    SYM_NLAT(ib) = 1;
    SYM_NCENT(ib) = 1;
    for (int r = 1; r <= 3; ++r) {
        for (int c = 1; c <= 3; ++c) SYMOPS(ib, r, c, 1) = r == c ? 1.0f : 0.0f;
        SYMTRANS(ib, r, 1) = 0.0f;
        SYMLAT(ib, r, 1) = 0.0f;
    }
    DNATOM(ib) = 3;
    for (int a = 1; a <= 3; ++a) {
        DATOM_NAME(ib, a).assign(names[a - 1]);
        for (int k = 1; k <= 3; ++k) DATOM_XYZ(ib, a, k, 1) = static_cast<float>(xyz[a - 1][k - 1]);
    }
}

}  // namespace

// The angle of two bonds near 180 or 0 degrees keeps its value: only a
// cosine beyond 1 in magnitude is taken as exactly 1 or -1. The expected
// angles come from the stored coordinates in double precision.
TEST(CalcRecords, AnglesNearStraightOrZeroKeepTheirValue) {
    struct Case {
        double theta, r2;
    } cases[] = {{179.75, 1.6}, {179.9, 1.6}, {179.5, 1.7}, {180.0, 1.6}, {0.2, 1.9}, {0.5, 1.9}, {90.0, 1.6}};
    init_records();
    LROOT = 0;
    NBLOCK = static_cast<int32_t>(std::size(cases));
    IREF = 1;
    SYMOPS.clear();
    SYMTRANS.clear();
    SYMLAT.clear();
    for (int b = 1; b <= NBLOCK; ++b) two_bond_block(b, cases[b - 1].theta, cases[b - 1].r2);
    for (int a = 1; a <= MAXATOM; ++a) DATOM_USE(a) = a <= 3 ? 1 : 0;
    BONDMIN = 1.5f;
    BONDMAX = 2.0f;
    std::string console;
    capture_console(&console);
    CALC_BONDS_ALLPHASES();
    capture_console(nullptr);
    for (int b = 1; b <= NBLOCK; ++b) {
        double u[3], v[3], uu = 0, vv = 0, uv = 0;
        for (int k = 1; k <= 3; ++k) {
            u[k - 1] = 10.0 * (static_cast<double>(DATOM_XYZ(b, 2, k, 1)) - DATOM_XYZ(b, 1, k, 1));
            v[k - 1] = 10.0 * (static_cast<double>(DATOM_XYZ(b, 3, k, 1)) - DATOM_XYZ(b, 1, k, 1));
            uu += u[k - 1] * u[k - 1];
            vv += v[k - 1] * v[k - 1];
            uv += u[k - 1] * v[k - 1];
        }
        const double expected = std::acos(std::clamp(uv / std::sqrt(uu * vv), -1.0, 1.0)) * 180.0 / 3.14159265358979323846;
        SCOPED_TRACE("theta " + std::to_string(cases[b - 1].theta));
        ASSERT_EQ(DNBONDS(b, 1), 2);
        ASSERT_EQ(DNANGLES(b, 1), 1);
        EXPECT_NEAR(DANGLES(b, 1, 1, 3), expected, 0.02);
    }
}
