// Every standard short and full symbol of the 230 space-group types, the
// monoclinic, orthorhombic and centred triclinic settings and the other forms
// of the data file, against the general positions written by an independent
// library (spacegroups_expected.txt, made by make_spacegroups_expected.py);
// and the table of symbols read, against the symbols of the data file.
#include <gtest/gtest.h>

#include <algorithm>

#include "console/console.hpp"
#include "group_sets.hpp"
#include "symmetry/symbol_table.hpp"

using namespace qmtest;

namespace {

std::string describe(const OpSet& got, const OpSet& want) {
    std::string s;
    for (const auto& k : got)
        if (!want.count(k)) s += " extra " + triplet_of(k) + ";";
    for (const auto& k : want)
        if (!got.count(k)) s += " missing " + triplet_of(k) + ";";
    return s;
}

}  // namespace

TEST(SpaceGroupTable, DataFileHoldsEveryType) {
    const auto entries = read_entries();
    std::set<int> shorts;
    for (const auto& e : entries)
        if (e.kind == "short") shorts.insert(e.number);
    EXPECT_EQ(shorts.size(), 230u);
    EXPECT_EQ(*shorts.begin(), 1);
    EXPECT_EQ(*shorts.rbegin(), 230);
}

// A symbol marked read gives exactly the expected operations (upper case, as
// files give them); one marked refused is refused, leaves the tables alone,
// and really is read into another group by the interpreter.
TEST(SpaceGroupTable, EverySymbolReadExactlyOrRefused) {
    std::string sink;
    qm::capture_console(&sink);
    int checked = 0;
    for (const auto& e : read_entries()) {
        SCOPED_TRACE(std::to_string(e.number) + " " + e.kind + " \"" + e.symbol + "\"");
        const OpSet want = expected_set(e.cen, e.ops);
        std::size_t raw_count = 0;
        bool raw_exact = true;
        const OpSet raw = raw_set(lower(e.symbol), raw_count, raw_exact);
        const bool raw_right = raw == want && raw_count == want.size() && raw_exact;

        reset_working_tables();
        qm::Text20 spg;
        spg.assign(upper(e.symbol));
        int32_t ierr = -1;
        qm::SYMMETRY_FROM_SYMBOL(spg, ierr, true);
        if (e.status == "read") {
            EXPECT_EQ(ierr, 0);
            if (ierr != 0) continue;
            std::size_t count = 0;
            bool exact = true;
            const OpSet got = working_set(count, exact);
            EXPECT_TRUE(exact);
            EXPECT_EQ(count, want.size()) << "operations counted twice";
            EXPECT_EQ(got, want) << describe(got, want);
            EXPECT_EQ(qm::SYMINV_STATE, 1);
            EXPECT_EQ(spg.trimmed(), lower(e.symbol));
        } else {
            EXPECT_EQ(e.status, "refused");
            EXPECT_EQ(ierr, qm::SYMBOL_UNSUPPORTED);
            EXPECT_EQ(qm::NOP, 0) << "tables written for a refused symbol";
            EXPECT_EQ(spg.trimmed(), upper(e.symbol));
            EXPECT_FALSE(raw_right) << "refused, but the interpreter reads it right";
        }
        ++checked;
    }
    qm::capture_console(nullptr);
    EXPECT_GT(checked, 0);
}

// The table holds exactly the symbols marked read (a one-field monoclinic
// symbol in its three-field form), so every symbol accepted is one whose
// operations the data file confirms.
TEST(SpaceGroupTable, TableHoldsTheSymbolsMarkedRead) {
    std::set<std::string> want;
    for (const auto& e : read_entries()) {
        if (e.status != "read") continue;
        const bool one_field_monoclinic = e.number >= 3 && e.number <= 15 && e.kind == "short";
        want.insert(one_field_monoclinic ? e.symbol.substr(0, 1) + " 1 " + e.symbol.substr(2) + " 1" : e.symbol);
    }
    std::set<std::string> got;
    for (std::string_view s : qm::SYMBOL_TABLE()) {
        EXPECT_TRUE(got.insert(std::string(s)).second) << "twice in the table: " << s;
    }
    std::vector<std::string> extra, missing;
    std::set_difference(got.begin(), got.end(), want.begin(), want.end(), std::back_inserter(extra));
    std::set_difference(want.begin(), want.end(), got.begin(), got.end(), std::back_inserter(missing));
    EXPECT_TRUE(extra.empty()) << "in the table, not confirmed: " << (extra.empty() ? "" : extra[0]);
    EXPECT_TRUE(missing.empty()) << "confirmed, not in the table: " << (missing.empty() ? "" : missing[0]);
}
