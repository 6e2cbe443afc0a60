// The shared block listings: the block list with the reference block, the
// reference block alone, the cell table and the atom names of every block.
// All walk the blocks in display order (block IPOINT(i), i = 1..NBLOCK) and
// write through WRITE_OUT (console and user log).
// Reads: NBLOCK, IPOINT, IREF, IUSE, BLOCKNAME, DCONDITIONS, DCELL, DNATOM,
// DATOM_NAME, DATOM_USE. Writes nothing in the records.
#pragma once
#include <cstdint>
#include <string>

namespace qm {

// Two empty lines, the heading, one line per block (number, first ten
// characters of the name, temperature, pressure, use flag), then SHOW_REF.
void SHOW_NAMES();
// "CURRENT REFERENCE DATA BLOCK IS:" and the line of block IREF, framed by
// empty lines; "  NONE: NO DATA BLOCKS STORED" instead of the line when IREF
// is not a stored block (an empty store).
void SHOW_REF();
// Two empty lines, the heading and one line per block with its cell and
// volume.
void SHOW_CELL();
// The atom names of every block, deleted atom numbers marked with "*",
// eight or ten names to a line, framed by empty lines.
void SHOW_ATOMS();

// The start of a block line: (I3,": ",A10,1X,F6.1,1X,F7.3) with the block's
// number, name, temperature and pressure.
std::string block_line_start(int32_t block);

}  // namespace qm
