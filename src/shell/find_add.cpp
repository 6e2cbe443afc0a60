// FIND (the atom nearest to a typed position in every block in use) and
// ADD ATOM (a new atom appended to every block, or to none).
#include <string>

#include "common/elements.hpp"
#include "common/fortran_format.hpp"
#include "console/console.hpp"
#include "geometry/block_copy.hpp"
#include "records/flow.hpp"
#include "records/records.hpp"
#include "shell/atom_answer.hpp"
#include "shell/commands.hpp"

namespace qm {

namespace {
const char* const ATOM_QUESTION = "Input atom name and coords x,y,z:";

// FIND
int32_t g_find_stage = 0;
Text10 g_find_name;
float g_find_xyz[3] = {0.0f, 0.0f, 0.0f};
FArray<int32_t, MAXBLOCK> g_ifatom;
FArray<float, MAXBLOCK, 3> g_fxyz;

// ADD ATOM
int32_t g_add_stage = 0;
Text10 g_add_name;
float g_add_xyz[3] = {0.0f, 0.0f, 0.0f};

// The occupancy of an added atom.
constexpr float ADDED_OCCUPANCY = 1.0f;

// Appends the atom to every block 1..NBLOCK, or, when some block is full, to
// none (with a warning naming the first full block). The new slot starts as a
// never-used one. The use flags are one per atom number, and the new atom's
// number differs between blocks of different atom counts: a number that an
// atom of some block already bears keeps its flag (a deleted atom stays
// deleted); a number no block used before is put in use.
void ADD_ATOM(const float XYZ[3], const Text10& NAME, const Text10&, float OCC) {
    const int32_t nb = NBLOCK > MAXBLOCK ? MAXBLOCK : NBLOCK;
    int32_t most = 0;
    for (int32_t b = 1; b <= nb; ++b) {
        if (DNATOM(b) > most) most = DNATOM(b);
        if (DNATOM(b) + 1 > MAXATOM) {
            WARNING("MORE THAN " + fmt::I(MAXATOM, 3) + " ATOMS CREATED IN DATA BLOCK " + fmt::I(b, 3) +
                    ": NO ATOMS ADDED");
            return;
        }
    }
    for (int32_t b = 1; b <= nb; ++b) {
        const int32_t n = (DNATOM(b) < 0 ? 0 : DNATOM(b)) + 1;
        DNATOM(b) = n;
        DATOM_NAME(b, n) = NAME;
        DATOM_TYPE(b, n) = 0;
        DATOM_BTYPE(b, n) = 0;
        for (int k = 1; k <= 3; ++k) {
            DATOM_XYZ(b, n, k, 1) = XYZ[k - 1];
            DATOM_XYZ(b, n, k, 2) = 0.0f;
        }
        for (int k = 1; k <= 6; ++k)
            for (int v = 1; v <= 2; ++v) DATOM_B(b, n, k, v) = 0.0f;
        for (int v = 1; v <= 2; ++v) DATOM_BISO(b, n, v) = 0.0f;
        DATOM_OCC(b, n, 1) = OCC;
        DATOM_OCC(b, n, 2) = 0.0f;
        clear_atom_bonds(b, n);
        if (n > most) DATOM_USE(n) = 1;
    }
    ++STORE_SERIAL;
}

void RUN_ADD_ATOM() {
    if (g_add_stage == 0) {
        SET_PROMPT(ATOM_QUESTION);
        g_add_stage = 1;
        IOPTION = 1;
        return;
    }
    if (read_atom_answer(STRINGIN.str(), g_add_name, g_add_xyz))
        ADD_ATOM(g_add_xyz, g_add_name, g_add_name, ADDED_OCCUPANCY);
    IOPTION = 0;
    IFLOW = FLOW_NONE;
    g_add_stage = 0;
}
}  // namespace

void RUN_FIND(int32_t&) {
    using namespace fmt;
    if (IFLOW == FLOW_NONE) {
        IFLOW = FLOW_FIND;
        SET_PROMPT(ATOM_QUESTION);
        g_find_stage = 1;
        return;
    }
    if (!read_atom_answer(STRINGIN.str(), g_find_name, g_find_xyz)) {
        g_find_stage = 0;
        IFLOW = FLOW_NONE;
        return;
    }
    if (!find_typed_atom(g_find_name, g_find_xyz, g_ifatom, g_fxyz)) {
        SET_PROMPT(ATOM_QUESTION);
        return;
    }
    const int32_t nb = NBLOCK > MAXBLOCK ? MAXBLOCK : NBLOCK;
    WRITE_OUT("        T    P     ATOM     TYPE     X           Y           Z         OCC");
    for (int32_t i = 1; i <= nb; ++i) {
        const int32_t b = IPOINT(i);
        if (b < 1 || b > MAXBLOCK || IUSE(b) == 0) continue;
        const int32_t a = g_ifatom(b);
        std::string line = I(b, 3) + ": " + fmt::X(1) + F(DCONDITIONS(b, 1, 1), 6, 1) + fmt::X(1) + F(DCONDITIONS(b, 2, 1), 7, 3);
        if (a == 0) {
            line += " : No matching atom found";
        } else {
            std::string el;
            GET_ELEMENT(DATOM_TYPE(b, a), el);
            line += " :" + A(DATOM_NAME(b, a).str(), 10) + "(" + A(el, 2) + ")" + fmt::X(2);
            for (int k = 1; k <= 3; ++k) line += F(g_fxyz(b, k), 10, 5);
            line += F(DATOM_OCC(b, a, 1), 7, 3);
        }
        WRITE_OUT(line);
    }
    WRITE_OUT_CR(1);
    SET_PROMPT(ATOM_QUESTION);
}

void RUN_ADD(int32_t&) {
    CONVERT(STRINGIN);
    const std::string line = STRINGIN.str();
    if (line.substr(0, 5) == "     " && IOPTION == 0) {
        WRITE_OUT_CR(1);
        WRITE_OUT(" OPTIONS FOR THE ADD COMMAND ARE: ");
        WRITE_OUT_CR(1);
        WRITE_OUT("ATOM   ");
        return;
    }
    IFLOW = FLOW_ADD;
    if (line.find("ATOM") != std::string::npos || IOPTION == 1) {
        RUN_ADD_ATOM();
    } else {
        WRITE_OUT(" OPTION NOT RECOGNISED");
        IFLOW = FLOW_NONE;
    }
    if (IFLOW == FLOW_NONE) IOPTION = 0;
}

}  // namespace qm
