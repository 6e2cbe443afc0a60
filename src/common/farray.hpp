// Fixed-size arrays indexed from 1, row-major with the first index slowest,
// so that everything of one block is contiguous. Objects of these types are
// meant to be namespace-scope statics: zero at start, never copied.
// The index check is an assert, kept only in the sanitizer build.
#pragma once
#include <cassert>
#include <cstddef>
#include <cstring>

#if defined(QM_CHECK_INDEX)
#define QM_INDEX_CHECK(cond) assert(cond)
#else
#define QM_INDEX_CHECK(cond) ((void)0)
#endif

namespace qm {

template <typename T, int... E>
class FArray {
    static_assert(sizeof...(E) >= 1, "at least one extent");
    static constexpr int ext_[] = {E...};
    static constexpr std::size_t size_ = (static_cast<std::size_t>(E) * ...);

public:
    static constexpr int rank = sizeof...(E);
    static constexpr std::size_t size() { return size_; }
    static constexpr int extent(int dim) { return ext_[dim - 1]; }

    template <typename... I>
    T& operator()(I... idx) {
        static_assert(sizeof...(I) == sizeof...(E), "one index per extent");
        return data_[offset(static_cast<int>(idx)...)];
    }
    template <typename... I>
    const T& operator()(I... idx) const {
        static_assert(sizeof...(I) == sizeof...(E), "one index per extent");
        return data_[offset(static_cast<int>(idx)...)];
    }

    T* data() { return data_; }
    const T* data() const { return data_; }
    // Sets every element to zero (value-initialised).
    void clear() { for (std::size_t k = 0; k < size_; ++k) data_[k] = T{}; }

private:
    template <typename... I>
    static constexpr std::size_t offset(I... idx) {
        const int ix[] = {idx...};
        std::size_t off = 0;
        for (int d = 0; d < rank; ++d) {
            QM_INDEX_CHECK(ix[d] >= 1 && ix[d] <= ext_[d]);
            off = off * static_cast<std::size_t>(ext_[d]) + static_cast<std::size_t>(ix[d] - 1);
        }
        return off;
    }
    T data_[size_] = {};
};

}  // namespace qm
