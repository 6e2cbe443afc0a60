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

}  // namespace qm
