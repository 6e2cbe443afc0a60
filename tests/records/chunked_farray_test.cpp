// The chunked record against a plain FArray of the same extents: the same
// value at every index, chunks taken only by nonzero writes, and clears that
// keep the chunks held.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>

#include "records/chunked_farray.hpp"
#include "common/farray.hpp"

namespace {

// 3 x 4 slots of 10 entries of 6 fields, in chunks of 4 entries: the last
// chunk of a slot is partly outside the extent.
using Small = qm::ChunkedFArray<float, 3, 4, 10, 6, 4>;
using Plain = qm::FArray<float, 3, 4, 10, 6>;

// Each test takes a record of its own: chunks once taken stay taken.
Small g_unwritten, g_round_trip, g_cleared, g_assigned;
Plain g_model;

uint32_t bits(float v) { return std::bit_cast<uint32_t>(v); }

// Every element of R equals the model's, bit for bit, read through both paths.
void expect_as_model(Small& r, const Plain& model) {
    const Small& c = r;
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 4; ++j)
            for (int k = 1; k <= 10; ++k)
                for (int f = 1; f <= 6; ++f) {
                    ASSERT_EQ(bits(c(i, j, k, f)), bits(model(i, j, k, f))) << i << ' ' << j << ' ' << k << ' ' << f;
                    ASSERT_EQ(bits(r(i, j, k, f)), bits(model(i, j, k, f))) << i << ' ' << j << ' ' << k << ' ' << f;
                }
}

}  // namespace

TEST(ChunkedFArray, UnwrittenEntriesReadZeroAndTakeNoChunk) {
    g_model.clear();
    expect_as_model(g_unwritten, g_model);
    // Zeros written into chunks never taken change nothing.
    for (int k = 1; k <= 10; ++k) g_unwritten(2, 3, k, 6) = 0.0f;
    g_unwritten(3, 4, 10, 1) = g_unwritten(1, 1, 1, 1);
    g_unwritten.clear_slot(3, 4);
    g_unwritten.clear();
    EXPECT_EQ(g_unwritten.chunks_in_use(), 0);
    expect_as_model(g_unwritten, g_model);
    // A negative zero is a value of its own and is kept.
    g_unwritten(1, 2, 5, 2) = -0.0f;
    EXPECT_EQ(g_unwritten.chunks_in_use(), 1);
    g_model(1, 2, 5, 2) = -0.0f;
    expect_as_model(g_unwritten, g_model);
}

TEST(ChunkedFArray, WritesReadBackAtChunkEdgesAndExtents) {
    struct Case {
        int i, j, k, f;
    };
    // First and last entries of chunks, the extents, and one chunk written twice.
    const Case cases[] = {{1, 1, 1, 1}, {1, 1, 4, 6}, {1, 1, 5, 1}, {1, 1, 8, 6}, {1, 1, 9, 1},  {1, 1, 10, 6},
                          {3, 4, 10, 6}, {3, 4, 1, 1}, {2, 1, 4, 3}, {1, 4, 10, 1}, {3, 1, 7, 5}, {2, 1, 2, 4}};
    g_model.clear();
    float v = 1.5f;
    for (const Case& c : cases) {
        g_round_trip(c.i, c.j, c.k, c.f) = v;
        g_model(c.i, c.j, c.k, c.f) = v;
        v = -2.0f * v + 0.25f;
    }
    // Slot (1,1) holds three chunks; (3,4), (2,1), (1,4) and (3,1) two, one,
    // one and one.
    EXPECT_EQ(g_round_trip.chunks_in_use(), 8);
    expect_as_model(g_round_trip, g_model);

    // An entry's fields are contiguous, and so are the entries of one chunk.
    float* e = g_round_trip.entry(2, 2, 9);
    for (int f = 0; f < 6; ++f) e[f] = 10.0f + f;
    EXPECT_EQ(g_round_trip.entry(2, 2, 10), e + 6);
    g_round_trip.entry(2, 2, 10)[5] = 7.0f;
    for (int f = 1; f <= 6; ++f) g_model(2, 2, 9, f) = 9.0f + f;
    g_model(2, 2, 10, 6) = 7.0f;
    EXPECT_EQ(g_round_trip.chunks_in_use(), 9);
    expect_as_model(g_round_trip, g_model);

    // Arithmetic through the reference reads the stored value.
    g_round_trip(1, 1, 5, 1) += 2.0f;
    g_round_trip(3, 2, 3, 3) -= 1.0f;  // from an entry never written
    g_model(1, 1, 5, 1) += 2.0f;
    g_model(3, 2, 3, 3) -= 1.0f;
    expect_as_model(g_round_trip, g_model);
}

TEST(ChunkedFArray, AssignmentCopiesTheValue) {
    g_assigned(1, 1, 1, 1) = 3.0f;
    g_assigned(2, 2, 2, 2) = g_assigned(1, 1, 1, 1);
    g_assigned(1, 1, 1, 1) = 4.0f;
    EXPECT_EQ(g_assigned(2, 2, 2, 2), 3.0f);
    EXPECT_EQ(g_assigned(1, 1, 1, 1), 4.0f);
    const float sum = g_assigned(1, 1, 1, 1) + g_assigned(2, 2, 2, 2);
    EXPECT_EQ(sum, 7.0f);
}

TEST(ChunkedFArray, ClearsZeroTheHeldChunksAndKeepThem) {
    g_model.clear();
    for (int k = 1; k <= 10; ++k)
        for (int f = 1; f <= 6; ++f) {
            g_cleared(2, 3, k, f) = static_cast<float>(k * 10 + f);
            g_cleared(2, 4, k, f) = static_cast<float>(-k);
            g_model(2, 4, k, f) = static_cast<float>(-k);
        }
    g_cleared(1, 1, 6, 2) = 5.0f;
    g_model(1, 1, 6, 2) = 5.0f;
    EXPECT_EQ(g_cleared.chunks_in_use(), 7);
    g_cleared.clear_slot(2, 3);
    g_cleared.clear_slot(3, 3);  // a slot without chunks
    expect_as_model(g_cleared, g_model);
    EXPECT_EQ(g_cleared.chunks_in_use(), 7);

    g_cleared.clear();
    g_model.clear();
    expect_as_model(g_cleared, g_model);
    // A slot writes into the chunks it kept.
    g_cleared(2, 3, 10, 6) = 1.0f;
    g_cleared(1, 1, 6, 2) = 2.0f;
    g_model(2, 3, 10, 6) = 1.0f;
    g_model(1, 1, 6, 2) = 2.0f;
    EXPECT_EQ(g_cleared.chunks_in_use(), 7);
    expect_as_model(g_cleared, g_model);
}

#if defined(QM_CHECK_INDEX)
TEST(ChunkedFArrayDeathTest, IndexOutsideAnExtentIsCaught) {
    const Small& c = g_unwritten;
    EXPECT_DEATH((void)c(0, 1, 1, 1), "");
    EXPECT_DEATH((void)c(1, 5, 1, 1), "");
    EXPECT_DEATH((void)c(1, 1, 11, 1), "");  // inside the last chunk, past the extent
    EXPECT_DEATH((void)c(1, 1, 1, 7), "");
    EXPECT_DEATH(g_unwritten(4, 1, 1, 1) = 1.0f, "");
    EXPECT_DEATH((void)g_unwritten.entry(1, 1, 0), "");
    EXPECT_DEATH(g_unwritten.clear_slot(1, 0), "");
}
#endif
