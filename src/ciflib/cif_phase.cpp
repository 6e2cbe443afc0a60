// The CIF phase reader (see cif_phase.hpp).
#include "ciflib/cif_phase.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_map>
#include <vector>

#include "ciflib/cif_buffer.hpp"
#include "ciflib/cif_geom.hpp"
#include "ciflib/cif_rows.hpp"
#include "ciflib/cif_symmetry.hpp"
#include "common/elements.hpp"
#include "common/ftext.hpp"
#include "console/console.hpp"
#include "records/records.hpp"

namespace qm {

namespace {

// The data names read, each with its alias of the dictionary's newer form.
const CifLoopKind ATOM_LOOP{
    {"_ATOM_SITE_", "_ATOM_SITE."},
    {{"_ATOM_SITE_FRACT_X", 1}, {"_ATOM_SITE.FRACT_X", 1}, {"_ATOM_SITE_FRACT_Y", 2}, {"_ATOM_SITE.FRACT_Y", 2},
     {"_ATOM_SITE_FRACT_Z", 3}, {"_ATOM_SITE.FRACT_Z", 3}, {"_ATOM_SITE_LABEL", 4}, {"_ATOM_SITE.LABEL", 4},
     {"_ATOM_SITE_TYPE_SYMBOL", 5}, {"_ATOM_SITE.TYPE_SYMBOL", 5}, {"_ATOM_SITE_OCCUPANCY", 6},
     {"_ATOM_SITE.OCCUPANCY", 6}, {"_ATOM_SITE_U_ISO_OR_EQUIV", 7}, {"_ATOM_SITE.U_ISO_OR_EQUIV", 7},
     {"_ATOM_SITE_B_ISO_OR_EQUIV", 8}, {"_ATOM_SITE.B_ISO_OR_EQUIV", 8}},
    {1, 2, 3, 4}};

const CifLoopKind UIJ_LOOP{
    {"_ATOM_SITE_", "_ATOM_SITE."},
    {{"_ATOM_SITE_ANISO_U_11", 1}, {"_ATOM_SITE_ANISO.U_11", 1}, {"_ATOM_SITE_ANISO_U_22", 2},
     {"_ATOM_SITE_ANISO.U_22", 2}, {"_ATOM_SITE_ANISO_U_33", 3}, {"_ATOM_SITE_ANISO.U_33", 3},
     {"_ATOM_SITE_ANISO_U_12", 4}, {"_ATOM_SITE_ANISO.U_12", 4}, {"_ATOM_SITE_ANISO_U_13", 5},
     {"_ATOM_SITE_ANISO.U_13", 5}, {"_ATOM_SITE_ANISO_U_23", 6}, {"_ATOM_SITE_ANISO.U_23", 6},
     {"_ATOM_SITE_ANISO_LABEL", 7}, {"_ATOM_SITE_ANISO.LABEL", 7}},
    {1, 2, 3, 7}};

// Items of the row in hand of the atom readers.
CifItems g_items;

// The label of an item as its trimmed text gives it, cut to the 10
// characters of an atom name (zero bytes as blanks), built without a copy
// of the whole item.
std::string label_of(const CifItem& item) {
    const char* r = item.raw();
    std::size_t e = CIF_ITEM_LENGTH;
    while (e > 0 && is_text_blank(r[e - 1])) --e;
    std::string out(std::min<std::size_t>(e, 10), ' ');
    for (std::size_t k = 0; k < out.size(); ++k) out[k] = text_char(r[k]);
    return out;
}

// The same as an atom name holds it: the first 10 characters of the item,
// zero bytes as blanks (the blanks after the label pad the name).
std::string_view atom_name_of(const CifItem& item, char (&name)[10]) {
    const char* r = item.raw();
    for (int k = 0; k < 10; ++k) name[k] = text_char(r[k]);
    return std::string_view(name, 10);
}

// B to U: 8 pi^2 to three decimals.
constexpr float B_TO_U = 78.957f;

// The value of the data name on LINE (just read) into VAL and SIG, when it
// has one that reads (true).
bool read_named_value(std::string_view line, float& VAL, float& SIG) {
    std::string value;
    if (!cif_data_value(line, value)) return false;
    float v = 0.0f, e = 0.0f;
    int32_t flag = 0;
    GETVALUE(value, v, e, flag);
    if (flag != 0) return false;
    VAL = v;
    SIG = e;
    return true;
}

// The cell values of the block read last that the file stated (slots 1-7).
bool g_cell_given[7] = {};

// Hands every data-name line of the block in hand to EACH, from its header
// on (EACH looks at no other line). IERR the code on which the block ended
// (2, 4, 3), or that of the rewind.
template <class F>
void scan_block(int32_t& IERR, F each) {
    REWIND_CIF_TO_BLOCK(IERR);
    if (IERR != 0) return;
    std::string_view line;
    for (;;) {
        cif_next_name_line(line, IERR);
        if (IERR != 0) return;
        each(line);
    }
}

// One row of the anisotropic loop: its label (cut to 10 characters) and its items.
struct UijRow {
    std::string label;
    CifItems items;
};

// True when the atom name NAME and LABEL are equal or one begins with the other.
bool labels_agree(const std::string& name, const std::string& label) {
    const std::size_t common = std::min(name.size(), label.size());
    return common > 0 && name.compare(0, common, label, 0, common) == 0;
}

// The atom each anisotropic row fills (0 none). Rows go by label when every
// label names one atom and stands in one row. Database files may list both
// loops in the same order but repeat a label (four rows CA) or write it
// otherwise in the anisotropic loop (AL for AL1OZO, OCOOI for O): when the
// labels do not map one to one, a loop of as many rows as atoms fills the
// atoms in order, provided that each row whose label names one atom and
// stands in no other row is in that atom's place, and every other row's label
// agrees with the atom in its place. Else a row fills the first atom of its
// label that no earlier row filled, or the first of its label.
std::vector<int32_t> uij_targets(const std::vector<UijRow>& rows) {
    const std::size_t nrow = rows.size();
    std::vector<int32_t> target(nrow, 0);
    std::vector<int32_t> only(nrow, 0);  // the atom of a label that names one atom in one row
    std::unordered_map<std::string, int32_t> rows_of;  // rows per label
    for (const UijRow& row : rows) ++rows_of[row.label];
    bool one_to_one = true;
    for (std::size_t r = 0; r < nrow; ++r) {
        int32_t atoms = 0, atom = 0;
        for (int32_t n = 1; n <= NATOM; ++n)
            if (cif_name_equals(ATOM_NAME(n), rows[r].label)) {
                ++atoms;
                atom = n;
            }
        if (atoms == 1 && rows_of[rows[r].label] == 1) only[r] = atom;
        else one_to_one = false;
    }
    if (!one_to_one && nrow == static_cast<std::size_t>(NATOM)) {
        bool in_order = true;
        for (std::size_t r = 0; r < nrow && in_order; ++r) {
            const int32_t place = static_cast<int32_t>(r) + 1;
            in_order = only[r] != 0 ? only[r] == place : labels_agree(ATOM_NAME(place).trimmed(), rows[r].label);
        }
        if (in_order) {
            for (std::size_t r = 0; r < nrow; ++r) target[r] = static_cast<int32_t>(r) + 1;
            return target;
        }
    }
    bool filled[MAXATOM + 1] = {};
    for (std::size_t r = 0; r < nrow; ++r) {
        if (rows[r].label.empty()) continue;  // a blank label names no atom
        int32_t first = 0, open = 0;
        for (int32_t n = 1; n <= NATOM && open == 0; ++n) {
            if (!cif_name_equals(ATOM_NAME(n), rows[r].label)) continue;
            if (first == 0) first = n;
            if (!filled[n]) open = n;
        }
        target[r] = open != 0 ? open : first;
        if (target[r] != 0) filled[target[r]] = true;
    }
    return target;
}

}  // namespace

float GETCELLVOL(const float CELL6[6], int32_t IFLAG) {
    float al = CELL6[3], be = CELL6[4], ga = CELL6[5];
    if (IFLAG == 0) {
        al = al * 0.017453292f;
        be = be * 0.017453292f;
        ga = ga * 0.017453292f;
    }
    const float ca = std::cos(al), cb = std::cos(be), cg = std::cos(ga);
    float t = 1.0f + 2.0f * ca * cb * cg;
    t = t - ca * ca;
    t = t - cb * cb;
    t = t - cg * cg;
    return CELL6[0] * CELL6[1] * CELL6[2] * std::sqrt(t);
}

void READ_ATOMLOOP_HEADER_CIF(CifLoopMap& ISEQ, int32_t& ILOOP, int32_t& IERR) {
    READ_LOOP_HEADER_CIF(ATOM_LOOP, ISEQ, ILOOP, IERR);
}

void READ_UIJ_HEADER_CIF(CifLoopMap& ISEQ, int32_t& ILOOP, int32_t& IERR) {
    READ_LOOP_HEADER_CIF(UIJ_LOOP, ISEQ, ILOOP, IERR);
}

namespace {

// One WARNING naming the atoms of the block that were left out for want of a
// position; the labels run on in lines of at most 80 columns.
void warn_atoms_without_position(const std::vector<std::string>& labels) {
    if (labels.empty()) return;
    const std::string head = "DATA BLOCK " + cif_block_name() + ": " + std::to_string(labels.size()) +
                             (labels.size() == 1 ? " ATOM ROW" : " ATOM ROWS") +
                             " WITHOUT A POSITION (X, Y OR Z UNKNOWN OR UNREADABLE) NOT STORED:";
    std::string line;
    bool first = true;
    auto emit = [&first](const std::string& text) {
        if (first) WARNING(text);
        else WRITE_OUT(text);
        first = false;
    };
    emit(head);
    for (const std::string& label : labels) {
        const std::string word = label.empty() ? std::string("(BLANK)") : label;
        if (!line.empty() && line.size() + 1 + word.size() > 80) {
            emit(line);
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
    }
    emit(line);
}

}  // namespace

void READ_ATOM_POSITIONS_CIF(const CifLoopMap& ISEQ, int32_t ILOOP, int32_t& IERR) {
    NATOM = 0;
    int32_t nitems = 0;
    CifRowStream rows(ILOOP, cif_loop_name());
    // Rows whose x, y or z is unknown or unreadable are no atoms of the
    // structure: they are left out, and named in one warning.
    std::vector<std::string> unplaced;
    for (;;) {
        if (!rows.next(g_items, nitems, IERR)) break;
        float xyz[3][2] = {};
        bool placed = true;
        for (int k = 1; k <= 3 && placed; ++k) placed = cif_item_value(g_items, ISEQ(k), xyz[k - 1][0], xyz[k - 1][1]);
        if (!placed) {
            unplaced.push_back(label_of(g_items(ISEQ(4))));
            continue;
        }
        if (NATOM + 1 > MAXATOM) {
            IERR = CIF_ERR_ATOM_LIMIT;
            return;
        }
        NATOM = NATOM + 1;
        const int32_t n = NATOM;
        char name[10];
        ATOM_NAME(n).assign(atom_name_of(g_items(ISEQ(4)), name));
        const int type_col = ISEQ(5) > 0 ? ISEQ(5) : ISEQ(4);
        ATOM_TYPE(n) = atom_type_of(g_items(type_col).raw()[0], g_items(type_col).raw()[1]);
        for (int k = 1; k <= 3; ++k) {
            ATOM_XYZ(n, k, 1) = xyz[k - 1][0];
            ATOM_XYZ(n, k, 2) = xyz[k - 1][1];
        }
        ATOM_OCC(n, 1) = 1.0f;
        ATOM_OCC(n, 2) = 0.0f;
        if (ISEQ(6) > 0) cif_item_value(g_items, ISEQ(6), ATOM_OCC(n, 1), ATOM_OCC(n, 2));
        if (ISEQ(7) > 0) cif_item_value(g_items, ISEQ(7), ATOM_BISO(n, 1), ATOM_BISO(n, 2));
        float v = 0.0f, e = 0.0f;
        if (ISEQ(8) > 0 && cif_item_value(g_items, ISEQ(8), v, e)) {
            ATOM_BISO(n, 1) = v / B_TO_U;
            ATOM_BISO(n, 2) = e / B_TO_U;
        }
    }
    warn_atoms_without_position(unplaced);
}

void READ_UIJ_CIF(const CifLoopMap& ISEQ, int32_t ILOOP, int32_t& IERR) {
    static std::vector<UijRow> rows;  // kept between calls, so its storage is reused
    rows.clear();
    int32_t nitems = 0;
    CifRowStream stream(ILOOP, cif_loop_name());
    while (stream.next(g_items, nitems, IERR)) {
        rows.push_back(UijRow{label_of(g_items(ISEQ(7))), g_items});
    }
    const std::vector<int32_t> target = uij_targets(rows);
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const int32_t n = target[r];
        if (n == 0) continue;
        for (int j = 1; j <= 6; ++j)
            if (ISEQ(j) > 0) cif_item_value(rows[r].items, ISEQ(j), ATOM_B(n, j, 1), ATOM_B(n, j, 2));
        ATOM_BTYPE(n) = 0;
    }
}

void READ_ATOMS_CIF(int32_t& IERR) {
    CifLoopMap iseq;
    int32_t iloop = 0;
    READ_ATOMLOOP_HEADER_CIF(iseq, iloop, IERR);
    if (IERR != 0) return;
    READ_ATOM_POSITIONS_CIF(iseq, iloop, IERR);
    if (IERR != 0 && IERR != 2 && IERR != 4) return;
    // The anisotropic loop may stand anywhere in the block, before or after
    // the atom sites, and also when the atom rows end the block.
    const int32_t code = IERR;
    int32_t ierr = 0;
    READ_UIJ_HEADER_CIF(iseq, iloop, ierr);
    if (ierr == 0) READ_UIJ_CIF(iseq, iloop, ierr);
    IERR = code;
}

void READ_CELL_CIF(int32_t& IERR) {
    // The data names of the seven slots, each with its alias.
    static const std::string_view names[7][2] = {
        {"_CELL_LENGTH_A", "_CELL.LENGTH_A"},       {"_CELL_LENGTH_B", "_CELL.LENGTH_B"},
        {"_CELL_LENGTH_C", "_CELL.LENGTH_C"},       {"_CELL_ANGLE_ALPHA", "_CELL.ANGLE_ALPHA"},
        {"_CELL_ANGLE_BETA", "_CELL.ANGLE_BETA"},   {"_CELL_ANGLE_GAMMA", "_CELL.ANGLE_GAMMA"},
        {"_CELL_VOLUME", "_CELL.VOLUME"}};
    for (bool& g : g_cell_given) g = false;
    scan_block(IERR, [](std::string_view line) {
        const std::string_view first = cif_first_item(line);
        if (first.substr(0, 5) != "_CELL") return;
        for (int slot = 1; slot <= 7; ++slot)
            if (first == names[slot - 1][0] || first == names[slot - 1][1]) {
                if (read_named_value(line, UNITCELL(slot, 1), UNITCELL(slot, 2))) g_cell_given[slot - 1] = true;
                return;
            }
    });
}

bool cif_cell_given(int SLOT) { return SLOT >= 1 && SLOT <= 7 && g_cell_given[SLOT - 1]; }

namespace {

// A temperature of the block as one data name gives it.
struct Temperature {
    bool given = false;  // a value was read
    float value = 0.0f, esd = 0.0f;
    std::string text;    // as written, for the warning of a value below 0 K
};

// The temperature of the data name on LINE into T (when it reads): a value
// with the unit C ("-150 C", "25C") is turned into kelvin; one with K is
// taken as it stands, and so is a plain number.
void read_temperature(std::string_view line, Temperature& T) {
    std::vector<std::string> items;
    cif_values(line, items);
    std::string text;
    const bool got = cif_data_text(line, text);
    std::string number = got && text.size() >= 2 ? text.substr(0, text.size() - 1) : std::string();
    while (!number.empty() && number.back() == ' ') number.pop_back();
    const char last = number.empty() ? ' ' : number.back();
    const bool unit = !number.empty() && (text.back() == 'C' || text.back() == 'K') &&
                      ((last >= '0' && last <= '9') || last == '.' || last == ')');
    float v = 0.0f, e = 0.0f;
    if (unit) {
        // An esd written apart ("-150 (2) C") joins its value.
        std::string joined;
        for (char c : number)
            if (c != ' ') joined += c;
        int32_t flag = 0;
        GETVALUE(joined, v, e, flag);
        if (flag != 0) return;
        if (text.back() == 'C') v = v + 273.15f;
    } else {
        // A plain value is read as every other value (the line after the
        // name read again when the value stood there).
        if (got && items.size() == 1) BACKSPACE_CIF();
        if (!read_named_value(line, v, e)) return;
    }
    T.given = true;
    T.value = v;
    T.esd = e;
    T.text = text;
}

}  // namespace

void READ_CONDITIONS_CIF(int32_t& IERR) {
    CONDITIONS(1, 1) = 298.0f;
    CONDITIONS(1, 2) = 0.0f;
    CONDITIONS(2, 1) = 0.0f;
    CONDITIONS(2, 2) = 0.0f;
    // The temperature and pressure of the diffraction experiment, else those
    // of the cell measurement (many database files write only those).
    Temperature ambient, cell;
    // The pressure of the cell measurement (kPa) with its esd, when it reads.
    bool ambient_pressure = false, cell_pressure = false;
    float cell_p[2] = {0.0f, 0.0f};
    scan_block(IERR, [&](std::string_view line) {
        // The names read begin with _DIFFRN or _CELL_MEASUREMENT.
        const std::string_view first = cif_first_item(line);
        if (first.substr(0, 7) != "_DIFFRN" && first.substr(0, 17) != "_CELL_MEASUREMENT") return;
        if (cif_is_name(line, {"_DIFFRN_AMBIENT_TEMPERATURE", "_DIFFRN.AMBIENT_TEMPERATURE"}))
            read_temperature(line, ambient);
        if (cif_is_name(line, {"_CELL_MEASUREMENT_TEMPERATURE", "_CELL_MEASUREMENT.TEMPERATURE"}))
            read_temperature(line, cell);
        if (cif_is_name(line, {"_DIFFRN_AMBIENT_PRESSURE", "_DIFFRN.AMBIENT_PRESSURE"}) &&
            read_named_value(line, CONDITIONS(2, 1), CONDITIONS(2, 2)))
            ambient_pressure = true;
        if (cif_is_name(line, {"_CELL_MEASUREMENT_PRESSURE", "_CELL_MEASUREMENT.PRESSURE"}) &&
            read_named_value(line, cell_p[0], cell_p[1]))
            cell_pressure = true;
    });
    if (!ambient_pressure && cell_pressure) {
        CONDITIONS(2, 1) = cell_p[0];
        CONDITIONS(2, 2) = cell_p[1];
    }
    const Temperature& t = ambient.given ? ambient : cell;
    if (!t.given) return;
    if (t.value < 0.0f) {
        // Below 0 K: not stored, the slot is left 0.
        WARNING("TEMPERATURE " + t.text + " IS BELOW 0 K IN DATA BLOCK " + cif_block_name() + ": NOT STORED");
        CONDITIONS(1, 1) = 0.0f;
        CONDITIONS(1, 2) = 0.0f;
        return;
    }
    CONDITIONS(1, 1) = t.value;
    CONDITIONS(1, 2) = t.esd;
}

void READ_ONEPHASE_CIF(int32_t& IERR) {
    // After an earlier block of this file only the readers have written here.
    if (cif_block_in_hand()) clear_cifatoms_after_read();
    else CLEAR_CIFATOMS();
    READ_DATA_BLOCK_HEADER(IERR);
    if (IERR == 2 || IERR == 3) return;
    READ_ATOMS_CIF(IERR);
    if (IERR == 5 || IERR >= 10) return;
    READ_CELL_CIF(IERR);
    READ_BONDS_CIF(IERR);
    if (IERR >= 10) return;
    READ_ANGLES_CIF(IERR);
    if (IERR >= 10) return;
    READ_SYMMETRY_CIF(IERR);
    if (IERR >= 10) return;
    READ_CONDITIONS_CIF(IERR);
}

}  // namespace qm
