// Central-atom reports (see atom_reports.hpp).
#include "common/ftext.hpp"
#include "reports/atom_reports.hpp"

#include <cmath>

#include "common/fortran_format.hpp"
#include "console/console.hpp"
#include "geometry/atom_lookup.hpp"
#include "records/records.hpp"

namespace qm {

namespace {
// True when IATOM is an atom of block IB, a block of the store.
bool atom_exists(int32_t ib, int32_t iatom) {
    return ib >= 1 && ib <= NBLOCK && iatom >= 1 && iatom <= DNATOM(ib);
}
}  // namespace

namespace report {

bool esd_mode(int32_t iunit) { return ESDANS(1) != 'N' && iunit != CONSOLE_UNIT; }

void put(int32_t iunit, const std::string& record) {
    CHANNEL_OUT(iunit, record.empty() ? std::string_view() : std::string_view(record).substr(1));
}

void put(const int32_t* units, int nunits, const std::string& record) {
    for (int u = 0; u < nunits; ++u) put(units[u], record);
}

void title(int32_t iunit, std::string_view text) {
    for (int k = 0; k < 3; ++k) put(iunit, "");
    put(iunit, fmt::X(5) + std::string(text));
}

std::string atom_name(int32_t ib, int32_t iatom) {
    if (!atom_exists(ib, iatom)) return std::string(10, ' ');
    return DATOM_NAME(ib, iatom).str();
}

void append_conditions(std::string& rec, int32_t ib, bool esd) {
    fmt::append_F(rec, DCONDITIONS(ib, 2, 1), 9, 3);
    if (esd) fmt::append_F(rec, DCONDITIONS(ib, 2, 2), 9, 3);
    fmt::append_F(rec, DCONDITIONS(ib, 1, 1), 9, 3);
    if (esd) fmt::append_F(rec, DCONDITIONS(ib, 1, 2), 9, 3);
}

std::string conditions(int32_t ib, bool esd) {
    std::string r;
    append_conditions(r, ib, esd);
    return r;
}

std::string window_text() {
    return "BETWEEN " + fmt::F(BONDMIN, 5, 2) + " AND " + fmt::F(BONDMAX, 5, 2) + " ANGSTROM";
}

}  // namespace report

namespace {

using fmt::append_F;
using fmt::append_I;
using fmt::append_X;
using report::loop_count;

// The channels one report goes to, all taking the same columns.
struct Units {
    const int32_t* unit;
    int n;
    bool esd() const { return report::esd_mode(unit[0]); }
    void put(const std::string& rec) const { report::put(unit, n, rec); }
    void title(std::string_view text) const {
        for (int u = 0; u < n; ++u) report::title(unit[u], text);
    }
};

// The match of one report routine, kept between its calls.
struct Match {
    float SXYZ[3];
    FArray<int32_t, MAXBLOCK> IFATOM;
    FArray<float, MAXBLOCK, 3> FXYZ;
};

Match g_poly_match;
Match g_params_match;
Match g_angles_match;
Match g_edges_match;

// The record under construction, kept between records.
std::string g_rec;

// Centre position of atom IATOM of the reference block, then its nearest
// image in every block with atoms.
void match_centre(Match& m, int32_t iatom) {
    GET_ATOMXYZ(IREF, iatom, m.SXYZ);
    FIND_ATOM(report::atom_name(IREF, iatom), m.SXYZ, m.IFATOM, m.FXYZ);
}

// The atom matched in block IB, or 0 when the block has no such atom.
int32_t matched_atom(const Match& m, int32_t ib) {
    int32_t a = m.IFATOM(ib);
    return atom_exists(ib, a) ? a : 0;
}

// Bond and angle counts of the reference centre (0 for a slot that is not
// an atom).
int32_t reference_bonds(int32_t iatom) { return atom_exists(IREF, iatom) ? DNBONDS(IREF, iatom) : 0; }
int32_t reference_angles(int32_t iatom) { return atom_exists(IREF, iatom) ? DNANGLES(IREF, iatom) : 0; }

std::string first_chars(const std::string& s, std::size_t n) { return s.substr(0, n); }

// The header's block-columns label.
std::string block_label(bool esd) {
    if (esd) return fmt::X(6) + "Blockname Pressure   esd(P)" + " Temperature  esd(T)";
    return fmt::X(6) + "Blockname Pressure Temperature";
}

// The block columns of a row into REC; SPACED adds the blank between name
// and pressure of the bond and polyhedron reports.
void block_columns(std::string& rec, int32_t ib, bool esd, bool spaced) {
    rec.assign(2, ' ');
    append_I(rec, ib, 3);
    rec += ':';
    const char* name = BLOCKNAME(ib).raw();
    for (std::size_t c = 0; c < 9; ++c) rec += text_char(name[c]);
    if (spaced) rec += ' ';
    report::append_conditions(rec, ib, esd);
}

// One row per block in display order: the block columns, then, when the
// block has a matched atom a, VALUES(rec, ib, a) appends that atom's columns.
template <typename Values>
void write_rows(const Match& m, const Units& out, bool esd, bool spaced, Values values) {
    std::string& rec = g_rec;
    for (int32_t i = 1; i <= NBLOCK; ++i) {
        const int32_t ib = IPOINT(i);
        block_columns(rec, ib, esd, spaced);
        const int32_t a = matched_atom(m, ib);
        if (a != 0) values(rec, ib, a);
        out.put(rec);
    }
}

std::string reference_block_name() { return first_chars(BLOCKNAME(IREF).str(), 20); }

// Match, state test and title of the two polyhedron reports. A duplicate
// atom (count -J) gets the equivalence title, a centre without bonds the
// title NONE, both ending the report (result 0); otherwise the title TITLE
// and the bond count. WINDOW adds the window record behind either title.
int32_t polyhedron_title(Match& m, int32_t iatom, const Units& out, const char* none, const char* title,
                         bool window) {
    match_centre(m, iatom);
    const int32_t n = reference_bonds(iatom);
    const std::string centre = report::atom_name(IREF, iatom);
    if (n < 0) {
        out.title("CENTRAL ATOM " + centre + " IN REFERENCE DATA BLOCK " + reference_block_name() +
                  " IS EQUIVALENT TO ATOM " + report::atom_name(IREF, -n));
        return 0;
    }
    out.title(std::string(n == 0 ? none : title) + centre + "(NAME IN REFERENCE DATA BLOCK " +
              reference_block_name() + ")");
    if (window) out.put(fmt::X(5) + report::window_text());
    return n;
}

// Match and title of the angle and edge reports: the title NONE and result
// 0 when the reference centre has no angles, else the title TITLE and its
// angle count.
int32_t angle_title(Match& m, int32_t iatom, const Units& out, const char* none, const char* title) {
    match_centre(m, iatom);
    const int32_t n = loop_count(reference_angles(iatom), MAXANGLE);
    out.title(std::string(n == 0 ? none : title) + report::atom_name(IREF, iatom));
    return n;
}

// Seven-character label of the atom held in a real field of the reference
// centre's records.
std::string reference_label(float field) {
    return first_chars(report::atom_name(IREF, report::atom_index(field)), 7);
}

// The two header records of the angle and edge reports: for each angle
// entry k = 1..N of the reference centre that SHOWN(k) admits, the names of
// its first and of its second outer atom; CLOSING ends the first record.
template <typename Shown>
void angle_header(const Units& out, int32_t iatom, int32_t n, bool esd, Shown shown, const std::string& closing) {
    std::string first = block_label(esd);
    std::string second = fmt::X(36);
    for (int32_t k = 1; k <= n; ++k) {
        if (!shown(k)) continue;
        first += fmt::X(2) + reference_label(DANGLES(IREF, iatom, k, 1));
        if (esd) first += fmt::X(7);
        second += fmt::X(2) + reference_label(DANGLES(IREF, iatom, k, 2));
        if (esd) second += fmt::X(1) + "ESD" + fmt::X(3);
    }
    out.put(first + closing);
    out.put(second);
}

// Bond length shown in SRB mode: sqrt(d^2 + 3 (U_ligand - U_centre)).
float srb_length(int32_t ib, int32_t a, int32_t k) {
    float d = DBONDS(ib, a, k, 2);
    float uc = DATOM_BISO(ib, a, 1);
    int32_t p = report::atom_index(DBONDS(ib, a, k, 1));
    float ul = atom_exists(ib, p) ? DATOM_BISO(ib, p, 1) : uc;
    return std::sqrt(d * d + 3.0f * (ul - uc));
}

void write_poly(int32_t IATOM, const Units& out, bool srb) {
    Match& m = g_poly_match;
    const int32_t n =
        polyhedron_title(m, IATOM, out, "NO BONDS FOUND FROM CENTRAL ATOM ", "BONDS FROM CENTRAL ATOM ", true);
    if (n == 0) return;
    if (srb) out.put(fmt::X(5) + "BOND LENGTHS CORRECTED WITH " + " SRB MODEL OF DOWNS ET AL (1992)");

    const bool esd = out.esd();
    std::string rec = block_label(esd);
    const int32_t nref = loop_count(n, MAXBOND);
    for (int32_t k = 1; k <= nref; ++k) {
        rec += fmt::X(1) + reference_label(DBONDS(IREF, IATOM, k, 1));
        if (esd) rec += fmt::X(2) + "ESD" + fmt::X(3);
    }
    rec += "N AVERAGE";
    rec += srb ? fmt::X(1) : std::string("   QE      AV     VOLUME");
    out.put(rec);

    write_rows(m, out, esd, true, [&](std::string& row, int32_t ib, int32_t a) {
        const int32_t mb = DNBONDS(ib, a);
        const int32_t nb = loop_count(mb, MAXBOND);
        float sum = 0.0f;
        for (int32_t k = 1; k <= nb; ++k) {
            float d = srb ? srb_length(ib, a, k) : DBONDS(ib, a, k, 2);
            sum += d;
            append_F(row, d, 8, 4);
            if (esd) append_F(row, DBONDS(ib, a, k, 3), 8, 4);
        }
        append_I(row, mb, 3);
        append_F(row, sum / static_cast<float>(mb), 8, 4);
        if (srb) {
            row += ' ';
        } else {
            append_F(row, POLYHEDRON(ib, a, 2), 8, 4);
            append_F(row, POLYHEDRON(ib, a, 3), 8, 3);
            append_F(row, POLYHEDRON(ib, a, 4), 8, 3);
        }
    });
}

void write_polyparams(int32_t IATOM, const Units& out) {
    Match& m = g_params_match;
    const int32_t n = polyhedron_title(m, IATOM, out, "NO POLYHEDRON FOUND FOR CENTRAL ATOM ",
                                       "POLYHEDRON AROUND CENTRAL ATOM ", false);
    if (n == 0) return;

    const bool esd = out.esd();
    out.put(block_label(esd) + " N AVERAGE   QE      AV     VOLUME      " +
            "CENTRAL ATOM X Y Z           BARYCENTRE X Y Z");

    write_rows(m, out, esd, true, [](std::string& row, int32_t ib, int32_t a) {
        append_I(row, DNBONDS(ib, a), 4);
        append_F(row, POLYHEDRON(ib, a, 1), 8, 4);
        append_F(row, POLYHEDRON(ib, a, 2), 8, 4);
        append_F(row, POLYHEDRON(ib, a, 3), 8, 3);
        append_F(row, POLYHEDRON(ib, a, 4), 8, 3);
        append_X(row, 2);
        for (int f = 7; f <= 9; ++f) append_F(row, POLYHEDRON(ib, a, f), 9, 5);
        append_X(row, 2);
        for (int f = 10; f <= 12; ++f) append_F(row, POLYHEDRON(ib, a, f), 9, 5);
    });
}

void write_angles2(int32_t IATOM, const Units& out) {
    Match& m = g_angles_match;
    const int32_t n =
        angle_title(m, IATOM, out, "NO ANGLES FOUND AROUND CENTRAL ATOM ", "ANGLES AROUND CENTRAL ATOM ");
    if (n == 0) return;

    const bool esd = out.esd();
    angle_header(out, IATOM, n, esd, [](int32_t) { return true; }, "");

    write_rows(m, out, esd, false, [esd](std::string& row, int32_t ib, int32_t a) {
        const int32_t na = loop_count(DNANGLES(ib, a), MAXANGLE);
        for (int32_t k = 1; k <= na; ++k) {
            append_F(row, DANGLES(ib, a, k, 3), 9, 3);
            if (esd) append_F(row, DANGLES(ib, a, k, 4), 7, 3);
        }
    });
}

void write_edges(int32_t IATOM, const Units& out) {
    Match& m = g_edges_match;
    const int32_t n =
        angle_title(m, IATOM, out, "NO EDGES FOUND AROUND CENTRAL ATOM ", "EDGES AROUND CENTRAL ATOM ");

    // Edges: the entries whose angle at the reference centre is below 150.
    static FArray<int32_t, MAXANGLE> IEDGE;
    IEDGE.clear();
    for (int32_t k = 1; k <= n; ++k)
        if (DANGLES(IREF, IATOM, k, 3) < 150.0f) IEDGE(k) = 1;
    if (n == 0) return;

    const bool esd = out.esd();
    angle_header(out, IATOM, n, esd, [](int32_t k) { return IEDGE(k) != 0; }, fmt::X(2) + "AVERAGE");

    write_rows(m, out, esd, false, [esd](std::string& row, int32_t ib, int32_t a) {
        const int32_t na = loop_count(DNANGLES(ib, a), MAXANGLE);
        float sum = 0.0f;
        int32_t count = 0;
        for (int32_t k = 1; k <= na; ++k) {
            if (!IEDGE(k)) continue;
            sum += DANGLES(ib, a, k, 5);
            ++count;
            append_F(row, DANGLES(ib, a, k, 5), 9, 3);
            if (esd) append_F(row, DANGLES(ib, a, k, 6), 7, 3);
        }
        append_F(row, sum / static_cast<float>(count), 9, 3);
    });
}

}  // namespace

void WRITE_POLY_TO(int32_t IATOM, const int32_t* UNITS, int NUNITS, std::string_view OPT) {
    const bool srb = OPT.find("SRB") != std::string_view::npos;
    report::by_layout(UNITS, NUNITS, [&](const int32_t* u, int n) { write_poly(IATOM, Units{u, n}, srb); });
}

void WRITE_POLYPARAMS_TO(int32_t IATOM, const int32_t* UNITS, int NUNITS) {
    report::by_layout(UNITS, NUNITS, [&](const int32_t* u, int n) { write_polyparams(IATOM, Units{u, n}); });
}

void WRITE_ANGLES2_TO(int32_t IATOM, const int32_t* UNITS, int NUNITS) {
    report::by_layout(UNITS, NUNITS, [&](const int32_t* u, int n) { write_angles2(IATOM, Units{u, n}); });
}

void WRITE_EDGES_TO(int32_t IATOM, const int32_t* UNITS, int NUNITS) {
    report::by_layout(UNITS, NUNITS, [&](const int32_t* u, int n) { write_edges(IATOM, Units{u, n}); });
}

void WRITE_POLY(int32_t IATOM, int32_t IUNIT, std::string_view OPT) { WRITE_POLY_TO(IATOM, &IUNIT, 1, OPT); }
void WRITE_POLYPARAMS(int32_t IATOM, int32_t IUNIT) { WRITE_POLYPARAMS_TO(IATOM, &IUNIT, 1); }
void WRITE_ANGLES2(int32_t IATOM, int32_t IUNIT) { WRITE_ANGLES2_TO(IATOM, &IUNIT, 1); }
void WRITE_EDGES(int32_t IATOM, int32_t IUNIT) { WRITE_EDGES_TO(IATOM, &IUNIT, 1); }

}  // namespace qm
