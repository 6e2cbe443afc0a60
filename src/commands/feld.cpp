// FELD: the feldspar tilt table: the fourteen tilt values of every block in
// use, in display order, one row per block, or per sub-cell and a row of
// averages for blocks whose c axis is doubled.
// A block whose atoms found lie more than 1 A from their reference
// positions, or in which two positions find one atom, gets one warning line
// after its rows.
// Reads: NBLOCK, IPOINT, IUSE, BLOCKNAME, DCONDITIONS, DCELL, DNATOM and the
// atoms and symmetry of each block. Writes nothing in the records; its lines
// go through WRITE_OUT (console and user log).
#include <cmath>
#include <string>

#include "commands/commands.hpp"
#include "common/fortran_format.hpp"
#include "console/console.hpp"
#include "feldspar/tilt_measure.hpp"
#include "geometry/metric.hpp"
#include "records/records.hpp"
#include "reports/block_lists.hpp"

namespace qm {

namespace {
constexpr float DEG = 0.017453292f;
const char* const HEADING =
    "  N BLOCKNAME      T      P     Ring  d100   B      Z      T1o    T1m  Tilt1    T2o    T2m   Tilt2   T1o  "
    "   T1m   Tilt3    Obo    Odo    Obm    Odm    T4";

// Fw.d of V, or w asterisks when V is not a finite number.
std::string finite_F(float V, int w, int d) {
    if (!std::isfinite(V)) return std::string(static_cast<std::size_t>(w), '*');
    return fmt::F(V, w, d);
}

// One row: the block columns, the row label, d100, b, Z and the 14 values.
void write_row(int32_t ib, const char* label, const float cellcols[3], const float tilts[NTILT_VALUES]) {
    std::string row = block_line_start(ib) + fmt::X(2) + fmt::A(label, 3) + fmt::X(1);
    for (int k = 0; k < 3; ++k) row += finite_F(cellcols[k], 7, 3);
    for (int k = 0; k < NTILT_VALUES; ++k) row += finite_F(tilts[k], 7, 2);
    WRITE_OUT(row);
}

// Atoms of block IB found farther than this (A) from their reference
// positions are not those a feldspar has there: in real feldspars in their
// usual settings every atom found lies within 0.6 A of its position.
constexpr float FAR_FROM_REFERENCE = 1.0f;

// The worst fit over the rows of one block: the farthest atom found and
// the first two positions that found one atom, with their sub-cell.
struct BlockFit {
    RingFit far, same;
    int far_sub = 0, same_sub = 0;
};

void add_fit(BlockFit& b, const RingFit& f, int sub) {
    if (f.far_position != 0 && (b.far.far_position == 0 || f.far_distance > b.far.far_distance)) {
        b.far = f;
        b.far_sub = sub;
    }
    if (f.same_first != 0 && b.same.same_first == 0) {
        b.same = f;
        b.same_sub = sub;
    }
}

// The one warning line of block IB whose atoms do not sit where a feldspar
// has them (NSUB sub-cells, named when above 1); nothing when they do.
void write_fit_warning(int32_t ib, const BlockFit& b, int nsub) {
    const bool far = b.far.far_position != 0 && b.far.far_distance > FAR_FROM_REFERENCE;
    const bool same = b.same.same_first != 0;
    if (!far && !same) return;
    auto in_sub = [nsub](int sub) { return nsub > 1 ? " IN SUB-CELL " + fmt::I(sub, 1) : std::string(); };
    std::string line = "*****WARNING: BLOCK" + fmt::I(ib, 4) + ": ";
    if (far)
        line += "THE ATOM FOUND FOR " + std::string(feldspar_position_name(b.far.far_position)) +
                in_sub(b.far_sub) + " LIES" + fmt::F(b.far.far_distance, 6, 2) + " A FROM ITS REFERENCE POSITION";
    if (far && same) line += "; ";
    if (same)
        line += std::string(feldspar_position_name(b.same.same_first)) + " AND " +
                feldspar_position_name(b.same.same_second) + in_sub(b.same_sub) +
                " FIND ONE ATOM, SO SOME TILTS ARE UNDEFINED";
    WRITE_OUT(line);
}
}  // namespace

void FELDSPAR_TILTS(int32_t&) {
    WRITE_OUT(HEADING);
    const int32_t nb = NBLOCK > MAXBLOCK ? MAXBLOCK : NBLOCK;
    for (int32_t i = 1; i <= nb; ++i) {
        const int32_t ib = IPOINT(i);
        if (ib < 1 || ib > MAXBLOCK || IUSE(ib) == 0) continue;
        if (DNATOM(ib) <= 0) {
            // Nothing to measure: the block columns and a note, never the
            // positions of another block.
            WRITE_OUT(block_line_start(ib) + fmt::X(2) + "NO ATOMS");
            continue;
        }
        int nsub = 1;
        if (DCELL(ib, 3, 1) > 10.0f) nsub = DNATOM(ib) > 40 ? 4 : 2;
        const float h100[3] = {1.0f, 0.0f, 0.0f};
        const float cellcols[3] = {DSPACE(h100, ib), DCELL(ib, 2, 1),
                                   DCELL(ib, 3, 1) * std::cos((DCELL(ib, 4, 1) - 90.0f) * DEG)};
        float tilts[NTILT_VALUES];
        RingFit fit;
        BlockFit block_fit;
        if (nsub == 1) {
            ONE_FELDSPAR_TILT(REF2, ib, tilts, &fit);
            write_row(ib, " 1 ", cellcols, tilts);
            add_fit(block_fit, fit, 1);
            write_fit_warning(ib, block_fit, nsub);
            continue;
        }
        float sumt[NTILT_VALUES] = {};
        for (int s = 1; s <= nsub; ++s) {
            static FArray<float, 3, 12> refxyz;
            for (int n = 1; n <= 12; ++n) {
                refxyz(1, n) = REF2(1, n) + SHIFTS(1, s);
                refxyz(2, n) = REF2(2, n) + SHIFTS(2, s);
                refxyz(3, n) = REF2(3, n) * 0.5f + SHIFTS(3, s);
            }
            ONE_FELDSPAR_TILT(refxyz, ib, tilts, &fit);
            const char label[4] = {' ', static_cast<char>('0' + s), ' ', '\0'};
            write_row(ib, label, cellcols, tilts);
            add_fit(block_fit, fit, s);
            for (int k = 0; k < NTILT_VALUES; ++k) sumt[k] = sumt[k] + tilts[k];
        }
        for (int k = 0; k < NTILT_VALUES; ++k) sumt[k] = sumt[k] / static_cast<float>(nsub);
        write_row(ib, "AVE", cellcols, sumt);
        write_fit_warning(ib, block_fit, nsub);
        WRITE_OUT_CR(1);
    }
}

}  // namespace qm
