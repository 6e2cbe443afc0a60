// Metric geometry against hand-computed cells.
#include <gtest/gtest.h>

#include <cmath>

#include "geometry/metric.hpp"
#include "store_fixture.hpp"

using namespace qm;

namespace {
// Block 1 cubic 5 A; block 2 hexagonal 3, 3, 5; block 3 triclinic
// 5, 6, 7, 80, 100, 110.
void cells() {
    test::reset_store(3);
    test::set_cell(1, 5, 5, 5, 90, 90, 90);
    test::set_cell(2, 3, 3, 5, 90, 90, 120);
    test::set_cell(3, 5, 6, 7, 80, 100, 110);
}
}  // namespace

TEST(Metric, ScalarProductAndVolume) {
    cells();
    const float x[3] = {0.1f, 0, 0};
    EXPECT_NEAR(SCALAR_METRIC(x, x, 1), 0.25f, 1e-6);
    FArray<float, 3, 3> g;
    GET_METRIC(1, g);
    EXPECT_NE(g(1, 2), 0.0f);  // cos of a right angle in single precision
    EXPECT_NEAR(g(1, 2), -1.1e-6, 1e-7);
    DCELL(1, 7, 2) = 0.3f;
    SET_VOLUME(1);
    EXPECT_NEAR(DCELL(1, 7, 1), 125.0f, 1e-3);
    EXPECT_EQ(DCELL(1, 7, 2), 0.3f);
    SET_VOLUME(3);
    EXPECT_NEAR(DCELL(3, 7, 1), 192.8506f, 2e-3);
}

TEST(Metric, Angles) {
    cells();
    struct Case { float x[3], y[3]; int ib; float want; } cases[] = {
        {{1, 0, 0}, {2, 0, 0}, 1, 0.0f},
        {{1, 0, 0}, {-1, 0, 0}, 1, 180.0f},
        {{1, 0, 0}, {0, 1, 0}, 2, 120.0f},
        {{1, 0, 0}, {0, 0, 1}, 3, 100.0f},
        {{0, 1, 0}, {0, 0, 1}, 3, 80.0f},
    };
    for (const auto& c : cases) {
        const float t = ANGLE(c.x, c.y, c.ib);
        EXPECT_FALSE(std::isnan(t));
        EXPECT_NEAR(t, c.want, 2e-3) << c.ib;
    }
}

TEST(Metric, DSpacings) {
    cells();
    struct Case { float h[3]; int ib; float want; } cases[] = {
        {{1, 0, 0}, 1, 5.0f},
        {{-1, 0, 0}, 1, 5.0f},
        {{1, -1, 0}, 1, 3.5355f},
        {{0, 0, 0}, 1, 0.0f},
        {{0.001f, 0.002f, 0.003f}, 1, 0.0f},
        {{-0.004f, 0.004f, 0.0f}, 1, 0.0f},
        // triclinic: a sign slip in cos(beta) swaps these two
        {{1, 0, 1}, 3, 3.6488f},
        {{1, 0, -1}, 3, 4.0952f},
        {{1, 1, 0}, 3, 3.1220f},
        {{0, 0, 1}, 3, 6.8409f},
        {{-1, 0, -1}, 3, 3.6488f},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(DSPACE(c.h, c.ib), c.want, 2e-4) << c.h[0] << " " << c.h[1] << " " << c.h[2];
}

TEST(Metric, Torsions) {
    cells();
    const float A[3] = {0.2f, 0, 0}, B[3] = {0, 0, 0}, C[3] = {0, 0, 0.2f};
    const float Dp[3] = {0, 0.2f, 0.2f}, Dm[3] = {0, -0.2f, 0.2f}, Dc[3] = {0.2f, 0, 0.2f};
    EXPECT_NEAR(TORSION(A, B, C, Dp, 1), 90.0f, 1e-3);
    EXPECT_NEAR(TORSION(A, B, C, Dm, 1), -90.0f, 1e-3);
    EXPECT_NEAR(TORSION(A, B, C, Dc, 1), 0.0f, 1e-3);
    // Triclinic: the sign stays when the group is given from the other end.
    struct Case { float a[3], b[3], c[3], d[3]; float want; } cases[] = {
        {{0.1f, 0.2f, 0.3f}, {0.3f, 0.25f, 0.35f}, {0.4f, 0.45f, 0.3f}, {0.6f, 0.5f, 0.55f}, 136.2959f},
        {{0.1f, 0.2f, 0.3f}, {0.3f, 0.25f, 0.35f}, {0.4f, 0.45f, 0.3f}, {0.5f, 0.6f, 0.1f}, -77.0619f},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(TORSION(c.a, c.b, c.c, c.d, 3), c.want, 2e-3);
        EXPECT_NEAR(TORSION(c.d, c.c, c.b, c.a, 3), c.want, 2e-3);
    }
}

TEST(Metric, FrameAndCrossProduct) {
    cells();
    test::set_cell(4, 4, 6, 8, 90, 90, 90);
    FArray<float, 3, 3> s;
    GET_SMATRIX(4, s);
    EXPECT_EQ(s(1, 3), 0.0f);
    EXPECT_FLOAT_EQ(s(1, 1), 4.0f);
    EXPECT_FLOAT_EQ(s(2, 2), 6.0f);
    EXPECT_FLOAT_EQ(s(3, 3), 8.0f);
    // The S matrix of the triclinic cell: its determinant is the volume.
    GET_SMATRIX(3, s);
    const float det = s(1, 1) * (s(2, 2) * s(3, 3) - s(2, 3) * s(3, 2)) -
                      s(1, 2) * (s(2, 1) * s(3, 3) - s(2, 3) * s(3, 1)) +
                      s(1, 3) * (s(2, 1) * s(3, 2) - s(2, 2) * s(3, 1));
    EXPECT_NEAR(det, 192.8506f, 2e-2);

    float x[3] = {0.2f, 0, 0};
    const float y[3] = {0, 0.2f, 0};
    float z[3];
    CROSS_PRODUCT_METRIC(x, y, z, 1);
    EXPECT_NEAR(z[0], 0.0f, 1e-6);
    EXPECT_NEAR(z[1], 0.0f, 1e-6);
    EXPECT_NEAR(z[2], 0.2f, 1e-6);
    EXPECT_NEAR(SCALAR_METRIC(z, z, 1), 1.0f, 1e-5);
    CROSS_PRODUCT_METRIC(x, y, x, 1);  // the result into an argument
    for (int k = 0; k < 3; ++k) EXPECT_EQ(x[k], z[k]);
    // In the triclinic cell the product is normal to both factors and its
    // length is the area of a x b = a b sin(gamma).
    const float ea[3] = {1, 0, 0}, eb[3] = {0, 1, 0};
    CROSS_PRODUCT_METRIC(ea, eb, z, 3);
    EXPECT_NEAR(SCALAR_METRIC(z, ea, 3), 0.0f, 1e-3);
    EXPECT_NEAR(SCALAR_METRIC(z, eb, 3), 0.0f, 1e-3);
    EXPECT_NEAR(std::sqrt(SCALAR_METRIC(z, z, 3)), 30.0f * std::sin(110.0f * 0.017453292f), 1e-3);
}
