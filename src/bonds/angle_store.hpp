// The angles between the stored bonds of one atom, which CALC BONDS and
// CALC POLY share (angle_store.cpp): each pair of bonds in entry order, the
// angle by the law of cosines in single precision, measured again in doubles
// near 0 and 180 degrees, with the edge between the two ligands.
// Reads: DNBONDS, DBONDS, DCELL (ANGLE_CALCS).
// Writes: DNANGLES, DANGLES of the atom.
#pragma once
#include <cstdint>

#include "geometry/working_cell.hpp"

namespace qm {

// The metric form of a cell in doubles, G(j,k) the scalar product of axes j
// and k (A^2), for the angles near 0 and 180 degrees.
struct ExactForm {
    double g[3][3];
};
// The form of the working cell whose lengths LENGTH measures.
ExactForm form_of(const RealCellLength& length);
// The form of the stored cell of block IB.
ExactForm form_of_block(int32_t ib);

// Angles (field 3) and edges (field 5, fields 4 and 6 zero) between the
// stored bonds of atom I of block IB, pairs in entry order, with the filters
// of CALC BONDS; DNANGLES(IB, I) the number stored.
void ANGLE_CALCS(int32_t IB, int32_t I);
// The same for atom I of block IB, whose cell is in the working tables: the
// edges measured with LENGTH, the angles near a line in FORM (form_of(LENGTH)).
void WORKING_CELL_ANGLES(int32_t ib, int32_t i, const RealCellLength& length, const ExactForm& form);
// The same records, bit for bit, by passes over all pairs: the plain form
// that WORKING_CELL_ANGLES is tested against.
void WORKING_CELL_ANGLES_PLAIN(int32_t ib, int32_t i, const RealCellLength& length, const ExactForm& form);
// WORKING_CELL_ANGLES in the form it takes on a processor without AVX
// (WHICH 0), with AVX (1) or with AVX2 (2), for the tests; false when that
// form is not there (not an x86-64, or not that processor), and nothing is
// written.
bool WORKING_CELL_ANGLES_FORM(int32_t ib, int32_t i, const RealCellLength& length, const ExactForm& form, int which);

}  // namespace qm
