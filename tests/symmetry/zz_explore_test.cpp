/*
 * Prints each group-table entry whose raw operator set, built from the lowercase symbol, differs
 * from the expected set, or whose uppercase symbol CHECK_SYMBOL gives nonzero. It asserts nothing.
 */
#include <gtest/gtest.h>
#include <iostream>
#include "group_sets.hpp"
using namespace qmtest;
TEST(Explore, List) {
    for (const auto& e : read_entries()) {
        const OpSet want = expected_set(e.cen, e.ops);
        std::size_t c = 0; bool ex = true;
        const OpSet raw = raw_set(lower(e.symbol), c, ex);
        // Needs the same set, a count equal to its size, and ex still true.
        const bool right = raw == want && c == want.size() && ex;
        const int chk = qm::CHECK_SYMBOL(upper(e.symbol));
        if (!right || chk) std::cout << "EXPL " << e.number << " | " << e.kind << " | " << e.symbol << " | raw " << (right ? "right" : "WRONG") << " | check " << chk << " | nraw " << c << " want " << want.size() << "\n";
    }
}
