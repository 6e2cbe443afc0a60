// The two readings behind GETVALUE (cif_numbers.cpp), declared apart so that
// tests can hold one against the other: the one-pass reader of the usual
// numbers and the general reading of every form.
#pragma once
#include <cstdint>
#include <string_view>

namespace qm {

// The usual numeric item (an optional minus, at most 7 digits with at most
// one point, an optional esd of 1 to 9 digits in brackets, within the first
// 20 columns, then blanks to the end of the text): true with VAL and SIG set;
// false, VAL and SIG untouched, for any other text.
bool cif_value_fast(std::string_view STRING, float& VAL, float& SIG);
// The general reading of GETVALUE, as it reads a text the fast reading does
// not take: VAL, SIG and IFLAG as GETVALUE gives them.
void cif_value_general(std::string_view STRING, float& VAL, float& SIG, int32_t& IFLAG);

}  // namespace qm
