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

#include "bonds/bonds_over_blocks.hpp"
#include "bonds/coordination_shells.hpp"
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

}  // namespace

namespace {

// Block IB: a cell a, a, c with gamma GAMMA, the identity and, when centric,
// the inversion, and the named atoms.
void block_of(int ib, float a, float c, float gamma, const std::vector<std::pair<std::string, std::array<float, 3>>>& atoms,
              bool centric) {
    const float cell[6] = {a, a, c, 90.0f, 90.0f, gamma};
    for (int k = 1; k <= 6; ++k) DCELL(ib, k, 1) = cell[k - 1];
    IUSE(ib) = 1;
    SYM_NOP(ib) = centric ? 2 : 1;
    SYM_NLAT(ib) = 1;
    SYM_NCENT(ib) = 1;
    for (int op = 1; op <= SYM_NOP(ib); ++op)
        for (int r = 1; r <= 3; ++r) {
            for (int col = 1; col <= 3; ++col) SYMOPS(ib, r, col, op) = r == col ? (op == 1 ? 1.0f : -1.0f) : 0.0f;
            SYMTRANS(ib, r, op) = 0.0f;
            SYMLAT(ib, r, 1) = 0.0f;
        }
    DNATOM(ib) = static_cast<int32_t>(atoms.size());
    for (std::size_t n = 0; n < atoms.size(); ++n) {
        DATOM_NAME(ib, static_cast<int>(n) + 1).assign(atoms[n].first);
        for (int k = 1; k <= 3; ++k) DATOM_XYZ(ib, static_cast<int>(n) + 1, k, 1) = atoms[n].second[k - 1];
    }
}

void start_store(int nblock) {
    init_records();
    LROOT = 0;
    NBLOCK = nblock;
    IREF = 1;
    SYMOPS.clear();
    SYMTRANS.clear();
    SYMLAT.clear();
    for (int a = 1; a <= MAXATOM; ++a) DATOM_USE(a) = 1;
}

// The angles of atom 1 of block IB above 90 degrees, or below 90 when SMALL.
std::vector<float> angles_of_centre(int ib, bool small) {
    std::vector<float> got;
    for (int k = 1; k <= DNANGLES(ib, 1); ++k) {
        const float t = DANGLES(ib, 1, k, 3);
        if ((t < 90.0f) == small) got.push_back(t);
    }
    return got;
}

}  // namespace

// Angles near 180 and 0 degrees are right to 0.001 degree, by CALC BONDS and
// by CALC POLY alike: a line by symmetry is 180 (rutile's Ti, a linear
// N-C-N), a bridge of 179.75 stays 179.75, and two bonds that point the same
// way (below 0.256 degrees) give no angle. Expected angles come from the
// stored coordinates in doubles.
TEST(CalcRecords, AnglesNearALineExact) {
    struct Case {
        const char* name;
        float a, c;
        std::vector<std::pair<std::string, std::array<float, 3>>> atoms;  // centre first
        float dmin, dmax;
        int lines;           // angles expected at 180 (by symmetry)
        double theta = 0.0;  // otherwise, an angle from two P 1 ligands; < 0: none at all
    };
    const float x = 0.30478f;
    const std::vector<Case> cases = {
        {"rutile Ti", 4.5937f, 2.9587f,
         {{"TI", {0, 0, 0}}, {"TI2", {0.5f, 0.5f, 0.5f}}, {"O", {x, x, 0}}, {"O2", {0.5f + x, 0.5f - x, 0.5f}}}, 1.8f,
         2.1f, 3},
        {"linear N-C-N", 10.0f, 10.0f, {{"C", {0, 0, 0}}, {"N", {0.09f, 0.06f, 0.04f}}}, 1.0f, 1.3f, 1},
    };
    auto two_ligands = [](double theta, double r2) {
        const double t = theta * 3.14159265358979323846 / 180.0;
        return std::vector<std::pair<std::string, std::array<float, 3>>>{
            {"O1", {0.5f, 0.5f, 0.5f}},
            {"SI1", {0.66f, 0.5f, 0.5f}},
            {"SI2", {static_cast<float>(0.5 + r2 * std::cos(t) / 10.0), static_cast<float>(0.5 + r2 * std::sin(t) / 10.0), 0.5f}}};
    };
    std::vector<Case> all = cases;
    for (auto [theta, r2] : std::vector<std::pair<double, double>>{{179.75, 1.6}, {179.9, 1.6}, {179.5, 1.7}, {0.3, 1.9}, {0.2, -1.9}, {0.1, -1.9}}) {
        Case c{"two ligands", 10.0f, 10.0f, two_ligands(theta, std::fabs(r2)), 1.5f, 2.0f, 0, r2 < 0 ? -1.0 : theta};
        all.push_back(c);
    }
    for (int poly = 0; poly < 2; ++poly)
        for (const Case& c : all) {
            SCOPED_TRACE(std::string(poly ? "CALC POLY " : "CALC BONDS ") + c.name + " " + std::to_string(c.theta));
            start_store(1);
            block_of(1, c.a, c.c, 90.0f, c.atoms, c.lines > 0);
            BONDMIN = c.dmin;
            BONDMAX = c.dmax;
            std::string console;
            capture_console(&console);
            if (poly)
                CALC_POLY_ALLPHASES();
            else
                CALC_BONDS_ALLPHASES();
            capture_console(nullptr);
            if (c.lines > 0) {
                const std::vector<float> got = angles_of_centre(1, false);
                int at_180 = 0;
                for (float t : got) at_180 += t > 179.0f;
                EXPECT_EQ(at_180, c.lines);
                for (float t : got) {
                    if (t > 179.0f) {
                        EXPECT_NEAR(t, 180.0, 0.0005);
                    }
                }
                continue;
            }
            ASSERT_EQ(DNBONDS(1, 1), 2);
            if (c.theta < 0) {
                EXPECT_EQ(DNANGLES(1, 1), 0);
                continue;
            }
            double u[3], v[3], uu = 0, vv = 0, uv = 0;
            for (int k = 1; k <= 3; ++k) {
                u[k - 1] = 10.0 * (static_cast<double>(DATOM_XYZ(1, 2, k, 1)) - DATOM_XYZ(1, 1, k, 1));
                v[k - 1] = 10.0 * (static_cast<double>(DATOM_XYZ(1, 3, k, 1)) - DATOM_XYZ(1, 1, k, 1));
                uu += u[k - 1] * u[k - 1];
                vv += v[k - 1] * v[k - 1];
                uv += u[k - 1] * v[k - 1];
            }
            const double expected = std::acos(std::clamp(uv / std::sqrt(uu * vv), -1.0, 1.0)) * 180.0 / 3.14159265358979323846;
            ASSERT_EQ(DNANGLES(1, 1), 1);
            EXPECT_NEAR(DANGLES(1, 1, 1, 3), expected, 0.001);
        }
}

// Bonds that need a cell shift of 2 or more: graphite's C1 at 0.5..3.0 has
// 12 bonds (the cell's spacing across a and b is 2.13 A), and one atom of a
// 3 A cube at 0.01..4.5 keeps its 6 bonds at 3 A and, of the 12 equal ones at
// 4.2426 A, the first 8 in search order (volume 126).
TEST(CalcRecords, BondsBeyondTheNextCellAndEqualLengthsAtTheCut) {
    start_store(2);
    block_of(1, 2.464f, 6.711f, 120.0f,
             {{"C1", {0, 0, 0.25f}}, {"C2", {0, 0, 0.75f}}, {"C3", {1.0f / 3, 2.0f / 3, 0.25f}}, {"C4", {2.0f / 3, 1.0f / 3, 0.75f}}},
             false);
    block_of(2, 3.0f, 3.0f, 90.0f, {{"A1", {0, 0, 0}}}, false);
    BONDMIN = 0.5f;
    BONDMAX = 3.0f;
    std::string console;
    capture_console(&console);
    CALC_BONDS_ALLPHASES();
    std::vector<double> got;
    for (int k = 1; k <= DNBONDS(1, 1); ++k) got.push_back(DBONDS(1, 1, k, 2));
    std::sort(got.begin(), got.end());
    const std::vector<double> want = {1.4226, 1.4226, 1.4226, 2.4640, 2.4640, 2.4640, 2.4640, 2.4640, 2.4640, 2.8452, 2.8452, 2.8452};
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t k = 0; k < want.size(); ++k) EXPECT_NEAR(got[k], want[k], 1e-4) << k;
    EXPECT_NEAR(POLYHEDRON(1, 1, 1), 2.2989, 1e-4);

    BONDMIN = 0.01f;
    BONDMAX = 4.5f;
    CALC_BONDS_ALLPHASES();
    capture_console(nullptr);
    EXPECT_EQ(DNBONDS(2, 1), 14);
    EXPECT_NEAR(POLYHEDRON(2, 1, 4), 126.0, 1e-3);
}

// A store whose every atom passes 100 images gives one warning for the
// command, with its counts written as counts.
TEST(CalcRecords, OneWarningForAllCentresPastHundredImages) {
    struct Case {
        int blocks, atoms;
        const char* text;
    } cases[] = {
        {1, 1, " 1 ATOM IN 1 DATA BLOCK HAD MORE THAN 100 BONDS IN THE WINDOW, THE FIRST ATOM A1 IN DATA BLOCK 1: THE NEAREST 14 KEPT\n"},
        {3, 2, " 6 ATOMS IN 3 DATA BLOCKS HAD MORE THAN 100 BONDS IN THE WINDOW, THE FIRST ATOM A1 IN DATA BLOCK 1: THE NEAREST 14 KEPT\n"},
    };
    for (const Case& c : cases) {
        start_store(c.blocks);
        for (int b = 1; b <= c.blocks; ++b) {
            std::vector<std::pair<std::string, std::array<float, 3>>> atoms = {{"A1", {0, 0, 0}}};
            if (c.atoms > 1) atoms.push_back({"A2", {0.5f, 0.5f, 0.5f}});
            block_of(b, 3.0f, 3.0f, 90.0f, atoms, false);
        }
        BONDMIN = 0.01f;
        BONDMAX = 9.0f;
        std::string console;
        capture_console(&console);
        CALC_BONDS_ALLPHASES();
        capture_console(nullptr);
        EXPECT_EQ(console.find("MORE THAN 100"), console.rfind("MORE THAN 100")) << console.substr(0, 2000);
        EXPECT_NE(console.find(std::string(" **********WARNING**********\n") + c.text), std::string::npos)
            << console.substr(0, 2000);
        EXPECT_NE(console.find(std::string(c.text).replace(std::string(c.text).find("100"), 3, "14")), std::string::npos);
    }
}

// A window beyond the cell shifts searched is said once per command; one that
// the shifts cover is not.
TEST(CalcRecords, WindowBeyondTheShiftsSearchedIsWarnedOnce) {
    struct Case {
        int blocks;
        float dmax;
        const char* text;  // nullptr: no such warning
    } cases[] = {
        {2, 8.5f, nullptr},
        {1, 9.5f, " THE BOND WINDOW REACHES BEYOND 4 CELLS ALONG AN AXIS IN 1 DATA BLOCK, THE FIRST DATA BLOCK 1: IMAGES FARTHER OUT ARE NOT SEARCHED\n"},
        {2, 9.5f, " THE BOND WINDOW REACHES BEYOND 4 CELLS ALONG AN AXIS IN 2 DATA BLOCKS, THE FIRST DATA BLOCK 1: IMAGES FARTHER OUT ARE NOT SEARCHED\n"},
    };
    for (const Case& c : cases) {
        start_store(c.blocks);
        for (int b = 1; b <= c.blocks; ++b) block_of(b, 3.0f, 3.0f, 90.0f, {{"A1", {0, 0, 0}}}, false);
        BONDMIN = 0.01f;
        BONDMAX = c.dmax;
        std::string console;
        capture_console(&console);
        CALC_BONDS_ALLPHASES();
        capture_console(nullptr);
        EXPECT_EQ(console.find("REACHES BEYOND"), console.rfind("REACHES BEYOND"));
        if (c.text == nullptr)
            EXPECT_EQ(console.find("REACHES BEYOND"), std::string::npos) << c.dmax;
        else
            EXPECT_NE(console.find(std::string(" **********WARNING**********\n") + c.text), std::string::npos)
                << console.substr(0, 2000);
    }
}
