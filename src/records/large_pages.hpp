// Large-page advice for the static records that fill from their start (the
// bond and angle pools, the polyhedron record): on Linux with transparent
// large pages in "madvise" mode, CALC BONDS 0.01-3.0 on a store of 500
// blocks of 200 atoms takes 0.21 s of CPU with the advice against 0.36 s
// without (system part 0.04 s against 0.12 s: fewer page faults; the rest
// fewer TLB misses). Where the system has no such advice nothing changes.
#pragma once
#include <cstddef>

namespace qm {

// The large page of x86-64 and arm64.
constexpr std::size_t LARGE_PAGE = std::size_t{2} << 20;
// Asks the system to back the whole large pages inside the N bytes at P with
// large pages when they are first touched. Meant for storage filled from its
// start in order, so that at most one large page beyond the filled part is
// resident.
void advise_large_pages(void* p, std::size_t n);
// The same for the N bytes at P less their first large page, which stays in
// small pages: storage that fills from its start stays small for a small
// store and takes large pages beyond it. Nothing when N is below two large
// pages.
void advise_beyond_first(void* p, std::size_t n);

}  // namespace qm
