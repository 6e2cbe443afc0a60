// Storage of the shared records (see records.hpp). Zero-initialised statics:
// the large ones cost resident memory only where a command touches them.
#include "records/records.hpp"

#include "records/flow.hpp"

namespace qm {

int32_t NBLOCK;
FArray<int32_t, MAXBLOCK> IUSE;
FArray<float, MAXBLOCK, 5, 2> DCONDITIONS;
FArray<Text80, MAXBLOCK> BLOCKNAME;
FArray<float, MAXBLOCK, 7, 2> DCELL;
FArray<float, MAXBLOCK, 7> RCELL;
FArray<int32_t, MAXBLOCK> DNATOM;
FArray<int32_t, MAXATOM> DATOM_USE;
FArray<int32_t, MAXBLOCK, MAXATOM> DATOM_BTYPE;
FArray<int32_t, MAXBLOCK, MAXATOM> DATOM_TYPE;
FArray<float, MAXBLOCK, MAXATOM, 3, 2> DATOM_XYZ;
FArray<float, MAXBLOCK, MAXATOM, 6, 2> DATOM_B;
FArray<float, MAXBLOCK, MAXATOM, 2> DATOM_BISO;
FArray<float, MAXBLOCK, MAXATOM, 2> DATOM_OCC;
FArray<Text10, MAXBLOCK, MAXATOM> DATOM_NAME;
FArray<int32_t, MAXBLOCK> SYM_NOP;
FArray<int32_t, MAXBLOCK> SYM_NLAT;
FArray<int32_t, MAXBLOCK> SYM_NCENT;
FArray<float, MAXBLOCK, 3, 3, MAXSYMOP> SYMOPS;
FArray<float, MAXBLOCK, 3, MAXSYMOP> SYMTRANS;
FArray<float, MAXBLOCK, 3, MAXLAT> SYMLAT;
FArray<Text20, MAXBLOCK> DSPGP_SYMBOL;
FArray<int32_t, MAXBLOCK, MAXATOM> DNBONDS;
FArray<int32_t, MAXBLOCK, MAXATOM> DNANGLES;
BondRecord DBONDS;
AngleRecord DANGLES;
FArray<float, MAXBLOCK, MAXATOM, 15> POLYHEDRON;

float BONDMIN;
float BONDMAX;
// ESDANS starts as a zero byte, neither 'Y' nor 'N'; report::esd_mode only tests for 'N', so until
// it is set, report files other than the console print esd columns.
FText<1> ESDANS;
FArray<int32_t, MAXBLOCK> IPOINT;
// Before init_records() this is 0, which atom_coords treats as no reference block, so it lists
// only the headings.
int32_t IREF;

int32_t IFLOW;
int32_t IOPTION;
int32_t STORE_SERIAL;
Text80 STRINGIN;
Text80 PROMPT;
Text80 INLINE;

int32_t LSYS;
int32_t LWORK;
int32_t LROOT;
int32_t IOUT;
Text255 SYSTEM_DIR;
Text255 WORKING_DIR;
Text255 ROOT_NAME;

int32_t ICIFIN;
int32_t ICIFOUT;
Text80 CURRENT_DATA_BLOCK;

int32_t NATOM;
FArray<int32_t, MAXATOM> ATOM_BTYPE;
FArray<int32_t, MAXATOM> ATOM_TYPE;
FArray<float, MAXATOM, 3, 2> ATOM_XYZ;
FArray<float, MAXATOM, 6, 2> ATOM_B;
FArray<float, MAXATOM, 2> ATOM_BISO;
FArray<float, MAXATOM, 2> ATOM_OCC;
FArray<Text10, MAXATOM> ATOM_NAME;
FArray<float, 7, 2> UNITCELL;
FArray<float, 5, 2> CONDITIONS;
Text20 SPGP_SYMBOL;
FArray<int32_t, MAXATOM> NBONDS;
FArray<int32_t, MAXATOM> NANGLES;
FArray<float, MAXATOM, MAXBOND, 6> BONDS;
FArray<float, MAXATOM, MAXANGLE, 4> ANGLES;

FArray<float, 3, 3, MAXSYMOP> SYM;
FArray<float, 3, MAXSYMOP> TRANS;
FArray<float, 3, MAXLAT> ALAT;
int32_t NOP;
int32_t NLAT;
int32_t NCENT;
int32_t SYMINV_STATE;

FArray<float, 3, 3, 2> CELL;
float VOL;
FArray<float, 3, 3, 2> ORTH;
FArray<float, 3, MAXX> X;
int32_t NX;
FArray<float, 6> CPARS;

void init_records() {
    IFLOW = FLOW_NONE;
    BONDMIN = 0.01f;
    BONDMAX = 2.0f;
    // Starts display order as block-number order, e.g. IPOINT(3) = 3. The reports walk
    // IPOINT(1..NBLOCK), so this must be a full permutation before any report runs.
    for (int i = 1; i <= MAXBLOCK; ++i) IPOINT(i) = i;
    // Must follow the loop, since IPOINT(1) is still 0 before it. The reference block thus starts
    // as block 1, the first in display order, even while NBLOCK is 0.
    IREF = IPOINT(1);
}

}  // namespace qm
