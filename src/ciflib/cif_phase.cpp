// The CIF phase reader (see cif_phase.hpp).
#include "ciflib/cif_phase.hpp"

#include <cmath>
#include <string>

#include "ciflib/cif_buffer.hpp"
#include "ciflib/cif_geom.hpp"
#include "ciflib/cif_symmetry.hpp"
#include "ciflib/elements.hpp"
#include "records/records.hpp"

namespace qm {

namespace {

const CifLoopKind ATOM_LOOP{
    {"_ATOM_SITE"},
    {"ATOM_SITE"},
    {{"FRACT_X", 1}, {"FRACT_Y", 2}, {"FRACT_Z", 3}, {"_ATOM_SITE_LABEL", 4}, {"_ATOM_SITE_TYPE_SYMBOL", 5},
     {"_ATOM_SITE_OCCUPANCY", 6}, {"_ATOM_SITE_U_ISO_OR_EQUIV", 7}, {"_ATOM_SITE_B_ISO_OR_EQUIV", 8}},
    {1, 2, 3, 4}};

const CifLoopKind UIJ_LOOP{
    {"_ATOM_SITE"},
    {"ATOM_SITE"},
    {{"ANISO_U_11", 1}, {"ANISO_U_22", 2}, {"ANISO_U_33", 3}, {"ANISO_U_12", 4}, {"ANISO_U_13", 5},
     {"ANISO_U_23", 6}, {"_ATOM_SITE_ANISO_LABEL", 7}},
    {1, 2, 3, 7}};

// Items of the row in hand of the atom readers.
CifItems g_items;

// The first 20 characters of item K of the row.
std::string_view value_text(int K) { return std::string_view(g_items(K).raw(), 20); }

// B to U: 8 pi^2 to three decimals.
constexpr float B_TO_U = 78.957f;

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

void READ_ATOM_POSITIONS_CIF(const CifLoopMap& ISEQ, int32_t ILOOP, int32_t& IERR) {
    NATOM = 0;
    int32_t nitems = 0;
    for (;;) {
        if (!cif_read_row(g_items, nitems, ILOOP, IERR)) return;
        if (NATOM + 1 > MAXATOM) {
            IERR = 10;
            return;
        }
        NATOM = NATOM + 1;
        const int32_t n = NATOM;
        ATOM_NAME(n).assign(g_items(ISEQ(4)).trimmed());
        const int type_col = ISEQ(5) > 0 ? ISEQ(5) : ISEQ(4);
        std::string sym(g_items(type_col).raw(), 2);
        ATOM_TYPE(n) = IGET_ATOM_TYPE(sym);
        float v = 0.0f, e = 0.0f;
        int32_t flag = 0;
        for (int k = 1; k <= 3; ++k) {
            GETVALUE(value_text(ISEQ(k)), v, e, flag);
            if (flag == 0) {
                ATOM_XYZ(n, k, 1) = v;
                ATOM_XYZ(n, k, 2) = e;
            }
        }
        ATOM_OCC(n, 1) = 1.0f;
        ATOM_OCC(n, 2) = 0.0f;
        if (ISEQ(6) > 0) {
            GETVALUE(value_text(ISEQ(6)), v, e, flag);
            if (flag == 0) {
                ATOM_OCC(n, 1) = v;
                ATOM_OCC(n, 2) = e;
            }
        }
        if (ISEQ(7) > 0) {
            GETVALUE(value_text(ISEQ(7)), v, e, flag);
            if (flag == 0) {
                ATOM_BISO(n, 1) = v;
                ATOM_BISO(n, 2) = e;
            }
        }
        if (ISEQ(8) > 0) {
            GETVALUE(value_text(ISEQ(8)), v, e, flag);
            if (flag == 0) {
                ATOM_BISO(n, 1) = v / B_TO_U;
                ATOM_BISO(n, 2) = e / B_TO_U;
            }
        }
    }
}

void READ_UIJ_CIF(const CifLoopMap& ISEQ, int32_t ILOOP, int32_t& IERR) {
    int32_t nitems = 0;
    for (;;) {
        if (!cif_read_row(g_items, nitems, ILOOP, IERR)) return;
        std::string label = g_items(ISEQ(7)).trimmed();
        if (label.empty()) continue;
        if (label.size() > 10) label.resize(10);
        for (int32_t n = 1; n <= NATOM; ++n) {
            if (!cif_name_equals(ATOM_NAME(n), label)) continue;
            for (int j = 1; j <= 6; ++j) {
                if (ISEQ(j) == 0) continue;
                float v = 0.0f, e = 0.0f;
                int32_t flag = 0;
                GETVALUE(value_text(ISEQ(j)), v, e, flag);
                if (flag == 0) {
                    ATOM_B(n, j, 1) = v;
                    ATOM_B(n, j, 2) = e;
                }
            }
            ATOM_BTYPE(n) = 0;
            break;
        }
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
    REWIND_CIF_TO_BLOCK(IERR);
    if (IERR != 0) return;
    std::string_view line;
    std::string value;
    auto store = [&](int slot) {
        if (slot == 0 || !cif_data_value(line, value)) return;
        float v = 0.0f, e = 0.0f;
        int32_t flag = 0;
        GETVALUE(std::string_view(value).substr(0, 20), v, e, flag);
        if (flag == 0) {
            UNITCELL(slot, 1) = v;
            UNITCELL(slot, 2) = e;
        }
    };
    for (;;) {
        GETLINE(line, IERR);
        if (IERR != 0) return;
        const int p = cif_find(line, "_CELL_LENGTH");
        if (p > 0) {
            const char c = cif_column(line, p + 13);
            store(c == 'A' ? 1 : c == 'B' ? 2 : c == 'C' ? 3 : 0);
        }
        if (cif_contains(line, "_CELL_ANGLE_")) {
            int slot = 0;
            if (cif_contains(line, "_ALPHA")) slot = 4;
            else if (cif_contains(line, "_BETA")) slot = 5;
            else if (cif_contains(line, "_GAMMA")) slot = 6;
            store(slot);
        }
        if (cif_contains(line, "_CELL_VOLUME")) store(7);
    }
}

void READ_CONDITIONS_CIF(int32_t& IERR) {
    CONDITIONS(1, 1) = 298.0f;
    CONDITIONS(1, 2) = 0.0f;
    CONDITIONS(2, 1) = 0.0f;
    CONDITIONS(2, 2) = 0.0f;
    REWIND_CIF_TO_BLOCK(IERR);
    if (IERR != 0) return;
    std::string_view line;
    std::string value;
    auto store = [&](int slot) {
        if (!cif_data_value(line, value)) return;
        float v = 0.0f, e = 0.0f;
        int32_t flag = 0;
        GETVALUE(std::string_view(value).substr(0, 20), v, e, flag);
        if (flag == 0) {
            CONDITIONS(slot, 1) = v;
            CONDITIONS(slot, 2) = e;
        }
    };
    for (;;) {
        GETLINE(line, IERR);
        if (IERR != 0) return;
        if (cif_contains(line, "_DIFFRN_AMBIENT_TEMPERATURE")) store(1);
        if (cif_contains(line, "_DIFFRN_AMBIENT_PRESSURE")) store(2);
    }
}

void READ_ONEPHASE_CIF(int32_t& IERR) {
    CLEAR_CIFATOMS();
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
