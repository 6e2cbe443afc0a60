// Files no database writes but a damaged or hand-edited file may hold: each
// must end the import with one of its codes, the blocks it can read stored.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cif_test_util.hpp"

using namespace qm;
using qm::test::import_text;

namespace {

// A cell and one atom.
std::string atoms(const std::string& label) {
    return "_cell_length_a 5\n_cell_length_b 6\n_cell_length_c 7\n_cell_angle_alpha 90\n_cell_angle_beta 90\n"
           "_cell_angle_gamma 90\nloop_\n_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\n"
           "_atom_site_fract_z\n" +
           label + " 0.1 0.2 0.3\n";
}

}  // namespace

TEST(CifImportOddFiles, EachEndsWithItsCodeAndTheBlocksItCanRead) {
    using namespace std::string_literals;
    struct Case {
        const char* what;
        std::string text;
        int32_t ierr;
        std::vector<std::string> names;  // the stored block names, trimmed
    } cases[] = {
        {"header whose first 80 columns are blank", std::string(80, ' ') + "data_a\n" + atoms("O1") + "data_b\n" +
                                                        atoms("O2"),
         2, {"", "B"}},
        {"header of zero bytes and blanks, nothing else", std::string(25, '\0') + std::string(55, ' ') + "DATA_", 2, {}},
        {"zero byte in a header", "data_a\0x\n"s + atoms("O1") + "data_b\n" + atoms("O2"), 2, {"A X", "B"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(import_text(c.text), c.ierr) << c.what;
        ASSERT_EQ(NBLOCK, static_cast<int32_t>(c.names.size())) << c.what;
        for (int32_t b = 1; b <= NBLOCK; ++b) {
            std::string name = BLOCKNAME(b).trimmed();
            EXPECT_EQ(name, c.names[static_cast<std::size_t>(b - 1)]) << c.what;
            EXPECT_EQ(DNATOM(b), 1) << c.what;
        }
    }
}
