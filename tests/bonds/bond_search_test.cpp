// Bond search: loop order, window ends, duplicate images, the 14-entry cap,
// the warning past 100 images, and the hoisted search against the plain loops.
#include "bonds/bond_search.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "bonds_fixture.hpp"
#include "console/console.hpp"
#include "bonds/saved_images.hpp"
#include "geometry/working_cell.hpp"
#include "records/records.hpp"

using namespace bondtest;

namespace {

struct Entry {
    int partner;
    Vec3 v;        // bond vector, fractional
    double dist;   // A
};

void reset_work() {
    qm::NBONDS.clear();
    qm::BONDS.clear();
    qm::X.clear();
    qm::NX = 0;
}

void set_atoms(const std::vector<Vec3>& xyz) {
    qm::NX = static_cast<int32_t>(xyz.size());
    for (int n = 1; n <= qm::NX; ++n)
        for (int k = 1; k <= 3; ++k) qm::X(k, n) = static_cast<float>(xyz[n - 1][k - 1]);
}

// Bonds of centre I as CALC BONDS searches them: every partner in order.
void search_centre(int IB, int I, float dmin, float dmax) {
    qm::NBONDS(I) = 0;
    qm::NEW_BOND_START(IB, I);
    for (int J = 1; J <= qm::NX; ++J) qm::NEW_BOND(I, J, dmin, dmax);
}

void expect_list(int I, const std::vector<Entry>& want) {
    ASSERT_EQ(qm::NBONDS(I), static_cast<int32_t>(want.size()));
    for (int n = 1; n <= qm::NBONDS(I); ++n) {
        const Entry& e = want[n - 1];
        SCOPED_TRACE("entry " + std::to_string(n));
        EXPECT_EQ(qm::BONDS(I, n, 1), static_cast<float>(e.partner));
        EXPECT_NEAR(qm::BONDS(I, n, 2), e.dist, 1e-4);
        EXPECT_EQ(qm::BONDS(I, n, 3), 0.0f);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(qm::BONDS(I, n, 4 + k), e.v[k], 1e-6);
    }
    for (int k = 1; k <= 6; ++k) EXPECT_EQ(qm::BONDS(I, 15, k), 0.0f);
}

const double h = 0.5;
const double NACL_CL = 2.82, NACL_NA = 5.64 / std::sqrt(2.0);
const double PV_A = 2.0, PV_O = 4.0 / std::sqrt(2.0), PV_TI = 4.0 * std::sqrt(3.0) / 2.0;

struct OrderCase {
    const char* name;
    bool perovskite;   // else rock salt
    int centre;
    float dmin, dmax;
    std::vector<Entry> want;
};

void PrintTo(const OrderCase& c, std::ostream* os) { *os << c.name; }

class BondOrder : public ::testing::TestWithParam<OrderCase> {};

TEST_P(BondOrder, EntriesInLoopOrder) {
    const OrderCase& c = GetParam();
    reset_work();
    if (c.perovskite) {
        set_cell(1, 4.0f, 4.0f, 4.0f, 90.0f, 90.0f, 90.0f);
        set_symmetry(cubic_48(), {{0, 0, 0}});
        set_atoms({{0, 0, 0}, {0.5, 0.5, 0.5}, {0.5, 0, 0}});  // Ti, Sr, O
    } else {
        set_cell(1, 5.64f, 5.64f, 5.64f, 90.0f, 90.0f, 90.0f);
        set_symmetry(cubic_48(), f_centring());
        set_atoms({{0, 0, 0}, {0.5, 0.5, 0.5}});  // Na, Cl
    }
    search_centre(1, c.centre, c.dmin, c.dmax);
    expect_list(c.centre, c.want);
}

INSTANTIATE_TEST_SUITE_P(
    RockSaltAndPerovskite, BondOrder,
    ::testing::Values(
        // Every operator and centring vector maps Cl onto the same six
        // images: one entry each, in the order of the centring vectors.
        OrderCase{"NaCl_Na_octahedron", false, 1, 0.01f, 3.0f,
                  {{2, {-h, 0, 0}, NACL_CL}, {2, {h, 0, 0}, NACL_CL}, {2, {0, -h, 0}, NACL_CL},
                   {2, {0, h, 0}, NACL_CL}, {2, {0, 0, -h}, NACL_CL}, {2, {0, 0, h}, NACL_CL}}},
        // Twelve Na at 3.99 A and six Cl at 2.82 A: the six Cl and the
        // first eight Na in loop order, kept in loop order.
        OrderCase{"NaCl_Na_nearest_14", false, 1, 0.01f, 4.0f,
                  {{1, {0, -h, -h}, NACL_NA}, {1, {0, h, -h}, NACL_NA}, {1, {0, -h, h}, NACL_NA},
                   {1, {0, h, h}, NACL_NA}, {1, {-h, 0, -h}, NACL_NA}, {1, {h, 0, -h}, NACL_NA},
                   {1, {-h, 0, h}, NACL_NA}, {1, {h, 0, h}, NACL_NA}, {2, {-h, 0, 0}, NACL_CL},
                   {2, {h, 0, 0}, NACL_CL}, {2, {0, -h, 0}, NACL_CL}, {2, {0, h, 0}, NACL_CL},
                   {2, {0, 0, -h}, NACL_CL}, {2, {0, 0, h}, NACL_CL}}},
        // O of the perovskite: 2 Ti, 4 Sr, then the O images by operator.
        OrderCase{"Perovskite_O_14", true, 3, 0.01f, 3.0f,
                  {{1, {-h, 0, 0}, PV_A}, {1, {h, 0, 0}, PV_A}, {2, {0, -h, -h}, PV_O},
                   {2, {0, h, -h}, PV_O}, {2, {0, -h, h}, PV_O}, {2, {0, h, h}, PV_O},
                   {3, {-h, -h, 0}, PV_O}, {3, {h, -h, 0}, PV_O}, {3, {-h, h, 0}, PV_O},
                   {3, {h, h, 0}, PV_O}, {3, {-h, 0, -h}, PV_O}, {3, {h, 0, -h}, PV_O},
                   {3, {-h, 0, h}, PV_O}, {3, {h, 0, h}, PV_O}}},
        // Sr: 8 Ti at 3.46 A, 6 Sr at exactly the window's end, 12 O at
        // 2.83 A: the 12 O and the first two Ti, in loop order.
        OrderCase{"Perovskite_Sr_nearest_14", true, 2, 0.01f, 4.0f,
                  {{1, {-h, -h, -h}, PV_TI}, {1, {h, -h, -h}, PV_TI}, {3, {0, -h, -h}, PV_O},
                   {3, {0, h, -h}, PV_O}, {3, {0, -h, h}, PV_O}, {3, {0, h, h}, PV_O},
                   {3, {-h, 0, -h}, PV_O}, {3, {h, 0, -h}, PV_O}, {3, {-h, 0, h}, PV_O},
                   {3, {h, 0, h}, PV_O}, {3, {-h, -h, 0}, PV_O}, {3, {h, -h, 0}, PV_O},
                   {3, {-h, h, 0}, PV_O}, {3, {h, h, 0}, PV_O}}},
        // Sr at a window whose lower end leaves out the O: 8 Ti, then the 6 Sr
        // at exactly the window's end (shift c outermost, a innermost).
        OrderCase{"Perovskite_Sr_upper_end_included", true, 2, 3.0f, 4.0f,
                  {{1, {-h, -h, -h}, PV_TI}, {1, {h, -h, -h}, PV_TI}, {1, {-h, h, -h}, PV_TI},
                   {1, {h, h, -h}, PV_TI}, {1, {-h, -h, h}, PV_TI}, {1, {h, -h, h}, PV_TI},
                   {1, {-h, h, h}, PV_TI}, {1, {h, h, h}, PV_TI}, {2, {0, 0, -1}, 4.0},
                   {2, {0, -1, 0}, 4.0}, {2, {-1, 0, 0}, 4.0}, {2, {1, 0, 0}, 4.0},
                   {2, {0, 1, 0}, 4.0}, {2, {0, 0, 1}, 4.0}}},
        // A window of one length: both ends belong to it.
        OrderCase{"Perovskite_Ti_window_of_one_length", true, 1, 2.0f, 2.0f,
                  {{3, {-h, 0, 0}, PV_A}, {3, {h, 0, 0}, PV_A}, {3, {0, -h, 0}, PV_A},
                   {3, {0, h, 0}, PV_A}, {3, {0, 0, -h}, PV_A}, {3, {0, 0, h}, PV_A}}}),
    [](const ::testing::TestParamInfo<OrderCase>& p) { return std::string(p.param.name); });

// Images of one partner that coincide: within 1.0E-5 per component they are
// one entry; a pair of calls, or two partners on one site, are not merged.
struct DupCase {
    const char* name;
    std::vector<Op> ops;
    std::vector<Vec3> lat;
    std::vector<Vec3> atoms;
    int calls;         // NEW_BOND(1, 2) this many times
    int want;          // entries
};

void PrintTo(const DupCase& c, std::ostream* os) { *os << c.name; }

class Duplicates : public ::testing::TestWithParam<DupCase> {};

TEST_P(Duplicates, OneEntryPerDistinctImage) {
    const DupCase& c = GetParam();
    reset_work();
    set_cell(1, 5.0f, 5.0f, 5.0f, 90.0f, 90.0f, 90.0f);
    set_symmetry(c.ops, c.lat);
    set_atoms(c.atoms);
    qm::NBONDS(1) = 0;
    qm::NEW_BOND_START(1, 1);
    for (int k = 0; k < c.calls; ++k) qm::NEW_BOND(1, 2, 0.01f, 2.0f);
    for (int J = 3; J <= qm::NX; ++J) qm::NEW_BOND(1, J, 0.01f, 2.0f);
    EXPECT_EQ(qm::NBONDS(1), c.want);
}

Op shifted_identity(double tx, double ty, double tz) {
    Op o = identity_op();
    o.t = {tx, ty, tz};
    return o;
}

INSTANTIATE_TEST_SUITE_P(
    SameImage, Duplicates,
    ::testing::Values(
        // Partner 1.5 A along a: one image in the window.
        DupCase{"one_operator", {identity_op()}, {{0, 0, 0}}, {{0, 0, 0}, {0.3, 0, 0}}, 1, 1},
        DupCase{"identity_twice", {identity_op(), identity_op()}, {{0, 0, 0}}, {{0, 0, 0}, {0.3, 0, 0}}, 1, 1},
        DupCase{"operator_equals_centring",
                {identity_op(), shifted_identity(0.5, 0.5, 0)}, {{0, 0, 0}, {0.5, 0.5, 0}},
                {{0.45, 0.5, 0}, {0.2, 0, 0}}, 1, 1},
        DupCase{"within_tolerance", {identity_op(), shifted_identity(5e-6, 0, 0)}, {{0, 0, 0}},
                {{0, 0, 0}, {0.3, 0, 0}}, 1, 1},
        DupCase{"beyond_tolerance", {identity_op(), shifted_identity(2e-5, 0, 0)}, {{0, 0, 0}},
                {{0, 0, 0}, {0.3, 0, 0}}, 1, 2},
        DupCase{"two_calls_store_twice", {identity_op()}, {{0, 0, 0}}, {{0, 0, 0}, {0.3, 0, 0}}, 2, 2},
        DupCase{"two_partners_one_site", {identity_op()}, {{0, 0, 0}},
                {{0, 0, 0}, {0.3, 0, 0}, {0.3, 0, 0}}, 1, 2}),
    [](const ::testing::TestParamInfo<DupCase>& p) { return std::string(p.param.name); });

TEST(BondSearch, NearestDistinctBondsPassOverASharedSite) {
    // Rock salt with a second atom on the Cl site: around Na 12 Na, and the
    // six Cl positions twice. Of each coincident pair the earlier (Cl) stays;
    // the 14 nearest of the 18 distinct images are the six Cl and the first
    // eight Na, in search order.
    reset_work();
    set_cell(1, 5.64f, 5.64f, 5.64f, 90.0f, 90.0f, 90.0f);
    set_symmetry(cubic_48(), f_centring());
    set_atoms({{0, 0, 0}, {0.5, 0.5, 0.5}, {0.5, 0.5, 0.5}});
    search_centre(1, 1, 0.01f, 4.0f);
    EXPECT_EQ(qm::NEAREST_DISTINCT_BONDS(1, 14), 18);
    expect_list(1, {{1, {0, -h, -h}, NACL_NA}, {1, {0, h, -h}, NACL_NA}, {1, {0, -h, h}, NACL_NA},
                    {1, {0, h, h}, NACL_NA},   {1, {-h, 0, -h}, NACL_NA}, {1, {h, 0, -h}, NACL_NA},
                    {1, {-h, 0, h}, NACL_NA},  {1, {h, 0, h}, NACL_NA},   {2, {-h, 0, 0}, NACL_CL},
                    {2, {h, 0, 0}, NACL_CL},   {2, {0, -h, 0}, NACL_CL},  {2, {0, h, 0}, NACL_CL},
                    {2, {0, 0, -h}, NACL_CL},  {2, {0, 0, h}, NACL_CL}});
    // A window with room for all: the search's list less the coincident images.
    search_centre(1, 1, 0.01f, 3.0f);
    EXPECT_EQ(qm::NBONDS(1), 12);
    EXPECT_EQ(qm::NEAREST_DISTINCT_BONDS(1, 14), 6);
    expect_list(1, {{2, {-h, 0, 0}, NACL_CL}, {2, {h, 0, 0}, NACL_CL}, {2, {0, -h, 0}, NACL_CL},
                    {2, {0, h, 0}, NACL_CL},  {2, {0, 0, -h}, NACL_CL}, {2, {0, 0, h}, NACL_CL}});
}

TEST(BondSearch, SelfImageOnlyWithZeroLowerEnd) {
    reset_work();
    set_cell(1, 5.0f, 5.0f, 5.0f, 90.0f, 90.0f, 90.0f);
    set_symmetry({identity_op()}, {{0, 0, 0}});
    set_atoms({{0.2, 0.3, 0.4}});
    search_centre(1, 1, 0.01f, 2.0f);
    EXPECT_EQ(qm::NBONDS(1), 0);
    search_centre(1, 1, 0.0f, 2.0f);
    expect_list(1, {{1, {0, 0, 0}, 0.0}});
}

TEST(BondSearch, CentreReducedIntoCellPartnerImagesReduced) {
    // Centre stored at -0.9 (reduced to 0.1), partner stored at 2.3 (its
    // image reduced to 0.3): the bond runs from 0.1 to 0.3.
    reset_work();
    set_cell(1, 5.0f, 5.0f, 5.0f, 90.0f, 90.0f, 90.0f);
    set_symmetry({identity_op()}, {{0, 0, 0}});
    set_atoms({{-0.9, 0.5, 0.5}, {2.3, 0.5, 0.5}});
    qm::NBONDS(1) = 0;
    qm::NEW_BOND_START(1, 1);
    qm::NEW_BOND(1, 2, 0.01f, 1.5f);
    ASSERT_EQ(qm::NBONDS(1), 1);
    EXPECT_NEAR(qm::BONDS(1, 1, 4), 0.2f, 1e-6);
    EXPECT_NEAR(qm::BONDS(1, 1, 2), 1.0f, 1e-5);
}

TEST(BondSearch, RotationsBroughtIntoLoadedFormFirst) {
    reset_work();
    set_cell(1, 5.0f, 5.0f, 6.0f, 90.0f, 90.0f, 120.0f);
    Op three{{{{0, -1, 0}, {1, -1, 0}, {0, 0, 1}}}, {0, 0, 0}};
    set_symmetry({identity_op(), three}, {{0, 0, 0}});
    qm::SYMINV_STATE = 0;
    set_atoms({{0, 0, 0}, {0.2, 0.1, 0}});
    search_centre(1, 1, 0.01f, 3.0f);
    EXPECT_EQ(qm::SYMINV_STATE, 1);
    // Transpose of the inverse of rows (0,-1,0), (1,-1,0), (0,0,1).
    EXPECT_FLOAT_EQ(qm::SYM(1, 1, 2), -1.0f);
    EXPECT_FLOAT_EQ(qm::SYM(1, 2, 2), -1.0f);
    EXPECT_FLOAT_EQ(qm::SYM(2, 1, 2), 1.0f);
    EXPECT_FLOAT_EQ(qm::SYM(2, 2, 2), 0.0f);
}

// The image count of one centre: P1, a = 1 A, one atom at the origin. Lower
// end 0.5: upper end 1.2 admits 6 images, 1.5 admits 18, 1.8 admits 26.
class ImageCount : public ::testing::Test {
protected:
    std::string console;
    void SetUp() override {
        reset_work();
        set_cell(1, 1.0f, 1.0f, 1.0f, 90.0f, 90.0f, 90.0f);
        set_symmetry({identity_op()}, {{0, 0, 0}});
        set_atoms({{0, 0, 0}});
        for (int ib = 1; ib <= 4; ++ib) qm::DATOM_NAME(ib, 1) = "O1";
        qm::capture_console(&console);
    }
    void TearDown() override { qm::capture_console(nullptr); }
    void calls(std::initializer_list<float> dmax) {
        for (float d : dmax) qm::NEW_BOND(1, 1, 0.5f, d);
    }
    int warnings() const {
        int n = 0;
        for (std::size_t p = console.find("MORE THAN 100 BONDS"); p != std::string::npos;
             p = console.find("MORE THAN 100 BONDS", p + 1))
            ++n;
        return n;
    }
};

TEST_F(ImageCount, HundredImagesPassSilently) {
    qm::IMAGE_LIMIT_START();
    qm::NEW_BOND_START(3, 1);
    calls({1.8f, 1.8f, 1.5f, 1.5f, 1.2f, 1.2f});  // 100
    qm::IMAGE_LIMIT_WARNING();
    EXPECT_EQ(warnings(), 0);
    EXPECT_EQ(qm::NBONDS(1), 14);
}

TEST_F(ImageCount, PastHundredOneWarningAndTheSearchGoesOn) {
    qm::IMAGE_LIMIT_START();
    qm::NEW_BOND_START(3, 1);
    calls({1.8f, 1.8f, 1.5f, 1.5f, 1.2f, 1.2f, 1.2f, 1.8f});  // 106, 132
    EXPECT_EQ(warnings(), 0);  // the warning comes at the command's end
    EXPECT_EQ(qm::NBONDS(1), 14);
    // A caller that empties the list before each call still gets its images.
    qm::NBONDS(1) = 0;
    qm::NEW_BOND(1, 1, 0.5f, 1.2f);
    EXPECT_EQ(qm::NBONDS(1), 6);
    qm::IMAGE_LIMIT_WARNING();
    EXPECT_EQ(warnings(), 1);
    EXPECT_NE(console.find(" **********WARNING**********\n 1 ATOM IN 1 DATA BLOCK HAD MORE THAN 100 BONDS IN THE "
                           "WINDOW, THE FIRST ATOM O1 IN DATA BLOCK 3: THE NEAREST 14 KEPT\n"),
              std::string::npos)
        << console;
    // The next command starts its own count.
    qm::IMAGE_LIMIT_WARNING();
    EXPECT_EQ(warnings(), 1);
}

TEST_F(ImageCount, OneWarningForEveryCentreOfEveryBlock) {
    qm::IMAGE_LIMIT_START();
    qm::NEW_BOND_START(1, 1);
    calls({1.8f, 1.8f, 1.5f});  // 70
    qm::NEW_BOND_START(2, 1);   // same atom number, next block
    calls({1.8f, 1.8f, 1.5f});  // 70 again
    calls({1.5f});              // 88
    calls({1.8f});              // 114
    calls({1.8f});              // 140: the same centre is counted once
    qm::NEW_BOND_START(4, 1);
    calls({1.8f, 1.8f, 1.5f, 1.5f, 1.2f, 1.2f, 1.2f});  // 106
    EXPECT_EQ(warnings(), 0);
    qm::IMAGE_LIMIT_WARNING();
    EXPECT_EQ(warnings(), 1);
    EXPECT_NE(console.find("\n 2 ATOMS IN 2 DATA BLOCKS HAD MORE THAN 100 BONDS IN THE WINDOW, THE FIRST ATOM O1 IN "
                           "DATA BLOCK 2: THE NEAREST 14 KEPT\n"),
              std::string::npos)
        << console;
}

// ---- The hoisted, pruned search against the plain loops ----------------------

struct Lcg {
    uint64_t s;
    double next() {
        s = s * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<double>(s >> 11) / 9007199254740992.0;
    }
};

struct RandomCase {
    const char* name;
    float cell[6];
    int group;          // 0 P-1, 1 Fm-3m, 2 P6/mmm, 3 C2/c, 4 P-1 with near twins
    int natoms;
    float dmin, dmax;
    bool pairs_only;    // the symmetry check's way: I < J, list emptied before each call
    uint64_t seed;
    bool grid = false;  // positions on multiples of 1/8: many lengths exactly at the window's end
    bool past_hundred = false;  // some centre passes 100 images
    bool capped = false;        // some list is cut at 14 entries
};

void load_group(int group) {
    Op inv{{{{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}}}, {0, 0, 0}};
    switch (group) {
        case 0: set_symmetry({identity_op(), inv}, {{0, 0, 0}}); break;
        case 1: set_symmetry(cubic_48(), f_centring()); break;
        case 2: {
            Op six{{{{1, -1, 0}, {1, 0, 0}, {0, 0, 1}}}, {0, 0, 0}};
            Op two{{{{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}}, {0, 0, 0}};
            set_symmetry(closure({six, two, inv}), {{0, 0, 0}});
            ASSERT_EQ(qm::NOP, 24);
            break;
        }
        case 4: {
            // Each operator of P -1 twice: a twin moved by less than the
            // 1.0E-5 of the duplicate test (one image), one moved by more
            // (two images), and a half shift along a.
            auto moved = [](Op o, double tx, double ty, double tz) {
                o.t = {o.t[0] + tx, o.t[1] + ty, o.t[2] + tz};
                return o;
            };
            const Op id = identity_op();
            set_symmetry({id, inv, moved(id, 5e-6, -7e-6, 9e-6), moved(inv, -8e-6, 6e-6, -4e-6),
                          moved(id, 1.2e-5, 0, 0), moved(inv, 0, 0, -1.5e-5), moved(id, 0.5, 0, 0)},
                         {{0, 0, 0}});
            break;
        }
        default: {
            Op c2{{{{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}}}, {0, 0, 0.5}};
            set_symmetry(closure({c2, inv}), {{0, 0, 0}, {0.5, 0.5, 0}});
            ASSERT_EQ(qm::NOP, 4);
        }
    }
}

void PrintTo(const RandomCase& c, std::ostream* os) { *os << c.name; }

class AgainstPlainLoops : public ::testing::TestWithParam<RandomCase> {};

TEST_P(AgainstPlainLoops, SameListsBitForBit) {
    const RandomCase& c = GetParam();
    reset_work();
    set_cell(1, c.cell[0], c.cell[1], c.cell[2], c.cell[3], c.cell[4], c.cell[5]);
    load_group(c.group);
    Lcg rng{c.seed};
    const double special[] = {0.0, 0.25, 0.5, 0.75, 1.0, -0.5, 1.0 / 3.0, 2.0 / 3.0};
    std::vector<Vec3> atoms;
    for (int n = 0; n < c.natoms; ++n) {
        Vec3 p;
        for (double& v : p) {
            const double r = rng.next();
            if (c.grid)
                v = std::floor(r * 16.0) / 8.0 - 0.5;
            else
                v = r < 0.3 ? special[static_cast<int>(rng.next() * 8)] : rng.next() * 3.0 - 1.0;
        }
        atoms.push_back(p);
    }
    set_atoms(atoms);

    std::string console;
    qm::capture_console(&console);
    qm::IMAGE_LIMIT_START();
    LiteralSearch plain;
    int stored = 0;
    int capped = 0;
    // Runs one step both ways (the real search first) and compares the lists.
    auto both = [&](int I, auto&& real, auto&& literal) {
        qm::NBONDS(I) = 0;
        real();
        const int n = qm::NBONDS(I);
        float fast[15][6];
        for (int e = 1; e <= n; ++e)
            for (int k = 1; k <= 6; ++k) fast[e - 1][k - 1] = qm::BONDS(I, e, k);
        qm::BONDS.clear();
        qm::NBONDS(I) = 0;
        literal();
        ASSERT_EQ(n, qm::NBONDS(I)) << "centre " << I;
        for (int e = 1; e <= n; ++e)
            for (int k = 1; k <= 6; ++k)
                ASSERT_EQ(std::memcmp(&fast[e - 1][k - 1], &qm::BONDS(I, e, k), sizeof(float)), 0)
                    << "centre " << I << " entry " << e << " field " << k;
        stored += n;
        if (n == 14) ++capped;
    };
    for (int I = 1; I <= qm::NX; ++I) {
        if (c.pairs_only) {
            // The symmetry check: pairs I < J, the list emptied before each call.
            qm::NEW_BOND_START(1, I);
            plain.start(I);
            for (int J = I + 1; J <= qm::NX; ++J)
                both(I, [&] { qm::NEW_BOND(I, J, c.dmin, c.dmax); },
                     [&] { plain.new_bond(I, J, c.dmin, c.dmax); });
        } else {
            // CALC BONDS: every partner of the centre, J = I included, call by
            // call and through the index of the block's images.
            both(I, [&] { search_centre(1, I, c.dmin, c.dmax); },
                 [&] {
                     plain.start(I);
                     for (int J = 1; J <= qm::NX; ++J) plain.new_bond(I, J, c.dmin, c.dmax);
                 });
            if (HasFatalFailure()) break;
            // Every seventh atom not in use.
            for (int J = 1; J <= qm::NX; ++J) qm::DATOM_USE(J) = J % 7 == 3 ? 0 : 1;
            if (I == 1) qm::NEW_BOND_INDEX(qm::NX, c.dmax);
            both(I,
                 [&] {
                     qm::NEW_BOND_START(1, I);
                     qm::NEW_BONDS_ALL(I, qm::NX, c.dmin, c.dmax);
                 },
                 [&] {
                     plain.start(I);
                     for (int J = 1; J <= qm::NX; ++J)
                         if (qm::DATOM_USE(J) != 0) plain.new_bond(I, J, c.dmin, c.dmax);
                 });
            if (HasFatalFailure()) break;
            // CALC BONDS' own way: the images saved as candidates alone (the
            // symmetry not compared again after the index), then the nearest
            // distinct 14, against the literal calls and the same cut.
            int32_t distinct_fast = 0, distinct_plain = 0;
            both(I,
                 [&] {
                     qm::NEW_BOND_START(1, I);
                     qm::NEW_BOND_CANDIDATES_SAME_SYMMETRY(I, qm::NX, c.dmin, c.dmax);
                     distinct_fast = qm::NEAREST_DISTINCT_BONDS(I, 14);
                 },
                 [&] {
                     qm::NEW_BOND_START(1, I);
                     for (int J = 1; J <= qm::NX; ++J)
                         if (qm::DATOM_USE(J) != 0) qm::NEW_BOND(I, J, c.dmin, c.dmax);
                     distinct_plain = qm::NEAREST_DISTINCT_BONDS(I, 14);
                 });
            EXPECT_EQ(distinct_fast, distinct_plain) << "centre " << I;
            for (int J = 1; J <= qm::NX; ++J) qm::DATOM_USE(J) = 1;
        }
        if (HasFatalFailure()) break;
    }
    qm::IMAGE_LIMIT_WARNING();
    qm::capture_console(nullptr);
    // One warning for every centre past 100 images.
    int warned = 0;
    for (std::size_t p = console.find("MORE THAN 100"); p != std::string::npos; p = console.find("MORE THAN 100", p + 1))
        ++warned;
    const int past = static_cast<int>(plain.warned_centres.size());
    EXPECT_EQ(warned, past > 0 ? 1 : 0);
    if (past > 0) {
        const std::string count = std::to_string(past) + (past == 1 ? " ATOM IN 1 DATA BLOCK " : " ATOMS IN 1 DATA BLOCK ");
        EXPECT_NE(console.find(count + "HAD MORE THAN 100 BONDS IN THE WINDOW"), std::string::npos) << console;
    }
    if (c.past_hundred) {
        EXPECT_GT(warned, 0);
    }
    EXPECT_GT(stored, 0);
    if (c.capped) {
        EXPECT_GT(capped, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    RandomStructures, AgainstPlainLoops,
    ::testing::Values(
        RandomCase{"P_1_triclinic", {7.3f, 8.1f, 9.4f, 81.0f, 77.0f, 68.0f}, 0, 40, 0.01f, 3.0f, false, 11},
        RandomCase{"P_1_long_window", {5.1f, 5.6f, 6.2f, 95.0f, 101.0f, 88.0f}, 0, 25, 0.0f, 5.5f, false, 12},
        RandomCase{"Fm_3m", {9.0f, 9.0f, 9.0f, 90.0f, 90.0f, 90.0f}, 1, 12, 0.01f, 3.0f, false, 13, false, false, true},
        RandomCase{"P6_mmm", {6.0f, 6.0f, 5.0f, 90.0f, 90.0f, 120.0f}, 2, 10, 0.01f, 3.0f, false, 14},
        RandomCase{"P6_mmm_past_hundred", {4.0f, 4.0f, 3.5f, 90.0f, 90.0f, 120.0f}, 2, 6, 0.01f, 5.0f, false, 15, false, true},
        RandomCase{"C2_c_monoclinic", {9.0f, 8.0f, 5.0f, 90.0f, 105.0f, 90.0f}, 3, 20, 0.01f, 3.0f, false, 16, false, false, true},
        RandomCase{"Fm_3m_symmetry_check", {9.0f, 9.0f, 9.0f, 90.0f, 90.0f, 90.0f}, 1, 15, 0.0f, 0.3f, true, 17},
        RandomCase{"C2_c_symmetry_check", {9.0f, 8.0f, 5.0f, 90.0f, 105.0f, 90.0f}, 3, 30, 0.0f, 0.8f, true, 18},
        RandomCase{"Fm_3m_pairs_wide_window", {9.0f, 9.0f, 9.0f, 90.0f, 90.0f, 90.0f}, 1, 10, 0.01f, 2.6f, true, 21, false, false, true},
        RandomCase{"C2_c_pairs_wide_window", {9.0f, 8.0f, 5.0f, 90.0f, 105.0f, 90.0f}, 3, 16, 0.01f, 5.0f, true, 22, false, true, true},
        // A typing slip at the window question: every image is in the window.
        RandomCase{"C2_c_window_of_1e9", {9.0f, 8.0f, 5.0f, 90.0f, 105.0f, 90.0f}, 3, 6, 0.0f, 1.0e9f, false, 23, false, true, true},
        // Calls with hundreds of images each: coincident images of special
        // positions, images exactly at multiples of 1/8, twins within and
        // beyond the duplicate test's tolerance.
        RandomCase{"P6_mmm_grid_window_of_1e9", {6.0f, 6.0f, 5.0f, 90.0f, 90.0f, 120.0f}, 2, 4, 0.0f, 1.0e9f, false, 24, true, true, true},
        RandomCase{"P_1_twins_grid_window_of_1e9", {5.0f, 6.0f, 7.0f, 90.0f, 90.0f, 90.0f}, 4, 6, 0.0f, 1.0e9f, false, 25, true, true, true},
        RandomCase{"P_1_twins_window_of_1e9", {5.0f, 6.0f, 7.0f, 80.0f, 95.0f, 100.0f}, 4, 6, 0.0f, 1.0e9f, false, 26, false, true, true},
        // One axis much shorter than the other two: the reach of the window
        // differs from axis to axis, so that a prune that takes one axis's
        // bound for another's loses or keeps the wrong images.
        RandomCase{"P_1_short_a", {3.3f, 10.5f, 12.0f, 92.0f, 83.0f, 99.0f}, 0, 30, 0.01f, 3.0f, false, 27},
        RandomCase{"P_1_short_b", {11.0f, 3.4f, 12.5f, 84.0f, 97.0f, 79.0f}, 0, 30, 0.01f, 3.0f, false, 28},
        RandomCase{"P_1_short_c", {10.8f, 11.6f, 3.5f, 88.0f, 96.0f, 103.0f}, 0, 30, 0.01f, 3.0f, false, 29},
        RandomCase{"C2_c_short_b", {12.0f, 3.6f, 10.0f, 90.0f, 108.0f, 90.0f}, 3, 16, 0.01f, 3.0f, false, 30},
        RandomCase{"P_1_short_b_pairs", {11.0f, 3.4f, 12.5f, 84.0f, 97.0f, 79.0f}, 0, 24, 0.01f, 3.0f, true, 31},
        RandomCase{"P_1_grid", {8.0f, 8.0f, 8.0f, 90.0f, 90.0f, 90.0f}, 0, 30, 1.0f, 3.0f, false, 19, true},
        // Large cells with narrow and wide windows: reaches far below half
        // the cell (the shifted images of the index, with narrow cells along
        // a), one just below half on one axis, and lengths exactly at the
        // ends of a window.
        RandomCase{"P_1_large_narrow_window", {17.0f, 17.3f, 17.6f, 86.0f, 94.0f, 99.0f}, 0, 200, 1.8f, 2.2f, false, 32},
        RandomCase{"P_1_large_wide_window", {17.0f, 17.3f, 17.6f, 86.0f, 94.0f, 99.0f}, 0, 200, 0.01f, 3.0f, false, 33},
        RandomCase{"P_1_large_skewed", {14.0f, 19.0f, 12.5f, 71.0f, 109.0f, 62.0f}, 0, 150, 0.5f, 2.6f, false, 34},
        RandomCase{"P_1_reach_near_half", {6.3f, 13.0f, 12.0f, 90.0f, 90.0f, 90.0f}, 0, 60, 0.01f, 3.12f, false, 35},
        RandomCase{"P_1_large_grid", {16.0f, 16.0f, 16.0f, 90.0f, 90.0f, 90.0f}, 0, 120, 2.0f, 4.0f, false, 36, true},
        RandomCase{"C2_c_large", {18.0f, 16.0f, 15.0f, 90.0f, 105.0f, 90.0f}, 3, 60, 1.2f, 2.4f, false, 37},
        RandomCase{"Fm_3m_grid", {8.0f, 8.0f, 8.0f, 90.0f, 90.0f, 90.0f}, 1, 8, 2.0f, 3.0f, false, 20, true},
        // Windows within the shifts -1..1 that take many images of one
        // partner in one call: past the duplicate test's scan (its hash), with
        // the shifted images of the index (reach just below half the cell)
        // and with its slots.
        RandomCase{"Fm_3m_reach_below_half", {9.0f, 9.0f, 9.0f, 90.0f, 90.0f, 90.0f}, 1, 6, 0.0f, 4.4f, false, 38, false, true, true},
        RandomCase{"Fm_3m_reach_near_one", {9.0f, 9.0f, 9.0f, 90.0f, 90.0f, 90.0f}, 1, 3, 0.0f, 8.5f, false, 39, false, true, true},
        // Narrow windows far from zero, whose lower end bounds the images
        // looked at; lengths exactly at both ends.
        RandomCase{"P_1_large_grid_narrow", {16.0f, 16.0f, 16.0f, 90.0f, 90.0f, 90.0f}, 0, 120, 2.0f, 2.0f, false, 40, true},
        RandomCase{"C2_c_large_narrow", {18.0f, 16.0f, 15.0f, 90.0f, 105.0f, 90.0f}, 3, 80, 2.9f, 3.1f, false, 41},
        // The shifted images of the index with dozens of images a centre in
        // the window: their places, which order as the search does, sorted
        // past the insertion sort's few.
        RandomCase{"P_1_large_long_window", {17.0f, 17.3f, 17.6f, 86.0f, 94.0f, 99.0f}, 0, 200, 0.01f, 5.5f, false, 42}),
    [](const ::testing::TestParamInfo<RandomCase>& p) { return std::string(p.param.name); });

// NEAREST_DISTINCT_BONDS against the plain rule on many saved images: of
// images within 0.001 A of an earlier one that stays only the earlier stays,
// then the NKEEP nearest (lengths within 1.0E-4 A of each other in search
// order), in search order.
// The images come from a few sites, some repeated, some moved by less and by
// more than 0.001 A, with their signs changed (equal lengths). Lists of every
// size: long ones (cut to the nearest), short ones within the kept count (the
// coincidence drop alone, with the stored lengths compared four at a time).
// The kept count is at most the room of the work record, MAXBOND entries.
TEST(BondSearch, NearestDistinctBondsAsThePlainRule) {
    namespace bs = qm::bondsearch;
    reset_work();
    set_cell(1, 5.0f, 6.0f, 7.0f, 90.0f, 90.0f, 90.0f);
    const qm::RealCellLength length;
    struct Lists {
        uint64_t seed;
        int fewest, more;        // images per round: fewest + up to more - 1
        std::vector<int> keeps;
    };
    const Lists lists[] = {{31, 10, 200, {14, 5}}, {32, 1, qm::MAXBOND, {14, qm::MAXBOND, 5}}};
    for (const Lists& l : lists) {
        Lcg rng{l.seed};
        for (int round = 0; round < 40; ++round) {
            const int nsite = 2 + static_cast<int>(rng.next() * 30);
            std::vector<bs::Candidate> sites;
            for (int k = 0; k < nsite; ++k) {
                bs::Candidate c{1 + static_cast<int32_t>(rng.next() * 9), 0.0f, {}};
                for (float& x : c.v) x = static_cast<float>(rng.next() * 0.8 - 0.4);
                sites.push_back(c);
            }
            qm::NEW_BOND_START(1, 1);
            const int n = l.fewest + static_cast<int>(rng.next() * l.more);
            for (int m = 0; m < n; ++m) {
                bs::Candidate c = sites[static_cast<std::size_t>(rng.next() * nsite)];
                const double r = rng.next();
                if (r < 0.3) {
                    for (float& x : c.v) x = -x;
                } else if (r < 0.5) {
                    // Moved by up to about 0.0006 A or 0.006 A.
                    const double step = rng.next() < 0.5 ? 1.0e-4 : 1.0e-3;
                    for (float& x : c.v) x += static_cast<float>((rng.next() - 0.5) * step / 5.0);
                }
                c.dist = length(c.v);
                bs::CANDIDATES.push_back(c);
            }
            const std::vector<bs::Candidate> all = bs::CANDIDATES;
            // The plain rule.
            std::vector<int> stay;
            for (int m = 0; m < n; ++m) {
                bool drop = false;
                for (int k : stay) {
                    float v[3];
                    for (int c = 0; c < 3; ++c) v[c] = all[k].v[c] - all[m].v[c];
                    drop = drop || length(v) < 0.001f;
                }
                if (!drop) stay.push_back(m);
            }
            for (int keep : l.keeps) {
                // The shells of equal lengths (each within 1.0E-4 A of the next
                // longer), nearest shell first, each in search order.
                std::vector<int> by_length = stay;
                std::stable_sort(by_length.begin(), by_length.end(),
                                 [&](int a, int b) { return all[a].dist < all[b].dist; });
                std::vector<int> shell(all.size(), 0);
                for (std::size_t r = 1; r < by_length.size(); ++r)
                    shell[by_length[r]] = shell[by_length[r - 1]] +
                                          (double(all[by_length[r]].dist) - double(all[by_length[r - 1]].dist) > 1.0e-4);
                std::vector<int> want = stay;
                std::stable_sort(want.begin(), want.end(), [&](int a, int b) { return shell[a] < shell[b]; });
                if (static_cast<int>(want.size()) > keep) want.resize(static_cast<std::size_t>(keep));
                std::sort(want.begin(), want.end());
                bs::CANDIDATES = all;
                ASSERT_EQ(qm::NEAREST_DISTINCT_BONDS(1, keep), static_cast<int32_t>(stay.size()))
                    << "seed " << l.seed << " round " << round;
                ASSERT_EQ(qm::NBONDS(1), static_cast<int32_t>(want.size())) << "seed " << l.seed << " round " << round;
                for (int e = 1; e <= qm::NBONDS(1); ++e) {
                    const bs::Candidate& c = all[static_cast<std::size_t>(want[static_cast<std::size_t>(e - 1)])];
                    const float expect[6] = {static_cast<float>(c.partner), c.dist, 0.0f, c.v[0], c.v[1], c.v[2]};
                    for (int f = 1; f <= 6; ++f)
                        ASSERT_EQ(std::memcmp(&expect[f - 1], &qm::BONDS(1, e, f), sizeof(float)), 0)
                            << "seed " << l.seed << " round " << round << " keep " << keep << " entry " << e
                            << " field " << f;
                }
            }
        }
    }
}

}  // namespace
