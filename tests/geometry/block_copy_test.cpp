// Copying a block into another slot of the store.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <fstream>
#include <string>

#include "console/console.hpp"
#include "geometry/block_copy.hpp"
#include "store_fixture.hpp"

using namespace qm;

namespace {
void source_block() {
    test::reset_store(8);
    test::set_cell(3, 5, 6, 7, 80, 100, 110);
    DCELL(3, 7, 1) = 192.85f;
    DCELL(3, 1, 2) = 0.001f;
    DCONDITIONS(3, 1, 1) = 300.0f;
    DCONDITIONS(3, 2, 1) = 1.5f;
    DCONDITIONS(3, 2, 2) = 0.05f;
    test::set_p1(3);
    SYMTRANS(3, 2, 49) = 0.25f;  // a slot beyond the count
    SYMLAT(3, 1, 4) = 0.5f;
    DSPGP_SYMBOL(3) = "P 1";
    BLOCKNAME(3) = "SOURCE";
    for (int a = 1; a <= 12; ++a) {
        test::add_atom(3, 0.01f * a, 0.02f * a, 0.03f * a);
        DATOM_XYZ(3, a, 1, 2) = 0.0001f * a;
        DATOM_NAME(3, a) = "O" + std::to_string(a);
        DATOM_TYPE(3, a) = 8;
        DATOM_OCC(3, a, 1) = 0.5f;
        DATOM_OCC(3, a, 2) = 0.01f;
        DATOM_BTYPE(3, a) = 2;
        DATOM_B(3, a, 1, 1) = 0.011f;
        DATOM_BISO(3, a, 1) = 0.007f;
    }
    IUSE(3) = 0;
}
}  // namespace

TEST(CopyBlock, IntoFreshSlot) {
    source_block();
    BLOCKNAME(7).zero();
    COPY_BLOCK(3, 7);
    EXPECT_EQ(DNATOM(7), 12);
    EXPECT_EQ(IUSE(7), 1);
    EXPECT_EQ(NBLOCK, 8);
    EXPECT_EQ(DATOM_NAME(7, 12).trimmed(), "O12");
    EXPECT_EQ(DATOM_TYPE(7, 5), 8);
    EXPECT_EQ(DATOM_XYZ(7, 4, 3, 1), DATOM_XYZ(3, 4, 3, 1));
    EXPECT_EQ(DATOM_XYZ(7, 4, 1, 2), DATOM_XYZ(3, 4, 1, 2));
    EXPECT_EQ(DATOM_OCC(7, 2, 1), 0.5f);
    EXPECT_EQ(DATOM_OCC(7, 2, 2), 0.01f);
    EXPECT_EQ(DATOM_BTYPE(7, 2), 2);
    EXPECT_EQ(DATOM_B(7, 2, 1, 1), 0.011f);
    EXPECT_EQ(DATOM_BISO(7, 2, 1), 0.007f);
    EXPECT_EQ(DCELL(7, 7, 1), 192.85f);
    EXPECT_EQ(DCELL(7, 1, 2), 0.001f);
    EXPECT_EQ(DCONDITIONS(7, 2, 2), 0.05f);
    EXPECT_EQ(SYMTRANS(7, 2, 49), 0.25f);
    EXPECT_EQ(SYMLAT(7, 1, 4), 0.5f);
    EXPECT_EQ(DSPGP_SYMBOL(7).trimmed(), "P 1");
    EXPECT_EQ(BLOCKNAME(7).raw()[0], '\0');
}

TEST(CopyBlock, OverOccupiedSlotStartsClean) {
    source_block();
    BLOCKNAME(5) = "OLD";
    for (int a = 1; a <= 20; ++a) {
        test::add_atom(5, 0.9f, 0.9f, 0.9f);
        DNBONDS(5, a) = 4;
        DNANGLES(5, a) = 6;
        DBONDS(5, a, 1, 2) = 1.6f;
        DANGLES(5, a, 3, 3) = 109.5f;
        POLYHEDRON(5, a, 1) = 2.2f;
    }
    // The last slots, a negative zero, and the neighbouring blocks' records.
    POLYHEDRON(5, 200, 15) = 3.0f;
    POLYHEDRON(5, 200, 14) = -0.0f;
    DNANGLES(5, 200) = 1;
    DNBONDS(5, 200) = -3;  // a repeated label's mark
    DANGLES(4, 200, 112, 6) = 7.0f;
    DNBONDS(6, 1) = 2;
    POLYHEDRON(6, 1, 1) = 8.0f;
    COPY_BLOCK(3, 5);
    EXPECT_EQ(POLYHEDRON(5, 200, 15), 0.0f);
    EXPECT_EQ(std::bit_cast<uint32_t>(POLYHEDRON(5, 200, 14)), 0u);
    EXPECT_EQ(DNBONDS(5, 200), 0);
    EXPECT_EQ(DNANGLES(5, 200), 0);
    EXPECT_EQ(DANGLES(4, 200, 112, 6), 7.0f);
    EXPECT_EQ(DNBONDS(6, 1), 2);
    EXPECT_EQ(POLYHEDRON(6, 1, 1), 8.0f);
    EXPECT_EQ(DNATOM(5), 12);
    EXPECT_EQ(DATOM_XYZ(5, 13, 1, 1), 0.9f);  // beyond the new count
    EXPECT_EQ(BLOCKNAME(5).trimmed(), "OLD");
    for (int a : {1, 12, 13, 20}) {
        EXPECT_EQ(DNBONDS(5, a), 0);
        EXPECT_EQ(DNANGLES(5, a), 0);
        EXPECT_EQ(POLYHEDRON(5, a, 1), 0.0f);
    }
}

// Resident memory of this process in kB, -1 when the system does not say.
long resident_kb() {
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    if (!(statm >> size >> resident)) return -1;
    return resident * 4;
}

// A slot never used has nothing to clear: copying into it leaves its bond
// and angle records (0.6 MB a block) out of resident memory, so a long
// series of tilted blocks does not pin the whole store.
TEST(CopyBlock, FreshSlotsStayOutOfResidentMemory) {
    source_block();
    if (resident_kb() < 0) GTEST_SKIP() << "no /proc/self/statm";
    const long before = resident_kb();
    for (int32_t b = 300; b < 340; ++b) COPY_BLOCK(3, b);
    const long grown = resident_kb() - before;
    // 40 copies of 12 atoms; clearing every record would add 24 MB.
    EXPECT_LT(grown, 6000) << grown << " kB";
    EXPECT_EQ(DNATOM(339), 12);
    EXPECT_EQ(DANGLES(339, 200, 112, 6), 0.0f);
}

TEST(CopyBlock, SameBlockAndOutOfRange) {
    source_block();
    DNBONDS(3, 1) = 3;
    COPY_BLOCK(3, 3);
    EXPECT_EQ(IUSE(3), 1);
    EXPECT_EQ(DNBONDS(3, 1), 3);
    std::string out;
    capture_console(&out);
    COPY_BLOCK(3, 501);
    COPY_BLOCK(3, 0);
    capture_console(nullptr);
    EXPECT_NE(out.find("**********WARNING**********"), std::string::npos);
    EXPECT_NE(out.find(" 501"), std::string::npos);
    EXPECT_EQ(NBLOCK, 8);
}

TEST(ReplaceAtomCoords, ValuesOnly) {
    source_block();
    const float xyz[3] = {0.5f, 0.6f, 0.7f};
    REPLACE_ATOM_COORDS(3, 2, xyz);
    EXPECT_EQ(DATOM_XYZ(3, 2, 3, 1), 0.7f);
    EXPECT_EQ(DATOM_XYZ(3, 2, 1, 2), 0.0002f);
}
