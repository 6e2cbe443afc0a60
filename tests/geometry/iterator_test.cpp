// The symmetry-operation iterator, its application and the reduction into the cell.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "geometry/symop_iterator.hpp"
#include "store_fixture.hpp"

using namespace qm;

namespace {
// The reduction as whole-cell steps, for comparison on moderate values.
float stepped(float x) {
    while (!(x > -1.0E-7f)) x = x + 1.0f;
    while (!(x < 1.0f)) x = x - 1.0f;
    // The reference reduction keeps values in [-1e-7, 1). A value such as -5e-8 stays negative,
    // while -1e-7 itself goes up to 0.99999988.
    return x;
}
}  // namespace

TEST(PutIntoCell, Table) {
    struct Case { float in, want; } cases[] = {
        {-0.5f, 0.5f},      {2.25f, 0.25f},  {1.0f, 0.0f},       {-0.00000005f, -0.00000005f},
        {-1.0E-7f, 0.99999988f}, {0.99999994f, 0.99999994f}, {-2.0f, 0.0f}, {-3.75f, 0.25f},
        {7.5f, 0.5f},       {0.0f, 0.0f},
        // beyond the reach of whole-cell steps: reduced in one go
        {3.0e7f, 0.0f},     {-1.0e30f, 0.0f}, {16777217.0f, 0.0f},
    };
    for (const auto& c : cases) {
        float xyz[3] = {c.in, 0.5f, c.in};
        PUT_INTO_CELL(xyz);
        EXPECT_EQ(xyz[0], c.want) << c.in;
        EXPECT_EQ(xyz[1], 0.5f);
        EXPECT_EQ(xyz[2], c.want);
    }
    // NaN and the infinities pass through unchanged instead of being stepped.
    float bad[3] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                    -std::numeric_limits<float>::infinity()};
    PUT_INTO_CELL(bad);
    EXPECT_TRUE(std::isnan(bad[0]));
    EXPECT_EQ(bad[1], std::numeric_limits<float>::infinity());
    EXPECT_EQ(bad[2], -std::numeric_limits<float>::infinity());
}

TEST(PutIntoCell, SameAsWholeCellSteps) {
    // The sweep compares exactly with the whole-cell steps across [-40, 40), and across scaled
    // copies near zero and near the -1e-7 edge.
    for (float x = -40.0f; x < 40.0f; x += 0.0137f) {
        for (float v : {x, -1.0E-7f * x, x * 1.0E-3f}) {
            float xyz[3] = {v, v, v};
            PUT_INTO_CELL(xyz);
            EXPECT_EQ(xyz[0], stepped(v)) << v;
        }
    }
}

TEST(Getsymop, OrderAndEndFlag) {
    test::reset_store(2);
    // block 1: 8 operators, 2 centring vectors
    SYM_NOP(1) = 8;
    SYM_NLAT(1) = 2;
    for (int op = 1; op <= 8; ++op) SYMTRANS(1, 1, op) = 0.01f * op;
    SYMLAT(1, 2, 2) = 0.5f;
    SymOp s;
    int32_t iend = 7;
    // A second argument of 0 restarts the iteration and sets the end flag to 0.
    GETSYMOP(1, 0, iend, s);
    EXPECT_EQ(iend, 0);
    for (int call = 1; call <= 16; ++call) {
        GETSYMOP(1, 1, iend, s);
        // Operators run fastest. Calls 1 to 8 pair each operator with lattice vector 1, calls 9 to
        // 16 with vector 2, which adds 0.5 to the y translation. The flag turns 1 only on call 16.
        const int op = (call - 1) % 8 + 1, lat = (call - 1) / 8 + 1;
        EXPECT_FLOAT_EQ(s(1, 4), 0.01f * op) << call;
        EXPECT_EQ(s(2, 4), lat == 2 ? 0.5f : 0.0f) << call;
        EXPECT_EQ(iend, call == 16 ? 1 : 0) << call;
    }
    // past the end nothing changes
    s(1, 4) = 42.0f;
    iend = 5;
    // After the end, a further call leaves both the operation and the flag as they were.
    GETSYMOP(1, 1, iend, s);
    EXPECT_EQ(s(1, 4), 42.0f);
    EXPECT_EQ(iend, 5);
}

TEST(Getsymop, P1AndEmptySlot) {
    test::reset_store(2);
    test::set_p1(1);
    SymOp s;
    int32_t iend = 0;
    GETSYMOP(1, 0, iend, s);
    GETSYMOP(1, 1, iend, s);
    EXPECT_EQ(iend, 1);
    EXPECT_EQ(s(1, 1), 1.0f);
    EXPECT_EQ(s(2, 2), 1.0f);
    EXPECT_EQ(s(1, 2), 0.0f);
    EXPECT_EQ(s(3, 4), 0.0f);
    // a slot never filled still yields one operation
    SYMOPS(2, 1, 1, 1) = 2.0f;
    // A block whose operator slot was never set still yields exactly one operation, read from
    // SYMOPS as stored.
    GETSYMOP(2, 0, iend, s);
    GETSYMOP(2, 1, iend, s);
    EXPECT_EQ(iend, 1);
    EXPECT_EQ(s(1, 1), 2.0f);
}

TEST(SymXyz, TranslationPlusCentringIsReduced) {
    test::reset_store(1);
    test::set_p1(1);
    SYM_NLAT(1) = 2;
    SYMTRANS(1, 1, 1) = 0.5f;
    SYMLAT(1, 1, 2) = 0.5f;
    SymOp s;
    int32_t iend = 0;
    GETSYMOP(1, 0, iend, s);
    GETSYMOP(1, 1, iend, s);
    GETSYMOP(1, 1, iend, s);
    // The operation holds the sum 0.5 + 0.5 = 1.0 unreduced. SYM_XYZ reduces its result, so x 0.25
    // + 1 comes out as 0.25.
    EXPECT_EQ(s(1, 4), 1.0f);
    const float in[3] = {0.25f, 0.0f, 0.0f};
    float out[3];
    SYM_XYZ(s, in, out);
    EXPECT_EQ(out[0], 0.25f);
    EXPECT_EQ(out[1], 0.0f);
    EXPECT_EQ(in[0], 0.25f);
    // rows of the rotation give the coordinates of the image: (-y, x-y, z+1/3)
    SymOp r;
    r.clear();
    r(1, 2) = -1;
    r(2, 1) = 1;
    r(2, 2) = -1;
    r(3, 3) = 1;
    r(3, 4) = 1.0f / 3.0f;
    const float p[3] = {0.1f, 0.3f, 0.2f};
    // (0.1, 0.3, 0.2) maps to (-0.3, -0.2, 0.533) before reduction, which gives (0.7, 0.8, 0.533).
    SYM_XYZ(r, p, out);
    EXPECT_NEAR(out[0], 0.7f, 1e-6);
    EXPECT_NEAR(out[1], 0.8f, 1e-6);
    EXPECT_NEAR(out[2], 0.2f + 1.0f / 3.0f, 1e-6);
}
