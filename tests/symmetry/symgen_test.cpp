// SYMGEN: the parse, the crystal system, and the generated operators in
// their order, for every system.
#include <gtest/gtest.h>

#include <cmath>

#include "group_sets.hpp"

using namespace qmtest;

namespace {

// The four outputs SYMGEN writes through its reference arguments, zero-initialised before the
// call.
struct GenResult {
    int32_t isystm = 0, icet = 0, ibravl = 0, mlt = 0;
};

// SYMGEN also leaves its operators in the global TS and SS arrays. ops_text reads those, so it
// must be called before the next run overwrites them.
GenResult run(const std::string& symbol) {
    qm::Text20 t;
    t.assign(symbol);
    GenResult r;
    qm::SYMGEN(r.isystm, r.icet, r.ibravl, r.mlt, t);
    return r;
}

// Operators FROM.. of the last call, as triplets with translations in [0, 1).
std::string ops_text(int from, int to) {
    // key_of reduces translations into 24ths in 0..23, so every printed translation lies in [0,
    // 1). Exactness is not checked here.
    std::string s;
    for (int n = from; n <= to; ++n) {
        RealOp o;
        for (int i = 0; i < 3; ++i) {
            o.t[i] = qm::TS(n, i + 1);
            for (int j = 0; j < 3; ++j) o.r[i][j] = static_cast<float>(qm::SS(n, i + 1, j + 1));
        }
        bool exact = true;
        s += (n > from ? " " : "") + std::string("(") + triplet_of(key_of(o, exact)) + ")";
    }
    return s;
}

// The expected list goes through the same parse and key normalisation as SYMGEN's output. So
// "-x+1/2", "1/2-x" and a translation of -1/2 all print alike. Setting p to the closing
// parenthesis makes the next search start after it.
std::string expected_text(const std::string& list) {
    // "(a,b,c), (d,e,f)" in the usual notation -> the normalised form above.
    std::string s;
    std::size_t p = 0;
    while ((p = list.find('(', p)) != std::string::npos) {
        const std::size_t q = list.find(')', p);
        std::string t = list.substr(p + 1, q - p - 1);
        std::string u;
        for (char c : t)
            if (c != ' ') u += c;
        bool exact = true;
        s += (s.empty() ? "" : " ") + std::string("(") + triplet_of(key_of(parse_triplet(u), exact)) + ")";
        p = q;
    }
    return s;
}

// ops lists the operators from number FIRST onward. Operator 1 is always checked separately as the
// identity, so FIRST defaults to 2.
struct Case {
    const char* symbol;
    int icet;
    int mlt;
    int isystm;
    const char* ops;  // operators 2..mlt, or from operator FIRST when given
    int first = 2;
};

// Operators of the triclinic, monoclinic and orthorhombic generators.
const Case kLowCases[] = {
    {"p 1", 0, 1, 7, ""},
    {"p -1", 1, 1, 7, ""},
    {"p 21/c", 1, 2, 1, "(-x, y+1/2, -z+1/2)"},
    {"p 1 21/c 1", 1, 2, 1, "(-x, y+1/2, -z+1/2)"},
    {"c 2/c", 1, 2, 1, "(-x, y, -z+1/2)"},
    {"p c", 0, 2, 1, "(x, -y, z+1/2)"},
    {"p 1 21/n 1", 1, 2, 1, "(-x+1/2, y+1/2, -z+1/2)"},
    {"p 21/c 1 1", 1, 2, 1, "(x+1/2, -y, -z+1/2)"},
    {"p 1 1 21/b", 1, 2, 1, "(-x, -y+1/2, z+1/2)"},
    {"p 21 21 21", 0, 4, 2, "(x+1/2, -y+1/2, -z), (-x, y+1/2, -z+1/2), (-x+1/2, -y, z+1/2)"},
    {"p 2 2 21", 0, 4, 2, "(x, -y, -z), (-x, y, -z+1/2), (-x, -y, z+1/2)"},
    {"p 21 21 2", 0, 4, 2, "(x+1/2, -y+1/2, -z), (-x+1/2, y+1/2, -z), (-x, -y, z)"},
    {"p m n 21", 0, 4, 2, "(-x, y, z), (x+1/2, -y, z+1/2), (-x+1/2, -y, z+1/2)"},
    {"p c a 21", 0, 4, 2, "(-x+1/2, y, z+1/2), (x+1/2, -y, z), (-x, -y, z+1/2)"},
    {"p n a 21", 0, 4, 2, "(-x+1/2, y+1/2, z+1/2), (x+1/2, -y+1/2, z), (-x, -y, z+1/2)"},
    {"f d d 2", 0, 4, 2, "(-x+1/4, y+1/4, z+1/4), (x+1/4, -y+1/4, z+1/4), (-x, -y, z)"},
    {"p b c a", 1, 4, 2, "(x+1/2, -y+1/2, -z), (-x, y+1/2, -z+1/2), (-x+1/2, -y, z+1/2)"},
    {"p n m a", 1, 4, 2, "(x+1/2, -y+1/2, -z+1/2), (-x, y+1/2, -z), (-x+1/2, -y, z+1/2)"},
    {"c m c m", 1, 4, 2, "(x, -y, -z), (-x, y, -z+1/2), (-x, -y, z+1/2)"},
    {"c m c a", 1, 4, 2, "(x+1/2, -y+1/2, -z), (-x+1/2, y, -z+1/2), (-x, -y+1/2, z+1/2)"},
    {"i m m a", 1, 4, 2, "(x+1/2, -y+1/2, -z+1/2), (-x+1/2, y, -z+1/2), (-x, -y+1/2, z)"},
    {"f d d d", 1, 4, 2, "(x, -y+1/4, -z+1/4), (-x+1/4, y, -z+1/4), (-x+1/4, -y+1/4, z)"},
};

// Operators of the tetragonal, trigonal, hexagonal and cubic generators.
const Case kHighCases[] = {
    {"p 4", 0, 4, 4, "(-y, x, z), (-x, -y, z), (y, -x, z)"},
    {"p 41", 0, 4, 4, "(-y, x, z+1/4), (-x, -y, z+1/2), (y, -x, z+3/4)"},
    {"p -4", 0, 4, 4, "(y, -x, -z), (-x, -y, z), (-y, x, -z)"},
    {"p 4/n", 1, 4, 4, "(-y+1/2, x, z), (-x+1/2, -y+1/2, z), (y, -x+1/2, z)"},
    {"p 42/n", 1, 4, 4, "(-y, x+1/2, z+1/2), (-x+1/2, -y+1/2, z), (y+1/2, -x, z+1/2)"},
    {"i 41/a", 1, 4, 4, "(-y+3/4, x+1/4, z+1/4), (-x+1/2, -y, z+1/2), (y+3/4, -x+3/4, z+3/4)"},
    {"i 41/a m d", 1, 8, 4,
     "(-y+1/4, x+3/4, z+1/4), (-x+1/2, -y, z+1/2), (y+1/4, -x+1/4, z+3/4), (-x, y, z), "
     "(y+3/4, x+3/4, z+1/4), (x+1/2, -y, z+1/2), (-y+3/4, -x+1/4, z+3/4)"},
    {"p 41 21 2", 0, 8, 4,
     "(-y+1/2, x+1/2, z+1/4), (-x, -y, z+1/2), (y+1/2, -x+1/2, z+3/4), (y, x, -z), "
     "(x+1/2, -y+1/2, -z+3/4), (-y, -x, -z+1/2), (-x+1/2, y+1/2, -z+1/4)"},
    {"p 4 m m", 0, 8, 4, "(x, -y, z), (-y, -x, z), (-x, y, z), (y, x, z)", 5},
    {"p 4 m", 0, 4, 4, "(-y, x, z), (-x, -y, z), (y, -x, z)"},
    {"p 6", 0, 6, 6, "(x-y, x, z), (-y, x-y, z), (-x, -y, z), (-x+y, -x, z), (y, -x+y, z)"},
    {"p 61", 0, 6, 6, "(x-y, x, z+1/6), (-y, x-y, z+1/3), (-x, -y, z+1/2), (-x+y, -x, z+2/3), (y, -x+y, z+5/6)"},
    {"p 32", 0, 3, 6, "(-y, x-y, z+2/3), (-x+y, -x, z+1/3)"},
    {"p -3", 1, 3, 6, "(-y, x-y, z), (-x+y, -x, z)"},
    {"p -6", 0, 6, 6, "(x, y, -z), (-y, x-y, -z), (-x+y, -x, -z)", 4},
    {"p 3 1 2", 0, 6, 6, "(-y, -x, -z), (-x+y, y, -z), (x, x-y, -z)", 4},
    {"p 3 2 1", 0, 6, 6, "(y, x, -z), (x-y, -y, -z), (-x, -x+y, -z)", 4},
    {"p 31 1 2", 0, 6, 6, "(-y, -x, -z+2/3), (-x+y, y, -z+1/3), (x, x-y, -z)", 4},
    {"p 63 2 2", 0, 12, 6, "(y, x, -z)", 7},
    {"r 3 m", 0, 6, 6, "(-y, -x, z), (-x+y, y, z), (x, x-y, z)", 4},
    {"p -6 c 2", 0, 12, 6,
     "(x, y, -z+1/2), (-y, x-y, -z+1/2), (-x+y, -x, -z+1/2), (-y, -x, z+1/2), (-x+y, y, z+1/2), "
     "(x, x-y, z+1/2), (-y, -x, -z), (-x+y, y, -z), (x, x-y, -z)", 4},
    {"p 2 3", 0, 12, 5,
     "(x, -y, -z), (-x, y, -z), (-x, -y, z), (y, z, x), (-y, -z, x), (y, -z, -x), (-y, z, -x), "
     "(z, x, y), (-z, x, -y), (-z, -x, y), (z, -x, -y)"},
    {"p 21 3", 0, 12, 5, "(x+1/2, -y+1/2, -z), (-x, y+1/2, -z+1/2), (-x+1/2, -y, z+1/2)"},
    {"p n -3", 1, 12, 5, "(x, -y+1/2, -z+1/2), (-x+1/2, y, -z+1/2), (-x+1/2, -y+1/2, z)"},
    {"f d -3 m", 1, 24, 5, "(x, -y+1/4, -z+1/4)"},
    {"f d -3 m", 1, 24, 5, "(y, x, z)", 13},
    {"p 41 3 2", 0, 24, 5, "(y+3/4, x+1/4, -z+1/4)", 13},
    {"p m -3 m", 1, 24, 5,
     "(y, x, z), (-y, x, -z), (y, -x, -z), (-y, -x, z), (z, y, x), (-z, -y, x), (-z, y, -x), "
     "(z, -y, -x), (x, z, y), (x, -z, -y), (-x, -z, y), (-x, z, -y)", 13},
};

// The number of '(' in ops gives how many operators are compared, starting at FIRST. For "p 4 m
// m", first 5 with four listed gives operators 5..8.
void check_case(const Case& c) {
    SCOPED_TRACE(c.symbol);
    const GenResult r = run(c.symbol);
    EXPECT_EQ(r.icet, c.icet);
    EXPECT_EQ(r.mlt, c.mlt);
    EXPECT_EQ(r.isystm, c.isystm);
    EXPECT_EQ(ops_text(1, 1), "(x,y,z)");
    const std::string want = expected_text(c.ops);
    int count = 0;
    for (char ch : std::string(c.ops)) count += ch == '(';
    const int last = count == 0 ? c.mlt : c.first + count - 1;
    if (count > 0) {
        EXPECT_EQ(ops_text(c.first, last), want);
    }
    // Every generated translation must already lie in [0, 1), unlike the reduced keys above. This
    // checks SYMGEN's own values.
    for (int n = 1; n <= c.mlt; ++n)
        for (int i = 1; i <= 3; ++i) {
            EXPECT_GE(qm::TS(n, i), 0.0f);
            EXPECT_LT(qm::TS(n, i), 1.0f);
        }
    // Slots above MLT stay zero.
    for (int n = c.mlt + 1; n <= qm::MAXGEN; ++n)
        for (int i = 1; i <= 3; ++i) {
            EXPECT_EQ(qm::TS(n, i), 0.0f);
            for (int j = 1; j <= 3; ++j) EXPECT_EQ(qm::SS(n, i, j), 0);
        }
}

}  // namespace

TEST(Symgen, LowSymmetryOperators) {
    for (const Case& c : kLowCases) check_case(c);
}

TEST(Symgen, HighSymmetryOperators) {
    for (const Case& c : kHighCases) check_case(c);
}

TEST(Symgen, CompactAndPaddedFormsReadAlike) {
    // The operators of the padded short form are the reference. Each variant must give the same
    // two operators in the same order.
    const GenResult a = run("p 21/c");
    const std::string ops = ops_text(1, a.mlt);
    for (const char* s : {"p21/c", "p 1 21/c 1", "   p 21/c", "p 21/c        ", "p   21/c"}) {
        SCOPED_TRACE(s);
        const GenResult b = run(s);
        EXPECT_EQ(b.mlt, 2);
        EXPECT_EQ(b.icet, 1);
        EXPECT_EQ(b.isystm, 1);
        EXPECT_EQ(ops_text(1, b.mlt), ops);
    }
}

TEST(Symgen, LatticeLetterAsWritten) {
    // ibravl is the character code of the lattice letter as written, keeping its case: 'p' is 112
    // and 'P' is 80. Leading blanks are skipped, so "  i" gives 105.
    EXPECT_EQ(run("p 21/c").ibravl, 112);
    EXPECT_EQ(run("P 21/c").ibravl, 80);
    EXPECT_EQ(run("  i 41/a").ibravl, 105);
}

// The screw-translation sums of thirds fall just below a whole number.
TEST(Symgen, SingleValuesOfThirds) {
    // The exact values are checked: 1 - 2^-24 is the largest float below 1. The sums stay below a
    // whole number and so inside the [0, 1) range that check_case requires. The sixth of p 61 must
    // be the plain single-precision 1/6.
    run("p 62 2 2");
    EXPECT_EQ(qm::TS(12, 3), 1.0f - std::ldexp(1.0f, -24));
    run("p 64 2 2");
    EXPECT_EQ(qm::TS(12, 3), 1.0f - std::ldexp(1.0f, -23));
    run("p 61");
    EXPECT_EQ(qm::TS(2, 3), 1.0f / 6.0f);
}

// Nothing survives from one call to the next.
TEST(Symgen, CallsDoNotDependOnEachOther) {
    for (const char* pair : {"i m m a|c m c a", "c c c a|c m c a", "p 41 3 2|f d -3 m", "p 1|p 63 2 2"}) {
        const std::string s(pair);
        const std::string second = s.substr(s.find('|') + 1), first = s.substr(0, s.find('|'));
        // The first symbol's operators are recorded before the second run, because that run
        // overwrites TS and SS. The first symbol is then run again and must give the same list.
        const GenResult alone = run(first);
        const std::string ops = ops_text(1, alone.mlt);
        run(second);
        const GenResult after = run(first);
        EXPECT_EQ(after.mlt, alone.mlt) << first;
        EXPECT_EQ(ops_text(1, after.mlt), ops) << first << " after " << second;
    }
}

// Full orthorhombic symbols read like their short symbols.
TEST(Symgen, FullOrthorhombicSymbols) {
    for (const char* pair : {"p 21/b 21/c 21/a|p b c a", "p 21/n 21/m 21/a|p n m a"}) {
        const std::string s(pair);
        // The full symbol's list is taken before the short one is run, for the same reason. Both
        // the centric flag and the operator order must match.
        const GenResult a = run(s.substr(0, s.find('|')));
        const std::string full = ops_text(1, a.mlt);
        const GenResult b = run(s.substr(s.find('|') + 1));
        EXPECT_EQ(a.icet, b.icet);
        EXPECT_EQ(full, ops_text(1, b.mlt)) << s;
    }
}

// Excess fields and characters are never written past the work table.
TEST(Symgen, ExcessTextIgnored) {
    // Fields past the third are ignored, so this reads like p 21/c with two operators. The
    // 19-character field is only required to give at least one operator. "p 1 1 1" stays triclinic
    // (7) with the identity alone.
    const GenResult a = run("p 21/c 1 1 1 1 1 1 1");
    EXPECT_EQ(a.mlt, 2);
    const GenResult b = run("p 2222222222222222222");
    EXPECT_GE(b.mlt, 1);
    const GenResult c = run("p 1 1 1");
    EXPECT_EQ(c.mlt, 1);
    EXPECT_EQ(c.isystm, 7);
}
