// The SYMM command: the options of the "SYMMETRY>" sub-dialogue (RUN_SYMM,
// in commands/commands.hpp): CHECK (equivalent atoms under a typed space
// group), ADD (impose that group) and APPLY (expand every block to the full
// cell in P 1); the records CHECK leaves for ADD.
// Reads: STRINGIN, IFLOW, IOPTION, NBLOCK, IPOINT, IUSE, IREF, DCELL,
// DCONDITIONS, DNATOM, DATOM_*, the stored symmetry, STORE_SERIAL.
// Writes: IFLOW, IOPTION; CHECK the working cell, symmetry and bond-search
// tables and the records below; ADD and APPLY the atoms, symmetry and symbol
// of the blocks, their bond, angle and polyhedron counts, DATOM_USE and
// STORE_SERIAL. Every line goes through WRITE_OUT (console and user log).
#pragma once
#include <cstdint>

#include "common/elements.hpp"
#include "records/records.hpp"

namespace qm {

// ---- CHECKSYM_EQUIV and CHECKSYM_AVEPOS: what CHECK leaves for ADD ----------
// IEQUIV(B,I): 0 when atom I of block B represents its group (or stands
// alone); J < I when CHECK found it equivalent to representative J.
extern FArray<int32_t, MAXBLOCK, MAXATOM> IEQUIV;
// The first 20 characters of the last answer to the symbol question, lower
// case; zero bytes before the first.
extern Text20 CHECK_SPG;
// AVEPOS(B,I,1..3): mean fractional position of representative I and the
// nearest matching images of its equivalents (its own position when alone).
extern FArray<float, MAXBLOCK, MAXATOM, 3> AVEPOS;

// The last check that ran to its end: its symbol (lower case), the blocks
// it processed (1) and STORE_SERIAL at the time. ADD imposes that symbol on
// those blocks and only while no command has renumbered atoms since.
struct CheckRun {
    bool done;                                  // a check ran and nothing has used it up
    int32_t serial;                             // STORE_SERIAL when it ran
    Text20 symbol;                              // the group it tested, lower case
    FArray<int32_t, MAXBLOCK> processed;        // 1: block B was checked
};
extern CheckRun LAST_CHECK;

// Two atoms of one element that fall on one site (at one place, lattice
// vectors apart, or through an operation of the group) are one atom that
// the file lists twice when their occupancies sum to more than 1, and two
// species that share the site (Fe2+ 0.6 and Fe3+ 0.4) when they sum to at
// most 1. Sums up to 1 + OCC_SUM_SLACK count as 1: occupancies written to
// three decimals (0.667 and 0.334) pass 1 by a unit of their last place.
constexpr float OCC_SUM_SLACK = 0.005f;

// True when atoms I and J of block B are of one element with occupancies
// that sum to more than 1: at one site they are one atom listed twice.
inline bool listed_twice_if_one_site(int32_t B, int32_t I, int32_t J) {
    return element_of(DATOM_TYPE(B, I)) == element_of(DATOM_TYPE(B, J)) && DATOM_OCC(B, I, 1) + DATOM_OCC(B, J, 1) > 1.0f + OCC_SUM_SLACK;
}

// One step of the CHECK dialogue (IOPTION 1): heading and symbol question,
// symbol answer, tolerance answer and the check with its report.
void RUN_CHECKSYM(int32_t& IERR);
// One step of the ADD dialogue (IOPTION 2 while it waits).
void RUN_ADDSYM(int32_t& IERR);
// Expands every block to its full cell in P 1 (each image named after its
// atom, every name of a block unique) and lists the coordinates.
void RUN_APPLYSYM(int32_t& IERR);

// ADD on every block in use that the last check processed: keeps the
// representatives in their order (ADDSYM_AVE_ATOMS moves each to its
// average position first) and stores the tested group and symbol.
void ADDSYM_FIRST_ATOMS();
void ADDSYM_AVE_ATOMS();

// Puts CHECK and ADD back at their first step (an empty line leaves SYMM).
void SYMM_DIALOGUE_RESTART();
// Puts ADD alone back at its first step.
void ADDSYM_RESTART();

}  // namespace qm
