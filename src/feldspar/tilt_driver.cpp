// The iterative tilt driver.
#include "feldspar/tilt_driver.hpp"

#include <cmath>

#include "common/fortran_format.hpp"
#include "console/console.hpp"
#include "feldspar/tilt_engine.hpp"
#include "feldspar/tilt_measure.hpp"
#include "geometry/block_copy.hpp"
#include "records/records.hpp"

namespace qm {

namespace {
constexpr int MAX_TRIES = 100;  // a system is given up when the count reaches it

void failed_warning(int32_t inew) {
    WRITE_OUT("*****WARNING: FAILED TO SET TILTS IN BLOCK #" + fmt::I(inew, 4));
}
// A system that reached its target and was moved off it by a later one.
void moved_off_warning(int32_t system, float target, float measured, int32_t inew) {
    WRITE_OUT("*****WARNING: TILT SYSTEM" + fmt::I(system, 3) + " MOVED OFF ITS TARGET" + fmt::F(target, 8, 3) +
              " TO" + fmt::F(measured, 8, 3) + " IN BLOCK #" + fmt::I(inew, 4));
}
}  // namespace

namespace {
// ORDER(1..6): the systems TILT_MULTIPLE visits for the target TILTS, in
// order (0 none); returns how many.
int32_t visit_order(const float* TILTS, float TOL, int32_t FORCE, int32_t order[7]) {
    auto t = [TILTS](int32_t slot) { return TILTS[slot - 1]; };
    for (int k = 0; k < 7; ++k) order[k] = 0;
    order[1] = 4;
    order[2] = 3;
    if (std::fabs(t(1)) > TOL) {
        order[3] = 1;
    } else {
        if (std::fabs(t(11)) > TOL) order[3] = 11;
        if (std::fabs(t(12)) > TOL) order[4] = 12;
    }
    if (std::fabs(t(2)) > TOL) {
        order[5] = 2;
    } else {
        if (std::fabs(t(21)) > TOL) order[5] = 21;
        if (std::fabs(t(22)) > TOL) order[6] = 22;
    }
    switch (FORCE) {
        case 1: order[3] = 1; order[4] = 0; break;
        case 11: order[3] = 11; break;
        case 12: order[4] = 12; break;
        case 2: order[5] = 2; order[6] = 0; break;
        case 21: order[5] = 21; break;
        case 22: order[6] = 22; break;
        default: break;
    }
    int32_t visits = 0;
    for (int k = 1; k <= 6; ++k) visits += order[k] != 0;
    return visits;
}
}  // namespace

int32_t TILT_BLOCKS_NEEDED(const float* TILTS, float TOL, int32_t FORCE) {
    int32_t order[7];
    return visit_order(TILTS, std::fabs(TOL), FORCE, order);
}

TiltOutcome TILT_MULTIPLE(const float* TILTS, int32_t, int32_t IPHASE, int32_t, float& TOL, int32_t FORCE) {
    TOL = std::fabs(TOL);
    auto t = [TILTS](int32_t slot) { return TILTS[slot - 1]; };
    // The systems to visit, in order; room for one block per accepted
    // system and the try in hand.
    int32_t order[7];
    const int32_t visits = visit_order(TILTS, TOL, FORCE, order);
    if (IPHASE < 1 || IPHASE > NBLOCK || NBLOCK + visits > MAXBLOCK) return TILT_NO_ROOM;

    static float test[NTILT_SLOTS];
    auto measured = [](int32_t slot) { return test[slot - 1]; };
    if (DNATOM(IPHASE) <= 0 || !ONE_FELDSPAR_TILT_PATCH(IPHASE, REF2, test, NTILT_SLOTS)) {
        WRITE_OUT("*****BLOCK" + fmt::I(IPHASE, 4) + " NOT TILTED: NO ATOMS AT THE FRAMEWORK POSITIONS");
        return TILT_NO_ATOMS;
    }

    const int32_t next = NBLOCK + 1;
    int32_t iphase = IPHASE;
    bool warned[7] = {};
    for (int k = 1; k <= 6; ++k) {
        const int32_t s = order[k];
        if (s == 0) continue;
        ONE_FELDSPAR_TILT_PATCH(iphase, REF2, test, NTILT_SLOTS);
        const float diff = t(s) - measured(s);
        if (std::fabs(diff) < TOL) continue;
        float tangle = diff;
        for (int tries = 1;;) {
            if (!TILT_FELDSPAR(s, tangle, iphase, 0)) {
                warned[k] = true;
                break;
            }
            ONE_FELDSPAR_TILT_PATCH(NBLOCK, REF2, test, NTILT_SLOTS);
            const float e = measured(s) - t(s);
            if (std::fabs(e) <= TOL) {
                iphase = NBLOCK;
                break;
            }
            tangle = tangle - e;
            NBLOCK = NBLOCK - 1;
            ++tries;
            if (tries == MAX_TRIES || !std::isfinite(e)) {
                warned[k] = true;
                break;
            }
        }
        if (warned[k]) failed_warning(next);
    }
    COPY_BLOCK(iphase, next);
    set_reciprocal_cell(next);
    BLOCKNAME(next).assign("TILTED " + fmt::I(next, 3));
    NBLOCK = next;
    ++STORE_SERIAL;
    // The result measured once: a system that reached its target and that a
    // later one moved off it gets a line of its own (a system given up has
    // had its line).
    ONE_FELDSPAR_TILT_PATCH(next, REF2, test, NTILT_SLOTS);
    for (int k = 1; k <= 6; ++k) {
        const int32_t s = order[k];
        if (s == 0 || warned[k]) continue;
        if (!(std::fabs(measured(s) - t(s)) <= TOL)) moved_off_warning(s, t(s), measured(s), next);
    }
    return TILT_APPENDED;
}

}  // namespace qm
