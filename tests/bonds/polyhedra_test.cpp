// Polyhedron volume (convex hull of the ligands, summed from the centre) and
// the polyhedron parameters of one atom.
#include "bonds/polyhedra.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <fstream>
#include <string>

#include "bonds/bond_search.hpp"
#include "bonds_fixture.hpp"
#include "geometry/metric.hpp"
#include "polyhedron_oracle.hpp"
#include "records/records.hpp"

using namespace bondtest;

namespace {

const double PI = 3.14159265358979323846;

void reset_block(int IB) {
    for (int i = 1; i <= qm::MAXATOM; ++i) {
        qm::DNBONDS(IB, i) = 0;
        qm::DNANGLES(IB, i) = 0;
        for (int k = 1; k <= 15; ++k) qm::POLYHEDRON(IB, i, k) = 0.0f;
    }
}

// ---- Volume ---------------------------------------------------------------------

std::vector<Vec3> octahedron(double r) { return {{r, 0, 0}, {-r, 0, 0}, {0, r, 0}, {0, -r, 0}, {0, 0, r}, {0, 0, -r}}; }

std::vector<Vec3> cube(double h) {
    std::vector<Vec3> v;
    for (int s = 0; s < 8; ++s) v.push_back({s & 4 ? -h : h, s & 2 ? -h : h, s & 1 ? -h : h});
    return v;
}

std::vector<Vec3> with(std::vector<Vec3> v, const Vec3& extra) {
    v.push_back(extra);
    return v;
}

std::vector<Vec3> trigonal_prism(double R, double H) {
    std::vector<Vec3> v;
    for (double z : {H / 2, -H / 2})
        for (int k = 0; k < 3; ++k) v.push_back({R * std::cos(2 * PI * k / 3), R * std::sin(2 * PI * k / 3), z});
    return v;
}

// Regular 13-gon of circumradius R in the plane z = zb and an apex at z = za.
std::vector<Vec3> polygon13_apex(double R, double zb, double za) {
    std::vector<Vec3> v;
    for (int k = 0; k < 13; ++k) v.push_back({R * std::cos(2 * PI * k / 13), R * std::sin(2 * PI * k / 13), zb});
    v.push_back({0.1, -0.05, za});
    return v;
}

const double P5[5][2] = {{2.0, 0.0}, {0.8, 1.5}, {-1.2, 1.1}, {-1.5, -0.6}, {0.4, -1.8}};

std::vector<Vec3> pentagon_prism(double H) {
    std::vector<Vec3> v;
    for (double z : {H / 2, -H / 2})
        for (const auto& p : P5) v.push_back({p[0], p[1], z});
    return v;
}

double pentagon_area() {
    double a = 0;
    for (int k = 0; k < 5; ++k) a += P5[k][0] * P5[(k + 1) % 5][1] - P5[(k + 1) % 5][0] * P5[k][1];
    return a / 2;
}

struct VolumeCase {
    const char* name;
    std::vector<Vec3> ligands;  // Cartesian offsets from the centre, A
    double volume;              // A^3
    bool triclinic;             // measure in a triclinic cell instead of a cubic one
};

void PrintTo(const VolumeCase& c, std::ostream* os) { *os << c.name; }

class Volume : public ::testing::TestWithParam<VolumeCase> {};

TEST_P(Volume, ConvexHullFromTheCentre) {
    const VolumeCase& c = GetParam();
    reset_block(2);
    if (c.triclinic)
        set_cell(2, 7.0f, 8.0f, 9.0f, 80.0f, 95.0f, 105.0f);
    else
        set_cell(2, 10.0f, 10.0f, 10.0f, 90.0f, 90.0f, 90.0f);
    set_ligands(2, 5, c.ligands);
    EXPECT_NEAR(qm::GET_POLYVOL(2, 5), c.volume, 2e-4 * std::max(1.0, c.volume));
}

INSTANTIATE_TEST_SUITE_P(
    Polyhedra, Volume,
    ::testing::Values(
        VolumeCase{"regular_octahedron", octahedron(2.0), 4.0 * 8 / 3, false},
        VolumeCase{"regular_octahedron_triclinic_cell", octahedron(2.0), 4.0 * 8 / 3, true},
        VolumeCase{"cube", cube(1.0), 8.0, false},
        VolumeCase{"cube_triclinic_cell", cube(1.1), 8.0 * 1.331, true},
        VolumeCase{"cube_ligand_inside_a_face", with(cube(1.0), {1.0, 0, 0}), 8.0, false},
        VolumeCase{"cube_ligand_on_an_edge", with(cube(1.0), {1.0, 1.0, 0}), 8.0, false},
        VolumeCase{"square_pyramid_centre_in_base",
                   {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1.5}}, 1.0, false},
        VolumeCase{"centre_outside_the_ligands",
                   {{1, 0, 1}, {-1, 0, 1}, {0, 1, 1}, {0, -1, 1}, {0, 0, 2}}, 4.0 / 3.0, false},
        VolumeCase{"trigonal_prism_squat", trigonal_prism(1.5, 1.0), 3 * std::sqrt(3.0) / 4 * 2.25 * 1.0, false},
        VolumeCase{"trigonal_prism_stretched", trigonal_prism(1.0, 3.0), 3 * std::sqrt(3.0) / 4 * 3.0, false},
        VolumeCase{"trigonal_prism_stretched_triclinic", trigonal_prism(1.0, 3.0), 3 * std::sqrt(3.0) / 4 * 3.0, true},
        VolumeCase{"irregular_pentagonal_prism", pentagon_prism(2.0), pentagon_area() * 2.0, false},
        VolumeCase{"13_gon_apex_centre_inside", polygon13_apex(2.0, -0.5, 1.5),
                   6.5 * 4.0 * std::sin(2 * PI / 13) * 2.0 / 3.0, false},
        VolumeCase{"13_gon_apex_centre_in_base", polygon13_apex(2.0, 0.0, 2.0),
                   6.5 * 4.0 * std::sin(2 * PI / 13) * 2.0 / 3.0, false},
        VolumeCase{"two_ligands", {{1, 0, 0}, {-1, 0, 0}}, 0.0, false},
        VolumeCase{"three_ligands", {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, 0.0, false},
        VolumeCase{"ligand_at_the_centre", with(octahedron(2.0), {0, 0, 0}), 0.0, false},
        VolumeCase{"square_planar", {{2, 0, 0}, {-2, 0, 0}, {0, 2, 0}, {0, -2, 0}}, 0.0, false},
        VolumeCase{"hexagonal_planar",
                   {{2, 0, 0}, {1, 1.732, 0}, {-1, 1.732, 0}, {-2, 0, 0}, {-1, -1.732, 0}, {1, -1.732, 0}}, 0.0,
                   false}),
    [](const ::testing::TestParamInfo<VolumeCase>& p) { return std::string(p.param.name); });

// Hulls with folds just above and below the coplanarity tolerance, points on
// faces and edges, coplanar rings, many corners: the volumes of an independent
// hull (independent/hull_volumes.py writes them with scipy).
struct HullCase {
    std::string name;
    std::vector<Vec3> ligands;
    double volume = 0;
};

std::vector<HullCase> hull_cases() {
    std::vector<HullCase> out;
    std::ifstream in(std::string(QM_TEST_DIR) + "/bonds/fixtures/hull_volumes.txt");
    std::string word;
    while (in >> word) {
        if (word == "case") {
            out.emplace_back();
            int n = 0;
            in >> out.back().name >> n;
        } else if (word == "point") {
            Vec3 p;
            in >> p[0] >> p[1] >> p[2];
            out.back().ligands.push_back(p);
        } else if (word == "volume") {
            in >> out.back().volume;
        } else {
            std::getline(in, word);  // a comment line
        }
    }
    return out;
}

TEST(Volume, TrueHullOfFoldedAndCrowdedPolyhedra) {
    const std::vector<HullCase> cases = hull_cases();
    ASSERT_GE(cases.size(), 10u);
    for (bool triclinic : {false, true}) {
        for (const HullCase& c : cases) {
            reset_block(2);
            if (triclinic)
                set_cell(2, 7.0f, 8.0f, 9.0f, 80.0f, 95.0f, 105.0f);
            else
                set_cell(2, 10.0f, 10.0f, 10.0f, 90.0f, 90.0f, 90.0f);
            set_ligands(2, 5, c.ligands);
            const float got = qm::GET_POLYVOL(2, 5);
            if (c.volume == 0.0)
                EXPECT_EQ(got, 0.0f) << c.name << (triclinic ? " (triclinic cell)" : "");
            else
                EXPECT_NEAR(got, c.volume, 1e-5 * c.volume) << c.name << (triclinic ? " (triclinic cell)" : "");
            // The face table of every triple: faces merged only when coplanar,
            // faces nearly through the centre (below 0.001 A^3) left out.
            EXPECT_NEAR(qm::GET_POLYVOL_FACES(2, 5), c.volume, 1e-5 * c.volume + 2e-3)
                << c.name << (triclinic ? " (triclinic cell)" : "");
        }
    }
}

TEST(Volume, TetrahedronOfPerpendicularEdges) {
    set_cell(2, 10.0f, 10.0f, 10.0f, 90.0f, 90.0f, 90.0f);
    const float a[3] = {0.2f, 0, 0}, b[3] = {0, 0.3f, 0}, c[3] = {0, 0, 0.4f};
    EXPECT_NEAR(qm::GET_TETVOL(2, a, b, c), 2.0 * 3.0 * 4.0 / 6.0, 1e-5);
    const float d[3] = {0.2f, 0.3f, 0};
    EXPECT_EQ(qm::GET_TETVOL(2, a, b, d), 0.0f);
    EXPECT_EQ(qm::GET_TETVOL(2, a, a, c), 0.0f);
}

TEST(Volume, FaceNormalPointsAwayFromTheCentre) {
    set_cell(2, 10.0f, 10.0f, 10.0f, 90.0f, 90.0f, 90.0f);
    const float a[3] = {-0.1f, -0.1f, -0.2f}, b[3] = {0.1f, -0.1f, -0.2f}, c[3] = {0, 0.1f, -0.2f};
    float n[3] = {9, 9, 9}, dist = 9;
    int32_t ierr = 5;
    qm::GET_FACE_NORMAL(2, a, b, c, n, dist, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_NEAR(n[2], -0.1f, 1e-6);  // unit length in a 10 A cell
    EXPECT_NEAR(dist, 2.0f, 1e-5);
    const float e[3] = {0.1f, 0.1f, 0.0f}, f[3] = {-0.1f, 0.1f, 0.0f}, g[3] = {0.0f, -0.1f, 0.0f};
    n[0] = n[1] = n[2] = 9;
    dist = 9;
    qm::GET_FACE_NORMAL(2, e, f, g, n, dist, ierr);
    EXPECT_EQ(ierr, 1);
    EXPECT_EQ(n[0], 9.0f);
    EXPECT_EQ(dist, 9.0f);
}

// Coordination shells found by the bond search, volumes of their hulls.
struct ShellCase {
    const char* name;
    bool perovskite;
    float a;
    int centre;
    float dmax;
    double volume;
};

void PrintTo(const ShellCase& c, std::ostream* os) { *os << c.name; }

class ShellVolume : public ::testing::TestWithParam<ShellCase> {};

TEST_P(ShellVolume, FourteenLigandsWithPointsInsideFaces) {
    const ShellCase& c = GetParam();
    qm::NBONDS.clear();
    qm::BONDS.clear();
    reset_block(1);
    set_cell(1, c.a, c.a, c.a, 90.0f, 90.0f, 90.0f);
    if (c.perovskite) {
        set_symmetry(cubic_48(), {{0, 0, 0}});
        qm::NX = 3;
        const float xyz[3][3] = {{0, 0, 0}, {0.5f, 0.5f, 0.5f}, {0.5f, 0, 0}};
        for (int n = 1; n <= 3; ++n)
            for (int k = 1; k <= 3; ++k) qm::X(k, n) = xyz[n - 1][k - 1];
    } else {
        set_symmetry(cubic_48(), f_centring());
        qm::NX = 2;
        for (int k = 1; k <= 3; ++k) {
            qm::X(k, 1) = 0.0f;
            qm::X(k, 2) = 0.5f;
        }
    }
    const int I = c.centre;
    qm::NBONDS(I) = 0;
    qm::NEW_BOND_START(1, I);
    for (int J = 1; J <= qm::NX; ++J) qm::NEW_BOND(I, J, 0.01f, c.dmax);
    ASSERT_EQ(qm::NBONDS(I), 14);
    qm::DNBONDS(1, I) = 14;
    for (int n = 1; n <= 14; ++n)
        for (int k = 1; k <= 6; ++k) qm::DBONDS(1, I, n, k) = qm::BONDS(I, n, k);
    EXPECT_NEAR(qm::GET_POLYVOL(1, I), c.volume, 1e-3);
}

INSTANTIATE_TEST_SUITE_P(
    Polyhedra, ShellVolume,
    ::testing::Values(
        // 2 Ti at the centres of the square faces of the cuboctahedron of 4 Sr and 8 O.
        ShellCase{"perovskite_O", true, 4.0f, 3, 3.0f, 53.333},
        // The 6 Cl nearer than the 12 Na and the first 8 Na in search order;
        // the Cl at +-c lie on edges of the hull (scipy ConvexHull: 89.703).
        ShellCase{"rock_salt_Na", false, 5.64f, 1, 4.0f, 89.703}),
    [](const ::testing::TestParamInfo<ShellCase>& p) { return std::string(p.param.name); });

// ---- Parameters ------------------------------------------------------------------

// Atom 7 of block 3 in a cubic 10 A cell, ligands at Cartesian offsets with
// the given bond lengths (0: the offset's length), angles as stored.
void set_atom(const std::vector<Vec3>& lig, const std::vector<double>& lengths, const std::vector<double>& angles) {
    set_cell(3, 10.0f, 10.0f, 10.0f, 90.0f, 90.0f, 90.0f);
    set_ligands(3, 7, lig);
    for (std::size_t k = 0; k < lengths.size(); ++k)
        if (lengths[k] > 0) qm::DBONDS(3, 7, static_cast<int>(k) + 1, 2) = static_cast<float>(lengths[k]);
    qm::DNANGLES(3, 7) = static_cast<int32_t>(angles.size());
    for (std::size_t j = 0; j < angles.size(); ++j) qm::DANGLES(3, 7, static_cast<int>(j) + 1, 3) = static_cast<float>(angles[j]);
}

void preset(float v) {
    for (int k = 1; k <= 15; ++k) qm::POLYHEDRON(3, 7, k) = v;
}

float P(int k) { return qm::POLYHEDRON(3, 7, k); }

const double T = std::acos(-1.0 / 3.0) * 180.0 / PI;  // 109.4712
std::vector<Vec3> tetrahedron(double d) {
    const double s = d / std::sqrt(3.0);
    return {{s, s, s}, {s, -s, -s}, {-s, s, -s}, {-s, -s, s}};
}
// Angles of the octahedron +x -x +y -y +z -z in pair order.
const std::vector<double> OCT_ANGLES = {180, 90, 90, 90, 90, 90, 90, 90, 90, 180, 90, 90, 90, 90, 180};

TEST(Parameters, TwoLigandsSpreadNotStandardDeviation) {
    reset_block(3);
    set_atom({{1, 0, 0}, {0, 2, 0}}, {}, {});
    qm::POLYHEDRON(3, 7, 7) = 0.1f;
    qm::POLYHEDRON(3, 7, 8) = 0.2f;
    qm::POLYHEDRON(3, 7, 9) = 0.3f;
    qm::POLYHEDRON(3, 7, 4) = 5.0f;
    qm::POLYHEDRA_CALCS(3, 7);
    EXPECT_FLOAT_EQ(P(1), 1.5f);
    EXPECT_NEAR(P(2), 0.2357, 1e-4);
    EXPECT_EQ(P(4), 0.0f);
    EXPECT_FLOAT_EQ(P(10), 0.1f + 0.05f);
    EXPECT_FLOAT_EQ(P(11), 0.2f + 0.1f);
    EXPECT_FLOAT_EQ(P(12), 0.3f);
}

struct AvCase {
    const char* name;
    std::vector<double> angles;
    float av;
};
void PrintTo(const AvCase& c, std::ostream* os) { *os << c.name; }
class ThreeLigands : public ::testing::TestWithParam<AvCase> {};

TEST_P(ThreeLigands, AngleVarianceAbout120) {
    reset_block(3);
    preset(7.0f);
    set_atom({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {}, GetParam().angles);
    qm::POLYHEDRA_CALCS(3, 7);
    EXPECT_NEAR(P(3), GetParam().av, 1e-3);
    EXPECT_EQ(P(4), 0.0f);
    EXPECT_EQ(P(2), 0.0f);  // three equal bonds: no spread
}

INSTANTIATE_TEST_SUITE_P(Parameters, ThreeLigands,
                         ::testing::Values(AvCase{"three_angles", {100, 120, 140}, 400.0f},
                                           AvCase{"two_angles", {100, 120}, 0.0f}),
                         [](const ::testing::TestParamInfo<AvCase>& p) { return std::string(p.param.name); });

TEST(Parameters, RegularTetrahedron) {
    reset_block(3);
    set_atom(tetrahedron(1.0), {}, {T, T, T, T, T, T});
    qm::POLYHEDRA_CALCS(3, 7);
    EXPECT_NEAR(P(1), 1.0, 1e-6);
    EXPECT_NEAR(P(2), 1.0, 1e-6);
    EXPECT_LT(P(3), 1e-5f);
    EXPECT_NEAR(P(4), 8.0 / (9.0 * std::sqrt(3.0)), 1e-4);
}

TEST(Parameters, RegularOctahedron) {
    reset_block(3);
    preset(7.0f);
    set_atom(octahedron(2.0), {}, OCT_ANGLES);
    qm::POLYHEDRA_CALCS(3, 7);
    EXPECT_NEAR(P(1), 2.0, 1e-6);
    EXPECT_NEAR(P(2), 1.0, 1e-6);
    EXPECT_NEAR(P(3), 0.0, 1e-6);
    EXPECT_NEAR(P(4), 32.0 / 3.0, 1e-4);
}

struct OctCase {
    const char* name;
    std::vector<double> angles;
};
void PrintTo(const OctCase& c, std::ostream* os) { *os << c.name; }
class OctahedronVarianceKept : public ::testing::TestWithParam<OctCase> {};

TEST_P(OctahedronVarianceKept, UnlessTwelveAnglesPass) {
    reset_block(3);
    preset(7.0f);
    set_atom(octahedron(2.0), {}, GetParam().angles);
    qm::POLYHEDRA_CALCS(3, 7);
    EXPECT_EQ(P(3), 7.0f);
    EXPECT_NEAR(P(2), 1.0, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(
    Parameters, OctahedronVarianceKept,
    ::testing::Values(OctCase{"trans_angle_below_135",
                              {130, 90, 90, 90, 90, 90, 90, 90, 90, 180, 90, 90, 90, 90, 180}},
                      OctCase{"fourteen_angles", {180, 90, 90, 90, 90, 90, 90, 90, 90, 180, 90, 90, 90, 90}}),
    [](const ::testing::TestParamInfo<OctCase>& p) { return std::string(p.param.name); });

TEST(Parameters, FiveLigandsMeanVolumeBarycentreOnly) {
    reset_block(3);
    preset(7.0f);
    set_atom({{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1.5}}, {}, {90, 90, 90, 90, 90});
    qm::POLYHEDRA_CALCS(3, 7);
    EXPECT_NEAR(P(1), 5.5 / 5, 1e-6);
    EXPECT_EQ(P(2), 7.0f);
    EXPECT_EQ(P(3), 7.0f);
    EXPECT_NEAR(P(4), 1.0, 1e-4);
    EXPECT_NEAR(P(12), 7.0 + 0.15 / 5, 1e-5);
}

TEST(Parameters, NoLigandsNothingWritten) {
    reset_block(3);
    preset(7.0f);
    qm::DNBONDS(3, 7) = 0;
    qm::POLYHEDRA_CALCS(3, 7);
    for (int k = 1; k <= 15; ++k) EXPECT_EQ(P(k), 7.0f);
}

TEST(Parameters, FourLigandsShortEdgeKeepsElongationVolumeBarycentre) {
    reset_block(3);
    preset(7.0f);
    set_atom({{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, {1.9, 2.0, 2.1, 2.0}, {100, 110, 120, 100, 110, 120});
    qm::POLYHEDRA_CALCS(3, 7);
    EXPECT_FLOAT_EQ(P(1), 2.0f);
    EXPECT_NEAR(P(3), (9.47 * 9.47 * 2 + 0.53 * 0.53 * 2 + 10.53 * 10.53 * 2) / 5, 1e-2);
    EXPECT_EQ(P(2), 7.0f);
    EXPECT_EQ(P(4), 7.0f);
    EXPECT_EQ(P(10), 7.0f);
}

// Without a volume there is no elongation: 0, never an infinity.
struct NoVolumeCase {
    const char* name;
    std::vector<Vec3> ligands;
    std::vector<double> lengths;
};
void PrintTo(const NoVolumeCase& c, std::ostream* os) { *os << c.name; }
class NoVolume : public ::testing::TestWithParam<NoVolumeCase> {};

TEST_P(NoVolume, ElongationLeftZero) {
    reset_block(3);
    preset(7.0f);
    qm::CLEAR_POLYHEDRON_RESULTS(3, 7);
    set_atom(GetParam().ligands, GetParam().lengths, {});
    qm::POLYHEDRA_CALCS(3, 7);
    EXPECT_EQ(P(4), 0.0f);
    EXPECT_EQ(P(2), 0.0f);
    EXPECT_TRUE(std::isfinite(P(2)));
}

INSTANTIATE_TEST_SUITE_P(
    Parameters, NoVolume,
    ::testing::Values(
        NoVolumeCase{"square_planar_four", {{2, 0, 0}, {0, 2, 0}, {-2, 0, 0}, {0, -2, 0}}, {}},
        NoVolumeCase{"six_imported_bonds_without_vectors",
                     {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
                     {2.0, 2.0, 2.0, 2.0, 2.0, 2.0}}),
    [](const ::testing::TestParamInfo<NoVolumeCase>& p) { return std::string(p.param.name); });

TEST(Parameters, ClearResultsKeepsCentreAndReservedFields) {
    reset_block(3);
    preset(7.0f);
    qm::CLEAR_POLYHEDRON_RESULTS(3, 7);
    for (int k = 1; k <= 15; ++k) {
        const bool cleared = k <= 4 || (k >= 10 && k <= 12);
        EXPECT_EQ(P(k), cleared ? 0.0f : 7.0f) << "field " << k;
    }
}

}  // namespace

// ---- The volume against the face search written out with the metric routines ---

namespace plain {

float S(const float* a, const float* b) { return qm::SCALAR_METRIC(a, b, 4); }

float tetvol(const float* v1, const float* v2, const float* v3) {
    const float l1 = std::sqrt(S(v1, v1)), l2 = std::sqrt(S(v2, v2)), l3 = std::sqrt(S(v3, v3));
    const float c12 = S(v1, v2) / l1 / l2, c13 = S(v1, v3) / l1 / l3, c23 = S(v2, v3) / l2 / l3;
    const float r = 2.0f * c12 * c13 * c23 + 1.0f - c12 * c12 - c13 * c13 - c23 * c23;
    return r < 1.0e-7f ? 0.0f : l1 * l2 * l3 / 6.0f * std::sqrt(r);
}

// Normal away from the centre and plane distance; false for a plane through it.
bool face_normal(const float* v1, const float* v2, const float* v3, float* n, float& dist) {
    if (tetvol(v1, v2, v3) < 0.001f) return false;
    float e1[3], e2[3], c[3];
    for (int a = 0; a < 3; ++a) {
        e1[a] = v2[a] - v1[a];
        e2[a] = v3[a] - v1[a];
    }
    qm::CROSS_PRODUCT_METRIC(e1, e2, c, 4);
    const float l = std::sqrt(S(c, c));
    const bool out = S(c, v1) >= 0.0f;
    for (int a = 0; a < 3; ++a) n[a] = out ? c[a] / l : -c[a] / l;
    dist = S(v1, n);
    return true;
}

// The sum over triangular faces; false when two faces would be merged into
// one polygon (normals within 1.0E-4 in cosine).
bool volume(const std::vector<std::array<float, 3>>& b, float& v) {
    const int n = static_cast<int>(b.size());
    std::vector<std::array<float, 3>> normals;
    v = 0.0f;
    for (int i1 = 0; i1 < n - 2; ++i1)
        for (int i2 = i1 + 1; i2 < n - 1; ++i2)
            for (int i3 = i2 + 1; i3 < n; ++i3) {
                float nrm[3], dist;
                if (!face_normal(b[i1].data(), b[i2].data(), b[i3].data(), nrm, dist)) continue;
                bool face = true;
                for (int i4 = 0; i4 < n && face; ++i4)
                    if (i4 != i1 && i4 != i2 && i4 != i3 && S(nrm, b[i4].data()) - dist > 1.0e-4f) face = false;
                if (!face) continue;
                for (const auto& m : normals)
                    if (std::fabs(S(m.data(), nrm) - 1.0f) < 1.0e-4f) return false;
                normals.push_back({nrm[0], nrm[1], nrm[2]});
                v += tetvol(b[i1].data(), b[i2].data(), b[i3].data());
            }
    return true;
}

}  // namespace plain

TEST(Volume, FaceTableSameBitsAsThePlainFaceSearchAndTheHullAgrees) {
    const float cells[3][6] = {{7.0f, 8.0f, 9.0f, 80.0f, 95.0f, 105.0f},
                               {5.1f, 6.3f, 7.7f, 101.0f, 87.0f, 93.0f},
                               {6.0f, 6.0f, 5.0f, 90.0f, 90.0f, 120.0f}};
    uint64_t s = 99;
    auto next = [&s] {
        s = s * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<double>(s >> 11) / 9007199254740992.0;
    };
    int compared = 0;
    for (int t = 0; t < 300; ++t) {
        const float* c = cells[t % 3];
        set_cell(4, c[0], c[1], c[2], c[3], c[4], c[5]);
        const int n = 4 + t % 12;
        // Ligands about the centre, or shifted so that the centre is often outside.
        const double off = t % 4 == 3 ? 0.15 : 0.0;
        std::vector<std::array<float, 3>> b(n);
        qm::DNBONDS(4, 9) = n;
        for (int k = 0; k < n; ++k)
            for (int a = 0; a < 3; ++a) {
                b[k][a] = static_cast<float>((next() - 0.5) * 0.6 + off);
                qm::DBONDS(4, 9, k + 1, 4 + a) = b[k][a];
            }
        float want = 0.0f;
        if (plain::volume(b, want)) {
            const float got = qm::GET_POLYVOL_FACES(4, 9);
            ASSERT_EQ(std::memcmp(&want, &got, sizeof(float)), 0) << "case " << t << ": " << got << " against " << want;
            if (want > 0.0f) ++compared;
        }
        // The hull and the face table agree but for the faces the table
        // leaves out (each below 0.001 A^3).
        const float faces = qm::GET_POLYVOL_FACES(4, 9);
        EXPECT_NEAR(qm::GET_POLYVOL(4, 9), faces, 1e-5 * faces + 2e-3) << "case " << t;

        float n1[3] = {0, 0, 0}, n2[3] = {0, 0, 0}, d1 = 0, d2 = 0;
        int32_t ierr = 0;
        qm::GET_FACE_NORMAL(4, b[0].data(), b[1].data(), b[2].data(), n1, d1, ierr);
        const bool found = plain::face_normal(b[0].data(), b[1].data(), b[2].data(), n2, d2);
        ASSERT_EQ(ierr == 0, found) << "case " << t;
        ASSERT_EQ(std::memcmp(n1, n2, sizeof(n1)), 0) << "case " << t;
        ASSERT_EQ(std::memcmp(&d1, &d2, sizeof(float)), 0) << "case " << t;
    }
    EXPECT_GT(compared, 250);
}

// The hull volume of a ligand set with the vectors taken four at a time
// against its plain twin (one at a time), bit for bit: 4 to 15 ligands in
// four cells, in turn in one block (the last two differ in alpha alone, so
// that a frame kept for a cell is not taken for the next), with a ligand
// within 0.01 A of the centre, or just outside that, or NaN, at any place of
// a group of four.
TEST(Polyhedra, PolyvolFourAtATimeAsOneAtATime) {
    const float cells[4][6] = {{7.0f, 8.0f, 9.0f, 80.0f, 95.0f, 105.0f},
                               {5.1f, 6.3f, 7.7f, 101.0f, 87.0f, 93.0f},
                               {6.0f, 6.0f, 5.0f, 90.0f, 90.0f, 120.0f},
                               {6.0f, 6.0f, 5.0f, 97.0f, 90.0f, 120.0f}};
    uint64_t s = 7;
    auto next = [&s] {
        s = s * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<double>(s >> 11) / 9007199254740992.0;
    };
    for (int t = 0; t < 1200; ++t) {
        const float* c = cells[t % 4];
        set_cell(4, c[0], c[1], c[2], c[3], c[4], c[5]);
        const int n = 4 + t % 12;
        qm::DNBONDS(4, 9) = n;
        for (int k = 0; k < n; ++k)
            for (int a = 0; a < 3; ++a) qm::DBONDS(4, 9, k + 1, 4 + a) = static_cast<float>((next() - 0.5) * 0.6);
        // A short vector (about 0.005 A or 0.015 A long in these cells) or
        // a NaN at one place.
        const int kind = (t / 12) % 4;
        const int at = 1 + static_cast<int>(next() * n);
        for (int a = 0; a < 3; ++a) {
            if (kind == 1) qm::DBONDS(4, 9, at, 4 + a) = 0.0005f;
            if (kind == 2) qm::DBONDS(4, 9, at, 4 + a) = 0.0015f;
        }
        if (kind == 3) qm::DBONDS(4, 9, at, 5) = std::nanf("");
        const float got = qm::GET_POLYVOL(4, 9), want = qm::GET_POLYVOL_PLAIN(4, 9);
        ASSERT_EQ(std::memcmp(&want, &got, sizeof(float)), 0) << "case " << t << ": " << got << " against " << want;
    }
}

// GET_POLYVOL keeps the Cartesian frame of the last metric: polyhedra of the
// same block one after another, of another block between them, of a block
// whose cell changes, and of a cell whose metric has no frame, each against
// GET_POLYVOL_PLAIN, which makes its frame for every polyhedron.
TEST(Polyhedra, PolyvolWithTheKeptFrameAsWithAFrameMadeAnew) {
    struct Step {
        int block;
        float cell[6];
    };
    const Step steps[] = {
        {4, {7.0f, 8.0f, 9.0f, 80.0f, 95.0f, 105.0f}},  {4, {7.0f, 8.0f, 9.0f, 80.0f, 95.0f, 105.0f}},
        {5, {5.1f, 6.3f, 7.7f, 101.0f, 87.0f, 93.0f}},  {4, {7.0f, 8.0f, 9.0f, 80.0f, 95.0f, 105.0f}},
        {4, {7.0f, 8.0f, 9.0f, 80.0f, 95.0f, 104.9f}},  {4, {7.0f, 8.0f, 9.0f, 80.0f, 95.0f, 104.9f}},
        {5, {6.0f, 6.0f, 5.0f, 120.0f, 120.0f, 120.0f}}, {5, {6.0f, 6.0f, 5.0f, 120.0f, 120.0f, 120.0f}},
        {4, {7.0f, 8.0f, 9.0f, 80.0f, 95.0f, 104.9f}},  {5, {5.1f, 6.3f, 7.7f, 101.0f, 87.0f, 93.0f}},
    };
    uint64_t s = 11;
    auto next = [&s] {
        s = s * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<double>(s >> 11) / 9007199254740992.0;
    };
    for (int round = 0; round < 3; ++round) {
        for (std::size_t t = 0; t < std::size(steps); ++t) {
            const Step& st = steps[t];
            const float* c = st.cell;
            set_cell(st.block, c[0], c[1], c[2], c[3], c[4], c[5]);
            const int n = 4 + static_cast<int>(t % 9);
            qm::DNBONDS(st.block, 9) = n;
            for (int k = 0; k < n; ++k)
                for (int a = 0; a < 3; ++a)
                    qm::DBONDS(st.block, 9, k + 1, 4 + a) = static_cast<float>((next() - 0.5) * 0.6);
            const float got = qm::GET_POLYVOL(st.block, 9), want = qm::GET_POLYVOL_PLAIN(st.block, 9);
            ASSERT_EQ(std::memcmp(&want, &got, sizeof(float)), 0)
                << "round " << round << " step " << t << ": " << got << " against " << want;
        }
    }
}

// The volume of four ligands that POLYHEDRA_CALCS stores against GET_TETVOL
// of the same edges, bit for bit, in three cells: random ligands, and two ligands apart by
// less than 0.01 A (no volume stored) or just more.
TEST(Polyhedra, FourLigandsVolumeAsGetTetvol) {
    const float cells[3][6] = {{7.0f, 8.0f, 9.0f, 80.0f, 95.0f, 105.0f},
                               {5.1f, 6.3f, 7.7f, 101.0f, 87.0f, 93.0f},
                               {6.0f, 6.0f, 5.0f, 90.0f, 90.0f, 120.0f}};
    uint64_t s = 11;
    auto next = [&s] {
        s = s * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<double>(s >> 11) / 9007199254740992.0;
    };
    for (int t = 0; t < 600; ++t) {
        const float* c = cells[t % 3];
        set_cell(4, c[0], c[1], c[2], c[3], c[4], c[5]);
        qm::DNBONDS(4, 9) = 4;
        qm::DNANGLES(4, 9) = 0;
        float B[4][3];
        for (int k = 0; k < 4; ++k)
            for (int a = 0; a < 3; ++a) B[k][a] = qm::DBONDS(4, 9, k + 1, 4 + a) = static_cast<float>((next() - 0.5) * 0.6);
        const int kind = (t / 3) % 3;
        if (kind > 0) {
            // Ligand 3 beside ligand 1: about 0.005 A or 0.015 A from it.
            for (int a = 0; a < 3; ++a) B[3][a] = qm::DBONDS(4, 9, 4, 4 + a) = B[0][a] + (kind == 1 ? 0.0005f : 0.0015f);
        }
        qm::POLYHEDRON(4, 9, 4) = -1.0f;
        qm::POLYHEDRA_CALCS(4, 9);
        float E[3][3];
        bool apart = true;
        for (int e = 0; e < 3; ++e) {
            for (int a = 0; a < 3; ++a) E[e][a] = B[e + 1][a] - B[0][a];
            apart = apart && qm::SCALAR_METRIC(E[e], E[e], 4) >= 1.0e-4f;
        }
        const float want = apart ? qm::GET_TETVOL(4, E[0], E[1], E[2]) : -1.0f, got = qm::POLYHEDRON(4, 9, 4);
        ASSERT_EQ(std::memcmp(&want, &got, sizeof(float)), 0) << "case " << t << ": " << got << " against " << want;
    }
}
