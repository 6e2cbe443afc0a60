// Matrix inversion and the symmetry-matrix routines.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "console/console.hpp"

#include "geometry/matrix.hpp"
#include "geometry/symmetry_matrix.hpp"
#include "records/records.hpp"

using namespace qm;

namespace {
// Fills row i, column j from the list read row by row, so the list must hold nine values.
FArray<float, 3, 3> mat(std::initializer_list<float> rows) {
    FArray<float, 3, 3> m;
    auto p = rows.begin();
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) m(i, j) = *p++;
    return m;
}
}  // namespace

TEST(Minv, HandCases) {
    struct Case { FArray<float, 3, 3> a, inv; float det; } cases[] = {
        {mat({1, 0, 0, 0, 1, 0, 0, 0, 1}), mat({1, 0, 0, 0, 1, 0, 0, 0, 1}), 1.0f},
        {mat({0, 1, 0, 1, 0, 0, 0, 0, 1}), mat({0, 1, 0, 1, 0, 0, 0, 0, 1}), -1.0f},
        {mat({2, 0, 0, 0, 4, 0, 0, 0, 5}), mat({0.5f, 0, 0, 0, 0.25f, 0, 0, 0, 0.2f}), 40.0f},
        {mat({1, 2, 0, 0, 1, 0, 0, 0, 1}), mat({1, -2, 0, 0, 1, 0, 0, 0, 1}), 1.0f},
        {mat({25, 0, 0, 0, 25, 0, 0, 0, 25}), mat({0.04f, 0, 0, 0, 0.04f, 0, 0, 0, 0.04f}), 15625.0f},
        // rows (4,3,0),(6,3,0),(0,0,2): det -12, needs a pivot exchange
        {mat({4, 3, 0, 6, 3, 0, 0, 0, 2}), mat({-0.5f, 0.5f, 0, 1, -2.0f / 3.0f, 0, 0, 0, 0.5f}), -12.0f},
    };
    for (auto& c : cases) {
        FArray<float, 3, 3> b;
        float d = 0;
        MINV(c.a, b, d, 3);
        EXPECT_NEAR(d, c.det, 1e-3 * std::fabs(c.det));
        for (int i = 1; i <= 3; ++i)
            for (int j = 1; j <= 3; ++j) EXPECT_NEAR(b(i, j), c.inv(i, j), 1e-6) << i << j;
    }
}

TEST(Minv, InPlaceEqualsSeparate) {
    FArray<float, 3, 3> a = mat({3.1f, -0.4f, 1.7f, 0.2f, 2.9f, -1.1f, 1.3f, 0.8f, 4.6f});
    FArray<float, 3, 3> b;
    float d1 = 0, d2 = 0;
    MINV(a, b, d1, 3);
    // Inverting in place must give bit for bit the same matrix and determinant as writing to a
    // separate array.
    MINV(a, a, d2, 3);
    EXPECT_EQ(d1, d2);
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) EXPECT_EQ(a(i, j), b(i, j));
}

TEST(Minv, ZeroRowLeavesOutputAlone) {
    FArray<float, 3, 3> a = mat({1, 2, 3, 0, 0, 0, 4, 5, 6});
    FArray<float, 3, 3> b = mat({9, 9, 9, 9, 9, 9, 9, 9, 9});
    float d = 7;
    // The zero row makes the determinant 0. The output keeps its 9s, and in the in-place call
    // below the input stays intact.
    MINV(a, b, d, 3);
    EXPECT_EQ(d, 0.0f);
    EXPECT_EQ(b(2, 2), 9.0f);
    MINV(a, a, d, 3);
    EXPECT_EQ(d, 0.0f);
    EXPECT_EQ(a(1, 3), 3.0f);
    EXPECT_EQ(a(3, 1), 4.0f);
}

TEST(Minv, OrderTwoAndSix) {
    float a2[4] = {4, 7, 2, 6};  // det 10
    float b2[4];
    float d = 0;
    // 4·6 − 7·2 = 10, and the inverse is (1/10)·[[6, −7], [−2, 4]].
    MINV(a2, b2, d, 2);
    EXPECT_NEAR(d, 10.0f, 1e-5);
    EXPECT_NEAR(b2[0], 0.6f, 1e-6);
    EXPECT_NEAR(b2[1], -0.7f, 1e-6);
    EXPECT_NEAR(b2[2], -0.2f, 1e-6);
    EXPECT_NEAR(b2[3], 0.4f, 1e-6);
    float a6[36] = {}, b6[36];
    for (int i = 0; i < 6; ++i) a6[i * 6 + i] = float(i + 1);
    // The diagonal 1 to 6 gives determinant 720 and a last inverse element of 1/6.
    MINV(a6, b6, d, 6);
    EXPECT_NEAR(d, 720.0f, 1e-3);
    EXPECT_NEAR(b6[5 * 6 + 5], 1.0f / 6.0f, 1e-7);
}

TEST(Trinv3, HandCases) {
    float a[9] = {1, 0, 0, 2, 1, 0, 0, 0, 1};
    float d = 0;
    // The result is the transpose of the inverse: the inverse of rows (1,0,0),(2,1,0),(0,0,1) has
    // −2 at row 2, column 1, and it comes back at row 1, column 2.
    TRINV3(a, d);
    EXPECT_EQ(d, 1.0f);
    const float want[9] = {1, -2, 0, 0, 1, 0, 0, 0, 1};
    for (int k = 0; k < 9; ++k) EXPECT_EQ(a[k], want[k]) << k;
    // a rotation by 90 degrees about z is its own transposed inverse
    float r[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
    TRINV3(r, d);
    const float rw[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
    for (int k = 0; k < 9; ++k) EXPECT_EQ(r[k], rw[k]);
    float s[9] = {0.00005f, 0, 0, 0, 1, 0, 0, 0, 1};
    // With determinant 0.00005 the determinant is reported, but the matrix is expected to stay as
    // it was.
    TRINV3(s, d);
    EXPECT_FLOAT_EQ(d, 0.00005f);
    EXPECT_EQ(s[0], 0.00005f);
}

TEST(Syminv, FormsAndState) {
    NOP = 2;
    auto load = [] {
        for (int i = 1; i <= 3; ++i)
            for (int j = 1; j <= 3; ++j) SYM(i, j, 1) = i == j ? 1.0f : 0.0f;
        // three-fold rotation: rows (0,-1,0), (1,-1,0), (0,0,1)
        const float r[9] = {0, -1, 0, 1, -1, 0, 0, 0, 1};
        for (int i = 1; i <= 3; ++i)
            for (int j = 1; j <= 3; ++j) SYM(i, j, 2) = r[(i - 1) * 3 + (j - 1)];
    };
    // With state 1 or 3, SYMINV(1) leaves both the state and the matrices unchanged.
    for (int state : {1, 3}) {
        load();
        SYMINV_STATE = state;
        SYMINV(1);
        EXPECT_EQ(SYMINV_STATE, state);
        EXPECT_EQ(SYM(1, 2, 2), -1.0f);
    }
    load();
    SYMINV_STATE = 0;
    // From state 0, the operators become the transposes of their inverses and the state becomes 1.
    // For a three-fold rotation the inverse is its square, rows (−1,1,0),(−1,0,0),(0,0,1), and its
    // transpose is w.
    SYMINV(1);
    EXPECT_EQ(SYMINV_STATE, 1);
    // transpose of the inverse: rows (-1,-1,0), (1,0,0), (0,0,1)
    const float w[9] = {-1, -1, 0, 1, 0, 0, 0, 0, 1};
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) EXPECT_EQ(SYM(i, j, 2), w[(i - 1) * 3 + (j - 1)]) << i << j;
    // SYMINV(2) undoes the conversion and sets state 2.
    SYMINV(2);  // back again
    EXPECT_EQ(SYMINV_STATE, 2);
    EXPECT_EQ(SYM(1, 2, 2), -1.0f);
    EXPECT_EQ(SYM(2, 1, 2), 1.0f);
}

namespace {
std::string stop_dir() { return testing::TempDir() + "qm_geometry_syminv_stop"; }
void singular_rotation() {
    // The listing file is written to the current directory, so the child moves into a fresh
    // directory. Exit code 3 marks a failed chdir, apart from the expected 1.
    if (chdir(stop_dir().c_str()) != 0) std::exit(3);
    NOP = 1;
    SYMINV_STATE = 0;
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) SYM(i, j, 1) = 0.0f;
    // A zero rotation is singular, so SYMINV writes a message to the side listing and exits with
    // code 1.
    SYMINV(1);
}
}  // namespace

TEST(Syminv, SingularRotationStops) {
    // The threadsafe style runs the death test in a newly started copy of the test binary.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    std::filesystem::remove_all(stop_dir());
    std::filesystem::create_directories(stop_dir());
    EXPECT_EXIT(singular_rotation(), testing::ExitedWithCode(1), "");
    std::ifstream in(stop_dir() + "/" + SIDE_LISTING_NAME);
    std::stringstream got;
    got << in.rdbuf();
    // The message is matched exactly, including its leading space and the number right-aligned in
    // four columns.
    EXPECT_EQ(got.str(), " symmetry matrix number   1 is singular\n");
}

TEST(Fract, Table) {
    // The first output replaces x with its fractional part, y gets the whole part, and n is the
    // sign of the whole part. Negative inputs step down one further: −2.0 comes back as 1.0 and
    // −3.0.
    struct Case { float x, frac, whole; int code; } cases[] = {
        {2.75f, 0.75f, 2.0f, 1}, {0.4f, 0.4f, 0.0f, 0}, {-0.25f, 0.75f, -1.0f, -1},
        {1.0f, 0.0f, 1.0f, 1},   {-2.0f, 1.0f, -3.0f, -1}, {0.0f, 0.0f, 0.0f, 0},
    };
    for (const auto& c : cases) {
        float x = c.x, y = 99;
        int32_t n = 99;
        FRACT(x, y, n);
        EXPECT_FLOAT_EQ(x, c.frac) << c.x;
        EXPECT_EQ(y, c.whole) << c.x;
        EXPECT_EQ(n, c.code) << c.x;
    }
}

TEST(Gmprd, ColumnOrder) {
    // A = rows (1,2),(3,4) stored by columns; B = column (5,6)
    const float a[4] = {1, 3, 2, 4}, b[2] = {5, 6};
    float c[2];
    // Matrices are stored by columns, so a holds rows (1,2),(3,4). The product with (5,6) is 5+12
    // = 17 and 15+24 = 39.
    GMPRD(a, b, c, 2, 2, 1);
    EXPECT_EQ(c[0], 17.0f);
    EXPECT_EQ(c[1], 39.0f);
    float s[3] = {1, 2, 3};
    const float t[3] = {0.5f, 0.5f, 0.5f};
    // GMADD accepts its output as one of its inputs: 3 + 0.5 = 3.5.
    GMADD(s, t, s, 1, 3);
    EXPECT_EQ(s[2], 3.5f);
}

namespace {
// Writes the identity rotation and the given translation into operator slot op.
void identity_slot(int op, float tx, float ty, float tz) {
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) SYM(i, j, op) = i == j ? 1.0f : 0.0f;
    TRANS(1, op) = tx;
    TRANS(2, op) = ty;
    TRANS(3, op) = tz;
}
void reset_lattice() {
    for (int l = 1; l <= MAXLAT; ++l)
        for (int k = 1; k <= 3; ++k) ALAT(k, l) = 0.0f;
}
}  // namespace

TEST(Eqop, CentringDuplicateNewOperator) {
    reset_lattice();
    identity_slot(1, 0, 0, 0);
    int32_t n = 1, nl = 1;
    identity_slot(2, 0.5f, 0.5f, 0);
    // The candidate in slot n+1 has operator 1's rotation and a translation that differs by (0.5,
    // 0.5, 0). So it adds lattice vector 2, and the operator count stays at 1.
    EQOP(n, nl);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(nl, 2);
    EXPECT_EQ(ALAT(1, 2), 0.5f);
    EXPECT_EQ(ALAT(2, 2), 0.5f);
    EXPECT_EQ(ALAT(3, 2), 0.0f);
    EQOP(n, nl);  // the same candidate again
    EXPECT_EQ(nl, 2);
    // A difference of one whole cell is a duplicate: neither count changes.
    identity_slot(2, 1, 0, 0);
    EQOP(n, nl);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(nl, 2);
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) SYM(i, j, 2) = i == j ? -1.0f : 0.0f;
    // A different rotation is a new operator, so n goes to 2.
    EQOP(n, nl);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(nl, 2);
}

TEST(Eqop, TranslationEqualityIgnoresSign) {
    struct Case { float existing, candidate; bool duplicate; } cases[] = {
        {-0.25f, 0.75f, true},
        {0.0f, 0.99995f, true},
        {0.99995f, 0.0f, true},   // the difference lies just below a whole cell
        {0.25f, 0.25002f, true},
        {-0.5f, 0.75f, false},    // 1/4 apart: a centring vector
        {0.0f, 0.5f, false},
    };
    for (const auto& c : cases) {
        reset_lattice();
        identity_slot(1, c.existing, 0, 0);
        identity_slot(2, c.candidate, 0, 0);
        int32_t n = 1, nl = 1;
        EQOP(n, nl);
        EXPECT_EQ(n, 1);
        EXPECT_EQ(nl, c.duplicate ? 1 : 2) << c.existing << " " << c.candidate;
    }
}

TEST(Eqpos, ModuloLattice) {
    reset_lattice();
    int32_t n = 1;
    const float v1[3] = {0.0003f, 0.9998f, 1.0f};
    // (0.0003, 0.9998, 1.0) is within tolerance of lattice vector 1, the zero vector, so n comes
    // back as 1.
    EQPOS(ALAT, v1, n, 4);
    EXPECT_EQ(n, 1);
    const float v2[3] = {0.5f, 0.5f, 0.0f};
    EQPOS(ALAT, v2, n, 4);
    EXPECT_EQ(n, 2);
    const float v3[3] = {0.5f, 0.5f, 0.0006f};
    EQPOS(ALAT, v3, n, 4);
    EXPECT_EQ(n, 3);
    // The new vector is stored as given. v3's 0.0006 offset already counts as different from v2.
    EXPECT_EQ(ALAT(3, 3), 0.0006f);
    const float v4[3] = {-0.5f, 1.5f, 0.0f};
    EQPOS(ALAT, v4, n, 4);
    // (−0.5, 1.5, 0) equals v2 modulo whole cells, and n comes back as that vector's index, 2.
    EXPECT_EQ(n, 2);
}

namespace {
void fifth_vector() {
    for (int l = 1; l <= MAXLAT; ++l)
        for (int k = 1; k <= 3; ++k) ALAT(k, l) = 0.1f * float(l - 1);
    int32_t n = 4;
    const float v[3] = {0.7f, 0.7f, 0.7f};
    // Four distinct vectors already fill the limit of 4, so a new one makes EQPOS exit with code
    // 1.
    EQPOS(ALAT, v, n, 4);
}
}  // namespace

TEST(Eqpos, FifthVectorStops) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(fifth_vector(), testing::ExitedWithCode(1), "");
}
