// CALS: a distance, bond angle or torsion angle of typed atoms in every block,
// each atom matched by position (nearest symmetry image).
#include <cmath>
#include <string>

#include "common/fortran_format.hpp"
#include "console/console.hpp"
#include "geometry/metric.hpp"
#include "records/flow.hpp"
#include "records/records.hpp"
#include "shell/atom_answer.hpp"
#include "shell/commands.hpp"

namespace qm {

namespace {
int32_t g_stage = 0;    // 0 option not chosen, 1 asking for atoms
// Also picks the result kind in compute_and_list and the heading word TITLE[g_natoms - 2]: 2 gives
// DISTANCE, 3 ANGLE, 4 TORSION.
int32_t g_natoms = 0;   // 2 DIST, 3 ANGL, 4 TORS
int32_t g_counter = 0;  // atom being asked for
Text10 g_name;
float g_sxyz[3] = {0.0f, 0.0f, 0.0f};
FArray<int32_t, MAXBLOCK> g_ifatom;
FArray<float, MAXBLOCK, 3> g_fxyz;
// Filled one group atom per answer, in column g_counter, for every block at once.
FArray<float, 3, MAXBLOCK, 4> g_xyz;  // (axis, block, atom of the group)
FArray<float, MAXBLOCK> g_result;
const char* const TITLE[3] = {"DISTANCE", "ANGLE   ", "TORSION "};

const char* const ATOM_QUESTION = "Input atom name and coords x,y,z:";

void end_dialogue() {
    g_stage = 0;
    IFLOW = FLOW_NONE;
}

void compute_and_list() {
    using namespace fmt;
    // Results are computed for every block 1..nb, but only blocks in IPOINT order with IUSE set
    // are listed below.
    const int32_t nb = NBLOCK > MAXBLOCK ? MAXBLOCK : NBLOCK;
    for (int32_t b = 1; b <= nb; ++b) {
        float p[4][3];
        for (int n = 0; n < g_natoms; ++n)
            for (int k = 0; k < 3; ++k) p[n][k] = g_xyz(k + 1, b, n + 1);
        float v1[3], v2[3];
        if (g_natoms == 2) {
            // The distance is the square root of the metric product of the difference vector with
            // itself, taken with block b's metric.
            for (int k = 0; k < 3; ++k) v1[k] = p[0][k] - p[1][k];
            g_result(b) = std::sqrt(SCALAR_METRIC(v1, v1, b));
        } else if (g_natoms == 3) {
            // Both vectors start at the second atom, which is why the central atom must be typed
            // second.
            for (int k = 0; k < 3; ++k) {
                v1[k] = p[0][k] - p[1][k];
                v2[k] = p[2][k] - p[1][k];
            }
            g_result(b) = ANGLE(v1, v2, b);
        } else {
            g_result(b) = TORSION(p[0], p[1], p[2], p[3], b);
        }
    }
    WRITE_OUT(std::string("  N BLOCKNAME      T      P      ") + A(TITLE[g_natoms - 2], 8));
    for (int32_t i = 1; i <= nb; ++i) {
        const int32_t b = IPOINT(i);
        if (b < 1 || b > MAXBLOCK || IUSE(b) == 0) continue;
        WRITE_OUT(I(b, 3) + ": " + A(BLOCKNAME(b).str(), 10) + fmt::X(1) + F(DCONDITIONS(b, 1, 1), 6, 1) + fmt::X(1) +
                  F(DCONDITIONS(b, 2, 1), 7, 3) + fmt::X(1) + F(g_result(b), 10, 4));
    }
}
}  // namespace

void RUN_CALS(int32_t&) {
    CONVERT(STRINGIN);
    IFLOW = FLOW_CALS;
    const std::string line = STRINGIN.str();
    // At stage 0 a blank option lists the choices; IFLOW stays FLOW_CALS, so the next line is read
    // as the option.
    if (g_stage == 0 && line.substr(0, 5) == "     ") {
        WRITE_OUT_CR(1);
        WRITE_OUT(" OPTIONS FOR THE CALS COMMAND ARE: ");
        WRITE_OUT_CR(1);
        WRITE_OUT("DIST  ANGL    TORS   ");
        SET_PROMPT(" Input option: ");
        return;
    }
    if (g_stage == 0) {
        g_natoms = 0;
        // Later tests override earlier ones, so a line holding both DIST and TORS picks TORS with
        // 4 atoms.
        if (line.find("DIST") != std::string::npos) g_natoms = 2;
        if (line.find("ANGL") != std::string::npos) g_natoms = 3;
        if (line.find("TORS") != std::string::npos) g_natoms = 4;
        // A line with no option word ends the command without a message.
        if (g_natoms == 0) {
            IFLOW = FLOW_NONE;
            return;
        }
        g_stage = 1;
        WRITE_OUT_CR(1);
        WRITE_OUT("Now Input " + fmt::I(g_natoms, 1) + " sets of atom coords");
        if (g_natoms == 3)
            WRITE_OUT("  Central atom should be second in list");
        else if (g_natoms == 4)
            WRITE_OUT("  Input atoms in order from one end of group to the other");
        else
            WRITE_OUT("");
        SET_PROMPT(ATOM_QUESTION);
        g_counter = 1;
        return;
    }
    // A blank, empty or unreadable answer ends the dialogue, and so does a name with no match in
    // any block; in both cases the atoms gathered so far are dropped.
    if (!read_atom_answer(line, g_name, g_sxyz)) {
        end_dialogue();
        return;
    }
    if (!find_typed_atom(g_name, g_sxyz, g_ifatom, g_fxyz)) {
        end_dialogue();
        return;
    }
    // All MAXBLOCK blocks are copied, so a block without a match gets the values left by
    // find_typed_atom's clearing.
    for (int32_t b = 1; b <= MAXBLOCK; ++b)
        for (int k = 1; k <= 3; ++k) g_xyz(k, b, g_counter) = g_fxyz(b, k);
    if (g_counter < g_natoms) {
        ++g_counter;
        SET_PROMPT(ATOM_QUESTION);
        return;
    }
    compute_and_list();
    // Resetting the stage makes the next CALS start again from its option question.
    end_dialogue();
}

}  // namespace qm
