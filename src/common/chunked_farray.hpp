// A four-index record (slot indices 1 and 2, entry, field), 1-based like
// FArray, whose storage grows with what it holds: the entries of each slot
// lie in chunks of C entries (all fields of an entry together), and a chunk
// is taken from a pool on the first write of a nonzero value into it and
// kept by its slot from then on. A chunk never written reads as zeros.
//
// The pool is static storage of full capacity (one chunk for every chunk of
// every slot), so it can never run out; chunks are handed out in the order
// of the first writes, so pool pages never written cost no resident memory
// and a command touches memory in proportion to the entries it stores. Pool
// chunk 0 is never handed out and stays zero: a slot's chunk not yet taken
// reads from it, so a read needs no test. As with FArray, objects are
// namespace-scope statics, zero at start.
//
// Side fields (bit f-1 of SIDE for field f) are held apart, in chunks of a
// second pool of their own: fields most entries leave at zero (the esds of
// computed values) then cost no memory until a nonzero value is written
// into them. The main fields of an entry stay contiguous, in field order.
//
// Reads through a const object return the value; through a non-const one
// operator() returns a reference object that reads without taking a chunk
// and takes one only when a nonzero value (or a negative zero) is written.
#pragma once
#include <bit>
#include <type_traits>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "common/farray.hpp"
#include "common/page_copy.hpp"

namespace qm {

template <typename T, int E1, int E2, int E3, int E4, int C, unsigned SIDE = 0u>
class ChunkedFArray {
    static_assert(E1 >= 1 && E2 >= 1 && E3 >= 1 && E4 >= 1 && E4 <= 16 && C >= 1, "positive extents");
    static_assert((SIDE >> E4) == 0u, "side fields within the entry");
    static constexpr int NSIDE = std::popcount(SIDE);  // side fields of an entry
    static constexpr int NMAIN = E4 - NSIDE;            // main fields of an entry
    static_assert(NMAIN >= 1, "at least one main field");
    static constexpr int NCHUNK = (E3 + C - 1) / C;  // chunks of one slot
    static constexpr std::size_t SLOTS = static_cast<std::size_t>(E1) * E2;
    static constexpr std::size_t CELLS = SLOTS * NCHUNK;
    static_assert(CELLS < (std::size_t{1} << 31), "chunk numbers fit an int32_t");

    static constexpr bool is_side(int f) { return ((SIDE >> (f - 1)) & 1u) != 0; }
    // Place of field f among the fields of its own pool, from 0.
    static constexpr int place_of(int f) {
        int p = 0;
        for (int g = 1; g < f; ++g) p += is_side(g) == is_side(f) ? 1 : 0;
        return p;
    }

    // Chunks of W fields per entry: the index of the cells of every slot and
    // the pool (chunk 0 the zero chunk).
    template <int W>
    struct Pool {
        static constexpr std::size_t CHUNK_SIZE = static_cast<std::size_t>(C) * W;
        int32_t used = 0;
        int32_t index[CELLS] = {};
        T pool[(CELLS + 1) * CHUNK_SIZE] = {};

        const T* chunk(std::size_t cell) const { return pool + static_cast<std::size_t>(index[cell]) * CHUNK_SIZE; }
        T* chunk_for_write(std::size_t cell) {
            if (index[cell] == 0) index[cell] = ++used;
            return pool + static_cast<std::size_t>(index[cell]) * CHUNK_SIZE;
        }
        void zero_chunk(int32_t n) {
            T* p = pool + static_cast<std::size_t>(n) * CHUNK_SIZE;
            for (std::size_t e = 0; e < CHUNK_SIZE; ++e) p[e] = T{};
        }
        void clear_cells(std::size_t first) {
            for (std::size_t c = first; c < first + NCHUNK; ++c)
                if (index[c] != 0) zero_chunk(index[c]);
        }
        void clear() {
            for (int32_t n = 1; n <= used; ++n) zero_chunk(n);
        }
        void advise_large_pages() {
            advise_beyond_first(pool, sizeof pool);
            advise_beyond_first(index, sizeof index);
        }
    };
    struct NoPool {};

public:
    static constexpr int rank = 4;
    static constexpr int CHUNK_ENTRIES = C;  // entries of a chunk: K..K+C-1 with K-1 a multiple of C
    static constexpr int FIELDS = NMAIN;     // main fields of an entry, as entry() lays them out
    static constexpr int extent(int dim) { return dim == 1 ? E1 : dim == 2 ? E2 : dim == 3 ? E3 : E4; }

    ChunkedFArray() = default;
    ChunkedFArray(const ChunkedFArray&) = delete;
    ChunkedFArray& operator=(const ChunkedFArray&) = delete;

    // Element (i1, i2, k, f) of a non-const record, read and written by value.
    class Ref {
    public:
        operator T() const { return r_.read(cell_, e_, f_); }
        Ref& operator=(T v) {
            r_.write(cell_, e_, f_, v);
            return *this;
        }
        Ref& operator=(const Ref& o) { return *this = static_cast<T>(o); }
        Ref& operator+=(T v) { return *this = static_cast<T>(*this) + v; }
        Ref& operator-=(T v) { return *this = static_cast<T>(*this) - v; }

    private:
        friend class ChunkedFArray;
        Ref(ChunkedFArray& r, std::size_t cell, int e, int f) : r_(r), cell_(cell), e_(e), f_(f) {}
        Ref(const Ref&) = default;
        ChunkedFArray& r_;
        std::size_t cell_;  // chunk cell of the slot
        int e_;             // entry within the chunk
        int f_;             // field
    };

    template <typename I1, typename I2, typename I3, typename I4>
    Ref operator()(I1 i1, I2 i2, I3 k, I4 f) {
        int e = 0;
        const std::size_t cell = locate(static_cast<int>(i1), static_cast<int>(i2), static_cast<int>(k), e);
        QM_INDEX_CHECK(static_cast<int>(f) >= 1 && static_cast<int>(f) <= E4);
        return Ref(*this, cell, e, static_cast<int>(f));
    }
    template <typename I1, typename I2, typename I3, typename I4>
    T operator()(I1 i1, I2 i2, I3 k, I4 f) const {
        int e = 0;
        const std::size_t cell = locate(static_cast<int>(i1), static_cast<int>(i2), static_cast<int>(k), e);
        QM_INDEX_CHECK(static_cast<int>(f) >= 1 && static_cast<int>(f) <= E4);
        return read(cell, e, static_cast<int>(f));
    }

    // The FIELDS main fields of entry K of slot (I1, I2), contiguous in field
    // order, for writing: takes the entry's chunk when it has none. The
    // entries after K up to the end of its chunk follow, FIELDS elements
    // apart. The side fields are written with clear_side or through ().
    T* entry(int i1, int i2, int k) {
        int e = 0;
        const std::size_t cell = locate(i1, i2, k, e);
        return main_.chunk_for_write(cell) + static_cast<std::size_t>(e) * NMAIN;
    }

    // The FIELDS main fields of entry K of slot (I1, I2), contiguous, for
    // reading: all zero when the entry's chunk was never taken. Valid until
    // the next write.
    const T* entry_or_zero(int i1, int i2, int k) const {
        int e = 0;
        const std::size_t cell = locate(i1, i2, k, e);
        return main_.chunk(cell) + static_cast<std::size_t>(e) * NMAIN;
    }

    // Sets the side fields of entry K of slot (I1, I2) to zero, writing only
    // where the slot holds side chunks.
    void clear_side(int i1, int i2, int k) {
        if constexpr (NSIDE > 0) {
            int e = 0;
            const std::size_t cell = locate(i1, i2, k, e);
            if (!has_side(slot_of(i1, i2)) || side_.index[cell] == 0) return;
            T* p = side_.chunk_for_write(cell) + static_cast<std::size_t>(e) * NSIDE;
            for (int f = 0; f < NSIDE; ++f) p[f] = T{};
        } else {
            (void)i1, (void)i2, (void)k;
        }
    }

    // Sets every field of every entry of slot (I1, I2) to zero; only chunks
    // the slot holds are written.
    void clear_slot(int i1, int i2) {
        int e = 0;
        const std::size_t first = locate(i1, i2, 1, e);
        main_.clear_cells(first);
        if constexpr (NSIDE > 0)
            if (has_side(slot_of(i1, i2))) side_.clear_cells(first);
    }
    // Sets every element to zero, writing only the chunks in use.
    void clear() {
        main_.clear();
        if constexpr (NSIDE > 0) side_.clear();
    }
    // Chunks are handed out from the start of each pool in order, and the
    // index fills with the slots, block by block, so both can be backed by
    // large pages without making much untouched memory resident. The first
    // large page's worth of each stays in small pages, so that a small store
    // keeps a small footprint.
    void advise_large_pages() {
        main_.advise_large_pages();
        if constexpr (NSIDE > 0) side_.advise_large_pages();
    }
    // Chunks handed out so far, of both pools.
    int32_t chunks_in_use() const {
        if constexpr (NSIDE > 0) return main_.used + side_.used;
        return main_.used;
    }

private:
    static constexpr std::size_t slot_of(int i1, int i2) {
        return static_cast<std::size_t>(i1 - 1) * E2 + static_cast<std::size_t>(i2 - 1);
    }
    // The chunk cell of (i1, i2, k) and, in E, the entry of k within the chunk.
    static constexpr std::size_t locate(int i1, int i2, int k, int& e) {
        QM_INDEX_CHECK(i1 >= 1 && i1 <= E1);
        QM_INDEX_CHECK(i2 >= 1 && i2 <= E2);
        QM_INDEX_CHECK(k >= 1 && k <= E3);
        e = (k - 1) % C;
        return slot_of(i1, i2) * NCHUNK + static_cast<std::size_t>((k - 1) / C);
    }
    T read(std::size_t cell, int e, int f) const {
        if constexpr (NSIDE > 0)
            if (is_side(f)) {
                if (!has_side(cell / NCHUNK)) return T{};  // no look at the side index
                return side_.chunk(cell)[static_cast<std::size_t>(e) * NSIDE + place_of(f)];
            }
        return main_.chunk(cell)[static_cast<std::size_t>(e) * NMAIN + place_of(f)];
    }
    void write(std::size_t cell, int e, int f, T v) {
        // A zero into a chunk never taken changes nothing.
        if constexpr (NSIDE > 0) {
            if (is_side(f)) {
                if ((!has_side(cell / NCHUNK) || side_.index[cell] == 0) && is_zero_bits(v)) return;
                mark_side(cell / NCHUNK);
                side_.chunk_for_write(cell)[static_cast<std::size_t>(e) * NSIDE + place_of(f)] = v;
                return;
            }
        }
        if (main_.index[cell] == 0 && is_zero_bits(v)) return;
        main_.chunk_for_write(cell)[static_cast<std::size_t>(e) * NMAIN + place_of(f)] = v;
    }
    static bool is_zero_bits(const T& v) {
        static constexpr T zero{};
        return std::memcmp(&v, &zero, sizeof(T)) == 0;
    }
    // Slots that hold a side chunk, one bit each: a slot without one needs
    // no look at the side index.
    bool has_side(std::size_t slot) const { return ((side_slots_[slot / 64] >> (slot % 64)) & 1u) != 0; }
    void mark_side(std::size_t slot) { side_slots_[slot / 64] |= uint64_t{1} << (slot % 64); }

    Pool<NMAIN> main_;
    [[no_unique_address]] std::conditional_t<(NSIDE > 0), Pool<(NSIDE > 0 ? NSIDE : 1)>, NoPool> side_;
    uint64_t side_slots_[NSIDE > 0 ? (SLOTS + 63) / 64 : 1] = {};
};

}  // namespace qm
