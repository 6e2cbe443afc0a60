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
// Reads through a const object return the value; through a non-const one
// operator() returns a reference object that reads without taking a chunk
// and takes one only when a nonzero value (or a negative zero) is written.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "common/farray.hpp"

namespace qm {

template <typename T, int E1, int E2, int E3, int E4, int C>
class ChunkedFArray {
    static_assert(E1 >= 1 && E2 >= 1 && E3 >= 1 && E4 >= 1 && C >= 1, "positive extents");
    static constexpr int NCHUNK = (E3 + C - 1) / C;  // chunks of one slot
    static constexpr std::size_t CELLS = static_cast<std::size_t>(E1) * E2 * NCHUNK;
    static constexpr std::size_t CHUNK_SIZE = static_cast<std::size_t>(C) * E4;  // elements of a chunk
    static_assert(CELLS < (std::size_t{1} << 31), "chunk numbers fit an int32_t");

public:
    static constexpr int rank = 4;
    static constexpr int extent(int dim) { return dim == 1 ? E1 : dim == 2 ? E2 : dim == 3 ? E3 : E4; }

    ChunkedFArray() = default;
    ChunkedFArray(const ChunkedFArray&) = delete;
    ChunkedFArray& operator=(const ChunkedFArray&) = delete;

    // Element (i1, i2, k, f) of a non-const record, read and written by value.
    class Ref {
    public:
        operator T() const { return r_.read(cell_, at_); }
        Ref& operator=(T v) {
            r_.write(cell_, at_, v);
            return *this;
        }
        Ref& operator=(const Ref& o) { return *this = static_cast<T>(o); }
        Ref& operator+=(T v) { return *this = static_cast<T>(*this) + v; }
        Ref& operator-=(T v) { return *this = static_cast<T>(*this) - v; }

    private:
        friend class ChunkedFArray;
        Ref(ChunkedFArray& r, std::size_t cell, std::size_t at) : r_(r), cell_(cell), at_(at) {}
        Ref(const Ref&) = default;
        ChunkedFArray& r_;
        std::size_t cell_;  // chunk cell of the slot
        std::size_t at_;    // element within the chunk
    };

    template <typename I1, typename I2, typename I3, typename I4>
    Ref operator()(I1 i1, I2 i2, I3 k, I4 f) {
        std::size_t at = 0;
        const std::size_t cell = locate(static_cast<int>(i1), static_cast<int>(i2), static_cast<int>(k),
                                        static_cast<int>(f), at);
        return Ref(*this, cell, at);
    }
    template <typename I1, typename I2, typename I3, typename I4>
    T operator()(I1 i1, I2 i2, I3 k, I4 f) const {
        std::size_t at = 0;
        const std::size_t cell = locate(static_cast<int>(i1), static_cast<int>(i2), static_cast<int>(k),
                                        static_cast<int>(f), at);
        return read(cell, at);
    }

    // The E4 fields of entry K of slot (I1, I2), contiguous, for writing:
    // takes the entry's chunk when it has none.
    T* entry(int i1, int i2, int k) {
        std::size_t at = 0;
        const std::size_t cell = locate(i1, i2, k, 1, at);
        return chunk_for_write(cell) + at;
    }

    // Sets every field of every entry of slot (I1, I2) to zero; only chunks
    // the slot holds are written.
    void clear_slot(int i1, int i2) {
        std::size_t at = 0;
        const std::size_t first = locate(i1, i2, 1, 1, at);
        for (std::size_t c = first; c < first + NCHUNK; ++c)
            if (index_[c] != 0) zero_chunk(index_[c]);
    }
    // Sets every element to zero, writing only the chunks in use.
    void clear() {
        for (int32_t n = 1; n <= used_; ++n) zero_chunk(n);
    }
    // Chunks handed out so far.
    int32_t chunks_in_use() const { return used_; }

private:
    // The chunk cell of (i1, i2, k) and, in AT, the element of (k, f) within
    // the chunk.
    static constexpr std::size_t locate(int i1, int i2, int k, int f, std::size_t& at) {
        QM_INDEX_CHECK(i1 >= 1 && i1 <= E1);
        QM_INDEX_CHECK(i2 >= 1 && i2 <= E2);
        QM_INDEX_CHECK(k >= 1 && k <= E3);
        QM_INDEX_CHECK(f >= 1 && f <= E4);
        const std::size_t slot = static_cast<std::size_t>(i1 - 1) * E2 + static_cast<std::size_t>(i2 - 1);
        const std::size_t entry = static_cast<std::size_t>(k - 1);
        at = entry % C * E4 + static_cast<std::size_t>(f - 1);
        return slot * NCHUNK + entry / C;
    }
    T read(std::size_t cell, std::size_t at) const {
        return pool_[static_cast<std::size_t>(index_[cell]) * CHUNK_SIZE + at];
    }
    void write(std::size_t cell, std::size_t at, T v) {
        // A zero into a chunk never taken changes nothing.
        if (index_[cell] == 0 && is_zero_bits(v)) return;
        chunk_for_write(cell)[at] = v;
    }
    T* chunk_for_write(std::size_t cell) {
        if (index_[cell] == 0) index_[cell] = ++used_;
        return pool_ + static_cast<std::size_t>(index_[cell]) * CHUNK_SIZE;
    }
    void zero_chunk(int32_t n) {
        T* p = pool_ + static_cast<std::size_t>(n) * CHUNK_SIZE;
        for (std::size_t e = 0; e < CHUNK_SIZE; ++e) p[e] = T{};
    }
    static bool is_zero_bits(const T& v) {
        static constexpr T zero{};
        return std::memcmp(&v, &zero, sizeof(T)) == 0;
    }

    int32_t used_ = 0;
    int32_t index_[CELLS] = {};  // chunk number in the pool, 0 none (the zero chunk)
    T pool_[(CELLS + 1) * CHUNK_SIZE] = {};
};

}  // namespace qm
