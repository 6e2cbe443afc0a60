// Reading the answer to an atom question.
#include "shell/atom_answer.hpp"

#include "common/fortran_format.hpp"

namespace qm {

bool read_atom_answer(std::string_view answer, Text10& NAME, float XYZ[3]) {
    const std::size_t blank = answer.find(' ');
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

}  // namespace qm
