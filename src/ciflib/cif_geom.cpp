// The bond and angle loops (see cif_geom.hpp).
#include "ciflib/cif_geom.hpp"

#include "ciflib/cif_rows.hpp"

#include <initializer_list>
#include <string>

#include "common/fortran_format.hpp"
#include "console/console.hpp"
#include "records/records.hpp"

namespace qm {

namespace {

// The data names read, each with its alias of the dictionary's newer form.
const CifLoopKind BOND_LOOP{
    {"_GEOM_BOND_", "_GEOM_BOND."},
    {{"_GEOM_BOND_ATOM_SITE_LABEL_1", 1}, {"_GEOM_BOND.ATOM_SITE_LABEL_1", 1}, {"_GEOM_BOND_ATOM_SITE_LABEL_2", 2},
     {"_GEOM_BOND.ATOM_SITE_LABEL_2", 2}, {"_GEOM_BOND_DISTANCE", 3}, {"_GEOM_BOND.DISTANCE", 3}},
    {1, 2, 3}};

// _geom_angle itself is the angle value column.
const CifLoopKind ANGLE_LOOP{
    {"_GEOM_ANGLE"},
    {{"_GEOM_ANGLE_ATOM_SITE_LABEL_1", 1}, {"_GEOM_ANGLE.ATOM_SITE_LABEL_1", 1}, {"_GEOM_ANGLE_ATOM_SITE_LABEL_2", 2},
     {"_GEOM_ANGLE.ATOM_SITE_LABEL_2", 2}, {"_GEOM_ANGLE_ATOM_SITE_LABEL_3", 3}, {"_GEOM_ANGLE.ATOM_SITE_LABEL_3", 3},
     {"_GEOM_ANGLE", 4}, {"_GEOM_ANGLE.VALUE", 4}},
    {1, 2, 3, 4}};

CifItems g_items;

std::string_view label_text(int K) { return cif_item_text(g_items, K); }

// The rows of one loop whose labels do not all name atoms of the block: they
// are skipped, and one WARNING at the end of the loop (report) names the
// first label not found and counts the rows.
class UnknownLabelRows {
public:
    // The atom numbers of the labels in slots SLOTS of the row in hand; false
    // (the row counted) when one of them names no atom.
    bool find(std::initializer_list<int> slots, int32_t* atoms) {
        bool all = true;
        for (int slot : slots) {
            *atoms = IDENT_ATOM(label_text(slot));
            if (*atoms == 0 && all) {
                all = false;
                if (skipped_ == 0) first_ = std::string(label_text(slot));
            }
            ++atoms;
        }
        if (!all) ++skipped_;
        return all;
    }
    // The WARNING, when rows were skipped.
    void report() {
        if (skipped_ == 0) return;
        while (!first_.empty() && is_text_blank(first_.back())) first_.pop_back();
        WARNING("LOOP " + cif_loop_name() + " IN DATA BLOCK " + cif_block_name() + ": " + std::to_string(skipped_) +
                (skipped_ == 1 ? " ROW NAMES" : " ROWS NAME") + " AN ATOM NOT IN THE ATOM LIST (FIRST " +
                (first_.empty() ? std::string("A BLANK LABEL") : first_) + "): SKIPPED");
    }

private:
    int32_t skipped_ = 0;
    std::string first_;
};

}  // namespace

void READ_BONDLOOP_HEADER_CIF(CifLoopMap& ISEQ, int32_t& ILOOP, int32_t& IERR) {
    ILOOP = 0;
    ISEQ.clear();
    READ_LOOP_HEADER_CIF(BOND_LOOP, ISEQ, ILOOP, IERR);
}

void READ_BOND_VALUES_CIF(const CifLoopMap& ISEQ, int32_t ILOOP, int32_t& IERR) {
    for (int32_t i = 1; i <= NATOM; ++i) NBONDS(i) = 0;
    bool warned[MAXATOM + 1] = {};  // atoms whose bonds beyond the limit were reported
    int32_t nitems = 0;
    CifRowStream rows(ILOOP, cif_loop_name());
    UnknownLabelRows unknown;
    for (;;) {
        if (!rows.next(g_items, nitems, IERR)) return unknown.report();
        int32_t atoms[2];
        if (!unknown.find({ISEQ(1), ISEQ(2)}, atoms)) continue;
        const int32_t I = atoms[0], J = atoms[1];
        float v = 0.0f, e = 0.0f;
        if (!cif_item_value(g_items, ISEQ(3), v, e)) continue;
        if (NBONDS(I) + 1 > MAXBOND) {
            // The bond list is optional data: the first 15 bonds are kept.
            if (!warned[I]) {
                warned[I] = true;
                WARNING("MORE THAN " + fmt::I(MAXBOND, 2) + " BONDS LISTED ON ATOM " + ATOM_NAME(I).trimmed() +
                        " IN DATA BLOCK " + cif_block_name() + ": THE FIRST " + fmt::I(MAXBOND, 2) + " ARE KEPT");
            }
            continue;
        }
        NBONDS(I) = NBONDS(I) + 1;
        const int32_t n = NBONDS(I);
        BONDS(I, n, 1) = static_cast<float>(J);
        BONDS(I, n, 2) = v;
        BONDS(I, n, 3) = e;
    }
}

void READ_BONDS_CIF(int32_t& IERR) {
    CifLoopMap iseq;
    int32_t iloop = 0;
    READ_BONDLOOP_HEADER_CIF(iseq, iloop, IERR);
    if (IERR == 0) READ_BOND_VALUES_CIF(iseq, iloop, IERR);
}

void READ_ANGLE_LOOP_HEADER_CIF(CifLoopMap& ISEQ, int32_t& ILOOP, int32_t& IERR) {
    ILOOP = 0;
    READ_LOOP_HEADER_CIF(ANGLE_LOOP, ISEQ, ILOOP, IERR);
}

void READ_ANGLE_VALUES_CIF(const CifLoopMap& ISEQ, int32_t ILOOP, int32_t& IERR) {
    for (int32_t i = 1; i <= NATOM; ++i) NANGLES(i) = 0;
    bool warned[MAXATOM + 1] = {};  // central atoms whose angles beyond the limit were reported
    int32_t nitems = 0;
    // A line that holds a ';' ends the rows, as it always has.
    CifRowStream rows(ILOOP, cif_loop_name(), false, true);
    UnknownLabelRows unknown;
    for (;;) {
        if (!rows.next(g_items, nitems, IERR)) return unknown.report();
        int32_t atoms[3];
        if (!unknown.find({ISEQ(1), ISEQ(2), ISEQ(3)}, atoms)) continue;
        const int32_t I = atoms[0], K = atoms[1], J = atoms[2];
        float v = 0.0f, e = 0.0f;
        if (!cif_item_value(g_items, ISEQ(4), v, e)) continue;
        if (NANGLES(K) + 1 > MAXANGLE) {
            // The angle list is optional data: the first 112 angles are kept.
            if (!warned[K]) {
                warned[K] = true;
                WARNING("MORE THAN " + fmt::I(MAXANGLE, 3) + " ANGLES LISTED ON ATOM " + ATOM_NAME(K).trimmed() +
                        " IN DATA BLOCK " + cif_block_name() + ": THE FIRST " + fmt::I(MAXANGLE, 3) + " ARE KEPT");
            }
            continue;
        }
        NANGLES(K) = NANGLES(K) + 1;
        const int32_t n = NANGLES(K);
        ANGLES(K, n, 1) = static_cast<float>(I);
        ANGLES(K, n, 2) = static_cast<float>(J);
        ANGLES(K, n, 3) = v;
        ANGLES(K, n, 4) = e;
    }
}

void READ_ANGLES_CIF(int32_t& IERR) {
    CifLoopMap iseq;
    int32_t iloop = 0;
    READ_ANGLE_LOOP_HEADER_CIF(iseq, iloop, IERR);
    if (IERR == 0) READ_ANGLE_VALUES_CIF(iseq, iloop, IERR);
}

}  // namespace qm
