// Central-atom reports across all blocks: one atom of the reference block
// matched by position into every block, a title, a header record and one row
// per block in display order. WRITE_POLY (bonds and polyhedron),
// WRITE_POLYPARAMS (polyhedron parameters), WRITE_ANGLES2 (angles) and
// WRITE_EDGES (polyhedral edges).
// Reads: NBLOCK, IPOINT, IREF, BLOCKNAME, DCONDITIONS, DNATOM, DATOM_NAME,
// DATOM_BISO, DNBONDS, DBONDS fields 1-3, DNANGLES, DANGLES, POLYHEDRON
// fields 1-4 and 7-12, BONDMIN, BONDMAX, ESDANS; the store symmetry through
// the atom lookup. Writes: nothing in the store; each routine keeps its own
// match (centre position, matched atom and image per block) between calls.
// Every record goes straight to the channel given (6 console, 12 user log,
// 25 report file); the caller opens and closes channels 12 and 25. The
// forms with a list of channels write one report to each of them in turn,
// each record built once for the channels that show the same columns.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace qm {

// Bond lengths, count, mean, QE, AV and volume of atom IATOM of the
// reference block in every block. OPT containing "SRB" shows the lengths
// with the SRB correction and leaves out QE, AV and volume.
void WRITE_POLY(int32_t IATOM, int32_t IUNIT, std::string_view OPT);
// Count, mean, QE, AV, volume, centre position and barycentre of atom IATOM
// of the reference block in every block.
void WRITE_POLYPARAMS(int32_t IATOM, int32_t IUNIT);
// Every bond angle at atom IATOM of the reference block in every block.
void WRITE_ANGLES2(int32_t IATOM, int32_t IUNIT);
// The polyhedral edges of atom IATOM of the reference block whose angle at
// the centre is below 150 degrees, with their average, in every block.
void WRITE_EDGES(int32_t IATOM, int32_t IUNIT);

// The same reports to the NUNITS channels UNITS (e.g. the console and the
// user log), in that order, as the single-channel forms called for each.
void WRITE_POLY_TO(int32_t IATOM, const int32_t* UNITS, int NUNITS, std::string_view OPT);
void WRITE_POLYPARAMS_TO(int32_t IATOM, const int32_t* UNITS, int NUNITS);
void WRITE_ANGLES2_TO(int32_t IATOM, const int32_t* UNITS, int NUNITS);
void WRITE_EDGES_TO(int32_t IATOM, const int32_t* UNITS, int NUNITS);

// Pieces shared by the report routines of this folder.
namespace report {

// True when the esd columns are written: ESDANS is not "N" and the channel
// is not the console.
bool esd_mode(int32_t iunit);
// Writes one record built by its layout (first character the carriage
// control, a blank) to the channel.
void put(int32_t iunit, const std::string& record);
// The same to each of the NUNITS channels UNITS.
void put(const int32_t* units, int nunits, const std::string& record);
// Calls REPORT(units, n) for runs of the NUNITS channels UNITS that take the
// same columns (one esd mode): all at once when they agree, else one by one,
// in the order given.
template <typename Report>
void by_layout(const int32_t* units, int nunits, Report report) {
    bool same = true;
    for (int u = 1; u < nunits; ++u) same = same && esd_mode(units[u]) == esd_mode(units[0]);
    if (same) {
        if (nunits > 0) report(units, nunits);
        return;
    }
    for (int u = 0; u < nunits; ++u) report(units + u, 1);
}
// Three empty records and then the title record 5X, TEXT.
void title(int32_t iunit, std::string_view text);
// DATOM_NAME(IB, IATOM), ten characters; blanks when the atom number lies
// outside 1..DNATOM(IB).
std::string atom_name(int32_t ib, int32_t iatom);
// The atom number held in a real field of a bond or angle entry (inline:
// the block-one report reads one for every bond of its rows).
inline int32_t atom_index(float field) {
    if (!(field > -1.0e6f && field < 1.0e6f)) return 0;
    return static_cast<int32_t>(field);
}
// A stored count as a loop bound over a record of MAXN entries: a negative
// count (a duplicate mark) is none.
inline int32_t loop_count(int32_t n, int32_t maxn) {
    if (n < 0) return 0;
    return n > maxn ? maxn : n;
}
// Pressure and temperature of block IB, each F9.3, with its esd (F9.3)
// behind it in esd mode.
std::string conditions(int32_t ib, bool esd);
// The same appended to a record under construction.
void append_conditions(std::string& rec, int32_t ib, bool esd);
// "BETWEEN " F5.2 BONDMIN " AND " F5.2 BONDMAX " ANGSTROM".
std::string window_text();

}  // namespace report

}  // namespace qm
