// Reading the answer to an atom question.
#include "shell/atom_answer.hpp"

#include "common/fortran_format.hpp"
#include "console/console.hpp"
#include "geometry/atom_lookup.hpp"

namespace qm {

bool read_atom_answer(std::string_view answer, Text10& NAME, float XYZ[3]) {
    // A tab separates the name from the coordinates as a blank does.
    const std::size_t blank = answer.find_first_of(" \t");
    if (answer.empty() || blank == 0) return false;
    const std::size_t comma = answer.find(',');
    std::size_t end = blank < comma ? blank : comma;
    if (end == std::string_view::npos) end = answer.size();
    NAME.assign(answer.substr(0, end));
    const std::string_view rest = end < answer.size() ? answer.substr(end + 1) : std::string_view();
    float v[3] = {0.0f, 0.0f, 0.0f};
    if (!fmt::read_fixed_reals(rest, 3, 10, v)) return false;
    for (int k = 0; k < 3; ++k) XYZ[k] = v[k];
    return true;
}

bool find_typed_atom(const Text10& NAME, const float XYZ[3], FArray<int32_t, MAXBLOCK>& IFATOM,
                     FArray<float, MAXBLOCK, 3>& FXYZ) {
    // A block without atoms must not keep the atom of an earlier search.
    IFATOM.clear();
    FXYZ.clear();
    FIND_ATOM(NAME.str(), XYZ, IFATOM, FXYZ);
    const int32_t nb = NBLOCK > MAXBLOCK ? MAXBLOCK : NBLOCK;
    int64_t sum = 0;
    for (int32_t b = 1; b <= nb; ++b) sum += IFATOM(b);
    if (sum != 0) return true;
    WRITE_OUT("      NO MATCHING ATOMS FOUND");
    return false;
}

}  // namespace qm
