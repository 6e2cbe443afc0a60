// The usable-cell test (see cell_check.hpp).
#include "ciflib/cell_check.hpp"

#include <cmath>

#include "common/fortran_format.hpp"

namespace qm {

namespace {

// A value as the warning shows it: F12.4 without its leading blanks.
std::string shown(float v) {
    const std::string f = fmt::F(v, 12, 4);
    const std::size_t b = f.find_first_not_of(' ');
    return b == std::string::npos ? f : f.substr(b);
}

}  // namespace

std::string CELL_FAULT(const float CELL[6], const bool GIVEN[6]) {
    static const char* const NAMES[6] = {"LENGTH A", "LENGTH B", "LENGTH C", "ANGLE ALPHA", "ANGLE BETA", "ANGLE GAMMA"};
    std::string faults;
    auto add = [&faults](const std::string& f) { faults += (faults.empty() ? "" : ", ") + f; };
    for (int k = 0; k < 6; ++k) {
        const std::string what = std::string("CELL ") + NAMES[k];
        const float v = CELL[k];
        if (!GIVEN[k]) add(what + " IS MISSING");
        else if (!std::isfinite(v)) add(what + " " + shown(v) + " IS NOT FINITE");
        else if (k < 3 && !(v > 0.0f)) add(what + " " + shown(v) + " IS NOT ABOVE 0");
        else if (k >= 3 && !(v > 0.0f && v < 180.0f))
            add(what + " " + shown(v) + " IS NOT STRICTLY BETWEEN 0 AND 180 DEGREES");
    }
    if (!faults.empty()) return faults;
    // The determinant of the metric is (a b c)^2 times this factor, formed as
    // the cell volume forms it.
    const float ca = std::cos(CELL[3] * 0.017453292f), cb = std::cos(CELL[4] * 0.017453292f),
                cg = std::cos(CELL[5] * 0.017453292f);
    float t = 1.0f + 2.0f * ca * cb * cg;
    t = t - ca * ca;
    t = t - cb * cb;
    t = t - cg * cg;
    if (!(t > 0.0f)) return "THE CELL ANGLES GIVE A METRIC DETERMINANT THAT IS NOT ABOVE 0";
    return faults;
}

}  // namespace qm
