// What one CIF item is, through each of the reader's three splitters: the
// row splitter (for_each_item: atom rows, READITEMS), the value splitter
// (cif_values: symbols, one-column operator loops, temperatures) and the
// symbol reader's own quotes. They part on purpose on a quote that is never
// closed and on quotes of other kinds; one table shows all three per line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cif_test_util.hpp"
#include "ciflib/cif_image.hpp"
#include "ciflib/cif_symmetry.hpp"

using namespace qm;

namespace {

using Items = std::vector<std::string>;

Items row_items(std::string_view line) {
    Items out;
    cifscan::for_each_item(line, [&out](std::string_view item, bool) {
        out.emplace_back(item);
        return true;
    });
    return out;
}

Items value_items(std::string_view line) {
    Items out;
    cif_values(line, out);
    return out;
}

// The symbol read from a block whose only symmetry is the symbol line
// "_symmetry_space_group_name_H-M VALUE" (blank when none is read).
std::string symbol_of(const std::string& value) {
    test::load("data_a\n_symmetry_space_group_name_H-M " + value +
               "\nloop_\n_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\n"
               "Si1 0.1 0.2 0.3\n");
    int32_t ierr = 0;
    READ_DATA_BLOCK_HEADER(ierr);
    SPGP_SYMBOL.blank();
    std::string sink;
    capture_console(&sink);
    READ_SYMMETRY_CIF(ierr);
    capture_console(nullptr);
    return SPGP_SYMBOL.trimmed();
}

}  // namespace

TEST(CifItemRules, OneLineThroughEverySplitter) {
    const struct {
        const char* line;
        Items rows;          // for_each_item: quotes taken off, a stray quote passed over
        Items values;        // cif_values: quotes kept, an unclosed quote to the line's end
        const char* symbol;  // the symbol reader: any quote opens, any closes
    } cases[] = {
        {"'P 21/c'", {"P 21/c"}, {"'P 21/c'"}, "P 21/C"},
        {"\"P 21/c\"", {"P 21/c"}, {"\"P 21/c\""}, "P 21/C"},
        {"P21/c", {"P21/c"}, {"P21/c"}, "P21/C"},
        // Never closed: two row items, one value; no symbol.
        {"'P 21/c", {"P", "21/c"}, {"'P 21/c"}, ""},
        {"'x, y, z", {"x,", "y,", "z"}, {"'x, y, z"}, ""},
        // Quotes of two kinds: only the symbol reader pairs them.
        {"'P 21/c\"", {"P", "21/c\""}, {"'P 21/c\""}, "P 21/C"},
        // A backtick quotes nothing but a symbol.
        {"`P 21/c`", {"`P", "21/c`"}, {"`P", "21/c`"}, "P 21/C"},
        // A quote closes only before a blank or the line's end.
        {"'P 1'1' 2", {"P 1'1", "2"}, {"'P 1'1'", "2"}, "P 1"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(row_items(c.line), c.rows) << c.line;
        EXPECT_EQ(value_items(c.line), c.values) << c.line;
        EXPECT_EQ(symbol_of(c.line), c.symbol) << c.line;
    }
}
