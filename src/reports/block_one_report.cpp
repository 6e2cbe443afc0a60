// The block-one bond report (see block_one_report.hpp).
#include "reports/block_one_report.hpp"

#include "common/fortran_format.hpp"
#include "records/records.hpp"
#include "reports/atom_reports.hpp"

namespace qm {

namespace {

using fmt::A;
using fmt::F;
using fmt::I;
using report::window_text;

// Number of bonds of an atom as a loop bound: a duplicate mark (negative)
// counts as none, and no more entries than the record holds.
int32_t bond_loop_count(int32_t ib, int32_t iatom) { return report::loop_count(DNBONDS(ib, iatom), MAXBOND); }

// True when label T reads as the 10 characters NAME (a zero byte as a
// blank), without building a text for every label compared.
bool name_is(const Text10& T, const std::string& NAME) {
    const char* raw = T.raw();
    for (std::size_t k = 0; k < 10; ++k)
        if ((raw[k] == '\0' ? ' ' : raw[k]) != (k < NAME.size() ? NAME[k] : ' ')) return false;
    return true;
}

}  // namespace

void WRITE_BONDS1(int32_t IATOM, int32_t IUNIT) {
    // Shown bonds: those of the block-1 centre strictly inside the window.
    int32_t iprt[MAXBOND + 1] = {};
    int32_t ncen = 0;
    if (NBLOCK >= 1 && IATOM >= 1 && IATOM <= DNATOM(1)) ncen = bond_loop_count(1, IATOM);
    int32_t nshown = 0;
    for (int32_t k = 1; k <= ncen; ++k) {
        float d = DBONDS(1, IATOM, k, 2);
        if (BONDMIN < d && d < BONDMAX) {
            iprt[k] = 1;
            ++nshown;
        }
    }
    std::string centre = report::atom_name(1, IATOM);

    if (nshown == 0) {
        report::title(IUNIT, "NO BONDS FOUND FROM CENTRAL ATOM " + A(centre, 10) + window_text());
        return;
    }
    report::title(IUNIT, "BONDS FROM CENTRAL ATOM " + A(centre, 10) + window_text());

    const bool esd = report::esd_mode(IUNIT);
    const int gap = esd ? 16 : 8;

    // Names of the block-1 partners of the shown bonds (blank when the
    // partner number is not an atom of block 1).
    std::string partner[MAXBOND + 1];
    int32_t partner_no[MAXBOND + 1] = {};
    for (int32_t k = 1; k <= ncen; ++k) {
        partner_no[k] = report::atom_index(DBONDS(1, IATOM, k, 1));
        partner[k] = report::atom_name(1, partner_no[k]);
    }

    std::string rec = fmt::X(2) + (esd ? "Pressure   esd(P) Temperature  esd(T)" : "Pressure Temperature");
    for (int32_t k = 1; k <= ncen; ++k) {
        if (!iprt[k]) continue;
        rec += fmt::X(1) + partner[k].substr(0, 7);
        if (esd) rec += fmt::X(2) + "ESD" + fmt::X(3);
    }
    rec += "  N AVERAGE   QE      AV     VOLUME";
    report::put(IUNIT, rec);

    const std::string cname = DATOM_NAME(1, IATOM).str();
    for (int32_t i = 1; i <= NBLOCK; ++i) {
        int32_t ib = IPOINT(i);
        rec.assign(2, ' ');
        report::append_conditions(rec, ib, esd);

        // The atom of the same name, the first in atom order.
        int32_t j = 0;
        for (int32_t a = 1; a <= DNATOM(ib); ++a) {
            if (name_is(DATOM_NAME(ib, a), cname)) {
                j = a;
                break;
            }
        }
        if (j == 0) {
            report::put(IUNIT, rec);
            continue;
        }

        const int32_t nj = bond_loop_count(ib, j);
        int32_t iused[MAXBOND + 1] = {};
        for (int32_t k = 1; k <= ncen; ++k) {
            if (!iprt[k]) continue;
            int32_t hit = 0;
            if (partner_no[k] >= 1 && partner_no[k] <= DNATOM(1)) {
                for (int32_t l = 1; l <= nj; ++l) {
                    if (iused[l]) continue;
                    int32_t p = report::atom_index(DBONDS(ib, j, l, 1));
                    if (p < 1 || p > DNATOM(ib)) continue;
                    if (name_is(DATOM_NAME(ib, p), partner[k])) {
                        hit = l;
                        break;
                    }
                }
            }
            if (hit == 0) {
                fmt::append_X(rec, gap);
                continue;
            }
            fmt::append_F(rec, DBONDS(ib, j, hit, 2), 8, 4);
            if (esd) fmt::append_F(rec, DBONDS(ib, j, hit, 3), 8, 4);
            iused[hit] = 1;
        }
        fmt::append_I(rec, DNBONDS(ib, j), 3);
        fmt::append_F(rec, POLYHEDRON(ib, j, 1), 8, 4);
        fmt::append_F(rec, POLYHEDRON(ib, j, 2), 8, 4);
        fmt::append_F(rec, POLYHEDRON(ib, j, 3), 8, 3);
        fmt::append_F(rec, POLYHEDRON(ib, j, 4), 8, 3);
        report::put(IUNIT, rec);
    }
}

}  // namespace qm
