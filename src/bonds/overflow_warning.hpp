// The one summary warning of a command whose atoms had more bonds in the
// window than were kept (overflow_warning.cpp): atoms are counted as they
// overflow, and the warning names how many, in how many blocks, and the
// first. Reads nothing of the records but the cell and the bond window
// (WINDOW_BEYOND_SHIFTS); writes one WARNING (console and user log).
#pragma once
#include <cstdint>
#include <string>

namespace qm {

// The atoms of one command that overflowed, in the order they were counted.
struct Overflow {
    int32_t atoms = 0;        // atoms counted
    int32_t blocks = 0;       // blocks among them
    int32_t last_block = 0;   // block and atom counted last (0: none)
    int32_t last_atom = 0;
    int32_t first_block = 0;  // block and name of the first atom counted
    std::string first_atom;
};

// Counts atom I of block IB (named NAME) once: a repeat of the atom counted
// last is not counted again.
void count_overflow(Overflow& o, int32_t ib, int32_t i, const std::string& name);

// The warning " n ATOMS IN m DATA BLOCKS HAD MORE THAN LIMIT WHAT IN THE
// WINDOW, THE FIRST ATOM name IN DATA BLOCK b: THE NEAREST KEEP KEPT" (ATOM
// and BLOCK for a count of 1); nothing when no atom was counted.
void warn_overflow(const Overflow& o, int32_t limit, const char* what, int32_t keep);

// The blocks of one command whose bond window reaches beyond the cell shifts
// searched (MAXSHIFT), in the order they were counted.
struct ShiftLimit {
    int32_t blocks = 0;       // blocks counted
    int32_t first_block = 0;  // the first of them
};
void count_shift_limit(ShiftLimit& s, int32_t ib);
// True when the bond window BONDMAX reaches, in the stored cell of block IB,
// beyond the cell shifts the searches take.
bool WINDOW_BEYOND_SHIFTS(int32_t ib);
// The warning " THE BOND WINDOW REACHES BEYOND n CELLS ALONG AN AXIS IN m
// DATA BLOCKS, THE FIRST DATA BLOCK b: IMAGES FARTHER OUT ARE NOT SEARCHED"
// (BLOCK for a count of 1); nothing when no block was counted.
void warn_shift_limit(const ShiftLimit& s);

}  // namespace qm
