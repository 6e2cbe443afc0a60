// The tilting engine, the tilt driver and the TILT and TSET dialogues on
// albite: the tilts reached, rigid tetrahedra, the way back, the block
// ranges and refusals, the store limit, and the tilt-instruction file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../ciflib/cif_test_util.hpp"
#include "bonds/bonds_over_blocks.hpp"
#include "bonds/coordination_shells.hpp"
#include "ciflib/cif_export.hpp"
#include "commands/commands.hpp"
#include "common/fortran_format.hpp"
#include "console/console.hpp"
#include "console/open_files.hpp"
#include "feldspar/tilt_driver.hpp"
#include "feldspar/tilt_engine.hpp"
#include "feldspar/tilt_file.hpp"
#include "feldspar/tilt_measure.hpp"
#include "geometry/atom_lookup.hpp"
#include "geometry/block_copy.hpp"
#include "geometry/metric.hpp"
#include "records/records.hpp"

using namespace qm;

namespace {

int count_of(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
    return n;
}

class TiltTest : public ::testing::Test {
protected:
    void SetUp() override {
        IFLOW = 0;
        LROOT = 0;
        for (int i = 1; i <= MAXBLOCK; ++i) IPOINT(i) = i;
        IREF = 1;
        ASSERT_EQ(test::import_file(test::data_file("albite.cif")), 2);
        ASSERT_EQ(NBLOCK, 1);
        capture_console(&out);
    }
    void TearDown() override {
        capture_console(nullptr);
        channel_close(TILT_FILE_UNIT);
        IFLOW = 0;
        NBLOCK = 0;
    }
    // Types one answer to the waiting dialogue (or the command word).
    void tilt(const std::string& line) {
        STRINGIN.assign(line);
        int32_t ierr = 0;
        RUN_TILT(ierr);
    }
    void tset(const std::string& line) {
        STRINGIN.assign(line);
        INLINE.assign(line);
        int32_t ierr = 0;
        RUN_TILTSET(ierr);
    }
    // The whole TILT dialogue.
    void tilt_command(const std::string& angles, const std::string& blocks) {
        tilt("");
        ASSERT_EQ(IFLOW, 24);
        tilt(angles);
        if (IFLOW == 0) return;
        tilt(blocks);
        EXPECT_EQ(IFLOW, 0);
    }
    static std::vector<float> tilts_of(int32_t b) {
        std::vector<float> v(NTILT_SLOTS);
        EXPECT_TRUE(ONE_FELDSPAR_TILT_PATCH(b, REF2, v.data(), NTILT_SLOTS));
        return v;
    }
    std::string out;
};

// The atom numbers of albite's four T atoms (REF16 positions 1-4).
std::vector<int32_t> t_atoms(int32_t b) {
    std::vector<int32_t> t;
    for (int n = 1; n <= 4; ++n) {
        const float s[3] = {REF16(1, n), REF16(2, n), REF16(3, n)};
        int32_t a = 0;
        float f[3];
        FIND_ATOM_ONEBLOCK("", s, b, a, f);
        t.push_back(a);
    }
    return t;
}

std::vector<float> bond_lengths(int32_t b, int32_t a) {
    std::vector<float> d;
    for (int k = 1; k <= DNBONDS(b, a) && k <= MAXBOND; ++k) d.push_back(DBONDS(b, a, k, 2));
    std::sort(d.begin(), d.end());
    return d;
}

TEST_F(TiltTest, RigidSystemsReachTheirAnglesAndKeepTheTetrahedra) {
    const int32_t systems[] = {1, 2, 11, 12, 21, 22};
    const float angles[] = {-10.0f, 0.0f, 7.5f, 15.0f};
    struct Made {
        int32_t block, system;
        float angle;
    };
    std::vector<Made> made;
    for (int32_t s : systems)
        for (float a : angles) {
            const int32_t before = NBLOCK;
            tilt_command(std::to_string(s) + " " + std::to_string(a), "1");
            ASSERT_EQ(NBLOCK, before + 1) << "TILT " << s << " " << a;
            made.push_back({NBLOCK, s, a});
        }
    EXPECT_EQ(count_of(out, "WARNING"), 0) << out;
    for (const Made& m : made) {
        std::vector<float> v = tilts_of(m.block);
        EXPECT_NEAR(v[m.system - 1], m.angle, 0.01f) << "TILT " << m.system << " " << m.angle;
        EXPECT_EQ(BLOCKNAME(m.block).trimmed(), "TILTED " + std::string(m.block < 10 ? "  " : " ") +
                                                     std::to_string(m.block));
    }
    // Bonds of the tilted blocks as of a read one: the T-O lengths of the
    // four tetrahedra stay those of the source.
    BONDMIN = 1.5f;
    BONDMAX = 1.9f;
    for (int a = 1; a <= MAXATOM; ++a) DATOM_USE(a) = 1;
    CALC_BONDS_ALLPHASES();
    const std::vector<int32_t> ts = t_atoms(1);
    for (int32_t t : ts) {
        const std::vector<float> d0 = bond_lengths(1, t);
        ASSERT_EQ(d0.size(), 4u);
        for (const Made& m : made) {
            const std::vector<float> d = bond_lengths(m.block, t);
            ASSERT_EQ(d.size(), 4u) << "block " << m.block << " atom " << t;
            for (int k = 0; k < 4; ++k)
                EXPECT_NEAR(d[k], d0[k], 0.001f) << "TILT " << m.system << " " << m.angle << " atom " << t;
        }
    }
}

TEST_F(TiltTest, TwistAndDistortionReachTheirTargetsOrWarn) {
    for (int32_t s : {3, 4})
        for (float a : {-5.0f, 5.0f}) {
            out.clear();
            tilt_command(std::to_string(s) + " " + std::to_string(a), "");
            const std::vector<float> v = tilts_of(NBLOCK);
            const bool reached = std::fabs(v[s - 1] - a) <= 0.004f;
            EXPECT_TRUE(reached || out.find("*****WARNING: FAILED TO SET TILTS IN BLOCK #") != std::string::npos)
                << "TILT " << s << " " << a << " gives " << v[s - 1];
            EXPECT_NEAR(v[s - 1], a, 0.05f);
        }
}

TEST_F(TiltTest, ASystemMovedOffItsTargetIsNamed) {
    // Tilt3 to 0 on albite moves T4, reached first, off its target: the
    // closing check names T4 with both values, and no system was given up.
    const float t4 = tilts_of(1)[3];
    tilt_command("3 0", "1");
    ASSERT_EQ(NBLOCK, 2);
    const std::vector<float> v = tilts_of(2);
    EXPECT_NEAR(v[2], 0.0f, 0.004f);
    ASSERT_GT(std::fabs(v[3] - t4), 0.004f);
    EXPECT_NEAR(v[3], 2.90f, 0.01f);
    EXPECT_EQ(count_of(out, "*****WARNING: TILT SYSTEM  4 MOVED OFF ITS TARGET" + fmt::F(t4, 8, 3) + " TO" +
                                fmt::F(v[3], 8, 3) + " IN BLOCK #   2\n"),
              1)
        << out;
    EXPECT_EQ(count_of(out, "WARNING"), 1) << out;
}

TEST_F(TiltTest, TiltingBackGivesTheSource) {
    const std::vector<float> v0 = tilts_of(1);
    for (int32_t s : {1, 2, 11, 22}) {
        SCOPED_TRACE(testing::Message() << "system " << s);
        NBLOCK = 1;
        tilt_command(std::to_string(s) + " " + std::to_string(v0[s - 1] + 6.0f), "1");
        ASSERT_EQ(NBLOCK, 2);
        tilt_command(std::to_string(s) + " " + std::to_string(v0[s - 1]), "2");
        ASSERT_EQ(NBLOCK, 3);
        for (int k = 1; k <= 3; ++k) EXPECT_NEAR(DCELL(3, k, 1), DCELL(1, k, 1), 0.001f);
        for (int k = 4; k <= 6; ++k) EXPECT_NEAR(DCELL(3, k, 1), DCELL(1, k, 1), 0.01f);
        // Every atom of block 3 at the place of its own atom in block 1.
        for (int32_t a = 1; a <= DNATOM(1); ++a) {
            const float p[3] = {DATOM_XYZ(1, a, 1, 1), DATOM_XYZ(1, a, 2, 1), DATOM_XYZ(1, a, 3, 1)};
            int32_t found = 0;
            float f[3], d[3];
            FIND_ATOM_ONEBLOCK("", p, 3, found, f);
            for (int k = 0; k < 3; ++k) d[k] = f[k] - p[k];
            EXPECT_LT(std::sqrt(SCALAR_METRIC(d, d, 1)), 0.002f) << "atom " << a;
        }
    }
}

// Three albite blocks told apart by their temperature.
void three_blocks() {
    for (int b = 2; b <= 3; ++b) {
        COPY_BLOCK(1, b);
        BLOCKNAME(b) = BLOCKNAME(1);
    }
    NBLOCK = 3;
    for (int b = 1; b <= 3; ++b) DCONDITIONS(b, 1, 1) = 100.0f * b;
}

// The source temperatures of the blocks above FIRST, in order.
std::vector<int> sources_from(int32_t first) {
    std::vector<int> v;
    for (int32_t b = first; b <= NBLOCK; ++b) v.push_back(static_cast<int>(DCONDITIONS(b, 1, 1) / 100.0f));
    return v;
}

TEST_F(TiltTest, AnglesAndBlockRanges) {
    three_blocks();
    struct Case {
        const char* angles;
        const char* blocks;
        std::vector<int> sources;   // source block of each new block
        std::vector<float> tilt1;   // Tilt1 of each new block (system 1 cases)
        std::string message = "";   // the line naming blocks that do not exist
    };
    const std::string holds = " (THE STORE HOLDS 3 BLOCKS)";
    const Case cases[] = {
        {"1 5", "", {1}, {5}},
        {"1 0 10 5", "2", {2, 2, 2}, {0, 5, 10}},
        {"1 5 0 2", "3", {3}, {5}},
        {"1 4", "ALL", {1, 2, 3}, {4, 4, 4}},
        {"1 4", "2 3", {2, 3}, {4, 4}},
        {"1 4", "0", {1}, {4}},
        {"1 4", "X", {1}, {4}},
        {"1 4", "3 1", {}, {}},
        {"1 4", "     3", {1}, {4}},
        // A word behind the start angle ends the angles.
        {"1 5 abc", "1", {1}, {5}},
        // Blocks named that the store does not hold are named; the others
        // are tilted.
        {"1 4", "9", {}, {}, "*****BLOCK 9 DOES NOT EXIST" + holds},
        {"1 4", "2 99", {2, 3}, {4, 4}, "*****BLOCKS 4 TO 99 DO NOT EXIST" + holds},
        {"1 4", "0 5", {1, 2, 3}, {4, 4, 4}, "*****BLOCKS 4 TO 5 DO NOT EXIST" + holds},
        {"1 4", "-5", {}, {}, "*****BLOCK -5 DOES NOT EXIST" + holds},
        {"1 4", "-2 1", {1}, {4}, "*****BLOCKS -2 TO 0 DO NOT EXIST" + holds},
        {"1 4", "-1 5", {1, 2, 3}, {4, 4, 4}, "*****BLOCKS -1 TO 0 AND 4 TO 5 DO NOT EXIST" + holds},
        {"1 4", "5 -3", {}, {}, "*****BLOCK 5 DOES NOT EXIST" + holds},
        {"1 4", "9 7", {}, {}, "*****BLOCKS 9 AND 7 DO NOT EXIST" + holds},
        {"1 4", "5 2", {}, {}, "*****BLOCK 5 DOES NOT EXIST" + holds},
        {"1 4", "2147483647", {}, {}, "*****BLOCK 2147483647 DOES NOT EXIST" + holds},
        // A number no block number can be is refused, never taken as 0.
        {"1 4", "99999999999", {}, {}, "*****99999999999 IS NOT A BLOCK NUMBER" + holds + ": NO BLOCK TILTED"},
        {"1 4", "2147483648", {}, {}, "*****2147483648 IS NOT A BLOCK NUMBER" + holds + ": NO BLOCK TILTED"},
        {"1 4", "-99999999999 2", {}, {}, "*****-99999999999 IS NOT A BLOCK NUMBER" + holds + ": NO BLOCK TILTED"},
        {"1 4", "1 99999999999", {}, {}, "*****99999999999 IS NOT A BLOCK NUMBER" + holds + ": NO BLOCK TILTED"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "angles '" << c.angles << "' blocks '" << c.blocks << "'");
        NBLOCK = 3;
        out.clear();
        tilt_command(c.angles, c.blocks);
        // The line, once, before any tilting.
        if (c.message.empty()) {
            EXPECT_EQ(out.find("EXIST"), std::string::npos) << out;
            EXPECT_EQ(out.find("NOT A BLOCK NUMBER"), std::string::npos) << out;
        } else {
            const std::string prompt = "(or ALL):";
            const std::size_t at = out.find(prompt);
            ASSERT_NE(at, std::string::npos) << out;
            EXPECT_EQ(out.substr(at + prompt.size(), c.message.size() + 2), "\n" + c.message + "\n") << out;
            EXPECT_EQ(count_of(out, c.message), 1);
        }
        EXPECT_EQ(sources_from(4), c.sources);
        for (std::size_t i = 0; i < c.tilt1.size(); ++i) EXPECT_NEAR(tilts_of(4 + i)[0], c.tilt1[i], 0.01f);
        // The closing listing, also when nothing was tilted.
        EXPECT_NE(out.find("     THERE ARE NOW" + std::string(NBLOCK < 10 ? "   " : "  ") + std::to_string(NBLOCK) +
                           " DATA BLOCKS:"),
                  std::string::npos);
        EXPECT_NE(out.find("     THE TILTS OF ALL DATA BLOCKS:"), std::string::npos);
        EXPECT_NE(out.find("  N BLOCKNAME      T      P     Ring"), std::string::npos);
    }
    // Eleven angles from 0 to 1 by 0.1.
    NBLOCK = 3;
    tilt_command("1 0 1 0.1", "1");
    EXPECT_EQ(NBLOCK, 14);
    EXPECT_NEAR(tilts_of(14)[0], 1.0f, 0.01f);
}

TEST_F(TiltTest, RefusedAnswers) {
    struct Case {
        const char* answer;
        const char* message;  // nullptr: ends without a message
    };
    const Case cases[] = {
        {"", nullptr},         {"3", nullptr},         {"5 2", nullptr},   {"1 10 5 2", nullptr},
        {"X 5", nullptr},      {"1.5 5", nullptr},     {"1 5 5", "*****THE ANGLE INCREMENT MUST BE ABOVE 0"},
        {"1 0 10 -1", "*****THE ANGLE INCREMENT MUST BE ABOVE 0"},
        {"1 95", "*****TILT ANGLES MUST LIE WITHIN -90 AND 90 DEGREES"},
        {"1 0 1E39 1", "*****TILT ANGLES MUST BE NUMBERS"},
        // An angle that is there and is not a number is refused as one out
        // of range is, never taken as 0.
        {"1 5x", "*****TILT ANGLES MUST LIE WITHIN -90 AND 90 DEGREES"},
        {"1 abc", "*****TILT ANGLES MUST LIE WITHIN -90 AND 90 DEGREES"},
        {"1 NAN", "*****TILT ANGLES MUST LIE WITHIN -90 AND 90 DEGREES"},
        {"1 INF", "*****TILT ANGLES MUST LIE WITHIN -90 AND 90 DEGREES"},
        {"1 0 10x 5", "*****TILT ANGLES MUST LIE WITHIN -90 AND 90 DEGREES"},
        {"1 0 10 5.5.", "*****TILT ANGLES MUST LIE WITHIN -90 AND 90 DEGREES"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        out.clear();
        tilt("");
        tilt(c.answer);
        EXPECT_EQ(IFLOW, 0);
        EXPECT_EQ(NBLOCK, 1);
        if (c.message) {
            EXPECT_NE(out.find(c.message), std::string::npos) << out;
        } else {
            EXPECT_EQ(out.find("*****"), std::string::npos) << out;
        }
    }
    // An empty store has nothing to tilt.
    NBLOCK = 0;
    for (int tset_cmd = 0; tset_cmd <= 1; ++tset_cmd) {
        out.clear();
        tset_cmd ? tset("") : tilt("");
        EXPECT_EQ(IFLOW, 0);
        EXPECT_EQ(out, "  NO STRUCTURE LOADED FOR TILTING !!\n");
    }
}

TEST_F(TiltTest, SystemZeroTargetsAreReached) {
    // TILT 2 0 tilts to 0 although the driver skips zero targets otherwise.
    tilt_command("2 0", "1");
    ASSERT_EQ(NBLOCK, 2);
    EXPECT_NEAR(tilts_of(2)[1], 0.0f, 0.01f);
    EXPECT_GT(std::fabs(tilts_of(1)[1]), 1.0f);
}

TEST_F(TiltTest, BlocksWithoutAtomsAndAFullStore) {
    // A block without atoms is refused by name; the others are tilted.
    three_blocks();
    DNATOM(2) = 0;
    tilt_command("1 4", "ALL");
    EXPECT_NE(out.find("*****BLOCK   2 NOT TILTED: NO ATOMS AT THE FRAMEWORK POSITIONS"), std::string::npos);
    EXPECT_EQ(sources_from(4), (std::vector<int>{1, 3}));

    // The store never holds more than 500 blocks: the third angle has no
    // room for its trial blocks (systems 4, 3, 1 and 2 visited, 3 blocks
    // free), and the message says so.
    for (int b = 2; b <= 495; ++b) IUSE(b) = 0;
    NBLOCK = 495;
    out.clear();
    tilt_command("1 0 10 5", "1");
    EXPECT_EQ(NBLOCK, 497);
    EXPECT_NE(out.find("*****NO ROOM FOR MORE TILTED BLOCKS (500 ALLOWED):   2 BLOCKS MADE,   4 FREE BLOCKS NEEDED,"
                       "   3 FREE\n"),
              std::string::npos)
        << out;
    // The blocks a target needs: systems 4 and 3 always, then 1 or 11 and
    // 12, then 2 or 21 and 22 (a forced system among them).
    std::vector<float> target(NTILT_SLOTS, 0.0f);
    target[0] = 5.0f;
    EXPECT_EQ(TILT_BLOCKS_NEEDED(target.data(), 0.01f), 3);
    target[20] = target[21] = 5.0f;
    EXPECT_EQ(TILT_BLOCKS_NEEDED(target.data(), 0.01f), 5);
    EXPECT_EQ(TILT_BLOCKS_NEEDED(target.data(), 0.01f, 2), 4);
    NBLOCK = 3;
}

TEST_F(TiltTest, TiltedBlocksStartClean) {
    // Slot 2 holds bonds and a cell of an earlier use.
    DNBONDS(2, 1) = 5;
    POLYHEDRON(2, 1, 1) = 3.0f;
    DATOM_B(1, 2, 1, 1) = 0.0123f;
    tilt_command("1 8", "1");
    ASSERT_EQ(NBLOCK, 2);
    EXPECT_EQ(DNBONDS(2, 1), 0);
    EXPECT_EQ(POLYHEDRON(2, 1, 1), 0.0f);
    EXPECT_EQ(DATOM_B(2, 2, 1, 1), 0.0123f);
    for (int k = 1; k <= 7; ++k) EXPECT_EQ(DCELL(2, k, 2), DCELL(1, k, 2));
    EXPECT_NEAR(RCELL(2, 1), 1.0f / (DCELL(2, 7, 1) / (DCELL(2, 2, 1) * DCELL(2, 3, 1) *
                                                      std::sin(DCELL(2, 4, 1) * 0.017453292f))),
                1e-4f);
    // Atoms outside the framework keep their fractional coordinates (Na).
    for (int k = 1; k <= 3; ++k) EXPECT_EQ(DATOM_XYZ(2, 1, k, 1), DATOM_XYZ(1, 1, k, 1));
}

TEST(TiltEngine, RotationsAboutLines) {
    static FArray<float, 3, 16> x;
    x.clear();
    // Axis from position 2 (origin) to position 3 (+z); position 1 at +x.
    x(1, 1) = 1.0f;
    x(3, 3) = 1.0f;
    GENROTATE(x, 16, 1, 2, 3, 90.0f);
    EXPECT_NEAR(x(1, 1), 0.0f, 1e-6f);
    EXPECT_NEAR(x(2, 1), 1.0f, 1e-6f);
    GENROTATE(x, 16, 1, 3, 2, 90.0f);  // back about -z
    EXPECT_NEAR(x(1, 1), 1.0f, 1e-6f);
    GENROTATE(x, 16, 1, 2, 3, 0.0005f);  // below 0.001 degrees: nothing
    EXPECT_EQ(x(2, 1), 0.0f);
    GENROTATE(x, 16, 2, 2, 3, 90.0f);  // an axis atom stays
    EXPECT_EQ(x(1, 2), 0.0f);
    float axis[3] = {0.0f, 0.0f, 2.0f};
    const float point[3] = {1.0f, 1.0f, 0.0f};
    x(1, 4) = 2.0f;
    x(2, 4) = 1.0f;
    x(3, 4) = 5.0f;
    GENROTATE2(x, 16, 4, axis, point, 180.0f);
    EXPECT_NEAR(x(1, 4), 0.0f, 1e-5f);
    EXPECT_NEAR(x(2, 4), 1.0f, 1e-5f);
    EXPECT_NEAR(x(3, 4), 5.0f, 1e-6f);
    EXPECT_EQ(axis[2], 1.0f);  // scaled in place
}

TEST_F(TiltTest, EngineCellAndOrigin) {
    // An angle below 0.001 degrees moves nothing but still rebuilds the cell;
    // the midpoint of positions 9 and 15 lands on (1/4, 1/4, 1/2).
    ASSERT_TRUE(TILT_FELDSPAR(1, 0.0005f, 1, 0));
    ASSERT_EQ(NBLOCK, 2);
    EXPECT_EQ(BLOCKNAME(2).trimmed(), "TILTED   2");
    int32_t a9 = 0, a15 = 0;
    float f[3];
    const float s9[3] = {REF16(1, 9), REF16(2, 9), REF16(3, 9)};
    const float s15[3] = {REF16(1, 15), REF16(2, 15), REF16(3, 15)};
    FIND_ATOM_ONEBLOCK("", s9, 1, a9, f);
    FIND_ATOM_ONEBLOCK("", s15, 1, a15, f);
    const std::vector<float> v1 = tilts_of(1), v2 = tilts_of(2);
    for (int k = 0; k < NTILT_SLOTS; ++k) EXPECT_NEAR(v2[k], v1[k], 0.01f) << "slot " << k + 1;
    // System 1 by w equals systems 11 and 12 by w.
    ASSERT_TRUE(TILT_FELDSPAR(1, 6.0f, 1, 0));
    ASSERT_TRUE(TILT_FELDSPAR(11, 6.0f, 1, 0));
    ASSERT_TRUE(TILT_FELDSPAR(12, 6.0f, 4, 0));
    ASSERT_EQ(NBLOCK, 5);
    for (int32_t a = 1; a <= DNATOM(1); ++a)
        for (int k = 1; k <= 3; ++k) EXPECT_NEAR(DATOM_XYZ(5, a, k, 1), DATOM_XYZ(3, a, k, 1), 2e-4f);
    // A cell in which no framework position finds an atom: nothing appended.
    DCELL(5, 1, 1) = std::nanf("");
    EXPECT_FALSE(TILT_FELDSPAR(1, 5.0f, 5, 0));
    EXPECT_EQ(NBLOCK, 5);
}
std::string temp_file(const std::string& stem, const std::string& text) {
    const std::string path =
        (std::filesystem::temp_directory_path() / (stem + std::to_string(getpid()) + ".txt")).string();
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

// Reads a tilt file given as text; returns IERR and the vectors read.
int32_t read_tilts(const std::string& text, std::vector<std::vector<float>>& vecs, std::string* console = nullptr) {
    static FArray<float, 500, NTILT_SLOTS> table;
    const std::string path = temp_file("qm_tilts_", text);
    EXPECT_TRUE(channel_open(TILT_FILE_UNIT, path, "r"));
    std::string sink;
    capture_console(console ? console : &sink);
    int32_t n = -1, ierr = -1;
    READ_TILTS_FILE(TILT_FILE_UNIT, table.data(), NTILT_SLOTS, 500, n, ierr);
    capture_console(nullptr);
    channel_close(TILT_FILE_UNIT);
    std::remove(path.c_str());
    vecs.clear();
    for (int32_t v = 1; v <= n && v <= 500; ++v) {
        std::vector<float> vec;
        for (int s = 1; s <= NTILT_SLOTS; ++s) vec.push_back(table(v, s));
        vecs.push_back(vec);
    }
    return ierr;
}

// A tilt vector from (slot, value) pairs.
std::vector<float> vec_of(std::initializer_list<std::pair<int, float>> slots) {
    std::vector<float> v(NTILT_SLOTS, 0.0f);
    for (auto [s, x] : slots) v[s - 1] = x;
    return v;
}

TEST(TiltFile, InstructionLines) {
    struct Case {
        const char* text;
        std::vector<std::vector<float>> want;
    };
    const Case cases[] = {
        {"TILTS 1=5.0, 4=-2 11=3\n", {vec_of({{1, 5.0f}, {4, -2.0f}, {11, 3.0f}})}},
        {"TILTS 11=3\n", {vec_of({{11, 3.0f}})}},
        {"TILTS 41=2\n", {vec_of({{1, 2.0f}})}},
        {"TILTS 1= 5\n", {vec_of({})}},
        {"TILTS 1=,2=4\n", {vec_of({{2, 4.0f}})}},
        {"tilts 22=7\nTilts 3=1\n", {vec_of({{22, 7.0f}}), vec_of({{3, 1.0f}})}},
        {" TILTS 1=5\n# TILTS 2=5\n\nTILTS 2=6\n", {vec_of({{2, 6.0f}})}},
        {"TILTS 1=abc 2=3\n", {vec_of({{2, 3.0f}})}},
        {"TILTS 2=1 1=4", {vec_of({{1, 4.0f}, {2, 1.0f}})}},
        {"TILTS 12=-1.5\r\nTILTS 21=2.5", {vec_of({{12, -1.5f}}), vec_of({{21, 2.5f}})}},
        {"TILTS\t4=2\r\n", {vec_of({{4, 2.0f}})}},
        {"no instructions here\n", {}},
        {"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<std::vector<float>> got;
        EXPECT_EQ(read_tilts(c.text, got), 0);
        EXPECT_EQ(got, c.want);
    }
    // Values that are no angles are refused with a message; the slot stays 0.
    std::string console;
    std::vector<std::vector<float>> got;
    EXPECT_EQ(read_tilts("TILTS 1=95 2=-91 3=1E39 4=90\n", got, &console), 0);
    EXPECT_EQ(got, (std::vector<std::vector<float>>{vec_of({{4, 90.0f}})}));
    EXPECT_EQ(count_of(console, "*****TILT VALUE REFUSED"), 3) << console;
    // A value that is not a number gets the same line and leaves its slot
    // as not given; the rest of the line is read.
    struct Refused {
        const char* text;
        std::vector<float> want;
        const char* console;
    };
    const Refused refused[] = {
        {"TILTS 1=5x 3=5.12\n", vec_of({{3, 5.12f}}),
         "*****TILT VALUE REFUSED (NOT A NUMBER WITHIN -90 AND 90 DEGREES): 1=5x\n"},
        {"TILTS 21=abc, 4=2\n", vec_of({{4, 2.0f}}),
         "*****TILT VALUE REFUSED (NOT A NUMBER WITHIN -90 AND 90 DEGREES): 21=abc\n"},
        {"TILTS 2=NAN 12=-INF\n", vec_of({}),
         "*****TILT VALUE REFUSED (NOT A NUMBER WITHIN -90 AND 90 DEGREES): 12=-INF\n"
         "*****TILT VALUE REFUSED (NOT A NUMBER WITHIN -90 AND 90 DEGREES): 2=NAN\n"},
    };
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.text);
        console.clear();
        EXPECT_EQ(read_tilts(r.text, got, &console), 0);
        EXPECT_EQ(got, (std::vector<std::vector<float>>{r.want}));
        EXPECT_EQ(console, r.console);
    }
    // A 0 in a slot whose 0 means "not given" is read as 0 and named, with
    // the line's number in the file; a 0 in slots 3 and 4 (always driven) is
    // a target like any other.
    struct Zero {
        const char* text;
        std::vector<std::string> lines;
    };
    const Zero zeros[] = {
        {"TILTS 1=0.00 4=2.877\n", {" *****TILTS LINE    1: A ZERO IN SLOT   1 IS TAKEN AS NOT GIVEN"}},
        {"# targets\nTILTS 3=0 4=0 1=5\n\nTILTS 22=-0, 2=0 21=0.0 12=0 11=0e0\n",
         {" *****TILTS LINE    4: A ZERO IN SLOT   2 IS TAKEN AS NOT GIVEN",
          " *****TILTS LINE    4: A ZERO IN SLOT  11 IS TAKEN AS NOT GIVEN",
          " *****TILTS LINE    4: A ZERO IN SLOT  12 IS TAKEN AS NOT GIVEN",
          " *****TILTS LINE    4: A ZERO IN SLOT  21 IS TAKEN AS NOT GIVEN",
          " *****TILTS LINE    4: A ZERO IN SLOT  22 IS TAKEN AS NOT GIVEN"}},
    };
    for (const Zero& z : zeros) {
        SCOPED_TRACE(z.text);
        console.clear();
        EXPECT_EQ(read_tilts(z.text, got, &console), 0);
        std::string want;
        for (const std::string& l : z.lines) want += l + "\n";
        EXPECT_EQ(console, want);
    }
    EXPECT_EQ(got.back(), vec_of({}));
    // 500 instruction lines are allowed, 501 are not.
    std::string lines;
    for (int i = 0; i < 500; ++i) lines += "TILTS 1=1\n";
    EXPECT_EQ(read_tilts(lines, got), 0);
    EXPECT_EQ(got.size(), 500u);
    console.clear();
    EXPECT_EQ(read_tilts(lines + "TILTS 2=2\n", got, &console), 2);
    EXPECT_NE(console.find("*****TOO MANY LINES IN TILT FILE"), std::string::npos);
}

TEST_F(TiltTest, TsetAppliesEveryVectorToEveryBlock) {
    three_blocks();
    const std::string path = temp_file("qm_tset_", "Two targets\nTILTS 1=5 3=5.12 4=2.88\nTILTS 2=9, 3=5.12, 4=2.88\n");
    tset("");
    ASSERT_EQ(IFLOW, 26);
    out.clear();
    tset(path);
    ASSERT_EQ(IFLOW, 26) << out;
    EXPECT_NE(out.find("SUCCESSFULLY OPENED FILE"), std::string::npos);
    out.clear();
    tset("ALL");
    EXPECT_EQ(IFLOW, 0);
    ASSERT_EQ(NBLOCK, 9);
    EXPECT_EQ(sources_from(4), (std::vector<int>{1, 2, 3, 1, 2, 3}));
    for (int b = 4; b <= 6; ++b) EXPECT_NEAR(tilts_of(b)[0], 5.0f, 0.011f) << "block " << b;
    for (int b = 7; b <= 9; ++b) EXPECT_NEAR(tilts_of(b)[1], 9.0f, 0.011f) << "block " << b;
    // The tilt table after them: the heading and nine rows.
    EXPECT_NE(out.find("  N BLOCKNAME      T      P     Ring"), std::string::npos) << out;
    EXPECT_EQ(count_of(out, "   1    7."), 9);
    EXPECT_EQ(channel_file(TILT_FILE_UNIT), nullptr);
    std::remove(path.c_str());
}

TEST_F(TiltTest, BlocksThatDoNotExistAreNamedOnAOneBlockStore) {
    // TILT and TSET alike: nothing tilted, and the line says which block is
    // missing and how many the store holds.
    struct Case {
        const char* blocks;
        const char* message;
    };
    const Case cases[] = {
        {"2", "*****BLOCK 2 DOES NOT EXIST (THE STORE HOLDS 1 BLOCK)"},
        {"5 7", "*****BLOCKS 5 TO 7 DO NOT EXIST (THE STORE HOLDS 1 BLOCK)"},
        {"-5", "*****BLOCK -5 DOES NOT EXIST (THE STORE HOLDS 1 BLOCK)"},
        {"99999999999", "*****99999999999 IS NOT A BLOCK NUMBER (THE STORE HOLDS 1 BLOCK): NO BLOCK TILTED"},
    };
    const std::string path = temp_file("qm_tset_missing_", "TILTS 1=5 3=5.12 4=2.88\n");
    for (const Case& c : cases) {
        for (int tset_cmd = 0; tset_cmd <= 1; ++tset_cmd) {
            SCOPED_TRACE(testing::Message() << (tset_cmd ? "TSET " : "TILT ") << c.blocks);
            if (tset_cmd) {
                tset("");
                tset(path);
                ASSERT_EQ(IFLOW, 26);
                out.clear();
                tset(c.blocks);
                // One block: no tilt table. (The line starts behind the prompt.)
                EXPECT_EQ(out, "\n" + std::string(c.message) + "\n");
            } else {
                tilt("");
                tilt("1 5");
                out.clear();
                tilt(c.blocks);
                EXPECT_EQ(out.substr(0, out.find('\n', 1) + 1), "\n" + std::string(c.message) + "\n");
                EXPECT_NE(out.find("     THERE ARE NOW   1 DATA BLOCKS:"), std::string::npos);
            }
            EXPECT_EQ(IFLOW, 0);
            EXPECT_EQ(NBLOCK, 1);
        }
    }
    std::remove(path.c_str());
}

TEST_F(TiltTest, TsetFileFaults) {
    struct Case {
        const char* text;  // nullptr: no such file
        const char* message;
    };
    const Case cases[] = {
        {nullptr, "COULD NOT OPEN FILE"},
        {"nothing to do\n", "*****NO TILT INSTRUCTIONS READ FROM FILE"},
    };
    for (const Case& c : cases) {
        const std::string path = c.text ? temp_file("qm_tset_fault_", c.text) : std::string("/nonexistent/tilts.txt");
        tset("");
        out.clear();
        tset(path);
        EXPECT_EQ(IFLOW, 0);
        EXPECT_NE(out.find(c.message), std::string::npos) << out;
        EXPECT_EQ(channel_file(TILT_FILE_UNIT), nullptr);
        EXPECT_EQ(NBLOCK, 1);
        if (c.text) std::remove(path.c_str());
    }
}

TEST_F(TiltTest, TiltedBlocksGoToANewCif) {
    tilt_command("11 9", "");
    ASSERT_EQ(NBLOCK, 2);
    float cell[6], xyz[3];
    for (int k = 0; k < 6; ++k) cell[k] = DCELL(2, k + 1, 1);
    for (int a = 1; a <= MAXATOM; ++a) DATOM_USE(a) = 1;
    const std::string path =
        (std::filesystem::temp_directory_path() / ("qm_tilted_" + std::to_string(getpid()) + ".cif")).string();
    std::remove(path.c_str());
    ICIFOUT = 29;
    ASSERT_TRUE(channel_open(29, path, "wx"));
    int32_t ierr = 0;
    WRITE_CIF_FOR_QUILLMARKER(ierr);
    EXPECT_EQ(ierr, 0);
    const int32_t natom = DNATOM(2);
    std::vector<float> coords;
    for (int a = 1; a <= natom; ++a)
        for (int k = 1; k <= 3; ++k) coords.push_back(DATOM_XYZ(2, a, k, 1));
    capture_console(nullptr);
    ASSERT_EQ(test::import_file(path), 2);
    capture_console(&out);
    std::remove(path.c_str());
    ASSERT_EQ(NBLOCK, 2);
    EXPECT_EQ(BLOCKNAME(2).trimmed(), "TILTED_2");
    ASSERT_EQ(DNATOM(2), natom);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(DCELL(2, k + 1, 1), cell[k], 1e-4f);
    for (int k = 3; k < 6; ++k) EXPECT_NEAR(DCELL(2, k + 1, 1), cell[k], 1e-3f);
    for (int a = 1; a <= natom; ++a)
        for (int k = 1; k <= 3; ++k) {
            xyz[k - 1] = DATOM_XYZ(2, a, k, 1);
            EXPECT_NEAR(xyz[k - 1], coords[(a - 1) * 3 + k - 1], 1e-4f) << "atom " << a;
        }
    EXPECT_NEAR(tilts_of(2)[10], 9.0f, 0.01f);
}
TEST_F(TiltTest, DriverCopiesWhenOnTargetAndWarnsWithTheResultNumber) {
    // Target = the block's own T4 and Tilt3, nothing else: no engine call,
    // an exact copy named after its slot; a negative tolerance is taken as
    // its absolute value.
    std::vector<float> target(NTILT_SLOTS, 0.0f);
    const std::vector<float> v = tilts_of(1);
    target[2] = v[2];
    target[3] = v[3];
    float tol = -0.01f;
    EXPECT_EQ(TILT_MULTIPLE(target.data(), NTILT_SLOTS, 1, 0, tol), TILT_APPENDED);
    EXPECT_EQ(tol, 0.01f);
    ASSERT_EQ(NBLOCK, 2);
    EXPECT_EQ(BLOCKNAME(2).trimmed(), "TILTED   2");
    for (int32_t a = 1; a <= DNATOM(1); ++a)
        for (int k = 1; k <= 3; ++k) EXPECT_EQ(DATOM_XYZ(2, a, k, 1), DATOM_XYZ(1, a, k, 1));
    for (int k = 1; k <= 6; ++k) EXPECT_EQ(DCELL(2, k, 1), DCELL(1, k, 1));
    // An unreachable distortion: one warning with the result's number, and
    // still exactly one new block.
    for (int b = 3; b <= 5; ++b) COPY_BLOCK(1, b);
    NBLOCK = 5;
    target[3] = 80.0f;
    out.clear();
    EXPECT_EQ(TILT_MULTIPLE(target.data(), NTILT_SLOTS, 1, 0, tol), TILT_APPENDED);
    EXPECT_EQ(NBLOCK, 6);
    EXPECT_EQ(count_of(out, "*****WARNING: FAILED TO SET TILTS IN BLOCK #   6\n"), 1) << out;
    EXPECT_EQ(count_of(out, "WARNING"), 1) << out;
}

// Feldspars whose T sites (and K/Na site) are written as two atoms of two
// species at one position: a rigid tilt moves both atoms of every moved
// site, so each keeps its four T-O lengths; so does the second atom of each
// site when it is stored at another image of the site (the inversion,
// mirror or centring image of the first).
TEST(TiltSharedSites, BothAtomsOfASiteMoveWithTheFramework) {
    struct Image {
        const char* what;
        float r[3];  // diagonal rotation
        float t[3];  // translation
    };
    const Image same = {"same position", {1, 1, 1}, {0, 0, 0}};
    const Image inversion = {"inversion image", {-1, -1, -1}, {0, 0, 0}};
    const Image mirror = {"mirror image", {1, -1, 1}, {0, 0, 0}};
    const Image centring = {"centring image", {1, 1, 1}, {0.5f, 0.5f, 0}};
    struct Case {
        const char* file;
        std::vector<int32_t> systems;
        Image image;  // where the later atom of each shared site is stored
    };
    const Case cases[] = {
        {"sanidine.cif", {1, 2}, same},
        {"orthoclase.cif", {1, 2}, same},
        {"microcline.cif", {1, 2, 11, 12, 21, 22}, same},
        {"sanidine.cif", {1, 2}, inversion},
        {"sanidine.cif", {1, 2}, mirror},
        {"sanidine.cif", {1, 2}, centring},
        {"microcline.cif", {1, 2, 11, 12, 21, 22}, inversion},
        {"microcline.cif", {1, 2, 11, 12, 21, 22}, centring},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + ", " + c.image.what);
        for (int i = 1; i <= MAXBLOCK; ++i) IPOINT(i) = i;
        IREF = 1;
        ASSERT_EQ(test::import_file(test::data_file(c.file)), 2);
        ASSERT_EQ(NBLOCK, 1);
        // The atoms that share a site with another atom of the source; the
        // later of each pair goes to the image.
        std::vector<int32_t> shared, moved;
        for (int32_t a = 1; a <= DNATOM(1); ++a)
            for (int32_t o = 1; o <= DNATOM(1); ++o) {
                float d[3];
                for (int k = 0; k < 3; ++k) d[k] = DATOM_XYZ(1, a, k + 1, 1) - DATOM_XYZ(1, o, k + 1, 1);
                if (o != a && std::sqrt(SCALAR_METRIC(d, d, 1)) < 0.01f) {
                    shared.push_back(a);
                    if (o < a) moved.push_back(a);
                    break;
                }
            }
        ASSERT_GE(shared.size(), 2u);
        for (int32_t a : moved)
            for (int k = 0; k < 3; ++k)
                DATOM_XYZ(1, a, k + 1, 1) = c.image.r[k] * DATOM_XYZ(1, a, k + 1, 1) + c.image.t[k];
        std::string out;
        capture_console(&out);
        for (int32_t s : c.systems) {
            float target[NTILT_SLOTS];
            // The target TILT makes: the measured tilts, the system 6 degrees on.
            ASSERT_TRUE(ONE_FELDSPAR_TILT_PATCH(1, REF2, target, NTILT_SLOTS));
            for (int slot : s <= 4 ? std::vector<int>{11, 12, 21, 22} : std::vector<int>{1, 2})
                target[slot - 1] = 0.0f;
            target[s - 1] += 6.0f;
            float tol = 0.004f;
            EXPECT_EQ(TILT_MULTIPLE(target, NTILT_SLOTS, 1, 0, tol, s), TILT_APPENDED);
        }
        capture_console(nullptr);
        EXPECT_EQ(count_of(out, "WARNING"), 0) << out;
        ASSERT_EQ(NBLOCK, static_cast<int32_t>(c.systems.size()) + 1);
        BONDMIN = 1.5f;
        BONDMAX = 1.9f;
        for (int a = 1; a <= MAXATOM; ++a) DATOM_USE(a) = 1;
        capture_console(&out);
        CALC_BONDS_ALLPHASES();
        capture_console(nullptr);
        int32_t t_atoms = 0;
        for (int32_t a : shared) {
            const std::vector<float> d0 = bond_lengths(1, a);
            if (d0.empty()) continue;  // K and Na: no bond in the window
            ASSERT_EQ(d0.size(), 4u) << DATOM_NAME(1, a).trimmed();
            ++t_atoms;
            for (int32_t b = 2; b <= NBLOCK; ++b) {
                const std::vector<float> d = bond_lengths(b, a);
                ASSERT_EQ(d.size(), 4u) << "system " << c.systems[b - 2] << " atom " << DATOM_NAME(1, a).trimmed();
                for (int k = 0; k < 4; ++k)
                    EXPECT_NEAR(d[k], d0[k], 0.002f)
                        << "system " << c.systems[b - 2] << " atom " << DATOM_NAME(1, a).trimmed();
            }
        }
        EXPECT_GE(t_atoms, 2);
        NBLOCK = 0;
    }
}
}  // namespace
