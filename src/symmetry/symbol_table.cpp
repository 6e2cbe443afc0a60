// The space-group symbols that the interpreter reads as written, each checked
// by the symmetry tests against the general positions that an independent
// library gives (origin choice 2, hexagonal axes).
#include "symmetry/symbol_table.hpp"

#include <algorithm>

namespace qm {

namespace {

// Each entry is in the exact form that table_form builds from a typed symbol: the lattice letter
// in upper case, every further field in lower case, one blank between fields, and a setting suffix
// such as ":2" or ":H" after a blank. An entry written any other way can never match
// read_as_written, since IN_SYMBOL_TABLE compares whole strings; it could then be reached only
// through its blank-free form. One-field monoclinic input other than B is expanded by table_form
// to the "1 x 1" form, so "P 21/c" is found through "P 1 21/c 1" and needs no entry of its own.
constexpr std::string_view kSymbols[] = {
    // triclinic, with the centred cells of feldspars
    "P 1", "P -1", "A 1", "B 1", "C 1", "F 1", "I 1", "A -1", "B -1", "C -1", "F -1", "I -1",
    // monoclinic: every unique axis and cell choice, and further centred cells
    "P 1 2 1", "P 1 21 1", "C 1 2 1", "P 1 m 1", "P 1 c 1", "C 1 m 1", "C 1 c 1", "P 1 2/m 1",
    "P 1 21/m 1", "C 1 2/m 1", "P 1 2/c 1", "P 1 21/c 1", "C 1 2/c 1", "P 1 1 2", "P 2 1 1",
    "P 1 1 21", "P 21 1 1", "A 1 2 1", "I 1 2 1", "A 1 1 2", "B 1 1 2", "I 1 1 2", "B 2 1 1",
    "C 2 1 1", "I 2 1 1", "P 1 1 m", "P m 1 1", "P 1 n 1", "P 1 a 1", "P 1 1 a", "P 1 1 n",
    "P 1 1 b", "P b 1 1", "P n 1 1", "P c 1 1", "A 1 m 1", "I 1 m 1", "A 1 1 m", "B 1 1 m",
    "I 1 1 m", "B m 1 1", "C m 1 1", "I m 1 1", "A 1 n 1", "I 1 a 1", "A 1 a 1", "C 1 n 1",
    "I 1 c 1", "A 1 1 a", "B 1 1 n", "I 1 1 b", "B 1 1 b", "A 1 1 n", "I 1 1 a", "B b 1 1",
    "C n 1 1", "I c 1 1", "C c 1 1", "B n 1 1", "I b 1 1", "P 1 1 2/m", "P 2/m 1 1", "P 1 1 21/m",
    "P 21/m 1 1", "A 1 2/m 1", "I 1 2/m 1", "A 1 1 2/m", "B 1 1 2/m", "I 1 1 2/m", "B 2/m 1 1",
    "C 2/m 1 1", "I 2/m 1 1", "P 1 2/n 1", "P 1 2/a 1", "P 1 1 2/a", "P 1 1 2/n", "P 1 1 2/b",
    "P 2/b 1 1", "P 2/n 1 1", "P 2/c 1 1", "P 1 21/n 1", "P 1 21/a 1", "P 1 1 21/a", "P 1 1 21/n",
    "P 1 1 21/b", "P 21/b 1 1", "P 21/n 1 1", "P 21/c 1 1", "A 1 2/n 1", "I 1 2/a 1", "A 1 2/a 1",
    "C 1 2/n 1", "I 1 2/c 1", "A 1 1 2/a", "B 1 1 2/n", "I 1 1 2/b", "B 1 1 2/b", "A 1 1 2/n",
    "I 1 1 2/a", "B 2/b 1 1", "C 2/n 1 1", "I 2/c 1 1", "C 2/c 1 1", "B 2/n 1 1", "I 2/b 1 1",
    "I 1 21 1", "C 1 21 1", "C 1 1 2", "C 1 1 21", "F 1 2/m 1",
    // monoclinic: the other settings of centred cells, B 1 21 1 among them
    "A 2 1 1", "A 21 1 1", "A m 1 1", "A b 1 1", "A c 1 1", "A n 1 1", "A 2/m 1 1", "A 2/b 1 1",
    "A 2/c 1 1", "A 2/n 1 1", "A 21/m 1 1", "A 21/b 1 1", "A 21/c 1 1", "A 21/n 1 1", "B 21 1 1",
    "B c 1 1", "B 2/c 1 1", "B 21/m 1 1", "B 21/b 1 1", "B 21/c 1 1", "B 21/n 1 1", "C 21 1 1",
    "C b 1 1", "C 2/b 1 1", "C 21/m 1 1", "C 21/b 1 1", "C 21/c 1 1", "C 21/n 1 1", "I 21 1 1",
    "I n 1 1", "I 2/n 1 1", "I 21/m 1 1", "I 21/b 1 1", "I 21/c 1 1", "I 21/n 1 1", "F 2 1 1",
    "F 21 1 1", "F m 1 1", "F b 1 1", "F c 1 1", "F n 1 1", "F 2/m 1 1", "F 2/b 1 1", "F 2/c 1 1",
    "F 2/n 1 1", "F 21/m 1 1", "F 21/b 1 1", "F 21/c 1 1", "F 21/n 1 1", "A 1 21 1", "A 1 c 1",
    "A 1 2/c 1", "A 1 21/m 1", "A 1 21/a 1", "A 1 21/c 1", "A 1 21/n 1", "B 1 2 1", "B 1 21 1",
    "B 1 m 1", "B 1 a 1", "B 1 c 1", "B 1 n 1", "B 1 2/m 1", "B 1 2/a 1", "B 1 2/c 1", "B 1 2/n 1",
    "B 1 21/m 1", "B 1 21/a 1", "B 1 21/c 1", "B 1 21/n 1", "C 1 a 1", "C 1 2/a 1", "C 1 21/m 1",
    "C 1 21/a 1", "C 1 21/c 1", "C 1 21/n 1", "I 1 n 1", "I 1 2/n 1", "I 1 21/m 1", "I 1 21/a 1",
    "I 1 21/c 1", "I 1 21/n 1", "F 1 2 1", "F 1 21 1", "F 1 m 1", "F 1 a 1", "F 1 c 1", "F 1 n 1",
    "F 1 2/a 1", "F 1 2/c 1", "F 1 2/n 1", "F 1 21/m 1", "F 1 21/a 1", "F 1 21/c 1", "F 1 21/n 1",
    "A 1 1 21", "A 1 1 b", "A 1 1 2/b", "A 1 1 21/m", "A 1 1 21/a", "A 1 1 21/b", "A 1 1 21/n",
    "B 1 1 21", "B 1 1 a", "B 1 1 2/a", "B 1 1 21/m", "B 1 1 21/a", "B 1 1 21/b", "B 1 1 21/n",
    "C 1 1 m", "C 1 1 a", "C 1 1 b", "C 1 1 n", "C 1 1 2/m", "C 1 1 2/a", "C 1 1 2/b", "C 1 1 2/n",
    "C 1 1 21/m", "C 1 1 21/a", "C 1 1 21/b", "C 1 1 21/n", "I 1 1 21", "I 1 1 n", "I 1 1 2/n",
    "I 1 1 21/m", "I 1 1 21/a", "I 1 1 21/b", "I 1 1 21/n", "F 1 1 2", "F 1 1 21", "F 1 1 m",
    "F 1 1 a", "F 1 1 b", "F 1 1 n", "F 1 1 2/m", "F 1 1 2/a", "F 1 1 2/b", "F 1 1 2/n",
    "F 1 1 21/m", "F 1 1 21/a", "F 1 1 21/b", "F 1 1 21/n",
    // orthorhombic: every setting; types 39 and 41 also with the other letter of their e plane
    "P 2 2 2", "P 2 2 21", "P 21 21 2", "P 21 21 21", "C 2 2 21", "C 2 2 2", "F 2 2 2", "I 2 2 2",
    "I 21 21 21", "P m m 2", "P m c 21", "P c c 2", "P m a 2", "P c a 21", "P n c 2", "P m n 21",
    "P b a 2", "P n a 21", "P n n 2", "C m m 2", "C m c 21", "C c c 2", "A m m 2", "A b m 2",
    "A m a 2", "A b a 2", "F m m 2", "F d d 2", "I m m 2", "I b a 2", "I m a 2", "P m m m",
    "P n n n", "P c c m", "P b a n", "P m m a", "P n n a", "P m n a", "P c c a", "P b a m",
    "P c c n", "P b c m", "P n n m", "P m m n", "P b c n", "P b c a", "P n m a", "C m c m",
    "C m c a", "C m m m", "C c c m", "C m m a", "C c c a", "F m m m", "F d d d", "I m m m",
    "I b a m", "I b c a", "I m m a", "P 21 2 2", "P 2 21 2", "P 2 21 21", "P 21 2 21", "A 21 2 2",
    "B 2 21 2", "A 2 2 2", "B 2 2 2", "P 2 m m", "P m 2 m", "P c m 21", "P 21 m a", "P 21 a m",
    "P b 21 m", "P m 21 b", "P 2 a a", "P b 2 b", "P b m 2", "P 2 m b", "P 2 c m", "P c 2 m",
    "P m 2 a", "P b c 21", "P 21 a b", "P 21 c a", "P c 21 b", "P b 21 a", "P c n 2", "P 2 n a",
    "P 2 a n", "P b 2 n", "P n 2 b", "P n m 21", "P 21 m n", "P 21 n m", "P n 21 m", "P m 21 n",
    "P 2 c b", "P c 2 a", "P b n 21", "P 21 n b", "P 21 c n", "P c 21 n", "P n 21 a", "P 2 n n",
    "P n 2 n", "A 2 m m", "B m 2 m", "C c m 21", "A 21 m a", "A 21 a m", "B b 21 m", "B m 21 b",
    "A 2 a a", "B b 2 b", "B m m 2", "B 2 m m", "C 2 m m", "C m 2 m", "A m 2 m", "B m a 2",
    "B 2 c m", "C 2 m b", "C m 2 a", "A c 2 m", "B b m 2", "B 2 m b", "C 2 c m", "C c 2 m",
    "A m 2 a", "B b a 2", "B 2 c b", "C 2 c b", "C c 2 a", "A c 2 a", "F 2 m m", "F m 2 m",
    "F 2 d d", "F d 2 d", "I 2 m m", "I m 2 m", "I 2 c b", "I c 2 a", "I b m 2", "I 2 m b",
    "I 2 c m", "I c 2 m", "I m 2 a", "P m a a", "P b m b", "P n c b", "P c n a", "P m m b",
    "P b m m", "P c m m", "P m c m", "P m a m", "P n n b", "P b n n", "P c n n", "P n c n",
    "P n a n", "P n m b", "P b m n", "P c n m", "P n c m", "P m a n", "P c c b", "P b a a",
    "P c a a", "P b c b", "P b a b", "P m c b", "P c m a", "P n a a", "P b n b", "P c a m",
    "P m c a", "P m a b", "P b m a", "P c m b", "P m n n", "P n m n", "P n m m", "P m n m",
    "P c a n", "P n c a", "P n a b", "P b n a", "P c n b", "P c a b", "P m n b", "P b n m",
    "P c m n", "P m c n", "P n a m", "C c m m", "A m m a", "A m a m", "B b m m", "B m m b",
    "C c m b", "A b m a", "A c a m", "B b c m", "B m a b", "A m m m", "B m m m", "A m a a",
    "B b m b", "C m m b", "A b m m", "A c m m", "B m c m", "B m a m", "C c c b", "A b a a",
    "A c a a", "B b c b", "B b a b", "I m c b", "I c m a", "I c a b", "I m m b", "I b m m",
    "I c m m", "I m c m", "I m a m", "A c m 2", "B m c 2", "B 2 a m", "C 2 m a", "C m 2 b",
    "A b 2 m", "A c a 2", "B b c 2", "B 2 a b", "C 2 c a", "C c 2 b", "A b 2 a",
    // orthorhombic full symbols
    "P 2/m 2/m 2/m", "P 2/n 2/n 2/n", "P 2/c 2/c 2/m", "P 2/b 2/a 2/n", "P 21/m 2/m 2/a",
    "P 2/n 21/n 2/a", "P 2/m 2/n 21/a", "P 21/c 2/c 2/a", "P 21/b 21/a 2/m", "P 21/c 21/c 2/n",
    "P 2/b 21/c 21/m", "P 21/n 21/n 2/m", "P 21/m 21/m 2/n", "P 21/b 2/c 21/n", "P 21/b 21/c 21/a",
    "P 21/n 21/m 21/a", "C 2/m 2/c 21/m", "C 2/m 2/c 21/a", "C 2/m 2/m 2/m", "C 2/c 2/c 2/m",
    "C 2/m 2/m 2/a", "C 2/c 2/c 2/a", "F 2/m 2/m 2/m", "F 2/d 2/d 2/d", "I 2/m 2/m 2/m",
    "I 2/b 2/a 2/m", "I 2/b 2/c 2/a", "I 2/m 2/m 2/a", "P 2/m 2/a 2/a", "P 2/b 2/m 2/b",
    "P 2/n 2/c 2/b", "P 2/c 2/n 2/a", "P 2/m 21/m 2/b", "P 2/b 21/m 2/m", "P 2/c 2/m 21/m",
    "P 2/m 2/c 21/m", "P 21/m 2/a 2/m", "P 21/n 2/n 2/b", "P 2/b 2/n 21/n", "P 2/c 21/n 2/n",
    "P 21/n 2/c 2/n", "P 2/n 2/a 21/n", "P 2/n 2/m 21/b", "P 21/b 2/m 2/n", "P 21/c 2/n 2/m",
    "P 2/n 21/c 2/m", "P 2/m 21/a 2/n", "P 2/c 21/c 2/b", "P 2/b 21/a 2/a", "P 2/c 2/a 21/a",
    "P 2/b 2/c 21/b", "P 21/b 2/a 2/b", "P 2/m 21/c 21/b", "P 21/c 2/m 21/a", "P 2/n 21/a 21/a",
    "P 21/b 2/n 21/b", "P 21/c 2/a 21/m", "P 21/m 2/c 21/a", "P 21/m 21/a 2/b", "P 21/b 21/m 2/a",
    "P 2/c 21/m 21/b", "P 2/m 21/n 21/n", "P 21/n 2/m 21/n", "P 2/n 21/m 21/m", "P 21/m 2/n 21/m",
    "P 2/c 21/a 21/n", "P 21/n 21/c 2/a", "P 21/n 2/a 21/b", "P 2/b 21/n 21/a", "P 21/c 21/n 2/b",
    "P 21/c 21/a 21/b", "P 21/m 21/n 21/b", "P 21/b 21/n 21/m", "P 21/c 21/m 21/n",
    "P 21/m 21/c 21/n", "P 21/n 21/a 21/m", "C 2/c 2/m 21/m", "A 21/m 2/m 2/a", "A 21/m 2/a 2/m",
    "B 2/b 21/m 2/m", "B 2/m 21/m 2/b", "C 2/c 2/m 21/b", "A 21/b 2/m 2/a", "A 21/c 2/a 2/m",
    "B 2/b 21/c 2/m", "B 2/m 21/a 2/b", "A 2/m 2/m 2/m", "B 2/m 2/m 2/m", "A 2/m 2/a 2/a",
    "B 2/b 2/m 2/b", "C 2/m 2/m 2/b", "A 2/b 2/m 2/m", "A 2/c 2/m 2/m", "B 2/m 2/c 2/m",
    "B 2/m 2/a 2/m", "C 2/c 2/c 2/b", "A 2/b 2/a 2/a", "A 2/c 2/a 2/a", "B 2/b 2/c 2/b",
    "B 2/b 2/a 2/b", "I 2/m 2/c 2/b", "I 2/c 2/m 2/a", "I 2/c 2/a 2/b", "I 2/m 2/m 2/b",
    "I 2/b 2/m 2/m", "I 2/c 2/m 2/m", "I 2/m 2/c 2/m", "I 2/m 2/a 2/m",
    // tetragonal, with further C and F cells
    "P 4", "P 41", "P 42", "P 43", "I 4", "I 41", "P -4", "I -4", "P 4/m", "P 42/m", "P 4/n",
    "P 42/n", "I 4/m", "I 41/a", "P 4 2 2", "P 4 21 2", "P 41 2 2", "P 41 21 2", "P 42 2 2",
    "P 42 21 2", "P 43 2 2", "P 43 21 2", "I 4 2 2", "I 41 2 2", "P 4 m m", "P 4 b m", "P 42 c m",
    "P 42 n m", "P 4 c c", "P 4 n c", "P 42 m c", "P 42 b c", "I 4 m m", "I 4 c m", "I 41 m d",
    "I 41 c d", "P -4 2 m", "P -4 2 c", "P -4 21 m", "P -4 21 c", "P -4 m 2", "P -4 c 2",
    "P -4 b 2", "P -4 n 2", "I -4 m 2", "I -4 c 2", "I -4 2 m", "I -4 2 d", "P 4/m m m",
    "P 4/m c c", "P 4/n b m", "P 4/n n c", "P 4/m b m", "P 4/m n c", "P 4/n m m", "P 4/n c c",
    "P 42/m m c", "P 42/m c m", "P 42/n b c", "P 42/n n m", "P 42/m b c", "P 42/m n m",
    "P 42/n m c", "P 42/n c m", "I 4/m m m", "I 4/m c m", "I 41/a m d", "I 41/a c d", "C 4 2 2",
    "F 4 2 2", "C -4 2 m", "F 4/m m m",
    // tetragonal full symbols
    "P 4/m 2/m 2/m", "P 42/m 2/m 2/c", "I 4/m 2/m 2/m", "I 41/a 2/m 2/d",
    // trigonal (hexagonal axes) and hexagonal
    "P 3", "P 31", "P 32", "R 3", "P -3", "R -3", "P 3 1 2", "P 3 2 1", "P 31 1 2", "P 31 2 1",
    "P 32 1 2", "P 32 2 1", "R 3 2", "P 3 m 1", "P 3 1 m", "P 3 c 1", "P 3 1 c", "R 3 m", "R 3 c",
    "P -3 1 m", "P -3 1 c", "P -3 m 1", "P -3 c 1", "R -3 m", "R -3 c", "P 6", "P 61", "P 65",
    "P 62", "P 64", "P 63", "P -6", "P 6/m", "P 63/m", "P 6 2 2", "P 61 2 2", "P 65 2 2",
    "P 62 2 2", "P 64 2 2", "P 63 2 2", "P 6 m m", "P 6 c c", "P 63 c m", "P 63 m c", "P -6 m 2",
    "P -6 c 2", "P -6 2 m", "P -6 2 c", "P 6/m m m", "P 6/m c c", "P 63/m c m", "P 63/m m c",
    // trigonal and hexagonal full symbols
    "P -3 1 2/m", "P -3 2/m 1", "R -3 2/m", "P 6/m 2/m 2/m", "P 63/m 2/m 2/c",
    // cubic
    "P 2 3", "F 2 3", "I 2 3", "P 21 3", "I 21 3", "P m -3", "P n -3", "F m -3", "F d -3", "I m -3",
    "P a -3", "I a -3", "P 4 3 2", "P 42 3 2", "F 4 3 2", "F 41 3 2", "I 4 3 2", "P 43 3 2",
    "P 41 3 2", "I 41 3 2", "P -4 3 m", "F -4 3 m", "I -4 3 m", "P -4 3 n", "F -4 3 c", "I -4 3 d",
    "P m -3 m", "P n -3 n", "P m -3 n", "P n -3 m", "F m -3 m", "F m -3 c", "F d -3 m", "F d -3 c",
    "I m -3 m", "I a -3 d",
    // cubic full symbols
    "P 2/m -3", "F 2/m -3", "I 2/m -3", "P 21/a -3", "I 21/a -3", "P 4/m -3 2/m", "P 42/m -3 2/n",
    "F 4/m -3 2/m", "I 4/m -3 2/m", "I 41/a -3 2/d",
    // cubic in the notation before 1983
    "P m 3", "P 2/m 3", "P n 3", "F m 3", "F 2/m 3", "F d 3", "I m 3", "I 2/m 3", "P a 3",
    "P 21/a 3", "I a 3", "I 21/a 3", "P m 3 m", "P 4/m 3 2/m", "P n 3 n", "P m 3 n", "P 42/m 3 2/n",
    "P n 3 m", "F m 3 m", "F 4/m 3 2/m", "F m 3 c", "F d 3 m", "F d 3 c", "I m 3 m", "I 4/m 3 2/m",
    "I a 3 d", "I 41/a 3 2/d",
    // with the suffix of the setting read: origin choice 2, hexagonal axes
    "P n n n :2", "P b a n :2", "P n c b :2", "P c n a :2", "P m m n :2", "P n m m :2",
    "P m n m :2", "C c c a :2", "C c c b :2", "A b a a :2", "A c a a :2", "B b c b :2",
    "B b a b :2", "F d d d :2", "P 4/n :2", "P 42/n :2", "I 41/a :2", "P 4/n b m :2",
    "P 4/n n c :2", "P 4/n m m :2", "P 4/n c c :2", "P 42/n b c :2", "P 42/n n m :2",
    "P 42/n m c :2", "P 42/n c m :2", "I 41/a m d :2", "I 41/a c d :2", "R 3 :H", "R -3 :H",
    "R 3 2 :H", "R 3 m :H", "R 3 c :H", "R -3 m :H", "R -3 c :H", "P n -3 :2", "F d -3 :2",
    "P n -3 n :2", "P n -3 m :2", "F d -3 m :2", "F d -3 c :2",
};

}  // namespace

// The span views this one static array on every call. BLANK_FREE_MATCHES relies on that: it uses
// its cached blank-free index only when the table it is given has the same data pointer and size
// as this span, and scans the given table entry by entry otherwise. The index is built once from
// this array on first use, so what it holds follows the array as compiled. Two entries that share
// a blank-free form, for example "p21/c", would make that form count more than one match, and
// symbol_read would then return empty for text of that form.
std::span<const std::string_view> SYMBOL_TABLE() { return kSymbols; }

// A linear search over the whole array that compares each entry with the full text, so case,
// blanks and the suffix must all agree. It finds "P 1 21/c 1" but not "p 1 21/c 1" or "P  1 21/c
// 1" with two blanks. read_as_written calls it on table_form output, so typed "p 21/c" becomes "P
// 1 21/c 1" and is found. Typed "Pnma" becomes "P pnma", which is not found; symbol_read then
// takes the blank-free form "pnma", which the entry "P n m a" has, and returns that entry when it
// is the single match.
bool IN_SYMBOL_TABLE(std::string_view symbol) {
    return std::find(std::begin(kSymbols), std::end(kSymbols), symbol) != std::end(kSymbols);
}

}  // namespace qm
