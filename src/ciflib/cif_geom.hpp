// The bond and angle loops of a CIF block (_geom_bond, _geom_angle) into the
// bond and angle lists of the one-phase buffer. Atoms are found by label;
// symmetry codes of the listed atoms are not read.
// Reads: the line image (cif_scanner.hpp), NATOM, ATOM_NAME.
// Writes: NBONDS, BONDS fields 1-3, NANGLES, ANGLES fields 1-4; WARNING for
// bonds and angles beyond the limits, for rows cut short and for rows that
// name no atom of the block.
#pragma once
#include <cstdint>

#include "ciflib/cif_scanner.hpp"

namespace qm {

// The bond loop: each row adds a bond to the atom of its first label, with
// the atom of the second label as partner; rows are read as a stream of
// values (cif_rows.hpp). IERR 5 no bond loop (with both labels and the
// distance), 13 a header beyond 20 lines, else the code the rows ended on.
// Bonds beyond 15 on one atom are passed over with one WARNING for that atom
// (the first 15 are kept).
void READ_BONDS_CIF(int32_t& IERR);
// Header of the bond loop: slots 1, 2 the labels, 3 the distance; ILOOP its lines.
void READ_BONDLOOP_HEADER_CIF(CifLoopMap& ISEQ, int32_t& ILOOP, int32_t& IERR);
// The bond rows that follow the header. A row whose labels do not both name
// atoms of the block is skipped (one WARNING for the loop names the first
// such label and counts the rows); a row without a readable distance is
// passed over.
void READ_BOND_VALUES_CIF(const CifLoopMap& ISEQ, int32_t ILOOP, int32_t& IERR);

// The angle loop: each row adds an angle to its central atom (the second
// label), the first and third labels its outer atoms; rows are read as a
// stream of values, and a line that holds a ';' ends them. IERR 5 no angle
// loop (with three labels and the angle), 13, else the code the rows ended on
// (0, 2, 4, 3). Angles beyond 112 on one central atom are passed over with one
// WARNING for that atom (the first 112 are kept).
void READ_ANGLES_CIF(int32_t& IERR);
// Header of the angle loop: slots 1-3 the labels, 4 the angle value; ILOOP its lines.
void READ_ANGLE_LOOP_HEADER_CIF(CifLoopMap& ISEQ, int32_t& ILOOP, int32_t& IERR);
// The angle rows that follow the header. A row whose labels do not all name
// atoms is skipped (one WARNING for the loop, as for the bonds); a row
// without a readable angle is passed over.
void READ_ANGLE_VALUES_CIF(const CifLoopMap& ISEQ, int32_t ILOOP, int32_t& IERR);

}  // namespace qm
