// SYMMETRY_FROM_SYMBOL: centring vectors, the doubled list of centric groups,
// the caller's text, and the refusal of symbols the interpreter cannot read.
#include <gtest/gtest.h>

#include "console/console.hpp"
#include "group_sets.hpp"
#include "symmetry/symbol_table.hpp"

using namespace qmtest;

namespace {

int32_t load(const std::string& symbol, qm::Text20* out = nullptr) {
    qm::Text20 t;
    t.assign(symbol);
    int32_t ierr = -1;
    qm::SYMMETRY_FROM_SYMBOL(t, ierr, true);
    if (out) *out = t;
    return ierr;
}

// Identical working tables (operators 1..NOP and vectors 1..NLAT).
bool same_tables(const std::string& a, const std::string& b) {
    reset_working_tables();
    if (load(a) != 0) return false;
    const int nop = qm::NOP, nlat = qm::NLAT, ncent = qm::NCENT;
    auto sym = qm::SYM;
    auto trans = qm::TRANS;
    auto alat = qm::ALAT;
    reset_working_tables();
    if (load(b) != 0) return false;
    if (nop != qm::NOP || nlat != qm::NLAT || ncent != qm::NCENT) return false;
    for (int n = 1; n <= nop; ++n)
        for (int i = 1; i <= 3; ++i) {
            if (trans(i, n) != qm::TRANS(i, n)) return false;
            for (int j = 1; j <= 3; ++j)
                if (sym(i, j, n) != qm::SYM(i, j, n)) return false;
        }
    for (int v = 1; v <= nlat; ++v)
        for (int i = 1; i <= 3; ++i)
            if (alat(i, v) != qm::ALAT(i, v)) return false;
    return true;
}

}  // namespace

TEST(SymmetryFromSymbol, CentringVectorsOfEachLattice) {
    struct L {
        const char* symbol;
        int nlat;
        float v[3][3];
    };
    const float h = 0.5f, a = 0.6666667f, b = 0.33333334f;
    const L cases[] = {
        {"P 2/m", 1, {}},
        {"A 2 2 2", 2, {{0, h, h}}},
        {"B 2 2 2", 2, {{h, 0, h}}},
        {"C 2/c", 2, {{h, h, 0}}},
        {"I 41/a", 2, {{h, h, h}}},
        {"R -3 m", 3, {{a, b, b}, {b, a, a}}},
        {"F d -3 m", 4, {{0, h, h}, {h, 0, h}, {h, h, 0}}},
    };
    for (const L& c : cases) {
        SCOPED_TRACE(c.symbol);
        reset_working_tables();
        qm::ALAT(1, 1) = 0.0f;
        ASSERT_EQ(load(c.symbol), 0);
        EXPECT_EQ(qm::NLAT, c.nlat);
        for (int i = 1; i <= 3; ++i) EXPECT_EQ(qm::ALAT(i, 1), 0.0f);
        for (int v = 2; v <= c.nlat; ++v)
            for (int i = 1; i <= 3; ++i) EXPECT_EQ(qm::ALAT(i, v), c.v[v - 2][i - 1]) << "vector " << v;
    }
}

TEST(SymmetryFromSymbol, CentricListHoldsEachOperatorThenItsNegation) {
    reset_working_tables();
    ASSERT_EQ(load("P 21/C"), 0);
    EXPECT_EQ(qm::NOP, 4);
    EXPECT_EQ(qm::NCENT, 2);
    // op 1, -op 1, op 2 = (-x, y+1/2, -z+1/2), -op 2
    EXPECT_EQ(qm::SYM(1, 1, 1), 1.0f);
    EXPECT_EQ(qm::SYM(1, 1, 2), -1.0f);
    EXPECT_EQ(qm::SYM(2, 2, 3), 1.0f);
    EXPECT_EQ(qm::SYM(2, 2, 4), -1.0f);
    EXPECT_EQ(qm::TRANS(2, 3), 0.5f);
    EXPECT_EQ(qm::TRANS(3, 3), 0.5f);
    EXPECT_EQ(qm::TRANS(2, 4), -0.5f);
    EXPECT_EQ(qm::TRANS(3, 4), -0.5f);
    // Zero elements of a negated operator are positive zeros.
    EXPECT_FALSE(std::signbit(qm::SYM(1, 2, 2)));
    EXPECT_FALSE(std::signbit(qm::TRANS(1, 4)));
    for (int p = 1; p <= 2; ++p)
        for (int i = 1; i <= 3; ++i) {
            EXPECT_EQ(qm::TRANS(i, 2 * p), 0.0f - qm::TRANS(i, 2 * p - 1));
            for (int j = 1; j <= 3; ++j) EXPECT_EQ(qm::SYM(i, j, 2 * p), 0.0f - qm::SYM(i, j, 2 * p - 1));
        }
}

TEST(SymmetryFromSymbol, AcentricListAsGenerated) {
    reset_working_tables();
    ASSERT_EQ(load("P 21 21 21"), 0);
    EXPECT_EQ(qm::NOP, 4);
    EXPECT_EQ(qm::NCENT, 1);
    EXPECT_EQ(qm::NLAT, 1);
    EXPECT_EQ(qm::SYMINV_STATE, 1);
}

TEST(SymmetryFromSymbol, CallersTextLoweredAndBlankReadAsP1) {
    qm::Text20 t;
    reset_working_tables();
    ASSERT_EQ(load("P 21/C", &t), 0);
    EXPECT_EQ(t.str(), "p 21/c              ");
    reset_working_tables();
    ASSERT_EQ(load("", &t), 0);
    EXPECT_EQ(t.str(), "p 1                 ");
    EXPECT_EQ(qm::NOP, 1);
    EXPECT_EQ(qm::NLAT, 1);
    EXPECT_EQ(qm::NCENT, 1);
    // A text never written (zero bytes) is blank too.
    qm::Text20 z;
    int32_t ierr = -1;
    reset_working_tables();
    qm::SYMMETRY_FROM_SYMBOL(z, ierr, true);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(z.trimmed(), "p 1");
    EXPECT_EQ(qm::NOP, 1);
}

TEST(SymmetryFromSymbol, CaseAndBlanksDoNotMatter) {
    EXPECT_TRUE(same_tables("P 21/C", "p 21/c"));
    EXPECT_TRUE(same_tables("  C 2/C", "C 2/C"));
    EXPECT_TRUE(same_tables("C 2/C   ", "C 2/C"));
    EXPECT_TRUE(same_tables("P21/C", "P 21/C"));
    EXPECT_TRUE(same_tables("P 1 21/C 1", "P 21/C"));
    EXPECT_TRUE(same_tables("P-1", "P -1"));
    EXPECT_TRUE(same_tables("C2/C", "C 2/C"));
    EXPECT_TRUE(same_tables("R3", "R 3"));
    // blanks beside a slash, and the suffix of the setting the table builds
    EXPECT_TRUE(same_tables("P 21 /M", "P 21/M"));
    EXPECT_TRUE(same_tables("P 21 / C", "P 21/C"));
    EXPECT_TRUE(same_tables("P 1 21/ C 1", "P 21/C"));
    EXPECT_TRUE(same_tables("F D -3 M :2", "F D -3 M"));
    EXPECT_TRUE(same_tables("F D -3 M:2", "F D -3 M"));
    EXPECT_TRUE(same_tables("R -3 M :H", "R -3 M"));
    EXPECT_TRUE(same_tables("R 3 C:H", "R 3 C"));
}

// A symbol the interpreter refuses as written is read, without a warning, as
// the one table symbol of the same form without blanks and underscores, in
// either case; the caller's text becomes that symbol.
TEST(SymmetryFromSymbol, SymbolsWithoutBlanksReadAsTheirTableSymbol) {
    const char* pairs[][2] = {
        {"Pnma", "p n m a"},         {"PBCA", "p b c a"},       {"P21/c", "p 21/c"},       {"I432", "i 4 3 2"},
        {"P432", "p 4 3 2"},         {"Fd-3m", "f d -3 m"},     {"P4_2/mnm", "p 42/m n m"}, {"FM-3M", "f m -3 m"},
        {"P63/MMC", "p 63/m m c"},   {"P212121", "p 21 21 21"}, {"P2_12_12_1", "p 21 21 21"},
        {"I41/AMD", "i 41/a m d"},   {"PNA21", "p n a 21"},     {"R-3M", "r -3 m"},        {"P4/MMM", "p 4/m m m"},
        {"CMCM", "c m c m"},         {"P-42C", "p -4 2 c"},     {"P2_1/C", "p 1 21/c 1"},  {"P 2_1 2_1 2_1", "p 21 21 21"},
        {"P121/C1", "p 1 21/c 1"},   {"P 42/MN M", "p 42/m n m"}, {"Ia-3d", "i a -3 d"},   {"P-3m1", "p -3 m 1"},
        {"R-3c:H", "r -3 c :h"},     {"Fd-3m:2", "f d -3 m :2"}, {"C2/c", "c 2/c"},        {"Pa3", "p a 3"},
    };
    for (const auto& p : pairs) {
        SCOPED_TRACE(p[0]);
        EXPECT_EQ(qm::CHECK_SYMBOL(p[0]), 0);
        std::string sink;
        qm::capture_console(&sink);
        qm::Text20 t;
        EXPECT_EQ(load(p[0], &t), 0);
        qm::Text20 loud;
        loud.assign(p[0]);
        int32_t ierr = -1;
        qm::SYMMETRY_FROM_SYMBOL(loud, ierr);
        qm::capture_console(nullptr);
        EXPECT_EQ(ierr, 0);
        EXPECT_EQ(sink, "") << "no warning";
        EXPECT_TRUE(same_tables(p[0], p[1]));
        // Forms the interpreter reads as written keep their own text.
        const bool as_written = std::string(p[0]) == "P21/c" || std::string(p[0]) == "C2/c";
        EXPECT_EQ(t.trimmed(), as_written ? trim(lower(p[0])) : std::string(p[1]));
    }
}

// The blank-free comparison counts the table symbols of the same form: only
// exactly one is read.
TEST(SymmetryFromSymbol, BlankFreeFormMatchingSeveralOrNoTableSymbols) {
    std::string entry = "x";
    EXPECT_EQ(qm::BLANK_FREE_MATCHES("Pnma", qm::SYMBOL_TABLE(), entry), 1);
    EXPECT_EQ(entry, "P n m a");
    EXPECT_EQ(qm::BLANK_FREE_MATCHES("P2_1/n", qm::SYMBOL_TABLE(), entry), 1);
    EXPECT_EQ(entry, "P 1 21/n 1");
    EXPECT_EQ(qm::BLANK_FREE_MATCHES("Cmce", qm::SYMBOL_TABLE(), entry), 0);
    EXPECT_EQ(entry, "");
    EXPECT_EQ(qm::BLANK_FREE_MATCHES("   ", qm::SYMBOL_TABLE(), entry), 0);
    // No two symbols of the table share a blank-free form.
    for (std::string_view s : qm::SYMBOL_TABLE()) {
        EXPECT_EQ(qm::BLANK_FREE_MATCHES(s, qm::SYMBOL_TABLE(), entry), 1) << s;
        EXPECT_EQ(entry, s);
    }
    // In a table where two symbols share one, neither is taken.
    const std::string_view two[] = {"P 4 2 2", "P 42 2", "P 4 3 2"};
    EXPECT_EQ(qm::BLANK_FREE_MATCHES("P422", two, entry), 2);
    EXPECT_EQ(entry, "");
    EXPECT_EQ(qm::BLANK_FREE_MATCHES("p4_32", two, entry), 1);
    EXPECT_EQ(entry, "P 4 3 2");
}

// Full symbols of the higher systems that the generators read like their
// short symbols are accepted.
TEST(SymmetryFromSymbol, FullSymbolsReadLikeShortOnes) {
    const char* pairs[][2] = {
        {"P 6/M 2/M 2/M", "P 6/M M M"}, {"I 41/A 2/M 2/D", "I 41/A M D"}, {"P 63/M 2/M 2/C", "P 63/M M C"},
        {"P 4/M -3 2/M", "P M -3 M"},   {"I 41/A -3 2/D", "I A -3 D"},     {"R -3 2/M", "R -3 M"},
        {"P -3 1 2/M", "P -3 1 M"},     {"P 21/B 21/C 21/A", "P B C A"},   {"C 2/M 2/C 21/M", "C M C M"},
    };
    for (const auto& p : pairs) {
        SCOPED_TRACE(p[0]);
        std::size_t n1 = 0, n2 = 0;
        bool e = true;
        reset_working_tables();
        ASSERT_EQ(load(p[0]), 0);
        const OpSet a = working_set(n1, e);
        reset_working_tables();
        ASSERT_EQ(load(p[1]), 0);
        const OpSet b = working_set(n2, e);
        EXPECT_EQ(a, b);
    }
}

TEST(SymmetryFromSymbol, StateOneAfterEveryLoad) {
    reset_working_tables();
    qm::SYMINV_STATE = 0;
    ASSERT_EQ(load("F M -3 M"), 0);
    EXPECT_EQ(qm::SYMINV_STATE, 1);
    EXPECT_EQ(qm::NOP, 48);
    EXPECT_EQ(qm::NLAT, 4);
}

// Every unsupported form: an error code, the warning, and never a group.
TEST(SymmetryFromSymbol, UnsupportedFormsRefusedWithWarning) {
    const char* refused[] = {
        // lattice letters other than P A B C F I R, or none
        "Q 21/C", "H 3", "S 1", "1 2 3", "-1", "/ M", "P",
        // more than three fields
        "P 1 21/C 1 1", "F D -3 M 1", "P N N N 2", "P 2 2 2 2",
        // a field longer than four characters, of no table symbol
        "P 21/CC",
        // characters outside the symbol alphabet, origin and axes suffixes
        "P N N N:1", "P N N N :1", "R -3 M :R", "R 3:R", "P 21/C :2", "P 1 :H", "R 3 H", "F D -3 M S", "P 21/X", "P 21.C", "P 21/C #",
        "P 4/M M M\t", "P 7", "P 0",
        // newer glide letter e
        "C M C E", "A E M 2", "C M M E", "C C C E", "A E A 2",
        // written without blanks or with underscores, matching no table symbol
        "P21C", "P2/M/M", "CMCE", "AEM2", "P2_1/Q", "PNMA1", "PB3", "IB-3",
        // forms outside the table: texts that are no space-group symbol, and
        // cells the generators read into another group
        "P 1 1 1", "P 1 2", "P 2 2", "P 4 M", "P 3 M", "P 6 M", "R 3 M 1", "R 2 2 2", "P 2 2 M",
        "P 1 -1 1", "P D", "P 1 D 1", "R 1", "R -1", "A 2 3", "P 3/M",
        "P -1 2 2", "P -4/M", "C 4 2 21", "C -4 2 B",
        // texts outside the table that the generators read into a wrong
        // group: the other letter of the e plane of C m c a's settings (the
        // origin on another centre of symmetry), a text that is no space
        // group (P 2 m a comes out as P 2 a a), and old one-field symbols
        // with unique axis c (read with unique axis b)
        "C M C B", "A B A M", "P 2 M A", "P 21/B", "B 2/M",
        // full symbols the generators read into another group
        "P 4/N 2/B 2/M", "P 42/N 21/M 2/C", "F 41/D -3 2/M", "F 2/D -3", "R -3 2/C", "P 63/M 2/C 2/M",
    };
    for (const char* s : refused) {
        SCOPED_TRACE(s);
        EXPECT_EQ(qm::CHECK_SYMBOL(s), qm::SYMBOL_UNSUPPORTED);
        reset_working_tables();
        qm::NOP = 7;  // tables must stay as they are
        qm::SYMINV_STATE = 0;
        std::string sink;
        qm::capture_console(&sink);
        qm::Text20 t;
        t.assign(s);
        int32_t ierr = 0;
        qm::SYMMETRY_FROM_SYMBOL(t, ierr);
        qm::capture_console(nullptr);
        EXPECT_EQ(ierr, qm::SYMBOL_UNSUPPORTED);
        EXPECT_EQ(qm::NOP, 7);
        EXPECT_EQ(qm::NLAT, 0);
        EXPECT_EQ(qm::SYMINV_STATE, 0);
        qm::Text20 as_passed;
        as_passed.assign(s);
        EXPECT_EQ(t.str(), as_passed.str()) << "the caller's text must stay as it was";
        EXPECT_NE(sink.find(" **********WARNING**********\n"), std::string::npos);
        EXPECT_NE(sink.find("symbol \"" + trim(s)), std::string::npos) << sink;
    }
}

TEST(SymmetryFromSymbol, QuietLoadWritesNothing) {
    std::string sink;
    qm::capture_console(&sink);
    qm::Text20 t;
    t.assign("CMCE");
    int32_t ierr = 0;
    qm::SYMMETRY_FROM_SYMBOL(t, ierr, true);
    qm::capture_console(nullptr);
    EXPECT_EQ(ierr, qm::SYMBOL_UNSUPPORTED);
    EXPECT_EQ(sink, "");
}

TEST(UnsupportedSymbol, WarningText) {
    std::string sink;
    qm::capture_console(&sink);
    qm::WARN_UNSUPPORTED_SYMBOL("  PNMA  ");
    qm::capture_console(nullptr);
    EXPECT_EQ(sink,
              " **********WARNING**********\n"
              " Space group symbol \"PNMA\" is not supported.\n"
              " Write the short symbol with blanks between its parts, in the older\n"
              " glide letters: \"P n m a\", \"F m -3 m\", \"C m c a\".\n");
}

TEST(UnsupportedSymbol, WarningWithCallersWords) {
    std::string sink;
    qm::capture_console(&sink);
    qm::WARN_UNSUPPORTED_SYMBOL("FM-3M", " The block is stored with P 1.\n A second line.");
    qm::capture_console(nullptr);
    EXPECT_EQ(sink,
              " **********WARNING**********\n"
              " Space group symbol \"FM-3M\" is not supported.\n"
              " Write the short symbol with blanks between its parts, in the older\n"
              " glide letters: \"P n m a\", \"F m -3 m\", \"C m c a\".\n"
              " The block is stored with P 1.\n"
              " A second line.\n");
    EXPECT_EQ(qm::unsupported_symbol_text("P63/MMC"),
              " Space group symbol \"P63/MMC\" is not supported.\n"
              " Write the short symbol with blanks between its parts, in the older\n"
              " glide letters: \"P n m a\", \"F m -3 m\", \"C m c a\".");
}

// A text longer than the 20 characters of the work tables is refused, not cut.
TEST(UnsupportedSymbol, TooLongForTheTables) {
    EXPECT_EQ(qm::CHECK_SYMBOL("P 42/N 21/M 2/C     X"), qm::SYMBOL_UNSUPPORTED);
    EXPECT_EQ(qm::CHECK_SYMBOL("        P 42/N 2/N 2/M"), qm::SYMBOL_UNSUPPORTED);
    EXPECT_EQ(qm::CHECK_SYMBOL("       P 21/C 1 1 1 1 1 1"), qm::SYMBOL_UNSUPPORTED);
    EXPECT_EQ(qm::CHECK_SYMBOL("P 1 21/C 1                        "), 0);
    EXPECT_EQ(qm::CHECK_SYMBOL("              P 21/C"), 0);
    EXPECT_EQ(qm::CHECK_SYMBOL("               P 21/C"), qm::SYMBOL_UNSUPPORTED);
    EXPECT_EQ(qm::CHECK_SYMBOL(""), 0);
    EXPECT_EQ(qm::CHECK_SYMBOL("    "), 0);
}
