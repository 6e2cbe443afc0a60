// The feldspar tilt measurement and the FELD table: the real feldspars with
// the invariants of their rows, an independent double-precision computation,
// the invariance under atom order, names and lattice translations, the
// sub-cell rules, and small rings of known shape.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "../ciflib/cif_test_util.hpp"
#include "commands/commands.hpp"
#include "console/console.hpp"
#include "feldspar/tilt_measure.hpp"
#include "geometry/block_copy.hpp"
#include "records/records.hpp"

using namespace qm;

namespace {

const char* const HEADING =
    "  N BLOCKNAME      T      P     Ring  d100   B      Z      T1o    T1m  Tilt1    T2o    T2m   Tilt2   T1o     T1m"
    "   Tilt3    Obo    Odo    Obm    Odm    T4";

// One row of the table split into its fields.
struct Row {
    std::string text;
    int block = 0;
    std::string label;
    float cellcols[3] = {};
    float v[NTILT_VALUES] = {};
};

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) out.push_back(line);
    return out;
}

// The console lines of FELD.
std::vector<std::string> feld_lines() {
    std::string out;
    capture_console(&out);
    int32_t ierr = 0;
    FELDSPAR_TILTS(ierr);
    capture_console(nullptr);
    return lines_of(out);
}

// Parses a table row by its columns (I3, ": ", A10, 1X, F6.1, 1X, F7.3, 2X,
// A3, 1X, 3F7.3, 14F7.2).
Row parse_row(const std::string& s) {
    Row r;
    r.text = s;
    r.block = std::stoi(s.substr(0, 3));
    r.label = s.substr(32, 3);
    for (int k = 0; k < 3; ++k) r.cellcols[k] = std::stof(s.substr(36 + 7 * k, 7));
    for (int k = 0; k < NTILT_VALUES; ++k) r.v[k] = std::stof(s.substr(57 + 7 * k, 7));
    return r;
}

std::vector<Row> feld_rows() {
    std::vector<Row> rows;
    std::vector<std::string> lines = feld_lines();
    EXPECT_FALSE(lines.empty());
    if (lines.empty()) return rows;
    EXPECT_EQ(lines[0], HEADING);
    for (std::size_t i = 1; i < lines.size(); ++i)
        if (!lines[i].empty()) rows.push_back(parse_row(lines[i]));
    return rows;
}

void load(const char* file) {
    ASSERT_EQ(test::import_file(test::data_file(file)), 2) << file;
    ASSERT_EQ(NBLOCK, 1);
}

// The invariants every row of a feldspar keeps, to the printed digits.
void expect_row_invariants(const Row& r, bool monoclinic) {
    SCOPED_TRACE(r.text);
    const float* v = r.v;
    EXPECT_NEAR(v[2], (v[0] + v[1]) / 2, 0.0101f);    // Tilt1
    EXPECT_NEAR(v[5], (v[3] + v[4]) / 2, 0.0101f);    // Tilt2
    EXPECT_NEAR(v[8], v[6] + v[7], 0.0151f);          // Tilt3
    const float sum = v[9] + v[10] + v[11] + v[12];
    EXPECT_LE(sum, 360.02f);
    const float m = sum / 4;
    const float dev = (std::fabs(v[9] - m) + std::fabs(v[10] - m) + std::fabs(v[11] - m) + std::fabs(v[12] - m)) / 4;
    EXPECT_NEAR(std::fabs(v[13]), dev, 0.0151f);
    if (dev > 0.02f) {
        EXPECT_EQ(v[13] < 0, v[10] + v[12] > v[9] + v[11]);
    }
    if (monoclinic) {
        EXPECT_EQ(r.text.substr(57, 7), r.text.substr(64, 7));    // T1o = T1m
        EXPECT_EQ(r.text.substr(57, 7), r.text.substr(71, 7));    // = Tilt1
        EXPECT_EQ(r.text.substr(78, 7), r.text.substr(85, 7));    // T2o = T2m
        EXPECT_EQ(r.text.substr(78, 7), r.text.substr(92, 7));    // = Tilt2
        EXPECT_EQ(r.text.substr(120, 7), r.text.substr(134, 7));  // Obo = Obm
        EXPECT_EQ(r.text.substr(127, 7), r.text.substr(141, 7));  // Odo = Odm
    }
}

struct Feldspar {
    const char* file;
    bool monoclinic;
    int subcells;  // 1 measured whole, else rows 1..n and AVE
};
const Feldspar FELDSPARS[] = {
    {"albite.cif", false, 1},     {"microcline.cif", false, 1}, {"sanidine.cif", true, 1},
    {"orthoclase.cif", true, 1},  {"anorthite.cif", false, 4},
};

TEST(FeldTable, RealFeldsparsKeepTheRowInvariants) {
    for (const Feldspar& f : FELDSPARS) {
        SCOPED_TRACE(f.file);
        load(f.file);
        std::vector<std::string> lines = feld_lines();
        const std::size_t nrows = f.subcells == 1 ? 1 : f.subcells + 1;
        ASSERT_EQ(lines.size(), 1 + nrows + (f.subcells == 1 ? 0 : 1));
        if (f.subcells > 1) {
            EXPECT_EQ(lines.back(), "");
        }
        for (std::size_t i = 1; i <= nrows; ++i) {
            ASSERT_EQ(lines[i].size(), 155u);
            Row r = parse_row(lines[i]);
            EXPECT_EQ(r.block, 1);
            EXPECT_EQ(lines[i].substr(0, 32), "  1: GLOBAL      298.0   0.000  ");
            const std::string want = f.subcells == 1 ? " 1 " : (i == nrows ? "AVE" : " " + std::to_string(i) + " ");
            EXPECT_EQ(r.label, want);
            EXPECT_NEAR(r.cellcols[1], DCELL(1, 2, 1), 0.0005f);
            EXPECT_NEAR(r.cellcols[2], DCELL(1, 3, 1) * std::sin(DCELL(1, 4, 1) * 0.017453292f), 0.0011f);
            expect_row_invariants(r, f.monoclinic);
        }
        if (f.subcells > 1) {
            // The AVE row holds the means of the sub-cell rows.
            Row ave = parse_row(lines[nrows]);
            for (int k = 0; k < NTILT_VALUES; ++k) {
                float s = 0;
                for (int i = 1; i < static_cast<int>(nrows); ++i) s += parse_row(lines[i]).v[k];
                EXPECT_NEAR(ave.v[k], s / f.subcells, 0.0101f) << "value " << k + 1;
            }
        }
    }
}

// Runs the independent script on a file; one vector of label + 14 values per
// row. Returns false when the script cannot run (no python, numpy or gemmi).
bool reference_rows(const std::string& cif, std::vector<std::pair<std::string, std::vector<double>>>& rows) {
    const std::string cmd = "/usr/bin/python3 " + std::string(QM_TEST_DIR) + "/feldspar/feld_reference.py '" + cif + "'";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return false;
    std::string out;
    char buf[512];
    while (fgets(buf, sizeof buf, p)) out += buf;
    const int status = pclose(p);
    if (status != 0) return false;
    for (const std::string& line : lines_of(out)) {
        std::istringstream in(line);
        std::pair<std::string, std::vector<double>> row;
        in >> row.first;
        double x;
        while (in >> x) row.second.push_back(x);
        rows.push_back(row);
    }
    return true;
}

TEST(FeldTable, AgreesWithAnIndependentComputation) {
    for (const Feldspar& f : FELDSPARS) {
        SCOPED_TRACE(f.file);
        std::vector<std::pair<std::string, std::vector<double>>> want;
        if (!reference_rows(test::data_file(f.file), want))
            GTEST_SKIP() << "/usr/bin/python3 with numpy and gemmi is needed for the reference values";
        load(f.file);
        std::vector<Row> rows = feld_rows();
        ASSERT_EQ(rows.size(), want.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            std::string label = rows[i].label;
            label.erase(0, label.find_first_not_of(' '));
            label.erase(label.find_last_not_of(' ') + 1);
            EXPECT_EQ(label, want[i].first);
            ASSERT_EQ(want[i].second.size(), static_cast<std::size_t>(NTILT_VALUES));
            for (int k = 0; k < NTILT_VALUES; ++k)
                EXPECT_NEAR(rows[i].v[k], want[i].second[k], 0.02) << "row " << i + 1 << " value " << k + 1;
        }
        // The unrounded values of the block measured whole.
        if (f.subcells == 1) {
            float t[NTILT_VALUES];
            ASSERT_TRUE(ONE_FELDSPAR_TILT(REF2, 1, t));
            for (int k = 0; k < NTILT_VALUES; ++k) EXPECT_NEAR(t[k], want[0].second[k], 0.02) << "value " << k + 1;
        }
    }
}

TEST(FeldTable, AtomOrderNamesAndLatticeShiftsDoNotMatter) {
    load("albite.cif");
    const int32_t n = DNATOM(1);
    for (int b = 2; b <= 4; ++b) {
        COPY_BLOCK(1, b);
        BLOCKNAME(b) = BLOCKNAME(1);
    }
    NBLOCK = 4;
    // Block 2: the atoms in reverse order; block 3: new names; block 4: every
    // atom moved by a whole lattice vector.
    for (int32_t a = 1; a <= n; ++a) {
        for (int k = 1; k <= 3; ++k) DATOM_XYZ(2, a, k, 1) = DATOM_XYZ(1, n + 1 - a, k, 1);
        DATOM_NAME(2, a) = DATOM_NAME(1, n + 1 - a);
        DATOM_NAME(3, a).assign("X" + std::to_string(a));
        const float shift[3] = {1.0f, -1.0f, 2.0f};
        for (int k = 1; k <= 3; ++k) DATOM_XYZ(4, a, k, 1) = DATOM_XYZ(1, a, k, 1) + shift[(a + k) % 3];
    }
    std::vector<Row> rows = feld_rows();
    ASSERT_EQ(rows.size(), 4u);
    for (int b = 1; b <= 4; ++b) {
        EXPECT_EQ(rows[b - 1].block, b);
        EXPECT_EQ(rows[b - 1].text.substr(3), rows[0].text.substr(3)) << "block " << b;
    }
    // Rows only for blocks in use, in display order.
    IPOINT(1) = 3;
    IPOINT(2) = 1;
    IPOINT(3) = 4;
    IPOINT(4) = 2;
    IUSE(4) = 0;
    rows = feld_rows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].block, 3);
    EXPECT_EQ(rows[1].block, 1);
    EXPECT_EQ(rows[2].block, 2);
    for (int i = 1; i <= MAXBLOCK; ++i) IPOINT(i) = i;
}

TEST(FeldTable, SubCellRules) {
    // The anorthite block with its c axis and atom count changed: the cell is
    // split only above 10 A, and in four only with more than 40 atoms.
    // The cells changed so put some atoms found far from their positions
    // (distances from an independent double-precision search): the block's
    // one warning line follows its rows.
    struct Case {
        float c;
        int32_t natom;
        std::vector<std::string> labels;
        std::string warning;
    };
    const std::string w = "*****WARNING: BLOCK   1: THE ATOM FOUND FOR ";
    const Case cases[] = {
        {10.0f, 52, {" 1 "}, w + "O(C)o LIES  1.37 A FROM ITS REFERENCE POSITION"},
        {14.0f, 50, {" 1 ", " 2 ", " 3 ", " 4 ", "AVE"},
         w + "O(D)m IN SUB-CELL 3 LIES  1.62 A FROM ITS REFERENCE POSITION"},
        {14.0f, 41, {" 1 ", " 2 ", " 3 ", " 4 ", "AVE"},
         w + "O(D)o IN SUB-CELL 3 LIES  1.66 A FROM ITS REFERENCE POSITION"},
        {14.0f, 40, {" 1 ", " 2 ", "AVE"}, w + "O(D)o IN SUB-CELL 2 LIES  1.66 A FROM ITS REFERENCE POSITION"},
        {9.0f, 50, {" 1 "}, w + "O(C)o LIES  1.24 A FROM ITS REFERENCE POSITION"},
    };
    load("anorthite.cif");
    const float c0 = DCELL(1, 3, 1);
    const int32_t n0 = DNATOM(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "c " << c.c << " atoms " << c.natom);
        DCELL(1, 3, 1) = c.c;
        DNATOM(1) = c.natom;
        std::vector<std::string> lines = feld_lines();
        ASSERT_EQ(lines.size(), 1 + c.labels.size() + 1 + (c.labels.size() > 1 ? 1 : 0));
        for (std::size_t i = 0; i < c.labels.size(); ++i) EXPECT_EQ(lines[i + 1].substr(32, 3), c.labels[i]);
        EXPECT_EQ(lines[c.labels.size() + 1], c.warning);
        if (c.labels.size() > 1) {
            EXPECT_EQ(lines.back(), "");
        }
    }
    DCELL(1, 3, 1) = c0;
    DNATOM(1) = n0;
}

// A P1 block in a cubic 10 A cell with the ring oxygens at the corners of a
// quadrilateral in the plane y = 0.62 and the outer atoms near their
// reference positions.
void ring_block(float x11, float x12) {
    test::load("");
    NBLOCK = 1;
    IUSE(1) = 1;
    IPOINT(1) = 1;
    BLOCKNAME(1).assign("RING");
    DCONDITIONS(1, 1, 1) = 298.0f;
    DCONDITIONS(1, 2, 1) = 0.0f;
    for (int k = 1; k <= 3; ++k) {
        DCELL(1, k, 1) = 10.0f;
        DCELL(1, k + 3, 1) = 90.0f;
    }
    SYM_NOP(1) = 1;
    SYM_NLAT(1) = 1;
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) SYMOPS(1, i, j, 1) = i == j ? 1.0f : 0.0f;
    for (int i = 1; i <= 3; ++i) {
        SYMTRANS(1, i, 1) = 0.0f;
        SYMLAT(1, i, 1) = 0.0f;
    }
    const float atoms[9][3] = {
        {0.50f, 0.65f, 0.00f},                                          // outer atom of T1o and T1m
        {0.09f, 0.50f, 0.28f}, {0.02f, 0.69f, 0.23f},                   // T2o
        {0.90f, 0.50f, 0.72f}, {0.99f, 0.69f, 0.73f},                   // T2m
        {0.31f, 0.62f, 0.19f}, {0.70f, 0.62f, 0.19f},                   // Obo, Odo
        {x11, 0.62f, 0.70f},   {x12, 0.62f, 0.70f},                     // Obm, Odm
    };
    DNATOM(1) = 9;
    for (int a = 1; a <= 9; ++a) {
        DATOM_NAME(1, a).assign("A" + std::to_string(a));
        for (int k = 1; k <= 3; ++k) DATOM_XYZ(1, a, k, 1) = atoms[a - 1][k - 1];
    }
}

TEST(FeldsparTilt, RingsOfKnownShape) {
    // A planar rectangle: no twist, right ring angles, no distortion; the
    // outer atom lies 0.3 A towards the normal (+y) over a 1.9 A drop.
    ring_block(0.70f, 0.31f);
    float t[NTILT_VALUES];
    ASSERT_TRUE(ONE_FELDSPAR_TILT(REF2, 1, t));
    const double tilt1 = std::atan2(0.3, std::sqrt(0.05 * 0.05 + 1.9 * 1.9)) * 180.0 / M_PI;
    EXPECT_NEAR(t[0], tilt1, 1e-3);
    EXPECT_NEAR(t[2], (t[0] + t[1]) / 2, 1e-5);
    for (int k : {6, 7, 8, 13}) EXPECT_NEAR(t[k], 0.0f, 1e-3) << "value " << k + 1;
    for (int k = 9; k <= 12; ++k) EXPECT_NEAR(t[k], 90.0f, 1e-3) << "value " << k + 1;

    // Parallelograms: larger angles at the Od atoms give a negative
    // distortion, larger ones at the Ob atoms a positive one.
    const double skew = std::atan2(0.5, 5.1) * 180.0 / M_PI;
    ring_block(0.75f, 0.36f);
    ASSERT_TRUE(ONE_FELDSPAR_TILT(REF2, 1, t));
    EXPECT_NEAR(t[9], 90.0 - skew, 1e-3);
    EXPECT_NEAR(t[10], 90.0 + skew, 1e-3);
    EXPECT_NEAR(t[13], -skew, 1e-3);
    ring_block(0.65f, 0.26f);
    ASSERT_TRUE(ONE_FELDSPAR_TILT(REF2, 1, t));
    EXPECT_NEAR(t[13], skew, 1e-3);
}

TEST(FeldsparTilt, TiltVectorHoldsEightSlots) {
    load("albite.cif");
    float v[NTILT_VALUES];
    ASSERT_TRUE(ONE_FELDSPAR_TILT(REF2, 1, v));
    float s[NTILT_SLOTS];
    for (float& x : s) x = 99.0f;
    ASSERT_TRUE(ONE_FELDSPAR_TILT_PATCH(1, REF2, s, NTILT_SLOTS));
    for (int slot = 1; slot <= NTILT_SLOTS; ++slot) {
        float want = 0.0f;
        switch (slot) {
            case 1: want = v[2]; break;
            case 2: want = v[5]; break;
            case 3: want = v[8]; break;
            case 4: want = v[13]; break;
            case 11: want = v[0]; break;
            case 12: want = v[1]; break;
            case 21: want = v[3]; break;
            case 22: want = v[4]; break;
            default: break;
        }
        EXPECT_EQ(s[slot - 1], want) << "slot " << slot;
    }
}

TEST(FeldTable, EmptyBlocksAndUndefinedValues) {
    // No blocks: the heading alone.
    test::load("");
    NBLOCK = 0;
    std::vector<std::string> lines = feld_lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], HEADING);

    // A block without atoms after a measured one: a note, not the positions
    // of the block before; a block whose positions all resolve to one atom
    // image: asterisks for the undefined values, the cell columns printed.
    load("albite.cif");
    COPY_BLOCK(1, 2);
    COPY_BLOCK(1, 3);
    NBLOCK = 3;
    BLOCKNAME(2).assign("EMPTY");
    DNATOM(2) = 0;
    BLOCKNAME(3).assign("ONEATOM");
    DNATOM(3) = 1;
    SYM_NOP(3) = 1;
    SYM_NLAT(3) = 1;
    for (int k = 1; k <= 2; ++k) DCELL(3, k, 1) = 50.0f;
    DCELL(3, 3, 1) = 9.0f;
    for (int k = 1; k <= 3; ++k) DATOM_XYZ(3, 1, k, 1) = 0.5f;
    float t[NTILT_VALUES];
    EXPECT_FALSE(ONE_FELDSPAR_TILT(REF2, 2, t));
    for (float x : t) EXPECT_TRUE(std::isnan(x));
    lines = feld_lines();
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[2], "  2: EMPTY       298.0   0.000  NO ATOMS");
    ASSERT_EQ(lines[3].size(), 155u);
    EXPECT_EQ(lines[3].substr(0, 36), "  3: ONEATOM     298.0   0.000   1  ");
    EXPECT_EQ(lines[3].substr(43, 7), " 50.000");
    // The ring normal is a zero vector: every value measured against it.
    EXPECT_EQ(lines[3].substr(57, 7 * 9), std::string(7 * 9, '*'));
    // The line that says why: the farthest atom found (distance from an
    // independent search) and the first two ring oxygens on one atom.
    EXPECT_EQ(lines[4], "*****WARNING: BLOCK   3: THE ATOM FOUND FOR O(C)o LIES 23.92 A FROM ITS REFERENCE POSITION; "
                        "O(B)o AND O(B)m FIND ONE ATOM, SO SOME TILTS ARE UNDEFINED");
}

// Block 1 without the atom NAME (upper case, as read from a CIF), or without
// the atom at XYZ when NAME is empty.
void remove_atom(const char* name, const float xyz[3]) {
    int32_t gone = 0;
    for (int32_t a = 1; a <= DNATOM(1) && gone == 0; ++a) {
        bool at = *name ? DATOM_NAME(1, a).trimmed() == name : true;
        for (int k = 1; k <= 3 && !*name; ++k) at = at && std::fabs(DATOM_XYZ(1, a, k, 1) - xyz[k - 1]) < 1e-4f;
        if (at) gone = a;
    }
    ASSERT_NE(gone, 0) << name;
    for (int32_t a = gone; a < DNATOM(1); ++a) {
        DATOM_NAME(1, a) = DATOM_NAME(1, a + 1);
        for (int k = 1; k <= 3; ++k) DATOM_XYZ(1, a, k, 1) = DATOM_XYZ(1, a + 1, k, 1);
    }
    DNATOM(1) = DNATOM(1) - 1;
}

TEST(FeldTable, AtomsFarFromTheirPositionsAreNamed) {
    // A feldspar without an oxygen, quartz and a doubled-cell feldspar
    // without an oxygen of one sub-cell: every row is kept, and one line
    // after the block's rows names the position whose atom lies farthest
    // from it and the distance. Rows and distances from an independent
    // double-precision computation (feld_reference.py and a nearest-image
    // search); the real feldspars of the other tests get no such line.
    struct Case {
        const char* file;
        const char* name;  // the atom removed ("" none, or by position)
        float xyz[3];
        std::vector<std::string> rows;
        std::string warning;
    };
    const std::string w = "*****WARNING: BLOCK   1: THE ATOM FOUND FOR ";
    const Case cases[] = {
        {"albite.cif", "O(B)O", {},
         {"  1: GLOBAL      298.0   0.000   1    7.275 12.787  7.138  15.09 -13.46   0.82   3.88  16.38  10.13   0.60"
          "   0.90   1.50  75.85  66.34  95.14 122.59 -18.88"},
         w + "O(B)o LIES  1.58 A FROM ITS REFERENCE POSITION"},
        {"quartz_alpha.cif", "", {},
         {"  1: GLOBAL      298.0   0.000   1    4.257  4.916  5.405  28.27  47.52  37.89   8.57 -32.87 -12.15  28.27"
          "  16.88  45.15  34.85 108.96  35.71  59.52 -24.60"},
         w + "O(B)m LIES  1.87 A FROM ITS REFERENCE POSITION"},
        {"anorthite.cif", "", {0.8143f, 0.1011f, 0.0803f},
         {"  1: GLOBAL      298.0   0.000   1    7.350 12.875 14.151  17.37 -13.44   1.96   4.06   9.18   6.62   0.18"
          "   0.18   0.36  99.33  78.61 103.78  78.27  11.56",
          "  1: GLOBAL      298.0   0.000   2    7.350 12.875 14.151  17.16 -14.91   1.13  13.68   4.98   9.33   0.75"
          "   0.78   1.54  81.96  95.48  83.10  99.41  -7.46",
          "  1: GLOBAL      298.0   0.000   3    7.350 12.875 14.151  15.10 -18.74  -1.82   9.41   5.10   7.26  -1.10"
          "  -1.58  -2.68  71.40  72.18  82.78 133.39 -21.73",
          "  1: GLOBAL      298.0   0.000   4    7.350 12.875 14.151  19.18 -14.55   2.32   5.73  12.04   8.88   1.88"
          "   1.94   3.82  99.03  78.47 102.84  79.37  11.01",
          "  1: GLOBAL      298.0   0.000  AVE   7.350 12.875 14.151  17.20 -15.41   0.90   8.22   7.82   8.02   0.43"
          "   0.33   0.76  87.93  81.19  93.12  97.61  -1.66"},
         w + "O(B)o IN SUB-CELL 3 LIES  1.55 A FROM ITS REFERENCE POSITION"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        load(c.file);
        if (*c.name || c.xyz[0] != 0.0f) remove_atom(c.name, c.xyz);
        std::vector<std::string> want = {HEADING};
        want.insert(want.end(), c.rows.begin(), c.rows.end());
        want.push_back(c.warning);
        if (c.rows.size() > 1) want.push_back("");
        EXPECT_EQ(feld_lines(), want);
    }
}

}  // namespace
