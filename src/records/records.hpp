// The shared records of the program: the data-block store, the one-phase
// buffer, the working symmetry and cell tables, the command-flow state, the
// file names and the shared settings. All are namespace-scope statics, zero at
// start (texts hold zero bytes until first written); nothing resizes them.
// Every routine reaches them by name. Indices count from 1; in every array
// indexed by block the block number comes first; a trailing extent of 2 holds
// value (1) and esd (2).
// Written by: every subsystem as its header says. Start values: init_records().
#pragma once
#include <cstdint>

#include "records/packed_farray.hpp"
#include "common/farray.hpp"
#include "common/ftext.hpp"

namespace qm {

// Limits that size every record.
constexpr int MAXBLOCK = 500;  // data blocks in the store
constexpr int MAXATOM = 200;   // atoms per block; also the DATOM_USE flags
constexpr int MAXBOND = 15;    // bonds stored per atom
constexpr int MAXANGLE = 112;  // angles stored per atom
constexpr int MAXSYMOP = 49;   // operator slots per block (48 used at most)
constexpr int MAXLAT = 4;      // centring vectors per block, 1 the origin
constexpr int MAXX = 350;      // atoms of the working cell tables' list

using Text10 = FText<10>;
using Text20 = FText<20>;
using Text80 = FText<80>;
using Text255 = FText<255>;

// ---- DATA_BLOCKS: the block list -------------------------------------------
extern int32_t NBLOCK;                          // blocks in the store, 0..500
extern FArray<int32_t, MAXBLOCK> IUSE;          // block use flag: 1 in use, 0 omitted
extern FArray<float, MAXBLOCK, 5, 2> DCONDITIONS;  // 1 temperature, 2 pressure (GPa), 3-5 reserved; value, esd
extern FArray<Text80, MAXBLOCK> BLOCKNAME;      // CIF data-block name, or TILTED<n>

// ---- DATA_CELLS --------------------------------------------------------------
extern FArray<float, MAXBLOCK, 7, 2> DCELL;     // a b c (A), alpha beta gamma (deg), volume (A^3); value, esd
extern FArray<float, MAXBLOCK, 7> RCELL;        // reciprocal cell, seven values

// ---- DATA_ATOMS --------------------------------------------------------------
extern FArray<int32_t, MAXBLOCK> DNATOM;        // atoms per block, 0..200
extern FArray<int32_t, MAXATOM> DATOM_USE;      // atom use flag per atom number, all blocks: 1 in use, 0 deleted
extern FArray<int32_t, MAXBLOCK, MAXATOM> DATOM_BTYPE;  // displacement-type code
extern FArray<int32_t, MAXBLOCK, MAXATOM> DATOM_TYPE;   // atomic number 1..103, 0 unknown
extern FArray<float, MAXBLOCK, MAXATOM, 3, 2> DATOM_XYZ;  // fractional x y z; value, esd
extern FArray<float, MAXBLOCK, MAXATOM, 6, 2> DATOM_B;    // U11 U22 U33 U12 U13 U23 (A^2); value, esd
extern FArray<float, MAXBLOCK, MAXATOM, 2> DATOM_BISO;    // Uiso (A^2); value, esd
extern FArray<float, MAXBLOCK, MAXATOM, 2> DATOM_OCC;     // occupancy; value, esd
extern FArray<Text10, MAXBLOCK, MAXATOM> DATOM_NAME;      // atom label

// ---- DATA_SYMMETRY -------------------------------------------------------------
extern FArray<int32_t, MAXBLOCK> SYM_NOP;       // operators per block, at most 48
extern FArray<int32_t, MAXBLOCK> SYM_NLAT;      // centring vectors, 1..4, vector 1 the origin
extern FArray<int32_t, MAXBLOCK> SYM_NCENT;     // 1 acentric, 2 centric (informative)
extern FArray<float, MAXBLOCK, 3, 3, MAXSYMOP> SYMOPS;  // rotation (block, row, column, operator)
extern FArray<float, MAXBLOCK, 3, MAXSYMOP> SYMTRANS;   // translation (block, axis, operator)
extern FArray<float, MAXBLOCK, 3, MAXLAT> SYMLAT;       // centring vectors (block, axis, vector)
extern FArray<Text20, MAXBLOCK> DSPGP_SYMBOL;   // space-group symbol as read

// ---- DATA_BONDS: bonds, angles and polyhedra -------------------------------------
extern FArray<int32_t, MAXBLOCK, MAXATOM> DNBONDS;   // bonds per atom 0..15; -J duplicate of reference atom J
extern FArray<int32_t, MAXBLOCK, MAXATOM> DNANGLES;  // angles per atom 0..112
// The bond and angle lists are indexed as (block, atom, entry, field) like
// the other records, but each atom's entries lie packed, one run per atom
// taken on the first write (see records/packed_farray.hpp): they cost memory
// in proportion to the entries stored, not to their capacity; entries never
// written read 0.
// Per bond: 1 partner atom number (a real), 2 length (A), 3 esd, 4-6 bond vector (fractional).
// The esd (field 3) is a side field: computed bonds have none, and take no
// memory for it (entry() lays out fields 1, 2, 4, 5, 6).
using BondRecord = PackedFArray<float, MAXBLOCK, MAXATOM, MAXBOND, 6, 1u << 2>;
extern BondRecord DBONDS;
// Per angle: 1, 2 outer atom numbers, 3 angle (deg), 4 esd, 5 edge (A), 6 edge esd.
// The esds (fields 4 and 6) are side fields: computed angles have none, and
// take no memory for them. The atom numbers (fields 1 and 2) are half
// fields, a byte each in one 16-bit word, beside the columns of the angle
// and the edge: an angle takes 10 bytes.
using AngleRecord = PackedFArray<float, MAXBLOCK, MAXATOM, MAXANGLE, 6, (1u << 3) | (1u << 5), (1u << 0) | (1u << 1)>;
extern AngleRecord DANGLES;
// Per atom: 1 mean bond, 2 quadratic elongation or spread, 3 angle variance,
// 4 volume, 7-9 centre position, 10-12 barycentre; 5, 6, 13-15 reserved.
extern FArray<float, MAXBLOCK, MAXATOM, 15> POLYHEDRON;

// ---- CONTROL_LIMITS and CONTROL_ORDER ---------------------------------------
extern float BONDMIN;                           // lower end of the bond window (A)
extern float BONDMAX;                           // upper end of the bond window (A)
extern FText<1> ESDANS;                         // "Y" reports print esds, "N" not
extern FArray<int32_t, MAXBLOCK> IPOINT;        // display order, a permutation of 1..500
extern int32_t IREF;                            // reference block

// ---- FLOWCONTROL_STATE and FLOWCONTROL_LINE -------------------------------
extern int32_t IFLOW;                           // waiting command, 0 none
extern int32_t IOPTION;                         // waiting option, 0 none
extern Text80 STRINGIN;                         // argument text handed to a handler
extern Text80 PROMPT;                           // prompt now shown
extern Text80 INLINE;                           // keyboard line just read
// Raised by every command that replaces, extends or renumbers the atom lists
// of the store (READ, EXPB, ADD ATOM, SYMM ADD and APPLY, TILT, TSET), so
// that SYMM ADD can tell whether the marks of the last CHECK still fit.
extern int32_t STORE_SERIAL;

// ---- FILES -----------------------------------------------------------------------
extern int32_t LSYS;                            // length of SYSTEM_DIR
extern int32_t LWORK;                           // length of WORKING_DIR
extern int32_t LROOT;                           // length of ROOT_NAME; 0: nothing is logged
extern int32_t IOUT;                            // channel of the report file (25)
extern Text255 SYSTEM_DIR;                      // folder of the parameter file
extern Text255 WORKING_DIR;                     // working-folder text of the parameter file
extern Text255 ROOT_NAME;                       // data-file name as typed up to its first dot

// ---- CIF_FILE: the structure-file channels -------------------------------------
extern int32_t ICIFIN;                          // channel of the data file being read (3)
extern int32_t ICIFOUT;                         // channel of the new CIF being written (29)
extern Text80 CURRENT_DATA_BLOCK;               // header line / name of the CIF block in hand

// ---- The one-phase buffer: CIFATOMS_* -----------------------------------------
extern int32_t NATOM;                           // atoms held, 0..200
extern FArray<int32_t, MAXATOM> ATOM_BTYPE;     // displacement-type code
extern FArray<int32_t, MAXATOM> ATOM_TYPE;      // atomic number, 0 unknown
extern FArray<float, MAXATOM, 3, 2> ATOM_XYZ;   // fractional x y z; value, esd
extern FArray<float, MAXATOM, 6, 2> ATOM_B;     // U11..U23; value, esd
extern FArray<float, MAXATOM, 2> ATOM_BISO;     // Uiso; value, esd
extern FArray<float, MAXATOM, 2> ATOM_OCC;      // occupancy; value, esd
extern FArray<Text10, MAXATOM> ATOM_NAME;       // atom label (upper case)
extern FArray<float, 7, 2> UNITCELL;            // a b c alpha beta gamma volume; value, esd
extern FArray<float, 5, 2> CONDITIONS;          // 1 temperature (K), 2 pressure (kPa as read); value, esd
extern Text20 SPGP_SYMBOL;                      // space-group symbol of the phase (upper case)
// Bond and angle lists of the phase. The bond search uses the same storage
// as its work area (NBONDS and BONDS with six fields per entry).
extern FArray<int32_t, MAXATOM> NBONDS;         // bonds per atom
extern FArray<int32_t, MAXATOM> NANGLES;        // angles per central atom
extern FArray<float, MAXATOM, MAXBOND, 6> BONDS;    // 1 partner, 2 length, 3 esd, 4-6 vector (search only)
extern FArray<float, MAXATOM, MAXANGLE, 4> ANGLES;  // 1, 2 outer atoms, 3 angle, 4 esd

// ---- WORKING_SYMMETRY: the symmetry of the one block being worked on ----------
extern FArray<float, 3, 3, MAXSYMOP> SYM;       // rotation (row, column, operator)
extern FArray<float, 3, MAXSYMOP> TRANS;        // translation (axis, operator), not reduced
extern FArray<float, 3, MAXLAT> ALAT;           // centring vectors (axis, vector); vector 1 the origin
extern int32_t NOP;                             // operators, 1..48
extern int32_t NLAT;                            // centring vectors incl. the origin, 1..4
extern int32_t NCENT;                           // 1 acentric, 2 centric
extern int32_t SYMINV_STATE;                    // form of the rotations for SYMINV; 1 as loaded

// ---- WORKING_CELL: metric tables and atom list of the block being bonded -------
extern FArray<float, 3, 3, 2> CELL;             // (i,1,k) lengths, (i,2,k) cosines, (i,3,k) sines; k 1 real, 2 reciprocal
extern float VOL;                               // real-cell volume (A^3)
extern FArray<float, 3, 3, 2> ORTH;             // (i,j,k): Cartesian component j of axis i, c-axis frame
extern FArray<float, 3, MAXX> X;                // (coordinate, atom): fractional positions
extern int32_t NX;                              // atoms in X
extern FArray<float, 6> CPARS;                  // a*^2 b*^2 c*^2 b*c*cos(al*) c*a*cos(be*) a*b*cos(ga*)

// Sets the start values of the start-up: IFLOW 0, the bond window 0.01..2.0,
// IPOINT(i) = i, IREF = IPOINT(1). Everything else stays zero.
void init_records();

}  // namespace qm
