// The CIF phase reader: the next data block of the loaded CIF into the
// one-phase buffer (atoms, anisotropic displacements, cell, bonds, angles,
// symmetry, ambient conditions), and the cell volume of six cell constants.
// Every item reader searches the whole block in hand, so items may stand in
// any order within a block.
// Reads: the line image (cif_scanner.hpp), CURRENT_DATA_BLOCK.
// Writes: NATOM, ATOM_* , UNITCELL, CONDITIONS, CURRENT_DATA_BLOCK; through
// the bond, angle and symmetry readers also NBONDS, BONDS, NANGLES, ANGLES,
// SPGP_SYMBOL and the working symmetry tables.
#pragma once
#include <cstdint>

#include "ciflib/cif_scanner.hpp"

namespace qm {

// Clears the buffer and reads the next block into it. IERR: 2 no further
// block (buffer empty); 5 the block has no atom-site loop with label and x, y,
// z (nothing else read); 10, 13, 14 atom-loop limits, 11, 12, 13, 14 bond and
// angle-loop limits, 16 operator-list limits (the block is not complete);
// otherwise the code the block ended on: 2 the last block of the file, 4
// another block follows, 3 a read fault within the block.
void READ_ONEPHASE_CIF(int32_t& IERR);

// V = a b c sqrt(1 + 2 cos(al) cos(be) cos(ga) - cos2(al) - cos2(be) - cos2(ga))
// of CELL6 (a, b, c, alpha, beta, gamma), single precision; IFLAG 0 for angles
// in degrees, any other value for radians.
float GETCELLVOL(const float CELL6[6], int32_t IFLAG);

// The atom-site loop (label, x, y, z, with type symbol, occupancy, Uiso and
// Biso when present) and then the anisotropic loop wherever it stands in the
// block. IERR 5 no atom-site loop; 10, 13, 14 limits; else the code on which
// the atom rows ended (0, 2, 4, 3).
void READ_ATOMS_CIF(int32_t& IERR);
// Header of the atom-site loop: ISEQ slots 1-3 x, y, z, 4 label, 5 type
// symbol, 6 occupancy, 7 Uiso, 8 Biso; ILOOP its header lines. IERR as
// READ_LOOP_HEADER_CIF.
void READ_ATOMLOOP_HEADER_CIF(CifLoopMap& ISEQ, int32_t& ILOOP, int32_t& IERR);
// The atom rows that follow the header into NATOM and ATOM_*. A row whose
// x, y or z is unknown or unreadable is not stored; one WARNING names the
// rows left out. IERR 10 at a 201st row with a position (200 kept), 14, or
// the code the rows ended on (0, 2, 4, 3).
void READ_ATOM_POSITIONS_CIF(const CifLoopMap& ISEQ, int32_t ILOOP, int32_t& IERR);
// Header of the anisotropic loop: slots 1-6 U11 U22 U33 U12 U13 U23, 7 label.
void READ_UIJ_HEADER_CIF(CifLoopMap& ISEQ, int32_t& ILOOP, int32_t& IERR);
// The Uij rows into ATOM_B: each row to the atom of its label; when labels
// repeat or differ from the atom sites', a loop that lists every atom in the
// atom-site order fills them in that order.
void READ_UIJ_CIF(const CifLoopMap& ISEQ, int32_t ILOOP, int32_t& IERR);
// Cell lengths, angles and volume with esds into UNITCELL. IERR the code on
// which the block ended (2, 4, 3).
void READ_CELL_CIF(int32_t& IERR);
// True when the file stated cell value SLOT (1-7, as UNITCELL) of the block
// that READ_CELL_CIF read last, in a form that reads.
bool cif_cell_given(int SLOT);
// Temperature (default 298 K) and pressure in kPa (default 0) into
// CONDITIONS slots 1 and 2. The temperature is _diffrn_ambient_temperature,
// or _cell_measurement_temperature when the block gives no value of the
// first; in C it is turned into kelvin, and one below 0 K is not stored (0,
// with a WARNING). The pressure is _diffrn_ambient_pressure, or
// _cell_measurement_pressure when the block gives no value of the first,
// each with its esd. IERR the code on which the block ended.
void READ_CONDITIONS_CIF(int32_t& IERR);

}  // namespace qm
