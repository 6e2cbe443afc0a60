// Large-page advice (see large_pages.hpp).
#include "records/large_pages.hpp"

#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace qm {

void advise_large_pages(void* p, std::size_t n) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr std::uintptr_t LARGE = LARGE_PAGE;
    // Rounds the start up and the end down to large-page boundaries, so only whole large pages are
    // advised: P at 1 MiB with N of 5 MiB gives 2 MiB to 6 MiB.
    const std::uintptr_t start = (reinterpret_cast<std::uintptr_t>(p) + LARGE - 1) / LARGE * LARGE;
    const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(p) + n) / LARGE * LARGE;
    // Fewer than one whole large page inside leaves nothing to advise.
    if (end > start) (void)madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
#else
    (void)p;
    (void)n;
#endif
}

void advise_beyond_first(void* p, std::size_t n) {
    // Skips the first large page, so a small store stays in small pages.
    if (n > 2 * LARGE_PAGE) advise_large_pages(static_cast<unsigned char*>(p) + LARGE_PAGE, n - LARGE_PAGE);
}

}  // namespace qm
