// Copies into the static records that keep untouched pages untouched: the
// records cost resident memory only where a routine writes them, so a stretch
// of zero bytes is written only where the destination does not hold zeros
// already (reading a page never written costs no memory of its own).
#pragma once
#include <cstddef>

namespace qm {

// True when the N bytes at P are all zero.
bool all_zero(const void* p, std::size_t n);
// DST = SRC for N bytes (the two do not overlap). Each page of DST whose
// part of SRC is all zero is written only when it holds a nonzero byte.
void copy_sparse(void* dst, const void* src, std::size_t n);
// DST = N zero bytes, each page written only when it holds a nonzero byte.
void zero_sparse(void* dst, std::size_t n);
// The large page of x86-64 and arm64.
constexpr std::size_t LARGE_PAGE = std::size_t{2} << 20;
// Asks the system to back the whole large pages inside the N bytes at P with
// large pages when they are first touched. Meant for storage filled from its
// start in order, so that at most one large page beyond the filled part is
// resident; where the system has no such advice nothing changes.
void advise_large_pages(void* p, std::size_t n);
// The same for the N bytes at P less their first large page, which stays in
// small pages: storage that fills from its start stays small for a small
// store and takes large pages beyond it. Nothing when N is below two large
// pages.
void advise_beyond_first(void* p, std::size_t n);

}  // namespace qm
