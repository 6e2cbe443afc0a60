// SYMM CHECK pairs atoms of one element: deuterium, an atom type of its own
// so that its symbol D is kept, is hydrogen there.
#include <gtest/gtest.h>

#include "../geometry/store_fixture.hpp"
#include "../shell/shell_fixture.hpp"
#include "commands/symm.hpp"
#include "common/elements.hpp"
#include "records/records.hpp"

using namespace qm;

namespace {

class SymmIsotope : public qm_test::ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        SYMM_DIALOGUE_RESTART();
        LAST_CHECK.done = false;
        IEQUIV.clear();
    }
};

TEST_F(SymmIsotope, CheckPairsDeuteriumWithHydrogenAndNotWithOtherElements) {
    struct Atom {
        const char* name;
        int32_t type;
        float x, y, z;
    };
    const Atom atoms[] = {
        {"H1", 1, 0.1f, 0.2f, 0.3f},          {"D1", DEUTERIUM, 0.9f, 0.8f, 0.7f},  // an inversion pair
        {"D2", DEUTERIUM, 0.3f, 0.1f, 0.2f},  {"D2I", DEUTERIUM, 0.7f, 0.9f, 0.8f},
        {"O1", 8, 0.25f, 0.35f, 0.15f},       {"D3", DEUTERIUM, 0.75f, 0.65f, 0.85f},  // O is no hydrogen
    };
    test::reset_store(1);
    test::set_cell(1, 5, 6, 7, 90, 90, 90);
    test::set_p1(1);
    IUSE(1) = 1;
    for (const Atom& a : atoms) {
        const int32_t i = test::add_atom(1, a.x, a.y, a.z);
        DATOM_NAME(1, i) = a.name;
        DATOM_TYPE(1, i) = a.type;
        DATOM_OCC(1, i, 1) = 1.0f;
    }
    for (int i = 1; i <= MAXATOM; ++i) DATOM_USE(i) = 1;
    for (const char* line : {"SYMM", "CHECK", "P -1", "0.05"}) type(line);
    const int32_t marks[] = {0, 1, 0, 3, 0, 0};
    for (int32_t i = 1; i <= 6; ++i) EXPECT_EQ(IEQUIV(1, i), marks[i - 1]) << atoms[i - 1].name << "\n" << out;
    type("");
}

}  // namespace
