// Symmetry transfer between a block and the working tables, the atom-record
// move, the P1 symmetry of a block and the identity reset.
#include <gtest/gtest.h>

#include <vector>

#include "group_sets.hpp"
#include "records/records.hpp"
#include "symmetry/symbol.hpp"
#include "symmetry/transfer.hpp"

namespace {

// Zeroes the three counts and every rotation, translation and lattice slot of block b, up to
// MAXSYMOP and MAXLAT, then blanks its symbol. Later checks on slots above the counts can then
// compare against a known value.
void reset_block(int b) {
    qm::SYM_NOP(b) = 0;
    qm::SYM_NLAT(b) = 0;
    qm::SYM_NCENT(b) = 0;
    for (int op = 1; op <= qm::MAXSYMOP; ++op)
        for (int i = 1; i <= 3; ++i) {
            qm::SYMTRANS(b, i, op) = 0.0f;
            for (int j = 1; j <= 3; ++j) qm::SYMOPS(b, i, j, op) = 0.0f;
        }
    for (int v = 1; v <= qm::MAXLAT; ++v)
        for (int i = 1; i <= 3; ++i) qm::SYMLAT(b, i, v) = 0.0f;
    qm::DSPGP_SYMBOL(b).assign("");
}

// Fills the working tables from a space-group symbol. ierr starts at -1, so the assertion fails
// unless the call writes 0. An ASSERT inside a void helper only returns from the helper, and the
// calling test goes on.
void load(const char* symbol) {
    qm::Text20 t;
    t.assign(symbol);
    int32_t ierr = -1;
    qm::SYMMETRY_FROM_SYMBOL(t, ierr, true);
    ASSERT_EQ(ierr, 0);
}

}  // namespace

TEST(Transfer, StoreAndLoadBack) {
    reset_block(3);
    qmtest::reset_working_tables();
    load("I 41/A M D");
    qm::DSPGP_SYMBOL(3).assign("I 41/A M D");
    // Stores the working tables into block 3. For this symbol the expected counts are 16
    // operators, 2 lattice vectors and NCENT 2.
    qm::TRANSFER_SYM_FROM_CCSL(3);
    EXPECT_EQ(qm::SYM_NOP(3), 16);
    EXPECT_EQ(qm::SYM_NLAT(3), 2);
    EXPECT_EQ(qm::SYM_NCENT(3), 2);
    for (int op = 1; op <= 16; ++op)
        for (int i = 1; i <= 3; ++i) {
            EXPECT_EQ(qm::SYMTRANS(3, i, op), qm::TRANS(i, op));
            for (int j = 1; j <= 3; ++j) EXPECT_EQ(qm::SYMOPS(3, i, j, op), qm::SYM(i, j, op));
        }
    EXPECT_EQ(qm::SYMLAT(3, 1, 2), 0.5f);
    EXPECT_EQ(qm::DSPGP_SYMBOL(3).trimmed(), "I 41/A M D");

    // Into the working tables again, after something else was loaded there.
    load("P 1");
    // Cleared first, so the check for 1 shows that the load itself sets it.
    qm::SYMINV_STATE = 0;
    qm::TRANSFER_SYM_TO_CCSL(3);
    EXPECT_EQ(qm::NOP, 16);
    EXPECT_EQ(qm::NLAT, 2);
    EXPECT_EQ(qm::NCENT, 2);
    EXPECT_EQ(qm::SYMINV_STATE, 1);
    for (int op = 1; op <= 16; ++op)
        for (int i = 1; i <= 3; ++i) {
            EXPECT_EQ(qm::TRANS(i, op), qm::SYMTRANS(3, i, op));
            for (int j = 1; j <= 3; ++j) EXPECT_EQ(qm::SYM(i, j, op), qm::SYMOPS(3, i, j, op));
        }
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(qm::ALAT(i, 2), 0.5f);

    // Loading and storing back leaves the block as it was.
    std::vector<float> before;
    // Snapshot of every slot up to MAXSYMOP, not only the first 16. A second store must then leave
    // the whole block unchanged.
    for (int op = 1; op <= qm::MAXSYMOP; ++op)
        for (int i = 1; i <= 3; ++i) {
            before.push_back(qm::SYMTRANS(3, i, op));
            for (int j = 1; j <= 3; ++j) before.push_back(qm::SYMOPS(3, i, j, op));
        }
    qm::TRANSFER_SYM_FROM_CCSL(3);
    std::size_t k = 0;
    for (int op = 1; op <= qm::MAXSYMOP; ++op)
        for (int i = 1; i <= 3; ++i) {
            EXPECT_EQ(qm::SYMTRANS(3, i, op), before[k++]);
            for (int j = 1; j <= 3; ++j) EXPECT_EQ(qm::SYMOPS(3, i, j, op), before[k++]);
        }
}

TEST(Transfer, SlotsAboveTheCountsAreNotTouched) {
    reset_block(4);
    qmtest::reset_working_tables();
    load("P M -3 M");
    qm::TRANSFER_SYM_FROM_CCSL(4);
    // Slot 40 is filled by the first load and lies above the 4 operators of P 21/C. The second
    // store must leave it as it is.
    const float old_rot = qm::SYMOPS(4, 1, 2, 40);
    const float old_trans = qm::SYMTRANS(4, 3, 40);
    load("P 21/C");
    // If the store copied slots beyond NOP, this value would show up in block slot 40.
    qm::TRANS(3, 40) = 99.0f;  // beyond NOP: must not reach the block
    qm::TRANSFER_SYM_FROM_CCSL(4);
    EXPECT_EQ(qm::SYM_NOP(4), 4);
    EXPECT_EQ(qm::SYMOPS(4, 1, 2, 40), old_rot);
    EXPECT_EQ(qm::SYMTRANS(4, 3, 40), old_trans);

    // A load reads nothing above the block's counts either.
    qm::SYMTRANS(4, 1, 5) = 42.0f;
    qm::TRANS(1, 5) = 7.0f;
    qm::TRANSFER_SYM_TO_CCSL(4);
    EXPECT_EQ(qm::TRANS(1, 5), 7.0f);
}

TEST(Transfer, SetP1KeepsTheSymbol) {
    reset_block(5);
    qmtest::reset_working_tables();
    load("C 2/C");
    qm::TRANSFER_SYM_FROM_CCSL(5);
    qm::DSPGP_SYMBOL(5).assign("C 2/C");
    // Kept so that slot 3 can be shown to survive the reset.
    const float op3 = qm::SYMOPS(5, 1, 1, 3);
    // Only slot 1 and the counts are rewritten. Operator 3, the second lattice vector (0.5 from
    // the first load) and the symbol stay as they were.
    qm::SET_SYMMETRY_P1(5);
    EXPECT_EQ(qm::SYM_NOP(5), 1);
    EXPECT_EQ(qm::SYM_NLAT(5), 1);
    EXPECT_EQ(qm::SYM_NCENT(5), 1);
    for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(qm::SYMTRANS(5, i, 1), 0.0f);
        EXPECT_EQ(qm::SYMLAT(5, i, 1), 0.0f);
        for (int j = 1; j <= 3; ++j) EXPECT_EQ(qm::SYMOPS(5, i, j, 1), i == j ? 1.0f : 0.0f);
    }
    EXPECT_EQ(qm::SYMOPS(5, 1, 1, 3), op3);
    EXPECT_EQ(qm::SYMLAT(5, 1, 2), 0.5f);
    EXPECT_EQ(qm::DSPGP_SYMBOL(5).trimmed(), "C 2/C");
}

TEST(Transfer, OverwriteAtomCopiesTheWholeRecord) {
    const int b = 6;
    qm::DNATOM(b) = 5;
    qm::DATOM_USE(5) = 1;
    // Use flag 0 and bond counts equal to the atom index. This makes it visible that
    // OVERWRITE_ATOM leaves them alone.
    qm::DATOM_USE(3) = 0;
    for (int a = 1; a <= 5; ++a) {
        const float f = static_cast<float>(a);
        qm::DATOM_NAME(b, a).assign("AT" + std::to_string(a));
        qm::DATOM_TYPE(b, a) = 10 + a;
        qm::DATOM_BTYPE(b, a) = a % 2;
        for (int k = 1; k <= 2; ++k) {
            // The values encode atom, component and set, for example atom 5, i=2, k=1 gives
            // 5+0.2+0.01 = 5.21, so a copy from the wrong atom or slot shows.
            for (int i = 1; i <= 3; ++i) qm::DATOM_XYZ(b, a, i, k) = f + 0.1f * i + 0.01f * k;
            for (int i = 1; i <= 6; ++i) qm::DATOM_B(b, a, i, k) = f + 0.2f * i + 0.02f * k;
            qm::DATOM_BISO(b, a, k) = f + 0.3f * k;
            qm::DATOM_OCC(b, a, k) = f + 0.4f * k;
        }
        qm::DNBONDS(b, a) = a;
    }
    // Copies atom 5 over atom 3 in the same block. The expected type is therefore 10+5 = 15.
    qm::OVERWRITE_ATOM(b, 5, b, 3);
    EXPECT_EQ(qm::DATOM_NAME(b, 3).trimmed(), "AT5");
    EXPECT_EQ(qm::DATOM_TYPE(b, 3), 15);
    EXPECT_EQ(qm::DATOM_BTYPE(b, 3), 1);
    for (int k = 1; k <= 2; ++k) {
        for (int i = 1; i <= 3; ++i) EXPECT_EQ(qm::DATOM_XYZ(b, 3, i, k), qm::DATOM_XYZ(b, 5, i, k));
        for (int i = 1; i <= 6; ++i) EXPECT_EQ(qm::DATOM_B(b, 3, i, k), qm::DATOM_B(b, 5, i, k));
        EXPECT_EQ(qm::DATOM_BISO(b, 3, k), qm::DATOM_BISO(b, 5, k));
        EXPECT_EQ(qm::DATOM_OCC(b, 3, k), qm::DATOM_OCC(b, 5, k));
    }
    // Source, counts, use flags and bonds are not part of the record.
    EXPECT_EQ(qm::DATOM_NAME(b, 5).trimmed(), "AT5");
    EXPECT_EQ(qm::DNATOM(b), 5);
    EXPECT_EQ(qm::DATOM_USE(3), 0);
    EXPECT_EQ(qm::DNBONDS(b, 3), 3);

    // Across blocks, and onto itself.
    qm::OVERWRITE_ATOM(b, 1, 7, 2);
    EXPECT_EQ(qm::DATOM_NAME(7, 2).trimmed(), "AT1");
    EXPECT_EQ(qm::DATOM_OCC(7, 2, 2), qm::DATOM_OCC(b, 1, 2));
    // Copying an atom onto itself must keep the record intact: the type stays 10+2 = 12.
    qm::OVERWRITE_ATOM(b, 2, b, 2);
    EXPECT_EQ(qm::DATOM_NAME(b, 2).trimmed(), "AT2");
    EXPECT_EQ(qm::DATOM_TYPE(b, 2), 12);
}

TEST(Transfer, InitSymmetryIsTheIdentityAlone) {
    qmtest::reset_working_tables();
    // A full F D -3 M table is loaded first, so the reset has something to clear.
    load("F D -3 M");
    qm::SYMINV_STATE = 0;
    qm::INIT_SYMMETRY();
    EXPECT_EQ(qm::NOP, 1);
    EXPECT_EQ(qm::NLAT, 1);
    EXPECT_EQ(qm::NCENT, 1);
    EXPECT_EQ(qm::SYMINV_STATE, 1);
    // Slot 2 is checked as well. It must also hold the identity with zero translation and lattice
    // vector, not what F D -3 M put there.
    for (int op = 1; op <= 2; ++op)
        for (int i = 1; i <= 3; ++i) {
            EXPECT_EQ(qm::TRANS(i, op), 0.0f);
            EXPECT_EQ(qm::ALAT(i, op), 0.0f);
            for (int j = 1; j <= 3; ++j) EXPECT_EQ(qm::SYM(i, j, op), i == j ? 1.0f : 0.0f);
        }
}
