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
// Half fields (the two bits of HALF) hold small whole numbers, such as atom
// numbers: both lie in one 16-bit word, a byte each, while each is a whole
// number from 0 to 254; any other value of either (a fraction, a negative
// zero, a NaN, ...) is kept exactly in the side record instead, its byte of
// the word then marking it so. A record with half fields lays its pool out
// in blocks of BLOCK entries, each block a column per main word (the 16-bit
// words of the half fields, then each other main field in field order), so
// that an entry takes 2 bytes for both half fields and the columns of a run
// are written a group of entries at a time.
//
// Reads through a const object return the value; through a non-const one
// operator() returns a reference object that reads without taking room and
// takes it only when a nonzero value (or a negative zero) is written.
#pragma once
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

#include "records/chunked_farray.hpp"
#include "common/farray.hpp"

namespace qm {

template <typename T, int E1, int E2, int E3, int E4, unsigned SIDE = 0u, unsigned HALF = 0u>
class PackedFArray {
    static_assert(E1 >= 1 && E2 >= 1 && E3 >= 1 && E4 >= 1 && E4 <= 16, "positive extents");
    static_assert(((SIDE | HALF) >> E4) == 0u, "side and half fields within the entry");
    static_assert(HALF == 0u || (std::popcount(HALF) == 2 && (HALF & SIDE) == 0u && std::is_same_v<T, float>),
                  "half fields: two float fields that are not side fields");
    static constexpr int NSIDE = std::popcount(SIDE);           // side fields of an entry
    static constexpr int NSTORE = std::popcount(SIDE | HALF);   // fields the side record can hold
    static constexpr int NMAIN = E4 - NSIDE - (HALF ? 1 : 0);   // main words of an entry
    static_assert(NMAIN >= 1, "at least one main field");
    static constexpr std::size_t SLOTS = static_cast<std::size_t>(E1) * E2;
    static constexpr std::size_t POOL_ENTRIES = 2 * SLOTS * E3;  // every slot's run, and one left behind
    static_assert(POOL_ENTRIES < (std::size_t{1} << 31), "entry numbers fit an int32_t");
    // The columned pool of a record with half fields: blocks of BLOCK entries,
    // each the 16-bit half words, then NCOL columns of T.
    static constexpr int NCOL = NMAIN - 1;  // main fields of T beside the half word
    static constexpr std::size_t BLOCK = 4096;
    static constexpr std::size_t BLOCK_BYTES = BLOCK * (sizeof(uint16_t) + NCOL * sizeof(T));
    static constexpr std::size_t NBLOCKS = (POOL_ENTRIES + 1 + BLOCK - 1) / BLOCK;

    static constexpr bool is_side(int f) { return ((SIDE >> (f - 1)) & 1u) != 0; }
    static constexpr bool is_half(int f) { return ((HALF >> (f - 1)) & 1u) != 0; }
    // The second half field, which shares the word of the first.
    static constexpr bool is_upper_half(int f) { return is_half(f) && (HALF & ((1u << (f - 1)) - 1u)) != 0; }
    // Main word of a field that is not a side field, from 0.
    static constexpr int place_of(int f) {
        if (is_upper_half(f)) return place_of(std::countr_zero(HALF) + 1);
        int p = 0;
        for (int g = 1; g < f; ++g) p += !is_side(g) && !is_upper_half(g) ? 1 : 0;
        return p;
    }
    // Field of the side record that holds side field f, or half field f
    // when its value is not a small whole number, from 1.
    static constexpr int side_place_of(int f) {
        int p = 1;
        for (int g = 1; g < f; ++g) p += is_side(g) || is_half(g) ? 1 : 0;
        return p;
    }
    // The main word of both half fields (the first's place).
    static constexpr int HALF_WORD = HALF != 0u ? place_of(std::countr_zero(HALF) + 1) : -1;
    struct NoSide {};
    // The side fields: a chunked record of their own, in chunks of 8 entries.
    using SideRecord = ChunkedFArray<T, E1, E2, E3, (NSTORE > 0 ? NSTORE : 1), 8>;

public:
    static constexpr int rank = 4;
    static constexpr int FIELDS = NMAIN;  // main words of an entry, as entry() lays them out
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
    // Records with half fields are written with set_entry.
    T* entry(int i1, int i2, int k) {
        static_assert(HALF == 0u, "entry() lays out plain fields only");
        check(i1, i2, k);
        return pool_ + entry_for_write(slot_of(i1, i2), k) * NMAIN;
    }
    // Entries 1..N of slot (I1, I2) for writing, each as entry() gives it,
    // one after another from the pointer returned (the run grows once).
    T* entries(int i1, int i2, int n) {
        static_assert(HALF == 0u, "entries() lays out plain fields only");
        check(i1, i2, n);
        return pool_ + run_for_write(slot_of(i1, i2), n) * NMAIN;
    }

    // Writes the fields of entry K of slot (I1, I2) that are not side fields,
    // V in field order (the half fields as plain values); the side fields
    // are left as they are.
    void set_entry(int i1, int i2, int k, const T* v) {
        check(i1, i2, k);
        const std::size_t slot = slot_of(i1, i2);
        const std::size_t e = entry_for_write(slot, k);
        uint32_t halves = 0;
        put_fields(e, v, halves, std::make_integer_sequence<int, E4>{});
        if constexpr (HALF != 0u) {
            half_word(e) = static_cast<uint16_t>(halves);
            if ((halves & 0xFFu) == ESCAPE || (halves >> 8) == ESCAPE) put_halves(slot, i1, i2, k, e, v);
        }
    }

    // Entries 1..N of slot (I1, I2) at once, the two half fields given as
    // their halves: HALVES(k) holds half_of each (the first field's in the
    // low 16 bits, neither ESCAPE), and REST(k) the NMAIN - 1 other fields
    // that are not side fields, in field order, entry after entry. The run
    // grows once; the side fields are left as they are.
    void set_entries_halves(int i1, int i2, int n, const uint32_t* halves, const T* rest) {
        static_assert(HALF != 0u, "a record with half fields");
        if (n < 1) return;
        check(i1, i2, n);
        const std::size_t first = run_for_write(slot_of(i1, i2), n);
        for (int e = 0; e < n; ++e, rest += NCOL) {
            const std::size_t at = first + static_cast<std::size_t>(e);
            half_word(at) = static_cast<uint16_t>((halves[e] & 0xFFFFu) | (halves[e] >> 16) << 8);
            for (int c = 0; c < NCOL; ++c) column(at, c) = rest[c];
        }
    }
    // The same from columns: HALVES(k) the word of both half fields (half_of
    // the first field in the low byte, of the second in the high byte,
    // neither ESCAPE) and COLS[c](k) the c-th other main field, in field
    // order; each column copied as a run of words.
    [[gnu::always_inline]] void set_entries_columns(int i1, int i2, int n, const uint16_t* halves,
                                                    const T* const* cols) {
        static_assert(HALF != 0u, "a record with half fields");
        if (n < 1) return;
        check(i1, i2, n);
        std::size_t at = run_for_write(slot_of(i1, i2), n);
        for (std::size_t done = 0, left = static_cast<std::size_t>(n); left > 0;) {
            // The part of the run within one block.
            const std::size_t piece = std::min(left, BLOCK - at % BLOCK);
            uint16_t* h = &half_word(at);
            for (std::size_t e = 0; e < piece; ++e) h[e] = halves[done + e];
            for (int c = 0; c < NCOL; ++c) {
                T* col = &column(at, c);
                for (std::size_t e = 0; e < piece; ++e) col[e] = cols[c][done + e];
            }
            at += piece, done += piece, left -= piece;
        }
    }
    // The half a half field holds for V: V itself when it is a whole number
    // from 0 to 254 (not a negative zero), else ESCAPE (the value is then
    // kept in the side record).
    static constexpr uint32_t ESCAPE = 0xFFu;
    static uint32_t half_of(T v) {
        if (!(v >= T{0} && v <= T{254}) || std::signbit(v)) return ESCAPE;
        const uint32_t h = static_cast<uint32_t>(v);
        return static_cast<T>(h) == v ? h : ESCAPE;
    }

    // The FIELDS main fields of entry K of slot (I1, I2), contiguous, for
    // reading: all zero beyond the slot's run. Valid until the next write.
    // Records with half fields are read by field.
    const T* entry_or_zero(int i1, int i2, int k) const {
        static_assert(HALF == 0u, "entry_or_zero() lays out plain fields only");
        check(i1, i2, k);
        const Run& r = runs_[slot_of(i1, i2)];
        const std::size_t at = k <= r.length ? static_cast<std::size_t>(r.start) + static_cast<std::size_t>(k - 1) : 0;
        return pool_ + at * NMAIN;
    }
    // Entries 1..N of slot (I1, I2) as entry_or_zero gives each, one after
    // another from the pointer returned, when the slot's run holds all N;
    // else nullptr. Valid until the next write.
    const T* run_or_null(int i1, int i2, int n) const {
        static_assert(HALF == 0u, "run_or_null() lays out plain fields only");
        check(i1, i2, n);
        const Run& r = runs_[slot_of(i1, i2)];
        return n <= r.length ? pool_ + static_cast<std::size_t>(r.start) * NMAIN : nullptr;
    }

    // Sets the side fields of entry K of slot (I1, I2) to zero, writing only
    // where the slot holds side chunks.
    void clear_side(int i1, int i2, int k) {
        if constexpr (NSIDE > 0) {
            check(i1, i2, k);
            if (has_side(slot_of(i1, i2))) zero_side(i1, i2, k);
        } else {
            (void)i1, (void)i2, (void)k;
        }
    }

    // clear_side for entries 1..N of slot (I1, I2).
    void clear_side_entries(int i1, int i2, int n) {
        if constexpr (NSIDE > 0) {
            if (n < 1) return;
            check(i1, i2, n);
            if (!has_side(slot_of(i1, i2))) return;
            for (int k = 1; k <= n; ++k) zero_side(i1, i2, k);
        } else {
            (void)i1, (void)i2, (void)n;
        }
    }

    // Sets every field of every entry of slot (I1, I2) to zero; only the
    // slot's run (and its side chunks) are written.
    void clear_slot(int i1, int i2) {
        check(i1, i2, 1);
        const std::size_t slot = slot_of(i1, i2);
        const Run& r = runs_[slot];
        if (r.length > 0) zero(static_cast<std::size_t>(r.start), static_cast<std::size_t>(r.length));
        if constexpr (NSTORE > 0)
            if (has_side(slot)) side_.clear_slot(i1, i2);
    }
    // Sets every element to zero, writing only the runs in use.
    void clear() {
        if (end_ > 0) zero(1, static_cast<std::size_t>(end_));
        if constexpr (NSTORE > 0) side_.clear();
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
    static_assert(E3 <= INT16_MAX, "a slot's run length and room fit the 16 bits of a Run");

    static constexpr void check(int i1, int i2, int k) {
        QM_INDEX_CHECK(i1 >= 1 && i1 <= E1);
        QM_INDEX_CHECK(i2 >= 1 && i2 <= E2);
        QM_INDEX_CHECK(k >= 1 && k <= E3);
        (void)i1, (void)i2, (void)k;
    }
    static constexpr std::size_t slot_of(int i1, int i2) {
        return static_cast<std::size_t>(i1 - 1) * E2 + static_cast<std::size_t>(i2 - 1);
    }

    // Entries 1..N of SLOT, the run grown to N: the pool entry of its first.
    std::size_t run_for_write(std::size_t slot, int n) {
        return entry_for_write(slot, n) - static_cast<std::size_t>(n - 1);
    }
    // The pool entry of entry K of SLOT, the run grown to K.
    std::size_t entry_for_write(std::size_t slot, int k) {
        Run& r = runs_[slot];
        if (k > r.length) grow(slot, k);
        return static_cast<std::size_t>(r.start) + static_cast<std::size_t>(k - 1);
    }
    // Main word W (from 0, as place_of) of pool entry E; for a record with
    // half fields, the words beside the half word (column(E, C), C from 0)
    // and the half word.
    T& word(std::size_t e, int w) {
        if constexpr (HALF != 0u)
            return column(e, w < HALF_WORD ? w : w - 1);
        else
            return pool_[e * NMAIN + static_cast<std::size_t>(w)];
    }
    const T& word(std::size_t e, int w) const { return const_cast<PackedFArray&>(*this).word(e, w); }
    T& column(std::size_t e, int c) {
        unsigned char* b = blocks_ + e / BLOCK * BLOCK_BYTES + BLOCK * sizeof(uint16_t) + c * BLOCK * sizeof(T);
        return reinterpret_cast<T*>(b)[e % BLOCK];
    }
    uint16_t& half_word(std::size_t e) { return reinterpret_cast<uint16_t*>(blocks_ + e / BLOCK * BLOCK_BYTES)[e % BLOCK]; }
    uint16_t half_word(std::size_t e) const { return const_cast<PackedFArray&>(*this).half_word(e); }
    // Entry FROM's main words copied to entry TO.
    void copy_entry(std::size_t from, std::size_t to) {
        if constexpr (HALF != 0u) half_word(to) = half_word(from);
        for (int w = 0; w < NMAIN; ++w)
            if (HALF == 0u || w != HALF_WORD) word(to, w) = word(from, w);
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
            if constexpr (HALF != 0u) {
                for (int e = 0; e < r.length; ++e)
                    copy_entry(static_cast<std::size_t>(from + e), static_cast<std::size_t>(r.start + e));
            } else {
                std::memcpy(pool_ + static_cast<std::size_t>(r.start) * NMAIN, pool_ + static_cast<std::size_t>(from) * NMAIN,
                            sizeof(T) * NMAIN * static_cast<std::size_t>(r.length));
            }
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

    // The side fields of entry K of slot (I1, I2) set to zero (the half
    // fields kept there stay).
    void zero_side(int i1, int i2, int k) {
        for (int f = 1; f <= E4; ++f)
            if (is_side(f)) side_(i1, i2, k, side_place_of(f)) = T{};
    }
    T read_side(std::size_t slot, int i1, int i2, int k, int f) const {
        return has_side(slot) ? static_cast<const SideRecord&>(side_)(i1, i2, k, side_place_of(f)) : T{};
    }
    T read(int i1, int i2, int k, int f) const {
        const std::size_t slot = slot_of(i1, i2);
        if constexpr (NSIDE > 0)
            if (is_side(f)) return read_side(slot, i1, i2, k, f);
        const Run& r = runs_[slot];
        if (k > r.length) return T{};
        const std::size_t e = static_cast<std::size_t>(r.start) + static_cast<std::size_t>(k - 1);
        if constexpr (HALF != 0u) {
            if (is_half(f)) {
                const uint32_t h = (static_cast<uint32_t>(half_word(e)) >> (is_upper_half(f) ? 8 : 0)) & 0xFFu;
                return h != ESCAPE ? static_cast<T>(h) : read_side(slot, i1, i2, k, f);
            }
        }
        return word(e, place_of(f));
    }
    void write(int i1, int i2, int k, int f, T v) {
        const std::size_t slot = slot_of(i1, i2);
        if constexpr (NSIDE > 0) {
            if (is_side(f)) {
                if (!has_side(slot) && is_zero_bits(v)) return;
                mark_side(slot);
                side_(i1, i2, k, side_place_of(f)) = v;
                return;
            }
        }
        // A zero beyond the run changes nothing.
        if (k > runs_[slot].length && is_zero_bits(v)) return;
        const std::size_t e = entry_for_write(slot, k);
        if constexpr (HALF != 0u) {
            if (is_half(f)) {
                put_half(slot, i1, i2, k, f, e, v);
                return;
            }
        }
        word(e, place_of(f)) = v;
    }
    // Place of field f among the fields that are not side fields, from 0:
    // where set_entry finds its value.
    static constexpr int input_of(int f) {
        int p = 0;
        for (int g = 1; g < f; ++g) p += is_side(g) ? 0 : 1;
        return p;
    }
    // Field F + 1 of set_entry's values V into pool entry E, a half field
    // into HALVES; each field's kind is known when compiled.
    template <int... F>
    void put_fields(std::size_t e, const T* v, uint32_t& halves, std::integer_sequence<int, F...>) {
        (put_field<F + 1>(e, v, halves), ...);
    }
    template <int f>
    void put_field(std::size_t e, const T* v, uint32_t& halves) {
        if constexpr (is_side(f)) {
            return;
        } else if constexpr (is_half(f)) {
            halves |= half_of(v[input_of(f)]) << (is_upper_half(f) ? 8 : 0);
        } else {
            word(e, place_of(f)) = v[input_of(f)];
        }
    }
    // The half fields of set_entry's values V into pool entry E, one of
    // them no small whole number (so kept in the side record): apart from
    // set_entry, which stays small.
    [[gnu::noinline]] void put_halves(std::size_t slot, int i1, int i2, int k, std::size_t e, const T* v) {
        for (int f = 1; f <= E4; ++f)
            if (is_half(f)) put_half(slot, i1, i2, k, f, e, v[input_of(f)]);
    }
    // Half field f of pool entry E (slot SLOT) set to V: in its byte of the
    // half word when V is a whole number from 0 to 254 (not a negative
    // zero), else in the side record.
    void put_half(std::size_t slot, int i1, int i2, int k, int f, std::size_t e, T v) {
        const uint32_t h = half_of(v);
        const bool small = h != ESCAPE;
        const int shift = is_upper_half(f) ? 8 : 0;
        uint16_t& w = half_word(e);
        w = static_cast<uint16_t>((w & ~(0xFFu << shift)) | (h << shift));
        if (!small) {
            mark_side(slot);
            side_(i1, i2, k, side_place_of(f)) = v;
        }
    }
    void zero(std::size_t first, std::size_t n) {
        if constexpr (HALF != 0u) {
            for (std::size_t e = first; e < first + n; ++e) {
                half_word(e) = 0;
                for (int c = 0; c < NCOL; ++c) column(e, c) = T{};
            }
        } else {
            T* p = pool_ + first * NMAIN;
            for (std::size_t e = 0; e < n * NMAIN; ++e) p[e] = T{};
        }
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
    // The pool of entries in field order, or the columned one of a record
    // with half fields.
    alignas(64) T pool_[HALF != 0u ? 1 : (POOL_ENTRIES + 1) * NMAIN] = {};
    alignas(64) unsigned char blocks_[HALF != 0u ? NBLOCKS * BLOCK_BYTES : 1] = {};
    [[no_unique_address]] std::conditional_t<(NSTORE > 0), SideRecord, NoSide> side_;
    uint64_t side_slots_[NSTORE > 0 ? (SLOTS + 63) / 64 : 1] = {};
};

}  // namespace qm
