// A four-index record (slot indices 1 and 2, entry, field), 1-based like
// FArray, whose entries lie packed: each slot holds one run of entries in a
// pool, as many as it has been written up to, and the runs follow one
// another in the order the slots are first written. A command that fills
// slot after slot, each entry after entry (as CALC BONDS does), lays its
// entries end to end with nothing between them, so it touches memory in
// proportion to the entries it stores. Entries beyond a slot's run read as
// zeros.
//
// A slot whose run is not the last in the pool and must grow is moved to the
// end with room for every entry of the slot, so it never moves again; each
// slot thus leaves at most one run behind, and the pool, static storage of
// twice the full capacity, can never run out. Runs once taken stay with
// their slots. As with FArray, objects are namespace-scope statics, zero at
// start, and pool pages never written cost no resident memory.
//
// Side fields (bit f-1 of SIDE for field f) are held apart in a chunked
// record of their own (see chunked_farray.hpp): fields most entries leave at
// zero (the esds of computed values) then cost no memory until a nonzero
// value is written into them. The main fields of an entry stay contiguous,
// in field order.
//
// Reads through a const object return the value; through a non-const one
// operator() returns a reference object that reads without taking room and
// takes it only when a nonzero value (or a negative zero) is written.
#pragma once
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "common/chunked_farray.hpp"
#include "common/farray.hpp"
#include "common/page_copy.hpp"

namespace qm {

template <typename T, int E1, int E2, int E3, int E4, unsigned SIDE = 0u>
class PackedFArray {
    static_assert(E1 >= 1 && E2 >= 1 && E3 >= 1 && E4 >= 1 && E4 <= 16, "positive extents");
    static_assert((SIDE >> E4) == 0u, "side fields within the entry");
    static constexpr int NSIDE = std::popcount(SIDE);  // side fields of an entry
    static constexpr int NMAIN = E4 - NSIDE;            // main fields of an entry
    static_assert(NMAIN >= 1, "at least one main field");
    static constexpr std::size_t SLOTS = static_cast<std::size_t>(E1) * E2;
    static constexpr std::size_t POOL_ENTRIES = 2 * SLOTS * E3;  // every slot's run, and one left behind
    static_assert(POOL_ENTRIES < (std::size_t{1} << 31), "entry numbers fit an int32_t");

    static constexpr bool is_side(int f) { return ((SIDE >> (f - 1)) & 1u) != 0; }
    // Place of field f among the fields of its own kind, from 0.
    static constexpr int place_of(int f) {
        int p = 0;
        for (int g = 1; g < f; ++g) p += is_side(g) == is_side(f) ? 1 : 0;
        return p;
    }
    struct NoSide {};
    // The side fields: a chunked record of their own, in chunks of 8 entries.
    using SideRecord = ChunkedFArray<T, E1, E2, E3, (NSIDE > 0 ? NSIDE : 1), 8>;

public:
    static constexpr int rank = 4;
    static constexpr int FIELDS = NMAIN;  // main fields of an entry, as entry() lays them out
    static constexpr int extent(int dim) { return dim == 1 ? E1 : dim == 2 ? E2 : dim == 3 ? E3 : E4; }

    PackedFArray() = default;
    PackedFArray(const PackedFArray&) = delete;
    PackedFArray& operator=(const PackedFArray&) = delete;

    // Element (i1, i2, k, f) of a non-const record, read and written by value.
    class Ref {
    public:
        operator T() const { return r_.read(i1_, i2_, k_, f_); }
        Ref& operator=(T v) {
            r_.write(i1_, i2_, k_, f_, v);
            return *this;
        }
        Ref& operator=(const Ref& o) { return *this = static_cast<T>(o); }
        Ref& operator+=(T v) { return *this = static_cast<T>(*this) + v; }
        Ref& operator-=(T v) { return *this = static_cast<T>(*this) - v; }

    private:
        friend class PackedFArray;
        Ref(PackedFArray& r, int i1, int i2, int k, int f) : r_(r), i1_(i1), i2_(i2), k_(k), f_(f) {}
        Ref(const Ref&) = default;
        PackedFArray& r_;
        int i1_, i2_, k_, f_;
    };

    template <typename I1, typename I2, typename I3, typename I4>
    Ref operator()(I1 i1, I2 i2, I3 k, I4 f) {
        const int a = static_cast<int>(i1), b = static_cast<int>(i2), e = static_cast<int>(k), g = static_cast<int>(f);
        check(a, b, e);
        QM_INDEX_CHECK(g >= 1 && g <= E4);
        return Ref(*this, a, b, e, g);
    }
    template <typename I1, typename I2, typename I3, typename I4>
    T operator()(I1 i1, I2 i2, I3 k, I4 f) const {
        const int a = static_cast<int>(i1), b = static_cast<int>(i2), e = static_cast<int>(k), g = static_cast<int>(f);
        check(a, b, e);
        QM_INDEX_CHECK(g >= 1 && g <= E4);
        return read(a, b, e, g);
    }

    // The FIELDS main fields of entry K of slot (I1, I2), contiguous in field
    // order, for writing: the slot's run grows to K when it is shorter. Valid
    // until the next write of an entry beyond the run of this slot. The side
    // fields are written with clear_side or through ().
    T* entry(int i1, int i2, int k) {
        check(i1, i2, k);
        return entry_for_write(slot_of(i1, i2), k);
    }

    // The FIELDS main fields of entry K of slot (I1, I2), contiguous, for
    // reading: all zero beyond the slot's run. Valid until the next write.
    const T* entry_or_zero(int i1, int i2, int k) const {
        check(i1, i2, k);
        const Run& r = runs_[slot_of(i1, i2)];
        const std::size_t at = k <= r.length ? static_cast<std::size_t>(r.start) + static_cast<std::size_t>(k - 1) : 0;
        return pool_ + at * NMAIN;
    }

    // Sets the side fields of entry K of slot (I1, I2) to zero, writing only
    // where the slot holds side chunks.
    void clear_side(int i1, int i2, int k) {
        if constexpr (NSIDE > 0) {
            check(i1, i2, k);
            if (!has_side(slot_of(i1, i2))) return;
            for (int f = 1; f <= NSIDE; ++f) side_(i1, i2, k, f) = T{};
        } else {
            (void)i1, (void)i2, (void)k;
        }
    }

    // Sets every field of every entry of slot (I1, I2) to zero; only the
    // slot's run (and its side chunks) are written.
    void clear_slot(int i1, int i2) {
        check(i1, i2, 1);
        const std::size_t slot = slot_of(i1, i2);
        const Run& r = runs_[slot];
        if (r.length > 0) zero(static_cast<std::size_t>(r.start), static_cast<std::size_t>(r.length));
        if constexpr (NSIDE > 0)
            if (has_side(slot)) side_.clear_slot(i1, i2);
    }
    // Sets every element to zero, writing only the runs in use.
    void clear() {
        if (end_ > 0) zero(1, static_cast<std::size_t>(end_));
        if constexpr (NSIDE > 0) side_.clear();
    }
    // Runs are handed out from the start of the pool in order, so the pool
    // can be backed by large pages without making much untouched memory
    // resident. The first large page's worth stays in small pages, so that a
    // small store keeps a small footprint.
    void advise_large_pages() {
        advise_beyond_first(pool_, sizeof pool_);
        if constexpr (NSIDE > 0) side_.advise_large_pages();
    }
    // Entries of the pool handed out so far (the runs left behind included).
    int32_t entries_in_use() const { return end_; }

private:
    // The run of a slot: its first entry in the pool (from 1) and its length;
    // ROOM is the length it may grow to in place (the full extent once it
    // has moved; 0 while it is the last run of the pool, which grows at the
    // end).
    struct Run {
        int32_t start;
        int16_t length;
        int16_t room;
    };

    static constexpr void check(int i1, int i2, int k) {
        QM_INDEX_CHECK(i1 >= 1 && i1 <= E1);
        QM_INDEX_CHECK(i2 >= 1 && i2 <= E2);
        QM_INDEX_CHECK(k >= 1 && k <= E3);
        (void)i1, (void)i2, (void)k;
    }
    static constexpr std::size_t slot_of(int i1, int i2) {
        return static_cast<std::size_t>(i1 - 1) * E2 + static_cast<std::size_t>(i2 - 1);
    }

    T* entry_for_write(std::size_t slot, int k) {
        Run& r = runs_[slot];
        if (k > r.length) grow(slot, k);
        return pool_ + (static_cast<std::size_t>(r.start) + static_cast<std::size_t>(k - 1)) * NMAIN;
    }
    // Makes the run of SLOT at least K entries long; the entries added read 0.
    void grow(std::size_t slot, int k) {
        Run& r = runs_[slot];
        if (r.length == 0 && r.room == 0) {
            // A first run: at the end of the pool.
            r.start = end_ + 1;
        } else if (k > r.room && !(slot + 1 == last_ && r.start + r.length - 1 == end_)) {
            // Not the last run, and no room: moved to the end with room for
            // every entry of the slot.
            const int32_t from = r.start;
            r.start = end_ + 1;
            std::memcpy(pool_ + static_cast<std::size_t>(r.start) * NMAIN, pool_ + static_cast<std::size_t>(from) * NMAIN,
                        sizeof(T) * NMAIN * static_cast<std::size_t>(r.length));
            r.room = static_cast<int16_t>(E3);
            end_ = r.start + E3 - 1;
            last_ = 0;
            r.length = static_cast<int16_t>(k);
            return;
        }
        if (k > r.room) {
            // The last run grows at the end of the pool.
            end_ = r.start + k - 1;
            last_ = slot + 1;
        }
        r.length = static_cast<int16_t>(k);
    }

    T read(int i1, int i2, int k, int f) const {
        const std::size_t slot = slot_of(i1, i2);
        if constexpr (NSIDE > 0)
            if (is_side(f)) return has_side(slot) ? static_cast<const SideRecord&>(side_)(i1, i2, k, place_of(f) + 1) : T{};
        const Run& r = runs_[slot];
        if (k > r.length) return T{};
        return pool_[(static_cast<std::size_t>(r.start) + static_cast<std::size_t>(k - 1)) * NMAIN + place_of(f)];
    }
    void write(int i1, int i2, int k, int f, T v) {
        const std::size_t slot = slot_of(i1, i2);
        if constexpr (NSIDE > 0) {
            if (is_side(f)) {
                if (!has_side(slot) && is_zero_bits(v)) return;
                mark_side(slot);
                side_(i1, i2, k, place_of(f) + 1) = v;
                return;
            }
        }
        // A zero beyond the run changes nothing.
        if (k > runs_[slot].length && is_zero_bits(v)) return;
        entry_for_write(slot, k)[place_of(f)] = v;
    }
    void zero(std::size_t first, std::size_t n) {
        T* p = pool_ + first * NMAIN;
        for (std::size_t e = 0; e < n * NMAIN; ++e) p[e] = T{};
    }
    static bool is_zero_bits(const T& v) {
        static constexpr T zero{};
        return std::memcmp(&v, &zero, sizeof(T)) == 0;
    }
    // Slots that hold side values, one bit each: a slot without one needs no
    // look at the side record.
    bool has_side(std::size_t slot) const { return ((side_slots_[slot / 64] >> (slot % 64)) & 1u) != 0; }
    void mark_side(std::size_t slot) { side_slots_[slot / 64] |= uint64_t{1} << (slot % 64); }

    int32_t end_ = 0;          // last pool entry handed out (entry 0 is never handed out)
    std::size_t last_ = 0;     // 1 + the slot whose run ends at end_ and may grow there; 0 none
    // (every member starts at zero, so that the record lies in zeroed storage)
    Run runs_[SLOTS] = {};
    T pool_[(POOL_ENTRIES + 1) * NMAIN] = {};
    [[no_unique_address]] std::conditional_t<(NSIDE > 0), SideRecord, NoSide> side_;
    uint64_t side_slots_[NSIDE > 0 ? (SLOTS + 63) / 64 : 1] = {};
};

}  // namespace qm
