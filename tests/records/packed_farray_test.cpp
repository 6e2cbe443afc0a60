// The packed record against a plain FArray of the same extents: the same
// value at every index whatever the order of the writes, runs that grow in
// place at the end of the pool and move once when they cannot, side fields
// apart, and clears that keep the runs.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <random>

#include "common/farray.hpp"
#include "records/packed_farray.hpp"

namespace {

// 3 x 4 slots of 10 entries of 6 fields, fields 3 and 5 side fields.
using Packed = qm::PackedFArray<float, 3, 4, 10, 6, (1u << 2) | (1u << 4)>;
using Plain = qm::FArray<float, 3, 4, 10, 6>;

// Each test takes a record of its own: runs once taken stay taken.
Packed g_filled, g_random, g_cleared;
Plain g_model;

uint32_t bits(float v) { return std::bit_cast<uint32_t>(v); }

// Every element of R (within its own extents) equals the model's, bit for
// bit, read through both paths.
template <typename R, typename M = Plain>
void expect_elements_as_model(R& r, const M& model) {
    const R& c = r;
    for (int i = 1; i <= R::extent(1); ++i)
        for (int j = 1; j <= R::extent(2); ++j)
            for (int k = 1; k <= R::extent(3); ++k)
                for (int f = 1; f <= R::extent(4); ++f) {
                    ASSERT_EQ(bits(c(i, j, k, f)), bits(model(i, j, k, f))) << i << ' ' << j << ' ' << k << ' ' << f;
                    ASSERT_EQ(bits(r(i, j, k, f)), bits(model(i, j, k, f))) << i << ' ' << j << ' ' << k << ' ' << f;
                }
}

// The same, and through entry_or_zero.
void expect_as_model(Packed& r, const Plain& model) {
    expect_elements_as_model(r, model);
    const Packed& c = r;
    const int main_fields[] = {1, 2, 4, 6};
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 4; ++j)
            for (int k = 1; k <= 10; ++k) {
                const float* e = c.entry_or_zero(i, j, k);
                for (int p = 0; p < Packed::FIELDS; ++p)
                    ASSERT_EQ(bits(e[p]), bits(model(i, j, k, main_fields[p]))) << i << ' ' << j << ' ' << k << ' ' << p;
            }
}

}  // namespace

// Slot after slot, entry after entry, as CALC BONDS fills the records: the
// runs lie end to end, a rewrite with fewer entries stays in place, and one
// with more moves the slot once.
TEST(PackedFArray, SlotBySlotFillsLieEndToEnd) {
    g_model.clear();
    const int counts[3][4] = {{3, 10, 1, 7}, {5, 2, 9, 4}, {6, 8, 10, 2}};
    int total = 0;
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 4; ++j)
            for (int k = 1; k <= counts[i - 1][j - 1]; ++k) {
                float* e = g_filled.entry(i, j, k);
                for (int p = 0; p < Packed::FIELDS; ++p) e[p] = static_cast<float>(100 * i + 10 * j + k) + 0.25f * p;
                const int main_fields[] = {1, 2, 4, 6};
                for (int p = 0; p < 4; ++p) g_model(i, j, k, main_fields[p]) = e[p];
                ++total;
            }
    EXPECT_EQ(Packed::FIELDS, 4);
    EXPECT_EQ(g_filled.entries_in_use(), total);
    expect_as_model(g_filled, g_model);

    // Fewer entries: in place; more: the slot moves to the end, with room for all.
    g_filled(1, 2, 4, 1) = -1.0f;
    g_model(1, 2, 4, 1) = -1.0f;
    EXPECT_EQ(g_filled.entries_in_use(), total);
    g_filled(1, 1, 5, 6) = 7.5f;  // slot (1,1) had 3
    g_model(1, 1, 5, 6) = 7.5f;
    EXPECT_EQ(g_filled.entries_in_use(), total + 10);
    g_filled(1, 1, 10, 2) = 2.5f;  // within the room it moved to
    g_model(1, 1, 10, 2) = 2.5f;
    EXPECT_EQ(g_filled.entries_in_use(), total + 10);
    // Zeros beyond a run change nothing.
    g_filled(3, 4, 9, 1) = 0.0f;
    EXPECT_EQ(g_filled.entries_in_use(), total + 10);
    expect_as_model(g_filled, g_model);
}

// Writes in any order, zeros and side values among them, never lose a value
// and never take more than twice the full capacity.
TEST(PackedFArray, WritesInAnyOrderReadBack) {
    g_model.clear();
    std::mt19937 rng(12345);
    for (int n = 0; n < 4000; ++n) {
        const int i = 1 + static_cast<int>(rng() % 3), j = 1 + static_cast<int>(rng() % 4);
        const int k = 1 + static_cast<int>(rng() % 10), f = 1 + static_cast<int>(rng() % 6);
        const float v = rng() % 4 == 0 ? 0.0f : static_cast<float>(static_cast<int>(rng() % 2001) - 1000) / 8.0f;
        g_random(i, j, k, f) = v;
        g_model(i, j, k, f) = v;
    }
    EXPECT_LE(g_random.entries_in_use(), 2 * 3 * 4 * 10);
    expect_as_model(g_random, g_model);
    // A negative zero is a value of its own and is kept.
    g_random(3, 4, 10, 3) = -0.0f;
    g_model(3, 4, 10, 3) = -0.0f;
    expect_as_model(g_random, g_model);
}

TEST(PackedFArray, ClearsZeroTheRunsAndSideFields) {
    g_model.clear();
    for (int k = 1; k <= 6; ++k)
        for (int f = 1; f <= 6; ++f) {
            g_cleared(2, 3, k, f) = static_cast<float>(k * 10 + f);
            g_cleared(2, 4, k, f) = static_cast<float>(-k);
            g_model(2, 4, k, f) = static_cast<float>(-k);
        }
    const int used = g_cleared.entries_in_use();
    g_cleared.clear_slot(2, 3);
    g_cleared.clear_slot(3, 3);  // a slot without a run
    expect_as_model(g_cleared, g_model);
    // clear_side zeroes the side fields of one entry only.
    g_cleared.clear_side(2, 4, 2);
    g_cleared.clear_side(1, 1, 1);  // a slot without side values
    g_model(2, 4, 2, 3) = 0.0f;
    g_model(2, 4, 2, 5) = 0.0f;
    expect_as_model(g_cleared, g_model);
    g_cleared.clear();
    g_model.clear();
    expect_as_model(g_cleared, g_model);
    // A slot writes into the run it kept.
    g_cleared(2, 3, 6, 6) = 1.0f;
    g_model(2, 3, 6, 6) = 1.0f;
    EXPECT_EQ(g_cleared.entries_in_use(), used);
    expect_as_model(g_cleared, g_model);
}

namespace {

// The angle record's layout: fields 1 and 2 half fields, 4 and 6 side fields.
using Halved = qm::PackedFArray<float, 2, 3, 8, 6, (1u << 3) | (1u << 5), (1u << 0) | (1u << 1)>;
Halved g_halved;

}  // namespace

// Half fields keep every value exactly: small whole numbers in the shared
// word, anything else in the side record, whichever way it is written, and
// a value rewritten from one form to the other.
TEST(PackedFArray, HalfFieldsKeepEveryValue) {
    EXPECT_EQ(Halved::FIELDS, 3);  // the shared word, fields 3 and 5
    Plain model;
    model.clear();
    const float values[] = {0.0f,     1.0f,      200.0f,   254.0f,   255.0f,   256.0f,   65534.0f, 65535.0f, 65536.0f, 1.0e9f,
                            0.5f,     199.75f,   -1.0f,    -0.0f,    1.0e-30f, std::bit_cast<float>(0x7FC00000u),
                            -65534.0f};
    const int nv = sizeof values / sizeof values[0];
    EXPECT_EQ(Halved::half_of(200.0f), 200u);
    EXPECT_EQ(Halved::half_of(254.0f), 254u);
    EXPECT_EQ(Halved::half_of(255.0f), Halved::ESCAPE);
    EXPECT_EQ(Halved::half_of(65535.0f), Halved::ESCAPE);
    int n = 0;
    for (int a = 0; a < nv; ++a)
        for (int b = 0; b < nv; ++b, ++n) {
            const int i = 1 + n % 2, j = 1 + (n / 2) % 3, k = 1 + (n / 6) % 8;
            if (n % 3 == 0) {
                const float v[4] = {values[a], values[b], 100.0f + n, -0.25f * n};
                g_halved.set_entry(i, j, k, v);
                model(i, j, k, 3) = v[2];
                model(i, j, k, 5) = v[3];
            } else {
                g_halved(i, j, k, 2) = values[b];
                g_halved(i, j, k, 1) = values[a];
            }
            model(i, j, k, 1) = values[a];
            model(i, j, k, 2) = values[b];
            ASSERT_EQ(bits(g_halved(i, j, k, 1)), bits(values[a])) << a << ' ' << b;
            ASSERT_EQ(bits(g_halved(i, j, k, 2)), bits(values[b])) << a << ' ' << b;
        }
    expect_elements_as_model(g_halved, model);

    // Entries given with their halves ready keep the side fields beside them.
    g_halved(2, 3, 8, 4) = 0.125f;
    model(2, 3, 8, 4) = 0.125f;
    uint32_t halves[8];
    float rest[8][2];
    for (int k = 1; k <= 8; ++k) {
        halves[k - 1] = Halved::half_of(static_cast<float>(k)) | Halved::half_of(static_cast<float>(200 - k)) << 16;
        rest[k - 1][0] = 91.5f + k;
        rest[k - 1][1] = -2.75f * k;
        model(2, 3, k, 1) = static_cast<float>(k);
        model(2, 3, k, 2) = static_cast<float>(200 - k);
        model(2, 3, k, 3) = rest[k - 1][0];
        model(2, 3, k, 5) = rest[k - 1][1];
    }
    g_halved.set_entries_halves(2, 3, 8, halves, &rest[0][0]);
    expect_elements_as_model(g_halved, model);

    // clear_side leaves the half fields, also those held in the side record.
    g_halved(1, 1, 1, 1) = 0.5f;
    g_halved(1, 1, 1, 6) = 3.0f;
    g_halved(1, 1, 2, 2) = -0.0f;
    g_halved(1, 1, 2, 4) = 1.5f;
    g_halved(1, 1, 3, 4) = 2.5f;
    g_halved.clear_side(1, 1, 1);
    g_halved.clear_side_entries(1, 1, 2);
    model(1, 1, 1, 1) = 0.5f;
    model(1, 1, 1, 6) = 0.0f;
    model(1, 1, 2, 2) = -0.0f;
    model(1, 1, 3, 4) = 2.5f;
    expect_elements_as_model(g_halved, model);
    // clear_slot and clear empty both forms.
    g_halved.clear_slot(1, 1);
    for (int k = 1; k <= 8; ++k)
        for (int f = 1; f <= 6; ++f) model(1, 1, k, f) = 0.0f;
    expect_elements_as_model(g_halved, model);
    g_halved.clear();
    model.clear();
    expect_elements_as_model(g_halved, model);
}

namespace {

// Enough slots for runs across the blocks of the columned pool.
using Wide = qm::PackedFArray<float, 8, 60, 12, 6, (1u << 3) | (1u << 5), (1u << 0) | (1u << 1)>;
using WidePlain = qm::FArray<float, 8, 60, 12, 6>;
Wide g_wide;
WidePlain g_wide_model;

}  // namespace

// Entries written a run at a time from columns, as the angle store writes
// them, slot after slot (runs that cross from one block of the pool to the
// next among them), over entries written one by one and over longer runs:
// every element as a plain record holds it.
TEST(PackedFArray, ColumnsOfARunAsEntryByEntry) {
    std::mt19937 rng(2718);
    g_wide_model.clear();
    for (int pass = 0; pass < 3; ++pass)
        for (int i = 1; i <= 8; ++i)
            for (int j = 1; j <= 60; ++j) {
                // The first pass in runs of 11, so that one (entries 4093 to
                // 4103) crosses into the second block.
                const int n = pass == 0 ? 11 : static_cast<int>(rng() % 13);
                if (pass == 1 && rng() % 2 == 0) {
                    // Entry by entry, through the fields.
                    for (int k = 1; k <= n; ++k)
                        for (int f : {1, 2, 3, 5}) {
                            const float v = f <= 2 ? static_cast<float>(rng() % 256) : static_cast<float>(rng() % 1000) / 7.0f;
                            g_wide(i, j, k, f) = v;
                            g_wide_model(i, j, k, f) = v;
                        }
                    continue;
                }
                uint16_t halves[12];
                float angle[12], edge[12];
                for (int k = 0; k < n; ++k) {
                    const uint32_t a = rng() % 255, b = rng() % 255;
                    halves[k] = static_cast<uint16_t>(a | b << 8);
                    angle[k] = static_cast<float>(rng() % 18000) / 100.0f;
                    edge[k] = std::bit_cast<float>(static_cast<uint32_t>(rng() % 0x7f800000u));
                    g_wide_model(i, j, k + 1, 1) = static_cast<float>(a);
                    g_wide_model(i, j, k + 1, 2) = static_cast<float>(b);
                    g_wide_model(i, j, k + 1, 3) = angle[k];
                    g_wide_model(i, j, k + 1, 5) = edge[k];
                }
                const float* const cols[2] = {angle, edge};
                g_wide.set_entries_columns(i, j, n, halves, cols);
            }
    EXPECT_GT(g_wide.entries_in_use(), 4096);
    expect_elements_as_model(g_wide, g_wide_model);
}

// The run of a slot read at once is its entries as entry_or_zero gives
// them, while the run holds them all; a run shorter than asked for gives
// nothing.
TEST(PackedFArray, RunReadAtOnceAsEntryByEntry) {
    static Packed runs;
    const int counts[3][4] = {{0, 10, 1, 7}, {5, 2, 9, 4}, {6, 8, 10, 3}};
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 4; ++j) {
            const int n = counts[i - 1][j - 1];
            float* e = n > 0 ? runs.entries(i, j, n) : nullptr;
            for (int q = 0; q < n * Packed::FIELDS; ++q) e[q] = static_cast<float>(1000 * i + 100 * j + q) + 0.5f;
        }
    runs(1, 4, 9, 1) = 2.0f;  // slot (1,4) moves, with a run of 9
    const Packed& c = runs;
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 4; ++j) {
            const int length = i == 1 && j == 4 ? 9 : counts[i - 1][j - 1];
            for (int n = 1; n <= 10; ++n) {
                const float* run = c.run_or_null(i, j, n);
                if (n > length) {
                    EXPECT_EQ(run, nullptr) << i << ' ' << j << ' ' << n;
                    continue;
                }
                ASSERT_NE(run, nullptr) << i << ' ' << j << ' ' << n;
                for (int k = 1; k <= n; ++k)
                    for (int p = 0; p < Packed::FIELDS; ++p)
                        ASSERT_EQ(bits(run[(k - 1) * Packed::FIELDS + p]), bits(c.entry_or_zero(i, j, k)[p]))
                            << i << ' ' << j << ' ' << k << ' ' << p;
            }
        }
}
