// Copies that keep untouched pages untouched (see page_copy.hpp).
#include "common/page_copy.hpp"

#include <cstdint>
#include <cstring>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace qm {

namespace {

constexpr std::uintptr_t PAGE = 4096;  // the smallest page of the machines served

// Bytes from P to the next page boundary, at most N.
std::size_t to_page_end(const void* p, std::size_t n) {
    const std::size_t left = static_cast<std::size_t>(PAGE - reinterpret_cast<std::uintptr_t>(p) % PAGE);
    return left < n ? left : n;
}

}  // namespace

bool all_zero(const void* p, std::size_t n) {
    const unsigned char* c = static_cast<const unsigned char*>(p);
    std::size_t i = 0;
    // Eight bytes at a time, in blocks of four words the compiler vectorises.
    for (; i + 32 <= n; i += 32) {
        uint64_t w[4];
        std::memcpy(w, c + i, 32);
        if ((w[0] | w[1] | w[2] | w[3]) != 0) return false;
    }
    for (; i < n; ++i)
        if (c[i] != 0) return false;
    return true;
}

void copy_sparse(void* dst, const void* src, std::size_t n) {
    unsigned char* d = static_cast<unsigned char*>(dst);
    const unsigned char* s = static_cast<const unsigned char*>(src);
    while (n > 0) {
        const std::size_t k = to_page_end(d, n);
        if (!all_zero(s, k) || !all_zero(d, k)) std::memcpy(d, s, k);
        d += k;
        s += k;
        n -= k;
    }
}

void zero_sparse(void* dst, std::size_t n) {
    unsigned char* d = static_cast<unsigned char*>(dst);
    while (n > 0) {
        const std::size_t k = to_page_end(d, n);
        if (!all_zero(d, k)) std::memset(d, 0, k);
        d += k;
        n -= k;
    }
}

void advise_large_pages(void* p, std::size_t n) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr std::uintptr_t LARGE = LARGE_PAGE;
    const std::uintptr_t start = (reinterpret_cast<std::uintptr_t>(p) + LARGE - 1) / LARGE * LARGE;
    const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(p) + n) / LARGE * LARGE;
    if (end > start) (void)madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
#else
    (void)p;
    (void)n;
#endif
}

void advise_beyond_first(void* p, std::size_t n) {
    if (n > 2 * LARGE_PAGE) advise_large_pages(static_cast<unsigned char*>(p) + LARGE_PAGE, n - LARGE_PAGE);
}

}  // namespace qm
