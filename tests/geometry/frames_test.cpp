// Cartesian vectors, rotations and frames.
#include <gtest/gtest.h>

#include <cmath>

#include "geometry/frames.hpp"
#include "geometry/metric.hpp"
#include "store_fixture.hpp"

using namespace qm;

// Positive angles turn counterclockwise: 90 degrees about axis 3 takes x to y, and about axis 2
// takes x to -z. In the fourth case, (2, 1, 5) is (1, 0) from the point (1, 1, 0); 180 degrees
// makes that (-1, 0), which lands at (0, 1, 5).
TEST(Frames, RotateAtom) {
    struct Case { int axis; float point[3], angle, in[3], want[3]; } cases[] = {
        {3, {0, 0, 0}, 90, {1, 0, 0}, {0, 1, 0}},
        {1, {0, 0, 0}, 90, {1, 0, 0}, {1, 0, 0}},
        {2, {0, 0, 0}, 90, {1, 0, 0}, {0, 0, -1}},
        {3, {1, 1, 0}, 180, {2, 1, 5}, {0, 1, 5}},
        {1, {0, 0, 0}, -90, {0, 0, 1}, {0, 1, 0}},
    };
    for (const auto& c : cases) {
        float xyz[3] = {c.in[0], c.in[1], c.in[2]};
        ROTATE_ATOM(c.axis, c.point, c.angle, xyz);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(xyz[k], c.want[k], 1e-6) << c.axis << " " << k;
    }
    // the unchanged axis keeps its value exactly
    float p[3] = {0.3f, 0.7f, 0.1f};
    const float o[3] = {0, 0, 0};
    ROTATE_ATOM(2, o, 33.0f, p);
    // EXPECT_EQ, not EXPECT_NEAR: the coordinate along the rotation axis is never recomputed, so
    // it stays exactly 0.7.
    EXPECT_EQ(p[1], 0.7f);
}

TEST(Frames, OrotateOneColumn) {
    FArray<float, 3, 5> list;
    for (int j = 1; j <= 5; ++j) list(1, j) = 1.0f;
    const float o[3] = {0, 0, 0};
    // Only point column 3 turns, from (1, 0, 0) to (0, 1, 0). Columns 2 and 4 keep x 1 and y 0.
    OROTATE(list, 5, 3, 3, o, 90.0f);
    EXPECT_NEAR(list(2, 3), 1.0f, 1e-6);
    EXPECT_EQ(list(1, 2), 1.0f);
    EXPECT_EQ(list(2, 4), 0.0f);
    float xyz[3];
    // COPYXYZ takes column 3 of the list into a plain 3-vector.
    COPYXYZ(list, 5, 3, xyz);
    EXPECT_NEAR(xyz[1], 1.0f, 1e-6);
}

TEST(Frames, PlainVectors) {
    const float x[3] = {1, 0, 0}, y[3] = {0, 1, 0}, near[3] = {1, 0.01f, 0}, back[3] = {-2, 0, 0};
    EXPECT_FLOAT_EQ(OANGLE(x, y), 90.0f);
    EXPECT_EQ(OANGLE(x, near), 0.0f);
    EXPECT_EQ(OANGLE(x, back), 180.0f);
    float p[3];
    OVECTORPRODUCT(x, y, p);
    EXPECT_EQ(p[0], 0.0f);
    EXPECT_EQ(p[1], 0.0f);
    EXPECT_EQ(p[2], 1.0f);
    const float v[3] = {3, 4, 12};
    EXPECT_FLOAT_EQ(OLENGTH(v), 13.0f);
    // The difference (2, 4, 12) has a squared length of 4 + 16 + 144 = 164.
    EXPECT_FLOAT_EQ(ODIST(x, v), std::sqrt(4.0f + 16.0f + 144.0f));
}

TEST(Frames, OrthoCellAndBack) {
    test::reset_store(2);
    test::set_cell(1, 4, 6, 8, 90, 90, 90);
    test::set_cell(2, 5, 6, 7, 80, 100, 110);
    FArray<float, 3, 3> m, minv;
    ORTHO_CELL(1, m);
    EXPECT_FLOAT_EQ(m(1, 1), 4.0f);
    EXPECT_FLOAT_EQ(m(2, 2), 6.0f);
    EXPECT_FLOAT_EQ(m(3, 3), 8.0f);
    EXPECT_EQ(m(2, 1), 0.0f);
    EXPECT_NE(m(3, 1), 0.0f);
    // The third row's first element carries the single-precision error of cos 90 degrees, about
    // -1.75e-7, instead of zero.
    EXPECT_NEAR(m(3, 1), -1.75e-7, 1e-8);
    float cell[6];
    ORTHO_CELL(2, m);
    // GET_ORTHO_TO_REAL turns the edge matrix back into the inverse and the six cell constants.
    GET_ORTHO_TO_REAL(m, minv, cell);
    const float want[6] = {5, 6, 7, 80, 100, 110};
    for (int k = 0; k < 6; ++k) EXPECT_NEAR(cell[k], want[k], 1e-3) << k;
    // M times its inverse is the identity
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) {
            float s = 0;
            for (int k = 1; k <= 3; ++k) s += m(i, k) * minv(k, j);
            EXPECT_NEAR(s, i == j ? 1.0f : 0.0f, 1e-5);
        }
    // The c-axis frame keeps distances of the metric.
    const float f[3] = {0.3f, -0.2f, 0.5f};
    float cart[3];
    for (int i = 1; i <= 3; ++i) cart[i - 1] = m(i, 1) * f[0] + m(i, 2) * f[1] + m(i, 3) * f[2];
    // The Cartesian length of the fractional vector must equal the square root of its metric
    // self-product in block 2.
    EXPECT_NEAR(OLENGTH(cart), std::sqrt(SCALAR_METRIC(f, f, 2)), 1e-4);
}

TEST(Frames, EdgesToCell) {
    FArray<float, 3, 3> c, m;
    for (int i = 1; i <= 3; ++i) c(i, i) = 10.0f;
    float cell[6];
    GET_ORTHO_TO_REAL(c, m, cell);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(cell[k], 10.0f);
    for (int k = 3; k < 6; ++k) EXPECT_EQ(cell[k], 90.0f);
    EXPECT_FLOAT_EQ(m(1, 1), 0.1f);
    EXPECT_EQ(m(1, 2), 0.0f);
    // monoclinic: a = (5,0,0), b = (0,6,0), c = 7 (cos 100, 0, sin 100)
    c.clear();
    c(1, 1) = 5;
    c(2, 2) = 6;
    // 0.017453292 converts degrees to radians.
    c(1, 3) = 7 * std::cos(100.0f * 0.017453292f);
    c(3, 3) = 7 * std::sin(100.0f * 0.017453292f);
    GET_ORTHO_TO_REAL(c, m, cell);
    EXPECT_NEAR(cell[2], 7.0f, 1e-5);
    EXPECT_NEAR(cell[4], 100.0f, 1e-3);
    EXPECT_EQ(cell[3], 90.0f);
    EXPECT_EQ(cell[5], 90.0f);
}

TEST(Frames, AtomsThereAndBack) {
    test::reset_store(1);
    test::set_cell(1, 5, 6, 7, 80, 100, 110);
    test::add_atom(1, 0.1f, 0.2f, 0.3f);
    test::add_atom(1, 0.6f, 0.5f, 0.55f);
    FArray<float, 3, 3> s;
    static FArray<float, 3, MAXATOM> xyzo;
    ORTHOG_ATOMS(1, s, xyzo);
    const float d[3] = {0.5f, 0.3f, 0.25f};
    // The Cartesian difference of the two atoms corresponds to the fractional difference d = (0.5,
    // 0.3, 0.25).
    const float p[3] = {xyzo(1, 2) - xyzo(1, 1), xyzo(2, 2) - xyzo(2, 1), xyzo(3, 2) - xyzo(3, 1)};
    EXPECT_NEAR(OLENGTH(p), std::sqrt(SCALAR_METRIC(d, d, 1)), 1e-4);
    // The stored x is wiped so that DE_ORTHOG_ATOMS must rebuild it from the Cartesian columns.
    DATOM_XYZ(1, 2, 1, 1) = 0.0f;
    DE_ORTHOG_ATOMS(1, s, xyzo);
    EXPECT_NEAR(DATOM_XYZ(1, 2, 1, 1), 0.6f, 1e-5);
    EXPECT_NEAR(DATOM_XYZ(1, 1, 3, 1), 0.3f, 1e-5);
}
