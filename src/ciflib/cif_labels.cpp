// Atom lookup by label: IDENT_ATOM finds a label of a row among the atom
// names of the block being read, cif_name_equals compares one name with a
// label. Reads NATOM and ATOM_NAME.
#include "ciflib/cif_scanner.hpp"

#include <algorithm>

#include "common/ftext.hpp"
#include "records/records.hpp"

namespace qm {

namespace {

// An atom name compared with a label without building texts: blanks and zero
// bytes of the name count alike.
char name_char(const Text10& t, int k) { return text_char(t.raw()[k]); }
bool name_equals(const Text10& t, std::string_view label) {
    for (int k = 0; k < 10; ++k) {
        const char e = k < static_cast<int>(label.size()) ? label[k] : ' ';
        if (name_char(t, k) != e) return false;
    }
    return true;
}
bool name_contains(const Text10& t, std::string_view label) {
    char buf[10];
    for (int k = 0; k < 10; ++k) buf[k] = name_char(t, k);
    return std::string_view(buf, 10).find(label) != std::string_view::npos;
}

}  // namespace

int32_t IDENT_ATOM(std::string_view NAME) {
    std::string_view name = NAME.substr(0, std::min<std::size_t>(NAME.size(), 20));
    std::size_t e = name.find_last_not_of(std::string_view(" \0", 2));
    if (e == std::string_view::npos) return 0;
    name = name.substr(0, e + 1);
    if (name.find_first_not_of(' ') == std::string_view::npos) return 0;
    const std::string_view cut = name.substr(0, std::min<std::size_t>(name.size(), 10));
    const int32_t n = std::min(NATOM, static_cast<int32_t>(MAXATOM));
    for (int32_t i = 1; i <= n; ++i)
        if (name_equals(ATOM_NAME(i), cut)) return i;
    if (name.size() > 10) return 0;
    for (int32_t i = 1; i <= n; ++i)
        if (name_contains(ATOM_NAME(i), name)) return i;
    return 0;
}

bool cif_name_equals(const FText<10>& T, std::string_view LABEL) { return name_equals(T, LABEL); }

}  // namespace qm
