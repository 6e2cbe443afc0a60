// Working cell tables, vector lengths and the side listing.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "console/console.hpp"
#include "geometry/working_cell.hpp"
#include "store_fixture.hpp"

using namespace qm;

namespace {
// Sets the real-cell part of CELL: row i gets length i in column 1 and the cosine and sine of
// angle i in columns 2 and 3, with degrees turned into radians by the factor pi/180.
void real_cell(float a, float b, float c, float al, float be, float ga) {
    const float len[3] = {a, b, c}, ang[3] = {al, be, ga};
    for (int i = 1; i <= 3; ++i) {
        CELL(i, 1, 1) = len[i - 1];
        CELL(i, 2, 1) = std::cos(ang[i - 1] * 0.017453292f);
        CELL(i, 3, 1) = std::sin(ang[i - 1] * 0.017453292f);
    }
}
}  // namespace

// In a 10 by 10 by 10 right-angled cell the reciprocal lengths are 0.1 and the quadratic products
// are 0.01, with zero cross terms since cos 90 is 0. ierr starts at 9 so the check shows that
// RECELL sets it to 0.
TEST(Recell, CubicCell) {
    real_cell(10, 10, 10, 90, 90, 90);
    int32_t ierr = 9;
    RECELL(2, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_NEAR(VOL, 1000.0f, 1e-3);
    for (int i = 1; i <= 3; ++i) {
        EXPECT_NEAR(CELL(i, 1, 2), 0.1f, 1e-7);
        EXPECT_NEAR(CPARS(i), 0.01f, 1e-8);
        EXPECT_NEAR(CPARS(i + 3), 0.0f, 1e-8);
        EXPECT_NEAR(ORTH(i, i, 1), 10.0f, 1e-5);
        EXPECT_NEAR(ORTH(i, i, 2), 0.1f, 1e-7);
    }
    EXPECT_NEAR(ORTH(1, 2, 1), 0.0f, 1e-6);
}

// With beta = 100 the reciprocal beta* is 180 - 100 = 80, and the volume is 5*6*7*sin 100, about
// 206.8.
TEST(Recell, MonoclinicCell) {
    real_cell(5, 6, 7, 90, 100, 90);
    int32_t ierr = 0;
    RECELL(2, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_NEAR(ORTH(1, 3, 1), 5.0f * std::cos(100.0f * 0.017453292f), 1e-5);
    EXPECT_NEAR(std::acos(CELL(2, 2, 2)) * 57.29578f, 80.0f, 1e-3);
    EXPECT_NEAR(VOL, 5.0f * 6.0f * 7.0f * std::sin(100.0f * 0.017453292f), 1e-3);
    // the reciprocal axes are the inverse of the real ones: a.a* = 1
    float dot = 0;
    for (int j = 1; j <= 3; ++j) dot += ORTH(1, j, 1) * ORTH(1, j, 2);
    EXPECT_NEAR(dot, 1.0f, 1e-5);
    // mode 1 from the quadratic products gives the real cell back
    RECELL(1, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_NEAR(CELL(1, 1, 1), 5.0f, 1e-4);
    EXPECT_NEAR(CELL(3, 1, 1), 7.0f, 1e-4);
    EXPECT_NEAR(CELL(2, 2, 1), std::cos(100.0f * 0.017453292f), 1e-5);
    EXPECT_NEAR(VOL, 5.0f * 6.0f * 7.0f * std::sin(100.0f * 0.017453292f), 1e-2);
}

// With angles 60, 60 and 150, gamma exceeds alpha plus beta, so no such cell exists and ierr is 1.
// LOAD_WORKING_CELL then loads no atoms (NX stays 0) until the block is given a valid cubic cell.
TEST(Recell, ImpossibleCellIsReported) {
    real_cell(5, 5, 5, 60, 60, 150);
    int32_t ierr = 0;
    RECELL(2, ierr);
    EXPECT_EQ(ierr, 1);
    test::reset_store(1);
    test::set_cell(1, 5, 5, 5, 60, 60, 150);
    test::add_atom(1, 0.1f, 0.2f, 0.3f);
    NX = 0;
    LOAD_WORKING_CELL(1, ierr);
    EXPECT_EQ(ierr, 1);
    EXPECT_EQ(NX, 0);
    test::set_cell(1, 5, 5, 5, 90, 90, 90);
    LOAD_WORKING_CELL(1, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(NX, 1);
    EXPECT_EQ(X(2, 1), 0.2f);
    BLOCKNAME(1) = "QUARTZ_3";
    std::string out;
    // Console output goes into out until capture_console is called again with nullptr.
    capture_console(&out);
    WARN_IMPOSSIBLE_CELL(1);
    capture_console(nullptr);
    EXPECT_NE(out.find("**********WARNING**********"), std::string::npos);
    EXPECT_NE(out.find("QUARTZ_3"), std::string::npos);
}

// Inputs within 0.00005 of unity are clamped to plus or minus 1 with a zero complement. 1.0002 is
// kept as given with ierr 1, and comp keeps its -5 start value. 0.6 gives sqrt(1 - 0.36) = 0.8.
TEST(Sincos, Table) {
    struct Case { float in, value, comp; int ierr; } cases[] = {
        {1.00005f, 1.0f, 0.0f, 0},  {-1.00005f, -1.0f, 0.0f, 0}, {1.0002f, 1.0002f, -5.0f, 1},
        {0.6f, 0.6f, 0.8f, 0},     {-1.0f, -1.0f, 0.0f, 0},
    };
    for (const auto& c : cases) {
        float v = c.in, comp = -5.0f;
        int32_t ierr = 9;
        SINCOS(v, comp, 2, ierr);
        EXPECT_EQ(ierr, c.ierr) << c.in;
        EXPECT_EQ(v, c.value) << c.in;
        EXPECT_NEAR(comp, c.comp, 1e-6) << c.in;
    }
    EXPECT_FLOAT_EQ(DEGREE(1.0f), 57.29578f);
}

// In this cell gamma is 120, so |a+b| = sqrt(9 + 16 + 2*3*4*cos 120) = sqrt(13). The first
// argument scales the vector, hence the factor 2.
TEST(Vctmod, Lengths) {
    real_cell(3, 4, 5, 90, 90, 120);
    int32_t ierr = 0;
    RECELL(2, ierr);
    const float a[3] = {1, 0, 0}, z[3] = {0, 0, 0}, ab[3] = {1, 1, 0};
    EXPECT_FLOAT_EQ(VCTMOD(1.0f, a, 1), 3.0f);
    EXPECT_EQ(VCTMOD(1.0f, z, 1), 0.0f);
    EXPECT_NEAR(VCTMOD(2.0f, ab, 1), 2.0f * std::sqrt(9.0f + 16.0f - 12.0f), 1e-5);
    // reciprocal: |c*| = 1/c in this cell
    const float c[3] = {0, 0, 1};
    // Here c is perpendicular to a and b, so |c*| is 1/5.
    EXPECT_NEAR(VCTMOD(1.0f, c, 2), 0.2f, 1e-7);
}

namespace {
std::string listing_dir() { return testing::TempDir() + "qm_geometry_side_listing"; }
}  // namespace

TEST(SideListing, CellTablesAndStops) {
    // The threadsafe style re-runs the binary for the death test. The child chdirs into the
    // listing folder so that the side listing is written there, and this process reads it after
    // the exit.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    std::filesystem::remove_all(listing_dir());
    std::filesystem::create_directories(listing_dir());
    // RECELL mode 3 writes its error line to the side listing and ends the process with exit code
    // 1.
    EXPECT_EXIT(
        {
            if (chdir(listing_dir().c_str()) != 0) std::exit(3);
            int32_t ierr = 0;
            real_cell(10, 10, 10, 90, 90, 90);
            RECELL(2, ierr);
            real_cell(5, 5, 5, 60, 60, 150);
            RECELL(2, ierr);
            RECELL(3, ierr);
        },
        testing::ExitedWithCode(1), "");
    std::ifstream in(listing_dir() + "/" + SIDE_LISTING_NAME);
    std::stringstream got;
    got << in.rdbuf();
    // The cubic call writes the full tables, while the impossible cell adds only the sin-or-cos
    // line before the mode-3 error.
    const std::string want =
        "\n"
        " real cell         10.0000   10.0000   10.0000   90.00   90.00   90.00\n"
        " volume =  1000.0000\n"
        "\n"
        " reciprocal cell    0.1000    0.1000    0.1000   90.00   90.00   90.00\n"
        "\n"
        " reciprocal cell quadratic products:\n"
        " a*(=a* sqrd)     b*          c*  d*(=b*c*cos alpha*)  e*         f*\n"
        "      0.01000     0.01000     0.01000     0.00000     0.00000     0.00000\n"
        "\n"
        " matrices for transformation of vectors to orthogonal axes\n"
        " real space:\n"
        "   10.0000    0.0000    0.0000\n"
        "   -0.0000   10.0000    0.0000\n"
        "   -0.0000   -0.0000   10.0000\n"
        " reciprocal space:\n"
        "    0.1000    0.0000    0.0000\n"
        "    0.0000    0.1000    0.0000\n"
        "    0.0000    0.0000    0.1000\n"
        "\n"
        " sin or cos greater than  unity, value is -0.2155E+01 loc =    4\n"
        " error - entry to recell neither 1 nor 2\n";
    EXPECT_EQ(got.str(), want);
}
