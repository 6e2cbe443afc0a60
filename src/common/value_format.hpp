// The value(esd) text of a measured value and its standard uncertainty, as
// the CIF writer and the value tables print it: [1.2346(3)], [  298(2)],
// [2.00000]. Every step is single precision, one operation at a time.
// Reads and writes no shared record; the callers' values are never changed.
#pragma once
#include <cstdint>
#include <string>

namespace qm {

// OUTSTRING = the value(esd) text of VAL and SIG, left-aligned and padded to
// 20 characters. An esd above 0.9 gives whole numbers, the value rounded to
// the nearest and the esd rounded up ([  723(2)]); any smaller esd above 0
// the value to the esd's last decimal with the esd (one digit, two when the
// first is 1) rounded up in parentheses ([5.202432(7)]); no esd (0) the
// value alone, as a whole number when it has no fraction in its first four
// decimals, else with 5 decimals, of which those beyond the digits the value
// holds (its shortest decimal, at most 7 significant digits) are zeros
// ([1362.09000], not the float's 1362.08997); a value that rounds to zero
// is shown without a minus sign. A
// NaN or infinite value gives "?"; a text that would not fit the 20
// characters gives the value alone in E form. An esd that is not finite
// counts as none.
void FORMAT_VALUE(float VAL, float SIG, std::string& OUTSTRING);
// The same text as a result (20 characters).
std::string format_value(float VAL, float SIG);

// For SIG below 1: NDEC = decimals of the esd, ISIG = the esd in units of
// that decimal (rounded up, but a scaled esd within a relative 1E-6 of a
// whole number, or of 1.9, counts as that number: 0.004 gives 4, 0.0019
// gives 19), NDIG = its digit count (1 or 2), and SIG
// becomes ISIG / 10^NDEC. For SIG of 1 or more only NDEC = 0 and NDIG = 1.
// A SIG that is not above 0 (or NaN) gives NDEC = 0, ISIG = 0, NDIG = 1 and
// stays as it is.
void ROUND_SIGMA(float& SIG, int32_t& NDEC, int32_t& ISIG, int32_t& NDIG);
// VAL = VAL rounded to NDEC decimals (halves away from zero).
void ROUND_VALUE(float& VAL, int32_t NDEC);

}  // namespace qm
