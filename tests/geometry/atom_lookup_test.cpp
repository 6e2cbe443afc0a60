// Atom lookup by position across blocks.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "geometry/atom_lookup.hpp"
#include "store_fixture.hpp"

using namespace qm;

namespace {
// Per-block results shared by every test here: entry b holds the atom number found in block b, and
// row b of fxyz holds the position of the image that was found. store() clears both, so entries
// set by an earlier test cannot leak into a later one.
FArray<int32_t, MAXBLOCK> ifatom;
FArray<float, MAXBLOCK, 3> fxyz;

// Blocks: 1 P1 cubic 10 A; 2 P-1 cubic 10 A; 3 P1 without atoms.
void store() {
    test::reset_store(3);
    for (int b = 1; b <= 3; ++b) {
        test::set_cell(b, 10, 10, 10, 90, 90, 90);
        test::set_p1(b);
        IUSE(b) = 1;
    }
    // Block 2 gets a second operator, the inversion through the origin set on the next line, so
    // its atoms also have images at minus their positions.
    SYM_NOP(2) = 2;
    test::set_op(2, 2, {-1, 0, 0, 0, -1, 0, 0, 0, -1}, {0, 0, 0});
    ifatom.clear();
    fxyz.clear();
}
}  // namespace

TEST(FindAtom, NearestImage) {
    struct Case { float atom[3], search[3], want[3]; } cases[] = {
        {{0.1f, 0.1f, 0.1f}, {0.95f, 0.1f, 0.1f}, {1.1f, 0.1f, 0.1f}},
        {{0.3f, 0.6f, 0.1f}, {2.3f, -0.4f, 0.1f}, {2.3f, -0.4f, 0.1f}},
        {{0.02f, 0.5f, 0.5f}, {0.98f, 0.5f, 0.5f}, {1.02f, 0.5f, 0.5f}},
        // the nearest image lies two cells down from the reduced atom
        {{0.7f, 0.0f, 0.0f}, {-0.9f, 0.0f, 0.0f}, {-1.3f, 0.0f, 0.0f}},
        {{0.5f, 0.5f, 0.5f}, {-5.45f, 3.5f, 0.5f}, {-5.5f, 3.5f, 0.5f}},
    };
    for (const auto& c : cases) {
        store();
        // With the block count cut to 1, only block 1 takes part in the search, even though
        // store() set up three blocks.
        NBLOCK = 1;
        test::add_atom(1, c.atom[0], c.atom[1], c.atom[2]);
        float s[3] = {c.search[0], c.search[1], c.search[2]};
        FIND_ATOM("X", s, ifatom, fxyz);
        EXPECT_EQ(ifatom(1), 1);
        // A tolerance of 2e-6 allows for the rounding of adding whole cells to a float coordinate.
        for (int k = 1; k <= 3; ++k) EXPECT_NEAR(fxyz(1, k), c.want[k - 1], 2e-6) << c.search[0] << " " << k;
        // The search vector is expected to come back unchanged.
        for (int k = 0; k < 3; ++k) EXPECT_EQ(s[k], c.search[k]);
        int32_t ia = 0;
        float one[3];
        FIND_ATOM_ONEBLOCK("X", s, 1, ia, one);
        EXPECT_EQ(ia, 1);
        // EXPECT_EQ, not EXPECT_NEAR: the one-block search must give block 1's entry of the full
        // search bit for bit.
        for (int k = 1; k <= 3; ++k) EXPECT_EQ(one[k - 1], fxyz(1, k));
    }
}

TEST(FindAtom, SymmetryImageTiesAndUntouchedEntries) {
    store();
    test::add_atom(1, 0.25f, 0.25f, 0.25f);
    // This atom and atom 1 lie 0.25 from the search point. The expected atom 1 and exact x 0.25
    // show that a tie keeps the lower-numbered atom.
    test::add_atom(1, 0.75f, 0.25f, 0.25f);  // same distance from x = 0.5
    test::add_atom(2, 0.2f, 0.3f, 0.4f);
    // Sentinels: block 3 has no atoms and block 4 lies beyond the three blocks, so these entries
    // must survive the search.
    ifatom(3) = 77;
    fxyz(3, 1) = 7.5f;
    ifatom(4) = 88;
    const float s[3] = {0.5f, 0.25f, 0.25f};
    FIND_ATOM("X", s, ifatom, fxyz);
    EXPECT_EQ(ifatom(1), 1);
    EXPECT_EQ(fxyz(1, 1), 0.25f);
    EXPECT_EQ(ifatom(3), 77);
    EXPECT_EQ(fxyz(3, 1), 7.5f);
    EXPECT_EQ(ifatom(4), 88);
    // the inverted image of block 2's atom
    const float s2[3] = {0.8f, 0.7f, 0.6f};
    FIND_ATOM("X", s2, ifatom, fxyz);
    EXPECT_EQ(ifatom(2), 1);
    EXPECT_NEAR(fxyz(2, 1), 0.8f, 1e-6);
    EXPECT_NEAR(fxyz(2, 2), 0.7f, 1e-6);
    EXPECT_NEAR(fxyz(2, 3), 0.6f, 1e-6);
    // an empty block leaves the caller's atom number alone
    int32_t ia = 5;
    float one[3] = {1, 2, 3};
    FIND_ATOM_ONEBLOCK("X", s, 3, ia, one);
    EXPECT_EQ(ia, 5);
    EXPECT_EQ(one[2], 3.0f);
}

TEST(FindAtom, NonFiniteSearchFindsNothing) {
    store();
    test::add_atom(1, 0.2f, 0.2f, 0.2f);
    ifatom(1) = 9;
    // The expected result is that no atom is reported at all, so the preset 9 must stay: a NaN
    // coordinate gives no match.
    const float s[3] = {std::numeric_limits<float>::quiet_NaN(), 0, 0};
    FIND_ATOM("X", s, ifatom, fxyz);
    EXPECT_EQ(ifatom(1), 9);
}

TEST(GetAtomXyz, Bounds) {
    store();
    test::add_atom(1, 0.1f, 0.2f, 0.3f);
    test::add_atom(1, 0.4f, 0.5f, 0.6f);
    // Atom 3's slot holds 9.0 but the count is 2, so asking for atom 3 must still give zeros.
    DATOM_XYZ(1, 3, 1, 1) = 9.0f;  // a slot beyond the count
    // Atom 2's second-column value is set apart from its coordinate, and the expected 0.4 shows
    // that only the first column is read.
    DATOM_XYZ(1, 2, 1, 2) = 0.01f;
    struct Case { int ib, ia; float x; } cases[] = {
        {1, 2, 0.4f}, {1, 1, 0.1f}, {1, 3, 0.0f}, {1, 0, 0.0f}, {1, -4, 0.0f},
        {4, 1, 0.0f}, {0, 1, 0.0f}, {-1, 1, 0.0f}, {1, 201, 0.0f}, {501, 1, 0.0f},
    };
    for (const auto& c : cases) {
        float xyz[3] = {5, 5, 5};
        GET_ATOMXYZ(c.ib, c.ia, xyz);
        EXPECT_EQ(xyz[0], c.x) << c.ib << " " << c.ia;
        // Zero cases check the last component too, because the output starts at 5. This shows the
        // whole vector is cleared for an atom past the count, a zero, negative or too-large atom
        // number, and a block number outside 1 to 3.
        if (c.x == 0.0f) {
            EXPECT_EQ(xyz[2], 0.0f);
        }
    }
}

// The search of one block through its image index against the plain search:
// the same atom and image bit for bit, ties included (positions at atoms and
// their images, special positions, grid structures), in several groups.
TEST(FindAtom, ImageIndexGivesThePlainSearchsAnswer) {
    uint64_t seed = 5;
    auto next = [&seed] {
        // Linear congruential step, wrapping modulo 2^64. The fixed seed makes every run draw the
        // same atoms and search points.
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        // The top 53 bits divided by 2^53 give a double in [0, 1). Narrowing it to float can round
        // up to exactly 1.0f.
        return static_cast<float>(static_cast<double>(seed >> 11) / 9007199254740992.0);
    };
    struct Group {
        const char* name;
        float cell[6];
        // mirrors defaults to false, so the groups given with three flags leave it off.
        bool centric, centred, grid, mirrors = false;
    } groups[] = {
        {"P1 triclinic", {7.3f, 8.1f, 9.4f, 81.0f, 77.0f, 68.0f}, false, false, false},
        {"P-1 long cell", {4.1f, 5.3f, 21.0f, 95.0f, 101.0f, 88.0f}, true, false, false},
        {"I-1 grid", {6.0f, 6.0f, 6.0f, 90.0f, 90.0f, 90.0f}, true, true, true},
        {"P-1 small cell", {2.5f, 2.6f, 2.7f, 90.0f, 95.0f, 90.0f}, true, false, false},
        // Mirrors and a glide on a grid: most atoms on special positions,
        // whose images repeat; two atoms share a site.
        {"mirror and glide grid", {5.0f, 6.0f, 7.0f, 90.0f, 90.0f, 90.0f}, true, false, true, true},
    };
    for (const Group& g : groups) {
        store();
        const int b = 1;
        test::set_cell(b, g.cell[0], g.cell[1], g.cell[2], g.cell[3], g.cell[4], g.cell[5]);
        if (g.centric) {
            SYM_NOP(b) = 2;
            test::set_op(b, 2, {-1, 0, 0, 0, -1, 0, 0, 0, -1}, {0, 0, 0});
        }
        // This group also has centric set, so operator 2 is the inversion and operators 3 and 4
        // are added after it, four in all.
        if (g.mirrors) {
            SYM_NOP(b) = 4;
            test::set_op(b, 3, {-1, 0, 0, 0, 1, 0, 0, 0, 1}, {0.5f, 0, 0});
            test::set_op(b, 4, {1, 0, 0, 0, -1, 0, 0, 0, 1}, {0, 0, 0});
        }
        if (g.centred) {
            SYM_NLAT(b) = 2;
            // The second lattice translation is (1/2, 1/2, 1/2).
            for (int i = 1; i <= 3; ++i) SYMLAT(b, i, 2) = 0.5f;
        }
        // Grid coordinates are multiples of 1/8 in [0, 1). The others are spread over [-1, 2), so
        // stored atoms can lie outside the cell.
        auto coord = [&] { return g.grid ? std::floor(next() * 8.0f) / 8.0f : next() * 3.0f - 1.0f; };
        for (int a = 0; a < 30; ++a) test::add_atom(b, coord(), coord(), coord());
        // Atom 30 takes atom 29's position, so two atoms tie exactly at every search point.
        for (int i = 1; i <= 3; ++i) DATOM_XYZ(b, 30, i, 1) = DATOM_XYZ(b, 29, i, 1);
        for (int t = 0; t < 400; ++t) {
            float p[3];
            if (t % 3 == 0) {
                // At an atom's stored position, or one cell off.
                const int a = 1 + static_cast<int>(next() * 30) % 30;
                // For t divisible by 3, odd t adds one cell and even t searches at the stored
                // position itself.
                for (int i = 0; i < 3; ++i) p[i] = DATOM_XYZ(b, a, i + 1, 1) + (t % 2 ? 1.0f : 0.0f);
            } else {
                for (int i = 0; i < 3; ++i) p[i] = next() * 4.0f - 2.0f;
            }
            int32_t plain_atom = -7, fast_atom = -7;
            float plain_pos[3] = {9, 9, 9}, fast_pos[3] = {9, 9, 9};
            // Index 0 gives the plain search and block b the indexed one. The index is reset to 0
            // after the pair, so no later search uses it unintentionally.
            ATOM_IMAGE_INDEX(0);
            FIND_ATOM_ONEBLOCK("", p, b, plain_atom, plain_pos);
            ATOM_IMAGE_INDEX(b);
            FIND_ATOM_ONEBLOCK("", p, b, fast_atom, fast_pos);
            ATOM_IMAGE_INDEX(0);
            ASSERT_EQ(fast_atom, plain_atom) << g.name << " search " << t;
            // memcmp compares bits, so even 0.0 against -0.0 would count as a mismatch.
            ASSERT_EQ(std::memcmp(fast_pos, plain_pos, sizeof(fast_pos)), 0) << g.name << " search " << t;
        }
    }
}
