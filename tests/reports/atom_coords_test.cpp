// The coordinate listing of one atom across the series: nearest image per
// block in use, omitted and empty blocks, atom numbers outside the block.
#include <gtest/gtest.h>

#include "report_fixture.hpp"
#include "reports/atom_coords.hpp"

namespace qm {
namespace {

using test::add_atom;
using test::lines;

const char* const kNote = "                              NOTE THAT ATOM COORDS HAVE BEEN TRANSFORMED BY SYMMETRY, BUT UIJ NOT";
const char* const kHead =
    "        T    P        ATOM     TYPE      X         Y         Z        OCC    U11      U22      U33"
    "      U12      U13      U23      Uiso";

// Block 1: NA1 and O1 in P1. Block 2: O1 stored at the inverted position in
// P-1, behind another atom. Block 3: omitted. Block 4: no atoms.
void series() {
    test::reset_store(4);
    test::set_block(1, "LOW", 0.0001f, 298.0f);
    test::set_block(2, "HIGH", 2.5f, 350.5f);
    test::set_block(3, "OMITTED", 5.0f, 400.0f);
    test::set_block(4, "EMPTY", 7.0f, 500.0f);
    add_atom(1, "NA1", 0.5f, 0.1f, 0.5f);
    add_atom(1, "O1", 0.1f, 0.2f, 0.3f);
    add_atom(2, "SI2", 0.5f, 0.0f, 0.5f);
    add_atom(2, "O1", -0.12f, -0.21f, 0.69f);
    add_atom(3, "O1", 0.1f, 0.2f, 0.3f);
    IUSE(3) = 0;
    SYM_NOP(2) = 2;
    for (int r = 1; r <= 3; ++r) {
        for (int c = 1; c <= 3; ++c) SYMOPS(2, r, c, 2) = r == c ? -1.0f : 0.0f;
        SYMTRANS(2, r, 2) = 0.0f;
    }
    for (int b = 1; b <= 3; ++b) {
        for (int a = 1; a <= 2; ++a) {
            DATOM_TYPE(b, a) = a == 1 ? 11 : 8;
            DATOM_OCC(b, a, 1) = 1.0f;
            for (int k = 1; k <= 6; ++k) DATOM_B(b, a, k, 1) = 0.0f;
        }
    }
    DATOM_TYPE(2, 1) = 14;
    DATOM_OCC(2, 2, 1) = 0.875f;
    const float u[] = {0.011f, 0.012f, 0.013f, 0.001f, -0.002f, 0.003f};
    for (int k = 1; k <= 6; ++k) DATOM_B(2, 2, k, 1) = u[k - 1];
    DATOM_BISO(2, 2, 1) = 0.012f;
}

TEST(AtomCoords, NearestImageInEveryBlockInUse) {
    series();
    std::string out = test::console_of([] { WRITE_ATOM_COORDS(2); });
    EXPECT_EQ(out, lines({"", "", kNote, kHead,
                          "  1:   298.0   0.000 :O1        (O )     0.10000   0.20000   0.30000  1.000"
                          "  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000",
                          "  2:   350.5   2.500 :O1        (O )     0.12000   0.21000   0.31000  0.875"
                          "  0.01100  0.01200  0.01300  0.00100 -0.00200  0.00300  0.01200",
                          ""}));
}

TEST(AtomCoords, DisplayOrderAndReferenceBlock) {
    series();
    IPOINT(1) = 2;
    IPOINT(2) = 1;
    IREF = 2;
    // Atom 1 of block 2 is SI2 at (0.5, 0, 0.5); block 1's nearest is NA1.
    std::string out = test::console_of([] { WRITE_ATOM_COORDS(1); });
    EXPECT_EQ(out, lines({"", "", kNote, kHead,
                          "  2:   350.5   2.500 :SI2       (SI)     0.50000   0.00000   0.50000  1.000"
                          "  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000",
                          "  1:   298.0   0.000 :NA1       (NA)     0.50000   0.10000   0.50000  1.000"
                          "  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000",
                          ""}));
}

TEST(AtomCoords, AtomNumberOutsideTheReferenceBlockListsNothing) {
    series();
    for (int iatom : {0, 3, 200}) {
        std::string out = test::console_of([iatom] { WRITE_ATOM_COORDS(iatom); });
        EXPECT_EQ(out, lines({"", "", kNote, kHead, ""})) << iatom;
    }
}

TEST(AtomCoords, EmptyBlockGetsNoLineAfterAnEarlierSearch) {
    series();
    test::console_of([] { WRITE_ATOM_COORDS(2); });
    // Block 1 empty now: an earlier search found atom 2 there.
    DNATOM(1) = 0;
    IREF = 2;
    std::string out = test::console_of([] { WRITE_ATOM_COORDS(2); });
    EXPECT_EQ(out.find("  1:"), std::string::npos) << out;
    EXPECT_NE(out.find("  2:   350.5"), std::string::npos) << out;
}

// Two atoms share one site (K/Na): each is listed under its own label, in the
// reference block and in a block that holds the pair in the same order; a
// block with the other species alone lists the atom nearest.
TEST(AtomCoords, MixedSiteListsTheAtomOfTheLabel) {
    test::reset_store(3);
    for (int b = 1; b <= 3; ++b) test::set_block(b, "B", 0.0f, 298.0f);
    for (int b = 1; b <= 2; ++b) {
        add_atom(b, "KM", 0.2841f, -0.0071f, 0.1367f);
        add_atom(b, "NAM", 0.2841f, -0.0071f, 0.1367f);
        DATOM_TYPE(b, 1) = 19;
        DATOM_TYPE(b, 2) = 11;
        DATOM_OCC(b, 1, 1) = 0.986f;
        DATOM_OCC(b, 2, 1) = 0.014f;
    }
    add_atom(3, "KM", 0.2841f, -0.0071f, 0.1367f);
    DATOM_TYPE(3, 1) = 19;
    DATOM_OCC(3, 1, 1) = 1.0f;
    const std::string out = test::console_of([] { WRITE_ATOM_COORDS(2); });
    const std::string na = "   298.0   0.000 :NAM       (NA)     0.28410  -0.00710   0.13670  0.014";
    const std::string k = "   298.0   0.000 :KM        (K )     0.28410  -0.00710   0.13670  1.000";
    EXPECT_NE(out.find("  1:" + na), std::string::npos) << out;
    EXPECT_NE(out.find("  2:" + na), std::string::npos) << out;
    EXPECT_NE(out.find("  3:" + k), std::string::npos) << out;
}

}  // namespace
}  // namespace qm
