// The CIF import into the store: the real files, a series of our own, the
// import's errors and limits with the blocks stored before them.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cif_test_util.hpp"
#include "ciflib/cell_check.hpp"
#include "ciflib/cif_phase.hpp"
#include "ciflib/cif_symmetry.hpp"
#include "common/elements.hpp"
#include "geometry/metric.hpp"

using namespace qm;
using qm::test::data_file;
using qm::test::fixture;
using qm::test::import_file;
using qm::test::import_text;

namespace {

// Reads the whole file at path into one string, which listed_operators then scans line by line.
std::string slurp(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The operator texts of the file's operator loops, one list per block, cut
// out of the raw text by line (the quotes and an id column taken off).
std::vector<std::vector<std::string>> listed_operators(const std::string& path) {
    std::vector<std::vector<std::string>> blocks;
    std::istringstream in(slurp(path));
    std::string line;
    // Three states drive the scan. After a loop_ line the tags are counted (in_header), and the
    // first line that is no tag ends the header. The rows that follow are taken (in_loop) only
    // when one of the tags names an operator column.
    bool in_loop = false, in_header = false;
    int columns = 0, xyz_column = 0;
    while (std::getline(in, line)) {
        // A CR left by CRLF line ends would otherwise stay on the operator text and on the data_
        // test.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Trims trailing and then leading blanks and tabs. For an all-blank line find_last_not_of
        // gives npos, npos + 1 wraps to 0 and t becomes empty; min then keeps the second substr
        // from being given npos.
        std::string t = line.substr(0, line.find_last_not_of(" \t") + 1);
        t = t.substr(std::min(t.size(), t.find_first_not_of(" \t")));
        // rfind at position 0 is a starts-with test. A data_ line opens an empty list and cancels
        // any loop in progress.
        if (t.rfind("data_", 0) == 0) {
            blocks.emplace_back();
            in_loop = in_header = false;
            continue;
        }
        if (t.rfind("loop_", 0) == 0) {
            in_loop = false;
            in_header = true;
            columns = 0;
            xyz_column = 0;
            continue;
        }
        // xyz_column is the 1-based position of the operator tag; when two tags match, the later
        // one is kept.
        if (in_header && !t.empty() && t[0] == '_') {
            ++columns;
            if (t.find("symop_operation_xyz") != std::string::npos || t.find("equiv_pos_as_xyz") != std::string::npos)
                xyz_column = columns;
            continue;
        }
        // There is no continue here: the line that ends the header falls through and is read as
        // the first row.
        if (in_header) {
            in_header = false;
            in_loop = xyz_column > 0;
        }
        if (!in_loop) continue;
        if (t.empty()) continue;
        // A tag or comment line ends the rows. Blank lines inside the loop are passed over just
        // above.
        if (t[0] == '_' || t[0] == '#') {
            in_loop = false;
            continue;
        }
        std::string op = t;
        // With more than one column, the first token (the id) is cut off. The text from the first
        // blank or tab on, leading blank included, is kept as the operator and reaches parse_symop
        // as is.
        if (columns > 1) op = t.substr(t.find_first_of(" \t"));
        blocks.back().push_back(op);
    }
    return blocks;
}

// True when the operator of TEXT is one of block IB's operators combined with
// one of its centring vectors, translations compared modulo 1.
bool block_has_operator(int IB, const std::string& text) {
    float R[3][3], T[3];
    // Text that parse_symop refuses counts as not in the group.
    if (!parse_symop(text, R, T)) return false;
    for (int op = 1; op <= SYM_NOP(IB); ++op) {
        bool same = true;
        for (int r = 1; r <= 3; ++r)
            for (int c = 1; c <= 3; ++c)
                if (SYMOPS(IB, r, c, op) != R[r - 1][c - 1]) same = false;
        // Rotations must match entry for entry before any translation is tried.
        if (!same) continue;
        for (int l = 1; l <= SYM_NLAT(IB); ++l) {
            bool equal = true;
            for (int k = 1; k <= 3; ++k) {
                float d = SYMTRANS(IB, k, op) + SYMLAT(IB, k, l) - T[k - 1];
                // The difference is reduced to its distance from the nearest whole number. Stored
                // 0.5 plus centring 0.5 minus listed 0 gives 1, which leaves 0 and matches.
                d = d - std::round(d);
                if (std::fabs(d) > 1e-4f) equal = false;
            }
            if (equal) return true;
        }
    }
    return false;
}

// Expected values of one real file, all of them of block 1 except the block count. cell holds the
// six constants and then the volume; warning is the exact console text, empty by default.
struct FileCase {
    const char* file;
    int blocks;
    const char* name;  // of block 1
    float cell[7];     // of block 1
    int atoms;         // of block 1
    const char* symbol;
    int nop, nlat;
    const char* warning = "";  // what the import says (repeated labels)
};

const FileCase FILES[] = {
    {"albite.cif", 1, "GLOBAL", {8.1372f, 12.787f, 7.1574f, 94.245f, 116.605f, 87.809f, 664.037f}, 13, "C -1", 2, 2},
    {"al_perovskite.cif", 1, "VESTA_PHASE_1", {8.946f, 9.19f, 13.661f, 90, 90, 90, 1123.12f}, 4, "P B N M", 8, 1},
    {"anorthite.cif", 1, "GLOBAL", {8.1796f, 12.8747f, 14.172f, 93.134f, 115.885f, 91.236f, 1338.993f}, 52, "P -1", 2,
     1, " **********WARNING**********\nDATA BLOCK GLOBAL: 46 ATOMS SHARED A LABEL; RENAMED CA TO CA_2 ...\n"},
    {"calcite.cif", 1, "GLOBAL", {4.98f, 4.98f, 17.192f, 90, 90, 120, 369.246f}, 3, "R -3 C", 12, 3},
    {"diamond.cif", 1, "GLOBAL", {3.56679f, 3.56679f, 3.56679f, 90, 90, 90, 45.377f}, 1, "F D 3 M", 48, 4},
    {"diopside.cif", 1, "GLOBAL", {9.7397f, 8.9174f, 5.2503f, 90, 105.866f, 90, 438.631f}, 6, "C 1 2/C 1", 4, 2},
    {"forsterite.cif", 1, "GLOBAL", {4.752f, 10.193f, 5.977f, 90, 90, 90, 289.509f}, 6, "P B N M", 8, 1},
    {"lawsonite_T_series.cif", 6, "01785", {5.855f, 8.762f, 13.094f, 90, 90, 90, 671.742f}, 19, "P 21 C N", 4, 1},
    {"microcline.cif", 1, "GLOBAL", {8.5733f, 12.9375f, 7.2075f, 90.53f, 115.972f, 87.968f, 718.229f}, 18, "C -1", 2,
     2},
    {"orthoclase.cif", 1, "GLOBAL", {8.59122f, 13.0009f, 7.19192f, 90, 116.009f, 90, 721.938f}, 9, "C 1 2/M 1", 4, 2,
     " **********WARNING**********\nDATA BLOCK GLOBAL: 4 ATOMS SHARED A LABEL; RENAMED O TO O_2 ...\n"},
    {"pbso4_wyckoff.cif", 1, "PBSO4-PHASE", {8.48f, 5.398f, 6.958f, 90, 90, 90, 318.503f}, 5, "P N M A", 8, 1},
    {"pyrope.cif", 1, "GLOBAL", {11.4425f, 11.4425f, 11.4425f, 90, 90, 90, 1498.18f}, 4, "I A -3 D", 48, 2},
    {"quartz_alpha.cif", 1, "GLOBAL", {4.916f, 4.916f, 5.4054f, 90, 90, 120, 113.131f}, 2, "P 32 2 1", 6, 1},
    {"rutile.cif", 1, "GLOBAL", {4.5937f, 4.5937f, 2.9587f, 90, 90, 90, 62.435f}, 2, "P 42/M N M", 16, 1},
    {"sanidine.cif", 1, "GLOBAL", {8.544f, 13.01f, 7.194f, 90, 115.99f, 90, 718.797f}, 10, "C 1 2/M 1", 4, 2},
};

}  // namespace

TEST(CifImportRealFiles, EveryFileStoresWhatItStates) {
    for (const FileCase& c : FILES) {
        std::string console;
        const std::string path = data_file(c.file);
        // An import that does not complete stops the whole test, as every check after it reads the
        // store.
        ASSERT_EQ(import_file(path, &console), 2) << c.file;
        // The whole console is compared, so any message beyond the listed one fails the file.
        EXPECT_EQ(console, c.warning) << c.file;
        ASSERT_EQ(NBLOCK, c.blocks) << c.file;
        EXPECT_EQ(BLOCKNAME(1).trimmed(), c.name) << c.file;
        for (int k = 1; k <= 7; ++k) EXPECT_NEAR(DCELL(1, k, 1), c.cell[k - 1], 0.01f) << c.file << " cell " << k;
        EXPECT_EQ(DNATOM(1), c.atoms) << c.file;
        EXPECT_EQ(DSPGP_SYMBOL(1).trimmed(), c.symbol) << c.file;
        EXPECT_EQ(SYM_NOP(1), c.nop) << c.file;
        EXPECT_EQ(SYM_NLAT(1), c.nlat) << c.file;
        // IUSE(1) is 1 for the stored block, and RCELL(1, 1) above 0 shows that a reciprocal
        // length was computed.
        EXPECT_EQ(IUSE(1), 1) << c.file;
        EXPECT_GT(RCELL(1, 1), 0.0f) << c.file;
        // Every operator the file lists is in the stored group, and the group
        // holds no more than the list.
        auto lists = listed_operators(path);
        // One list per data_ line, so the raw text and the store must agree on the number of
        // blocks.
        ASSERT_EQ(static_cast<int>(lists.size()), c.blocks) << c.file;
        for (int b = 1; b <= NBLOCK; ++b) {
            const auto& ops = lists[static_cast<std::size_t>(b - 1)];
            // The full group has SYM_NOP times SYM_NLAT members. A list of that size, with each
            // member found in the group, leaves no stored member unlisted unless the list repeats
            // one.
            EXPECT_EQ(SYM_NOP(b) * SYM_NLAT(b), static_cast<int>(ops.size())) << c.file << " block " << b;
            for (const std::string& op : ops) EXPECT_TRUE(block_has_operator(b, op)) << c.file << ": " << op;
        }
        for (int i = 1; i <= DNATOM(1); ++i) {
            // Every atom needs an element number above 0 and a non-blank label that no earlier
            // atom shares; the pair loop checks each pair once.
            EXPECT_GT(DATOM_TYPE(1, i), 0) << c.file << " " << DATOM_NAME(1, i).trimmed();
            EXPECT_FALSE(DATOM_NAME(1, i).is_blank()) << c.file;
            // The comparison is on the untrimmed names, so names differing only in padding would
            // pass as distinct.
            for (int j = 1; j < i; ++j) EXPECT_NE(DATOM_NAME(1, i).str(), DATOM_NAME(1, j).str()) << c.file;
        }
    }
}

TEST(CifImportRealFiles, AlbiteAtomsAndItsAnisotropicLastLoop) {
    ASSERT_EQ(import_file(data_file("albite.cif")), 2);
    EXPECT_EQ(DATOM_NAME(1, 6).trimmed(), "O(A1)");
    EXPECT_FLOAT_EQ(DATOM_XYZ(1, 6, 3, 1), 0.96889f);
    EXPECT_EQ(DATOM_TYPE(1, 1), 11);
    EXPECT_FLOAT_EQ(DATOM_BISO(1, 1, 1), 0.038f);
    // DATOM_B components run U11, U22, U33, U12, U13, U23, the order written out in the anorthite
    // test, so components 1 and 6 are U11 and U23.
    EXPECT_FLOAT_EQ(DATOM_B(1, 1, 1, 1), 0.01773f);
    EXPECT_FLOAT_EQ(DATOM_B(1, 1, 6, 1), -0.02442f);
    EXPECT_FLOAT_EQ(DCONDITIONS(1, 1, 1), 298.0f);
    EXPECT_FLOAT_EQ(DCONDITIONS(1, 2, 1), 0.0f);
}

TEST(CifImportRealFiles, MicroclineMixedSites) {
    ASSERT_EQ(import_file(data_file("microcline.cif")), 2);
    struct Site {
        int atom;
        const char* name;
        int z;
        float occ;
    } sites[] = {{1, "KM", 19, 0.986f},     {2, "NAM", 11, 0.014f},   {3, "ALT1O", 13, 0.944f},
                 {4, "SIT1O", 14, 0.056f},  {10, "SIT2M", 14, 0.991f}, {11, "OA1", 8, 1.0f}};
    for (const Site& s : sites) {
        EXPECT_EQ(DATOM_NAME(1, s.atom).trimmed(), s.name);
        EXPECT_EQ(DATOM_TYPE(1, s.atom), s.z) << s.name;
        EXPECT_FLOAT_EQ(DATOM_OCC(1, s.atom, 1), s.occ) << s.name;
    }
    // The two species of a mixed site share its position.
    for (int k = 1; k <= 3; ++k) EXPECT_EQ(DATOM_XYZ(1, 1, k, 1), DATOM_XYZ(1, 2, k, 1));
}

TEST(CifImportRealFiles, AnorthiteRepeatedLabelsAndLongCell) {
    ASSERT_EQ(import_file(data_file("anorthite.cif")), 2);
    // 52 atoms under the labels CA, SI, AL1OZO, AL, AL1MOO and O: every later
    // atom of a label is numbered on in file order.
    const char* names[] = {"CA",   "CA_2", "CA_3", "CA_4", "SI",   "SI_2", "AL1OZO", "AL",   "AL1MOO", "AL_2", "SI_3",
                           "SI_4", "AL_3", "AL_4", "SI_5", "SI_6", "SI_7", "SI_8",   "AL_5", "AL_6",   "O",    "O_2"};
    // The first 22 names show the rule: CA, CA_2, CA_3 and so on per label, counted in file order
    // across the whole atom list.
    for (int i = 1; i <= 22; ++i) EXPECT_EQ(DATOM_NAME(1, i).trimmed(), names[i - 1]) << i;
    // Atom 52 is the 32nd O, hence O_32.
    EXPECT_EQ(DATOM_NAME(1, 52).trimmed(), "O_32");
    EXPECT_FLOAT_EQ(DATOM_XYZ(1, 2, 3, 1), 0.5432f);
    EXPECT_EQ(DATOM_NAME(1, 7).trimmed(), "AL1OZO");
    EXPECT_EQ(DATOM_TYPE(1, 7), 13);
    // The anisotropic loop repeats CA, SI, AL and O, writes AL for AL1OZO and
    // OCOZO for the 39th O: every row fills the atom in its own place.
    struct Row {
        int atom;
        float u11, u23;
    } rows[] = {{1, 0.00711f, -0.00662f}, {2, 0.00739f, -0.00165f}, {4, 0.00438f, -0.02233f},
                {7, 0.00558f, -0.00066f}, {9, 0.00506f, -0.00008f}, {39, 0.01587f, -0.00083f},
                {52, 0.00821f, -0.00165f}};
    for (const Row& r : rows) {
        EXPECT_FLOAT_EQ(DATOM_B(1, r.atom, 1, 1), r.u11) << r.atom;
        EXPECT_FLOAT_EQ(DATOM_B(1, r.atom, 6, 1), r.u23) << r.atom;
    }
    // Every atom ends with a positive equivalent value, whichever row it came from.
    for (int i = 1; i <= 52; ++i) EXPECT_GT(DATOM_BISO(1, i, 1), 0.0f) << i;
    // Reciprocal cell and equivalent U of atom 1, worked out by hand from the
    // cell and U11..U23 0.00711 0.02589 0.01229 -0.00096 0.00331 -0.00662.
    const float rcell[6] = {0.1360630f, 0.0778878f, 0.0786303f, 85.91411f, 63.99158f, 87.10068f};
    // Reciprocal lengths are checked within 1e-6, and reciprocal angles in degrees within 2e-4.
    for (int k = 1; k <= 6; ++k) EXPECT_NEAR(RCELL(1, k), rcell[k - 1], k <= 3 ? 1e-6f : 2e-4f) << k;
    // DATOM_BISO holds the equivalent U on the scale of the Uij, as the cubic test shows: three
    // diagonal values of 0.02 give 0.02.
    EXPECT_NEAR(DATOM_BISO(1, 1, 1), 0.0157910f, 2e-7f);
    EXPECT_NEAR(DATOM_BISO(1, 52, 1), 0.0137750f, 2e-7f);
}

TEST(CifImportRealFiles, LawsoniteSeriesBlocks) {
    ASSERT_EQ(import_file(data_file("lawsonite_T_series.cif")), 2);
    ASSERT_EQ(NBLOCK, 6);
    const char* names[] = {"01785", "01786", "01787", "01788", "01789", "01790"};
    const float temps[] = {110, 155, 233, 295, 410, 500};
    const int atoms[] = {19, 17, 17, 10, 10, 10};
    const int nops[] = {4, 8, 8, 8, 8, 8};
    const int nlats[] = {1, 1, 1, 2, 2, 2};
    // For each block, IPOINT(b) equals b and IUSE(b) is 1. IUSE(7), the first slot past the six
    // blocks, stays 0.
    for (int b = 1; b <= 6; ++b) {
        EXPECT_EQ(BLOCKNAME(b).trimmed(), names[b - 1]);
        EXPECT_FLOAT_EQ(DCONDITIONS(b, 1, 1), temps[b - 1]);
        EXPECT_EQ(DNATOM(b), atoms[b - 1]);
        EXPECT_EQ(SYM_NOP(b), nops[b - 1]);
        EXPECT_EQ(SYM_NLAT(b), nlats[b - 1]);
        EXPECT_EQ(IUSE(b), 1);
        EXPECT_EQ(IPOINT(b), b);
    }
    EXPECT_EQ(IUSE(7), 0);
    EXPECT_EQ(IREF, 1);
}

TEST(CifImportSeries, GlobalHeaderAndThreeSteps) {
    std::string console;
    ASSERT_EQ(import_file(fixture("series.cif"), &console), 2);
    EXPECT_EQ(console, "");
    ASSERT_EQ(NBLOCK, 3);
    const char* names[] = {"STEP1_AMBIENT", "STEP2_2.5GPA", "STEP3_5.1GPA"};
    // The temperature and its esd for each block.
    const float temp[][2] = {{293, 2}, {295, 2}, {296, 2}};
    // Pressures in GPa with their esds; 1.01325e-4 GPa is 101.325 kPa, one standard atmosphere.
    const float pres[][2] = {{1.01325e-4f, 0}, {2.5f, 0.05f}, {5.1f, 0.06f}};
    for (int b = 1; b <= 3; ++b) {
        EXPECT_EQ(BLOCKNAME(b).trimmed(), names[b - 1]);
        EXPECT_FLOAT_EQ(DCONDITIONS(b, 1, 1), temp[b - 1][0]);
        EXPECT_FLOAT_EQ(DCONDITIONS(b, 1, 2), temp[b - 1][1]);
        EXPECT_FLOAT_EQ(DCONDITIONS(b, 2, 1), pres[b - 1][0]);
        EXPECT_FLOAT_EQ(DCONDITIONS(b, 2, 2), pres[b - 1][1]);
        EXPECT_EQ(DNATOM(b), 6);
        EXPECT_EQ(SYM_NOP(b), 4);
        EXPECT_EQ(SYM_NLAT(b), 1);
        EXPECT_EQ(DSPGP_SYMBOL(b).trimmed(), "P 1 21/C 1");
    }
    // Block 1: the cell with its esds, the volume from the six constants.
    EXPECT_FLOAT_EQ(DCELL(1, 1, 1), 7.1234f);
    EXPECT_FLOAT_EQ(DCELL(1, 1, 2), 0.0005f);
    EXPECT_FLOAT_EQ(DCELL(1, 5, 2), 0.02f);
    const float c6[6] = {7.1234f, 7.2345f, 5.0123f, 90, 101.23f, 90};
    // The stored volume must equal GETCELLVOL of the six constants exactly, and 253.359 pins that
    // value within 0.005.
    EXPECT_FLOAT_EQ(DCELL(1, 7, 1), GETCELLVOL(c6, 0));
    EXPECT_NEAR(DCELL(1, 7, 1), 253.359f, 0.005f);
    // For this monoclinic cell a* = 1/(a sin beta), with beta turned to radians by pi/180, and
    // beta* = 180 - 101.23 = 78.77.
    EXPECT_NEAR(RCELL(1, 1), 1.0f / (7.1234f * std::sin(101.23f * 0.017453292f)), 1e-5f);
    EXPECT_NEAR(RCELL(1, 5), 180.0f - 101.23f, 1e-3f);
    // Atoms with esds.
    EXPECT_EQ(DATOM_NAME(1, 1).trimmed(), "NA1");
    EXPECT_EQ(DATOM_TYPE(1, 1), 11);
    EXPECT_FLOAT_EQ(DATOM_OCC(1, 1, 1), 0.95f);
    EXPECT_FLOAT_EQ(DATOM_OCC(1, 1, 2), 0.02f);
    EXPECT_FLOAT_EQ(DATOM_XYZ(1, 2, 1, 2), 0.0002f);
    EXPECT_FLOAT_EQ(DATOM_BISO(2, 1, 2), 0.0010f);
    // The listed bonds and angles, and the polyhedron they make.
    ASSERT_EQ(DNBONDS(1, 2), 4);
    EXPECT_EQ(DBONDS(1, 2, 1, 1), 3.0f);
    EXPECT_FLOAT_EQ(DBONDS(1, 2, 4, 2), 1.631f);
    EXPECT_FLOAT_EQ(DBONDS(1, 2, 4, 3), 0.002f);
    // DANGLES columns 1 and 2 hold the outer atoms and column 4 the esd; atom 2 has six angles.
    ASSERT_EQ(DNANGLES(1, 2), 6);
    EXPECT_EQ(DANGLES(1, 2, 6, 1), 5.0f);
    EXPECT_EQ(DANGLES(1, 2, 6, 2), 6.0f);
    EXPECT_FLOAT_EQ(DANGLES(1, 2, 5, 4), 0.2f);
    // Feature 1 is the mean bond length: (1.612 + 1.605 + 1.620 + 1.631) / 4 = 6.468 / 4 = 1.617.
    EXPECT_NEAR(POLYHEDRON(1, 2, 1), (1.612f + 1.605f + 1.620f + 1.631f) / 4.0f, 1e-5f);
    const float th[] = {109.5f, 110.1f, 108.9f, 109.0f, 110.3f, 109.0f};
    float av = 0;
    // Feature 3 is the angle variance about 109.47 degrees with divisor 5, one less than the six
    // angles. The squared deviations 0.0009, 0.3969, 0.3249, 0.2209, 0.6889 and 0.2209 sum to
    // 1.8534, which gives 0.37068.
    for (float t : th) av += (t - 109.47f) * (t - 109.47f) / 5.0f;
    EXPECT_NEAR(POLYHEDRON(1, 2, 3), av, 1e-4f);
    // Atom 3 holds no bonds: rows are stored on their first atom, as geom_test checks.
    EXPECT_EQ(DNBONDS(1, 3), 0);
}

TEST(CifImport, FileWithoutBlocksLeavesTheStoreEmpty) {
    // Each value is first moved away from its reset state, so the checks show that the import
    // resets them even when no block is stored.
    NBLOCK = 7;
    IUSE(3) = 1;
    IPOINT(1) = 5;
    IREF = 4;
    EXPECT_EQ(import_text("_cell_length_a 5\n# nothing else\n"), 2);
    EXPECT_EQ(NBLOCK, 0);
    EXPECT_EQ(IUSE(3), 0);
    // IPOINT comes back as the identity over the whole range, 1 at 1 and 500 at 500.
    EXPECT_EQ(IPOINT(1), 1);
    EXPECT_EQ(IPOINT(500), 500);
    EXPECT_EQ(IREF, 1);
}

namespace {

const std::string CELL_ANGLES = "_cell_angle_alpha 90\n_cell_angle_beta 90\n_cell_angle_gamma 90\n";

// Builds a P 1 block with a cubic cell of edge 5. extra goes after the angles and before the atom
// loop, and atoms gives rows O1, O2 and so on, all at 0.1 0.2 0.3. Names come back in upper case,
// so block("c") is stored as C.
std::string block(const std::string& name, const std::string& extra = "", int atoms = 1) {
    std::string s = "data_" + name + "\n_symmetry_space_group_name_H-M 'P 1'\n_cell_length_a 5\n_cell_length_b 5\n"
                    "_cell_length_c 5\n" + CELL_ANGLES + extra +
                    "loop_\n_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\n";
    for (int i = 1; i <= atoms; ++i) s += "O" + std::to_string(i) + " 0.1 0.2 0.3\n";
    return s;
}

// A block with a single item and no atom loop.
std::string empty_block(const std::string& name) { return "data_" + name + "\n_journal_year 2024\n"; }

}  // namespace

TEST(CifImport, BlocksWithoutAtomsAreSkippedAndTakeNoNumber) {
    // The atomless b takes no number, so c becomes block 2. A file ending on an atomless block
    // keeps only the blocks before it.
    EXPECT_EQ(import_text(block("a") + empty_block("b") + block("c")), 2);
    ASSERT_EQ(NBLOCK, 2);
    EXPECT_EQ(BLOCKNAME(2).trimmed(), "C");
    EXPECT_EQ(import_text(block("a") + empty_block("b")), 2);
    EXPECT_EQ(NBLOCK, 1);
}

TEST(CifImport, GlobalBlocks) {
    // A global block without atoms is skipped; one with atoms is stored.
    EXPECT_EQ(import_text(empty_block("global") + block("x") + block("y")), 2);
    ASSERT_EQ(NBLOCK, 2);
    EXPECT_EQ(BLOCKNAME(1).trimmed(), "X");
    EXPECT_EQ(import_text(block("global") + block("x")), 2);
    ASSERT_EQ(NBLOCK, 2);
    EXPECT_EQ(BLOCKNAME(1).trimmed(), "GLOBAL");
    EXPECT_EQ(import_text(block("x") + empty_block("global")), 2);
    EXPECT_EQ(NBLOCK, 1);
    // A second global block with atoms stops the import.
    for (const std::string& first : {empty_block("global"), block("global")}) {
        std::string console;
        // Code 46 stops the import. Whether or not the first global block had atoms, X is the last
        // block stored before the stop.
        EXPECT_EQ(import_text(first + block("x") + block("global") + block("y"), &console), 46);
        EXPECT_EQ(BLOCKNAME(NBLOCK).trimmed(), "X");
        EXPECT_EQ(console,
                  " **********WARNING**********\n"
                  "INPUT SUSPENDED - DATA_GLOBAL BLOCKNAME OCCURS TWICE: THIS IS NOT ALLOWED!\n");
    }
    // A second global block without atoms is skipped like any other.
    EXPECT_EQ(import_text(block("global") + empty_block("global") + block("x")), 2);
    EXPECT_EQ(NBLOCK, 2);
}

TEST(CifImport, RepeatedNameStopsWithTheBlocksBefore) {
    std::string console;
    // Block names compare regardless of case: FE repeats Fe, so the import stops with code 45,
    // with Fe and Cu stored and slot 3 unused.
    EXPECT_EQ(import_text(block("Fe") + block("Cu") + block("FE") + block("Zn"), &console), 45);
    EXPECT_EQ(NBLOCK, 2);
    EXPECT_EQ(IUSE(1), 1);
    EXPECT_EQ(IUSE(2), 1);
    EXPECT_EQ(IUSE(3), 0);
    EXPECT_EQ(console, " **********WARNING**********\nINPUT SUSPENDED - BLOCKNAME OCCURS TWICE:      FE\n");
    // A header line repeated word for word: the import ends.
    console.clear();
    // Three outcomes follow. Two atomless blocks named a, then b, give 2 and one block. A stored a
    // repeated gives 45 and keeps the first. An atomless a followed by a stored a gives 2 and one
    // block.
    EXPECT_EQ(import_text(empty_block("a") + empty_block("a") + block("b"), &console), 2);
    EXPECT_EQ(NBLOCK, 1);
    EXPECT_EQ(import_text(block("a") + block("a"), &console), 45);
    EXPECT_EQ(NBLOCK, 1);
    EXPECT_EQ(import_text(empty_block("a") + block("a"), &console), 2);
    EXPECT_EQ(NBLOCK, 1);
}

TEST(CifImport, ExactlyFiveHundredBlocksThenCode15) {
    std::string text;
    // 500 blocks complete with code 2. One more gives 15, with the first 500 kept and B500 last.
    for (int b = 1; b <= 500; ++b) text += block("b" + std::to_string(b));
    EXPECT_EQ(import_text(text), 2);
    EXPECT_EQ(NBLOCK, 500);
    std::string console;
    EXPECT_EQ(import_text(text + block("b501"), &console), 15);
    EXPECT_EQ(NBLOCK, 500);
    EXPECT_EQ(BLOCKNAME(500).trimmed(), "B500");
    EXPECT_EQ(console, " **********WARNING**********\nMORE THAN 500 PHASE BLOCKS. TRUNCATED TO 500\n");
}

// A block of more than 200 atoms is not stored, and the blocks after it are
// read; rows without a position do not count.
TEST(CifImport, BlockOfMoreThan200AtomsIsRefusedAndReadingGoesOn) {
    std::string unplaced;
    // Five rows with every coordinate unknown. They do not count toward the 200, so 200 placed
    // atoms plus these are stored.
    for (int i = 1; i <= 5; ++i) unplaced += "H" + std::to_string(i) + " ? ? ?\n";
    struct Case {
        const char* what;
        std::string bad;
        int32_t nblock;
        const char* last;
    } cases[] = {
        {"201 atoms", block("bad", "", 201), 3, "AFTER"},
        {"229 atoms", block("bad", "", 229), 3, "AFTER"},
        {"200 atoms and 5 rows without a position", block("ok200", "", 200) + unplaced, 4, "AFTER"},
    };
    for (const Case& c : cases) {
        std::string console;
        EXPECT_EQ(import_text(block("one") + block("two") + c.bad + block("after"), &console), 2) << c.what;
        ASSERT_EQ(NBLOCK, c.nblock) << c.what;
        EXPECT_EQ(BLOCKNAME(NBLOCK).trimmed(), c.last) << c.what;
        EXPECT_EQ(DNATOM(NBLOCK), 1) << c.what;
        // Only the 200-atom case is stored and gives four blocks; in the others the refused block
        // leaves three.
        const bool refused = c.nblock == 3;
        EXPECT_EQ(console.find("DATA BLOCK BAD NOT STORED: MORE THAN 200 ATOMS\n") != std::string::npos, refused)
            << console;
        // A refused block must not reach the array-bounds stop.
        EXPECT_EQ(console.find("ARRAY BOUNDS"), std::string::npos) << console;
    }
    // The last block of the file.
    std::string console;
    // A refused last block still completes with code 2 and leaves the earlier block in place.
    EXPECT_EQ(import_text(block("one") + block("bad", "", 201), &console), 2);
    EXPECT_EQ(NBLOCK, 1);
    EXPECT_EQ(console, " **********WARNING**********\nDATA BLOCK BAD NOT STORED: MORE THAN 200 ATOMS\n");
}

TEST(CifImport, ArrayLimitsStopWithTheBlocksBefore) {
    std::string long_header = "loop_\n";
    // A bond loop of 21 tags with one value row. The test expects it to stop the import with code
    // 13, keeping the two blocks before it and none after.
    for (int k = 0; k < 21; ++k) long_header += "_geom_bond_x" + std::to_string(k) + "\n";
    long_header += "1\n";
    struct Case {
        std::string bad;
        int32_t code;
    } cases[] = {
        {block("bad", "", 3) + long_header, 13},
    };
    for (const Case& c : cases) {
        std::string console;
        EXPECT_EQ(import_text(block("one") + block("two") + c.bad + block("after"), &console), c.code) << c.code;
        EXPECT_EQ(NBLOCK, 2) << c.code;
        EXPECT_EQ(BLOCKNAME(2).trimmed(), "TWO");
        const std::string bounds = " **********WARNING**********\nIERR = " + std::to_string(c.code) +
                                   " ARRAY BOUNDS EXCEEDED\n";
        // Checked first, so that substr is never given a start beyond the end, which would throw
        // std::out_of_range.
        ASSERT_GE(console.size(), bounds.size()) << c.code;
        // The bounds message must end the console; other messages may come before it.
        EXPECT_EQ(console.substr(console.size() - bounds.size()), bounds) << c.code;
    }
}

// More than 112 angles on one atom, or a bond row whose line holds more than
// 20 values, no longer stop the import: the block is stored and the blocks
// after it are read.
TEST(CifImport, LongAngleListsAndWideLinesAreRead) {
    std::string many_angles =
        "loop_\n_geom_angle_atom_site_label_1\n_geom_angle_atom_site_label_2\n_geom_angle_atom_site_label_3\n"
        "_geom_angle\n";
    // 130 rows whose central atom is O2, atom 2 of block "angles"; 112 of them are kept.
    for (int k = 0; k < 130; ++k) many_angles += "O1 O2 O3 90\n";
    std::string wide_line = "loop_\n_geom_bond_atom_site_label_1\n_geom_bond_atom_site_label_2\n"
                            "_geom_bond_distance\n";
    // Eight rows on one line make 24 values. Partners alternate O2 and O3 by k % 2, and the last
    // row (k = 7) names O3 with distance 1.7, hence partner 3 and 1.7 below.
    for (int k = 0; k < 8; ++k) wide_line += "O1 O" + std::to_string(2 + k % 2) + " 1." + std::to_string(k) + " ";
    wide_line += "\n";
    std::string console;
    EXPECT_EQ(import_text(block("one") + block("angles", "", 3) + many_angles + block("bonds", "", 3) + wide_line +
                              block("after"),
                          &console),
              2);
    ASSERT_EQ(NBLOCK, 4);
    EXPECT_EQ(BLOCKNAME(4).trimmed(), "AFTER");
    EXPECT_EQ(DNANGLES(2, 2), 112);
    ASSERT_EQ(DNBONDS(3, 1), 8);
    EXPECT_FLOAT_EQ(DBONDS(3, 1, 8, 2), 1.7f);
    EXPECT_EQ(DBONDS(3, 1, 8, 1), 3.0f);
    // Only the angle limit is reported; the wide line adds no message.
    EXPECT_EQ(console, " **********WARNING**********\nMORE THAN 112 ANGLES LISTED ON ATOM O2 IN DATA BLOCK ANGLES: THE "
                       "FIRST 112 ARE KEPT\n");
}

TEST(CifImport, CellVolumeReciprocalCellAndEquivalentU) {
    const std::string aniso =
        "loop_\n_atom_site_aniso_label\n_atom_site_aniso_U_11\n_atom_site_aniso_U_22\n_atom_site_aniso_U_33\n"
        "O1 0.02 0.02 0.02\n";
    ASSERT_EQ(import_text(block("cubic", "_cell_volume 0.5\n") + aniso), 2);
    // 5 x 5 x 5 = 125 replaces the stated 0.5.
    EXPECT_NEAR(DCELL(1, 7, 1), 125.0f, 1e-3f);  // a stated volume below 1 is computed
    // For the cubic cell a* = 1/5 = 0.2 and alpha* = 90.
    EXPECT_NEAR(RCELL(1, 1), 0.2f, 1e-6f);
    EXPECT_NEAR(RCELL(1, 4), 90.0f, 1e-4f);
    // Three equal diagonal U of 0.02 in a cubic cell give an equivalent value of 0.02.
    EXPECT_NEAR(DATOM_BISO(1, 1, 1), 0.02f, 1e-7f);
    // A stated volume of 1 or more is taken as read.
    ASSERT_EQ(import_text(block("c2", "_cell_volume 126.0(3)\n")), 2);
    // 126.0(3) is stored as the value 126 and the esd 0.3.
    EXPECT_FLOAT_EQ(DCELL(1, 7, 1), 126.0f);
    EXPECT_FLOAT_EQ(DCELL(1, 7, 2), 0.3f);
}

// A block whose cell cannot be used is not stored: the warning names the
// block and the fault, and the blocks after it are read.
TEST(CifImport, BlocksWhoseCellCannotBeUsedAreNotStored) {
    const std::string lengths = "_cell_length_a 5\n_cell_length_b 5\n_cell_length_c 5\n";
    const std::string atoms =
        "loop_\n_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\nO1 0.1 0.2 0.3\n";
    auto angles = [](const char* al, const char* be, const char* ga) {
        return std::string("_cell_angle_alpha ") + al + "\n_cell_angle_beta " + be + "\n_cell_angle_gamma " + ga + "\n";
    };
    // The faults of one block are joined by ", " in item order, lengths before angles. For three
    // angles of 120 degrees, 1 - 3 cos² + 2 cos³ = 1 - 0.75 - 0.25 = 0, which is not above 0. For
    // 30, 30 and 150 degrees the same expression is about -2.55.
    struct Case {
        std::string cell;
        const char* fault;
    } cases[] = {
        {CELL_ANGLES, "CELL LENGTH A IS MISSING, CELL LENGTH B IS MISSING, CELL LENGTH C IS MISSING"},
        {lengths, "CELL ANGLE ALPHA IS MISSING, CELL ANGLE BETA IS MISSING, CELL ANGLE GAMMA IS MISSING"},
        {"_cell_length_a ?\n_cell_length_b 5\n_cell_length_c 5\n" + CELL_ANGLES, "CELL LENGTH A IS MISSING"},
        {"_cell_length_a 5\n_cell_length_b 0\n_cell_length_c -5.5\n" + CELL_ANGLES,
         "CELL LENGTH B 0.0000 IS NOT ABOVE 0, CELL LENGTH C -5.5000 IS NOT ABOVE 0"},
        {lengths + angles("90", "180", "0"),
         "CELL ANGLE BETA 180.0000 IS NOT STRICTLY BETWEEN 0 AND 180 DEGREES, CELL ANGLE GAMMA 0.0000 IS NOT STRICTLY "
         "BETWEEN 0 AND 180 DEGREES"},
        {lengths + angles("-90", "90", "90"), "CELL ANGLE ALPHA -90.0000 IS NOT STRICTLY BETWEEN 0 AND 180 DEGREES"},
        {lengths + angles("120", "120", "120"), "THE CELL ANGLES GIVE A METRIC DETERMINANT THAT IS NOT ABOVE 0"},
        {lengths + angles("30", "30", "150"), "THE CELL ANGLES GIVE A METRIC DETERMINANT THAT IS NOT ABOVE 0"},
    };
    for (const Case& c : cases) {
        std::string console;
        // The bad block has a symbol, the case's cell and one atom. Block one before it and block
        // after behind it must both be stored.
        EXPECT_EQ(import_text(block("one") + "data_bad\n_symmetry_space_group_name_H-M 'P 1'\n" + c.cell + atoms +
                                  block("after"),
                              &console),
                  2)
            << c.fault;
        ASSERT_EQ(NBLOCK, 2) << c.fault;
        EXPECT_EQ(BLOCKNAME(2).trimmed(), "AFTER");
        EXPECT_EQ(console, std::string(" **********WARNING**********\nDATA BLOCK BAD NOT STORED: ") + c.fault + "\n");
    }
    // The last block of the file, and the only one.
    std::string console;
    // Without angles, the first fault named is the missing alpha; the test matches only that
    // start.
    EXPECT_EQ(import_text("data_bad\n" + lengths + atoms, &console), 2);
    EXPECT_EQ(NBLOCK, 0);
    EXPECT_NE(console.find("DATA BLOCK BAD NOT STORED: CELL ANGLE ALPHA IS MISSING"), std::string::npos);
    // A cell written with esds and a triclinic metric is used.
    EXPECT_EQ(import_text("data_ok\n" + lengths + angles("60.5(1)", "70", "80") + atoms), 2);
    EXPECT_EQ(NBLOCK, 1);
}

// A block without operators and without a symbol is said to be stored in
// P 1 only when it is stored: not when its cell, its atom rows or its name
// keep it out of the store.
TEST(CifImport, StoredInP1IsSaidOnlyOfABlockThatIsStored) {
    const std::string atoms = "loop_\n_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\n";
    const std::string cell = "_cell_length_a 5\n_cell_length_b 5\n_cell_length_c 5\n" + CELL_ANGLES;
    const std::string warn = " **********WARNING**********\n";
    // Builds the stored-in-P 1 warning for one block name.
    auto p1 = [&warn](const char* name) {
        return warn + "DATA BLOCK " + name + ": NO SYMMETRY OPERATORS AND NO HERMANN-MAUGUIN SYMBOL: STORED IN P 1\n";
    };
    // The cases: a missing length refuses the block with no P 1 line. Unplaced rows are listed by
    // label on the line after their header. An empty atom loop says nothing. A repeated name
    // reports P 1 for the first block and then the stop.
    struct Case {
        std::string text;
        int32_t blocks;
        std::string console;
    } cases[] = {
        {"data_nob\n_cell_length_a 5\n_cell_length_c 5\n" + CELL_ANGLES + atoms + "O1 0.1 0.2 0.3\n", 0,
         warn + "DATA BLOCK NOB NOT STORED: CELL LENGTH B IS MISSING\n"},
        {"data_nopos\n" + cell + atoms + "O1 0.1 ? 0.3\nO2 0.1 0.2 .\n", 0,
         warn + "DATA BLOCK NOPOS: 2 ATOM ROWS WITHOUT A POSITION (X, Y OR Z UNKNOWN OR UNREADABLE) NOT STORED:\nO1 O2\n"},
        {"data_norows\n" + cell + atoms, 0, ""},
        {"data_ok\n" + cell + atoms + "O1 0.1 0.2 0.3\n", 1, p1("OK")},
        {"data_ok\n" + cell + atoms + "O1 0.1 0.2 0.3\ndata_ok\n" + cell + atoms + "O1 0.1 0.2 0.3\n", 1,
         p1("OK") + warn + "INPUT SUSPENDED - BLOCKNAME OCCURS TWICE: " + std::string(5, ' ') + "OK\n"},
        // The warnings of the reading come first.
        {"data_cold\n_diffrn_ambient_temperature -5\n" + cell + atoms + "O1 0.1 0.2 0.3\n", 1,
         warn + "TEMPERATURE -5 IS BELOW 0 K IN DATA BLOCK COLD: NOT STORED\n" + p1("COLD")},
    };
    for (const Case& c : cases) {
        std::string console;
        // The return code is not checked here, only the block count and the console.
        import_text(c.text, &console);
        EXPECT_EQ(NBLOCK, c.blocks) << c.text;
        EXPECT_EQ(console, c.console) << c.text;
    }
}

TEST(CellFault, ValuesThatAreNotFinite) {
    const bool given[6] = {true, true, true, true, true, true};
    const float cell[6] = {INFINITY, 5, NAN, 90, NAN, 90};
    // Non-finite values are named by how they print, Infinity and NaN, in the order a, b, c,
    // alpha, beta, gamma.
    EXPECT_EQ(CELL_FAULT(cell, given), "CELL LENGTH A Infinity IS NOT FINITE, CELL LENGTH C NaN IS NOT FINITE, CELL "
                                       "ANGLE BETA NaN IS NOT FINITE");
    const float ok[6] = {5, 5, 5, 90, 90, 90};
    // A usable cell gives an empty string.
    EXPECT_EQ(CELL_FAULT(ok, given), "");
}

TEST(CifImport, NothingOfAnEarlierStructureFeedsThePolyhedra) {
    const std::string bonds =
        "loop_\n_geom_bond_atom_site_label_1\n_geom_bond_atom_site_label_2\n_geom_bond_distance\n"
        "O1 O2 1.0\nO1 O3 2.0\n"
        "loop_\n_geom_angle_atom_site_label_1\n_geom_angle_atom_site_label_2\n"
        "_geom_angle_atom_site_label_3\n_geom_angle\nO2 O1 O3 90.0\n";
    // Before the import, block 1 atom 1 is filled with leftovers: all 15 POLYHEDRON features,
    // DBONDS columns 4 and 5, and DANGLES columns 5 and 6.
    for (int f = 1; f <= 15; ++f) POLYHEDRON(1, 1, f) = 7.0f;
    DBONDS(1, 1, 1, 4) = 0.5f;
    DBONDS(1, 1, 2, 5) = 0.5f;
    DANGLES(1, 1, 1, 5) = 3.694f;  // an edge length of the structure before
    DANGLES(1, 1, 1, 6) = 0.002f;
    ASSERT_EQ(import_text(block("p", "", 3) + bonds), 2);
    ASSERT_EQ(DNANGLES(1, 1), 1);
    EXPECT_EQ(DANGLES(1, 1, 1, 5), 0.0f);
    EXPECT_EQ(DANGLES(1, 1, 1, 6), 0.0f);
    // Feature 1 is the mean of the new bonds, (1.0 + 2.0) / 2 = 1.5. Feature 2 also comes from the
    // new rows, and features 3 to 15 are 0.
    EXPECT_FLOAT_EQ(POLYHEDRON(1, 1, 1), 1.5f);
    EXPECT_NEAR(POLYHEDRON(1, 1, 2), 0.2357f, 1e-4f);
    for (int f = 3; f <= 15; ++f) EXPECT_EQ(POLYHEDRON(1, 1, f), 0.0f) << f;
    EXPECT_EQ(DBONDS(1, 1, 1, 4), 0.0f);
    EXPECT_EQ(DBONDS(1, 1, 2, 5), 0.0f);
}

TEST(CifImport, ReadFaultStopsWithTheCompleteBlocksBefore) {
    // The fault falls within the third block: the two before it are stored.
    std::string console;
    // The import returns 3 with the two complete blocks before the fault and an empty console.
    EXPECT_EQ(import_text(block("one") + block("two") + block("three"), &console, 3), 3);
    EXPECT_EQ(NBLOCK, 2);
    EXPECT_EQ(console, "");
    // A file that cannot be read at all.
    const std::string path = ::testing::TempDir() + "qm_cif_fault.cif";
    {
        // The file holds one block and is closed, by leaving the inner scope, before the channel
        // opens it.
        std::ofstream out(path);
        out << block("one");
    }
    // ICIFIN is set to 3, the channel opened next in mode "a" on that file.
    ICIFIN = 3;
    ASSERT_TRUE(channel_open(3, path, "a"));
    int32_t ierr = 0;
    READ_CIF_FOR_QUILLMARKER(ierr);
    channel_close(3);
    // This read fails from the start: code 3 and no block stored.
    EXPECT_EQ(ierr, 3);
    EXPECT_EQ(NBLOCK, 0);
    // The temporary file is removed so that no later run finds it.
    std::remove(path.c_str());
}

TEST(CifImport, FaultFixTable) {
    const std::string head = "data_t\n_cell_length_a 5\n_cell_length_b 5\n_cell_length_c 5\n" + CELL_ANGLES;
    const std::string atoms =
        "loop_\n_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\n"
        "_atom_site_occupancy\n";
    // Each case stores one block. x1 is the first atom's x and occ1 its occupancy, and the cell
    // must still read 5 with volume 125.
    struct Case {
        const char* what;
        std::string text;
        int natom;
        float x1, occ1;
    } cases[] = {
        {"one-character occupancy", head + atoms + "O1 0.1 0.2 0.3 1\nO2 0.1 0.2 0.3 0\n", 2, 0.1f, 1.0f},
        {"comment after a value", head + atoms + "O1 0.1 0.2 0.3 0.5 # half\n", 1, 0.1f, 0.5f},
        {"tabs and CR", head + atoms + "O1\t0.1\t0.2\t0.3\t0.5\r\n", 1, 0.1f, 0.5f},
        {"labels with underscores", head + atoms + "O_1 0.1 0.2 0.3 0.5\nO_2 0.4 0.5 0.6 1\n", 2, 0.1f, 0.5f},
        {"value on the next line", "data_t\n_cell_length_a\n5\n_cell_length_b 5\n_cell_length_c 5\n" + CELL_ANGLES + atoms +
                                       "O1 0.1 0.2 0.3 0.5\n",
         1, 0.1f, 0.5f},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(import_text(c.text), 2) << c.what;
        ASSERT_EQ(NBLOCK, 1) << c.what;
        EXPECT_EQ(DNATOM(1), c.natom) << c.what;
        EXPECT_FLOAT_EQ(DATOM_XYZ(1, 1, 1, 1), c.x1) << c.what;
        EXPECT_FLOAT_EQ(DATOM_OCC(1, 1, 1), c.occ1) << c.what;
        EXPECT_FLOAT_EQ(DCELL(1, 1, 1), 5.0f) << c.what;
        EXPECT_NEAR(DCELL(1, 7, 1), 125.0f, 1e-3f) << c.what;
    }
}

TEST(CifImport, EquivalentIsotropicUOfZeroUijFollowsTheFloatRules) {
    // Zero Uij give +0 in an ordinary cell (every term a zero, the first +0);
    // a cell whose square overflows gives 0 x inf, NaN; given Uij still count.
    struct Case {
        float a, u11;
        float want;  // NaN: a NaN wanted
    } cases[] = {
        {5.0f, 0.0f, 0.0f}, {1.0e20f, 0.0f, NAN}, {5.0f, 0.04f, 0.04f / 3.0f},
    };
    for (const Case& c : cases) {
        const float cell[6] = {c.a, 6.0f, 7.0f, 100.0f, 110.0f, 95.0f};
        for (int k = 1; k <= 6; ++k) DCELL(1, k, 1) = cell[k - 1];
        float r6[6];
        RECIPCELL(cell, r6);
        for (int k = 1; k <= 6; ++k) RCELL(1, k) = r6[k - 1];
        // With a* forced to 0.2, the expected value is u11 · a² · 0.04 / 3. For a = 5 that is 0.04
        // · 25 · 0.04 / 3 = 0.04 / 3.
        RCELL(1, 1) = 0.2f;  // a finite a* whatever the volume
        DNATOM(1) = 1;
        // All six components are zeroed, then U11 is set for the case.
        for (int k = 1; k <= 6; ++k) DATOM_B(1, 1, k, 1) = 0.0f;
        DATOM_B(1, 1, 1, 1) = c.u11;
        DATOM_BISO(1, 1, 1) = -1.0f;  // below the smallest normal: computed
        COMPLETE_PHASE(1);
        const float got = DATOM_BISO(1, 1, 1);
        // NaN is tested with isnan. A zero is also tested by its sign bit, since +0 and -0 compare
        // equal.
        if (std::isnan(c.want)) {
            EXPECT_TRUE(std::isnan(got)) << c.a;
        } else if (c.want == 0.0f) {
            EXPECT_EQ(got, 0.0f) << c.a;
            EXPECT_FALSE(std::signbit(got)) << c.a;
        } else {
            EXPECT_NEAR(got, c.u11 * c.a * c.a * 0.04f / 3.0f, 1e-6f) << c.a;
        }
    }
}

// An atom row whose x, y or z is unknown or unreadable is no atom of the
// structure: it is not stored, and one warning per block names the rows.
TEST(CifImport, AtomRowsWithoutAPositionAreNotStored) {
    std::string console;
    // The label "?" counts as a row of its own. H1 and H2 each lack a coordinate, and O1 from
    // block() and O2 are the two atoms stored.
    ASSERT_EQ(import_text(block("t", "", 1) + "? ? ? ?\nH1 0.5 ? 0.5\nH2 . 0.1 0.2\nO2 0.4 0.5 0.6\n", &console), 2);
    ASSERT_EQ(NBLOCK, 1);
    ASSERT_EQ(DNATOM(1), 2);
    EXPECT_EQ(DATOM_NAME(1, 1).trimmed(), "O1");
    EXPECT_EQ(DATOM_NAME(1, 2).trimmed(), "O2");
    EXPECT_FLOAT_EQ(DATOM_XYZ(1, 2, 1, 1), 0.4f);
    EXPECT_EQ(console,
              " **********WARNING**********\n"
              "DATA BLOCK T: 3 ATOM ROWS WITHOUT A POSITION (X, Y OR Z UNKNOWN OR UNREADABLE) NOT STORED:\n"
              "? H1 H2\n");
    // Many rows: the labels run on in lines of at most 80 columns; a block
    // whose rows all have positions says nothing.
    std::string rows;
    // Thirty rows, H10 to H39, each with an unknown z.
    for (int i = 10; i < 40; ++i) rows += "H" + std::to_string(i) + " 0.1 0.2 ?\n";
    console.clear();
    ASSERT_EQ(import_text(block("t", "", 2) + rows + block("u", "", 3), &console), 2);
    ASSERT_EQ(NBLOCK, 2);
    EXPECT_EQ(DNATOM(1), 2);
    EXPECT_EQ(DNATOM(2), 3);
    std::istringstream lines(console);
    std::vector<std::string> got;
    for (std::string l; std::getline(lines, l);) got.push_back(l);
    // Four lines: the warning marker, the header, and the 30 labels wrapped over two lines.
    ASSERT_EQ(got.size(), 4u) << console;
    EXPECT_EQ(got[1], "DATA BLOCK T: 30 ATOM ROWS WITHOUT A POSITION (X, Y OR Z UNKNOWN OR UNREADABLE) NOT STORED:");
    EXPECT_EQ(got[2].substr(0, 8), "H10 H11 ");
    EXPECT_LE(got[2].size(), 80u);
    EXPECT_EQ(got[3].substr(got[3].size() - 3), "H39");
}

// A decimal comma is no decimal point: the value is unreadable (the GETVALUE
// warning), so a cell length written so leaves the cell incomplete and the
// block is not stored, and an atom row written so has no position.
TEST(CifImport, DecimalCommasAreUnreadable) {
    std::string console;
    const std::string comma_cell = "data_comma\n_symmetry_space_group_name_H-M 'P 1'\n_cell_length_a 5,431(2)\n"
                                   "_cell_length_b 5\n_cell_length_c 5\n" +
                                   CELL_ANGLES + "loop_\n_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\n"
                                                 "_atom_site_fract_z\nO1 0.1 0.2 0.3\n";
    // The block with the comma is refused and AFTER becomes block 1.
    ASSERT_EQ(import_text(comma_cell + block("after"), &console), 2);
    ASSERT_EQ(NBLOCK, 1);
    EXPECT_EQ(BLOCKNAME(1).trimmed(), "AFTER");
    EXPECT_NE(console.find("ERROR IN GETVALUE, STRING WAS:5,431(2)\n"), std::string::npos) << console;
    EXPECT_NE(console.find("DATA BLOCK COMMA NOT STORED: CELL LENGTH A IS MISSING\n"), std::string::npos) << console;
    console.clear();
    // O2, with a decimal comma in x, is dropped and reported; O1 from block() remains.
    ASSERT_EQ(import_text(block("t") + "O2 0,125 0.2 0.3\n", &console), 2);
    EXPECT_EQ(DNATOM(1), 1);
    EXPECT_NE(console.find("ERROR IN GETVALUE, STRING WAS:0,125\n"), std::string::npos) << console;
    EXPECT_NE(console.find("NOT STORED:\nO2\n"), std::string::npos) << console;
}

// The temperature of the cell measurement counts when the block gives none of
// the diffraction experiment, by the same rules (kelvin, C turned into K).
TEST(CifImport, CellMeasurementTemperatureWhenTheAmbientOneIsAbsent) {
    struct Case {
        const char* items;
        float t, esd;
    } cases[] = {
        {"_cell_measurement_temperature 100\n", 100.0f, 0.0f},
        {"_cell_measurement_temperature 4.2(1)\n", 4.2f, 0.1f},
        {"_cell_measurement_temperature\n413\n", 413.0f, 0.0f},
        {"_cell_measurement_temperature '-173 C'\n", 100.15f, 0.0f},
        {"_cell_measurement_temperature 100\n_diffrn_ambient_temperature 150(2)\n", 150.0f, 2.0f},
        {"_diffrn_ambient_temperature 150(2)\n_cell_measurement_temperature 100\n", 150.0f, 2.0f},
        {"_diffrn_ambient_temperature ?\n_cell_measurement_temperature 83\n", 83.0f, 0.0f},
        {"_cell_measurement_temperature ?\n", 298.0f, 0.0f},
        {"", 298.0f, 0.0f},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(import_text(block("t", c.items)), 2) << c.items;
        EXPECT_NEAR(DCONDITIONS(1, 1, 1), c.t, 1e-3f) << c.items;
        EXPECT_FLOAT_EQ(DCONDITIONS(1, 1, 2), c.esd) << c.items;
    }
    std::string console;
    ASSERT_EQ(import_text(block("t", "_cell_measurement_temperature -5\n"), &console), 2);
    // A temperature below 0 K leaves 0 in the store and one warning.
    EXPECT_EQ(DCONDITIONS(1, 1, 1), 0.0f);
    EXPECT_EQ(console, " **********WARNING**********\nTEMPERATURE -5 IS BELOW 0 K IN DATA BLOCK T: NOT STORED\n");
}

// The pressure of the cell measurement counts when the block gives none of
// the diffraction experiment: kPa in the file, GPa in the store, with its esd.
TEST(CifImport, CellMeasurementPressureWhenTheAmbientOneIsAbsent) {
    struct Case {
        const char* items;
        float p, esd;  // GPa
    } cases[] = {
        {"_cell_measurement_pressure 5000000(20000)\n", 5.0f, 0.02f},
        {"_cell_measurement_pressure\n101.325\n", 1.01325e-4f, 0.0f},
        {"_cell_measurement_pressure 100\n_diffrn_ambient_pressure 200(5)\n", 2e-4f, 5e-6f},
        {"_diffrn_ambient_pressure 200(5)\n_cell_measurement_pressure 100\n", 2e-4f, 5e-6f},
        {"_diffrn_ambient_pressure ?\n_cell_measurement_pressure 300(1)\n", 3e-4f, 1e-6f},
        {"_cell_measurement_pressure ?\n", 0.0f, 0.0f},
        {"", 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(import_text(block("t", c.items)), 2) << c.items;
        EXPECT_FLOAT_EQ(DCONDITIONS(1, 2, 1), c.p) << c.items;
        EXPECT_FLOAT_EQ(DCONDITIONS(1, 2, 2), c.esd) << c.items;
    }
}

// The elements beyond uranium are read as themselves, not as the element of
// their first letter, and are written back under their own symbols.
TEST(CifImport, ElementsBeyondUraniumAreTheirOwn) {
    // A type symbol with a charge such as Pu4+ still names its element.
    std::string text = "data_t\n_symmetry_space_group_name_H-M 'P 1'\n_cell_length_a 5\n_cell_length_b 5\n"
                       "_cell_length_c 5\n" + CELL_ANGLES +
                       "loop_\n_atom_site_label\n_atom_site_type_symbol\n_atom_site_fract_x\n_atom_site_fract_y\n"
                       "_atom_site_fract_z\nPu1 Pu4+ 0 0 0\nNp1 Np 0.1 0 0\nCm1 Cm 0.2 0 0\nBk1 Bk 0.3 0 0\n"
                       "Am1 Am 0.4 0 0\nLr1 Lr 0.5 0 0\nP1 P 0.6 0 0\n";
    ASSERT_EQ(import_text(text), 2);
    // Atomic numbers 93 to 97 and 103, with P at 15 to show that one-letter symbols still read as
    // before.
    const int32_t z[] = {94, 93, 96, 97, 95, 103, 15};
    const char* symbol[] = {"PU", "NP", "CM", "BK", "AM", "LR", "P "};
    ASSERT_EQ(DNATOM(1), 7);
    for (int i = 1; i <= 7; ++i) {
        EXPECT_EQ(DATOM_TYPE(1, i), z[i - 1]) << i;
        // element_symbol gives two characters, blank-padded for a one-letter symbol, as in "P ".
        EXPECT_EQ(element_symbol(DATOM_TYPE(1, i)), symbol[i - 1]) << i;
    }
}
