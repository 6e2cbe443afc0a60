// Test helpers: space-group operation sets modulo lattice translations,
// coordinate-triplet parsing, and the expected-operations data file.
#pragma once
#include <array>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "records/records.hpp"
#include "symmetry/symbol.hpp"

namespace qmtest {

// One operation: nine rotation elements and the translation in 24ths of the
// cell edge, reduced into 0..23.
using Key = std::array<int, 12>;
using OpSet = std::set<Key>;

// Clears the working symmetry tables (counts, operators, vectors, state 0).
inline void reset_working_tables() {
    qm::SYM.clear();
    qm::TRANS.clear();
    qm::ALAT.clear();
    qm::NOP = 0;
    qm::NLAT = 0;
    qm::NCENT = 0;
    // SYMINV_STATE is set back to 0 so that a test can tell whether a load set it to 1 again; the
    // counts are zeroed so that working_set reads no operators or vectors left over from an
    // earlier load.
    qm::SYMINV_STATE = 0;
}

// One operation in real numbers: a 3×3 rotation and a translation in fractions of the cell edge,
// not yet reduced. key_of turns it into a comparable Key.
struct RealOp {
    float r[3][3];
    float t[3];
};

// Scales T to 24ths and rounds to the nearest whole number. If that is off by more than 24e-4 in
// 24ths (1e-4 of the edge), EXACT is cleared, but the rounded value is still used. EXACT is only
// ever cleared, so the caller must start it true. The modulo and the +24 give 0..23 for negative
// input: -0.5 → -12 → -12 % 24 = -12 → 12. A float third (0.33333334) → 8.0000002 → 8, and 1.0 →
// 24 → 0.
inline int to24(double t, bool& exact) {
    const double x = t * 24.0;
    const double n = std::round(x);
    if (std::fabs(x - n) > 24.0e-4) exact = false;
    int k = static_cast<int>(n) % 24;
    if (k < 0) k += 24;
    return k;
}

// Rotation elements are rounded to the nearest integer with lround, and translations go through
// to24. So two operations that differ only by whole lattice translations, or by float noise below
// the tolerance, give the same Key.
inline Key key_of(const RealOp& op, bool& exact) {
    Key k{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) k[3 * i + j] = static_cast<int>(std::lround(op.r[i][j]));
    for (int i = 0; i < 3; ++i) k[9 + i] = to24(op.t[i], exact);
    return k;
}

// Every operator combined with every centring vector; COUNT receives the
// number of combinations (duplicates included), EXACT false when a
// translation is not a multiple of 1/24.
inline OpSet combine(const std::vector<RealOp>& ops, const std::vector<std::array<float, 3>>& cen,
                     std::size_t& count, bool& exact) {
    // The set drops duplicates, but COUNT counts every combination. If COUNT is larger than the
    // set's size, two operator-vector sums coincide modulo the lattice. The tests use this to
    // catch operations listed twice.
    OpSet s;
    count = 0;
    for (const auto& c : cen)
        for (const auto& o : ops) {
            RealOp x = o;
            for (int i = 0; i < 3; ++i) x.t[i] = o.t[i] + c[i];
            s.insert(key_of(x, exact));
            ++count;
        }
    return s;
}

// The working symmetry tables as a set.
inline OpSet working_set(std::size_t& count, bool& exact) {
    // The working tables are 1-based with the component index first, TRANS(i, n) and SYM(i, j, n).
    // This is the reverse of SYMGEN's TS(n, i) and SS(n, i, j) used in raw_set.
    std::vector<RealOp> ops;
    for (int n = 1; n <= qm::NOP; ++n) {
        RealOp o;
        for (int i = 0; i < 3; ++i) {
            o.t[i] = qm::TRANS(i + 1, n);
            for (int j = 0; j < 3; ++j) o.r[i][j] = qm::SYM(i + 1, j + 1, n);
        }
        ops.push_back(o);
    }
    std::vector<std::array<float, 3>> cen;
    for (int v = 1; v <= qm::NLAT; ++v) cen.push_back({qm::ALAT(1, v), qm::ALAT(2, v), qm::ALAT(3, v)});
    return combine(ops, cen, count, exact);
}

// The interpreter's own output for SYMBOL (lower case) without any check:
// SYMGEN's operators, their negations when centric, the lattice's vectors.
inline OpSet raw_set(const std::string& symbol, std::size_t& count, bool& exact) {
    qm::Text20 t;
    t.assign(symbol);
    int32_t isystm = 0, icet = 0, ibravl = 0, mlt = 0;
    qm::SYMGEN(isystm, icet, ibravl, mlt, t);
    std::vector<RealOp> ops;
    // Each generated operator is followed, for a centric result (icet 1), by its negation:
    // rotation and translation are both negated. This builds the full list without relying on the
    // loading code under test.
    for (int n = 1; n <= mlt; ++n) {
        RealOp o;
        for (int i = 0; i < 3; ++i) {
            o.t[i] = qm::TS(n, i + 1);
            for (int j = 0; j < 3; ++j) o.r[i][j] = static_cast<float>(qm::SS(n, i + 1, j + 1));
        }
        ops.push_back(o);
        if (icet == 1) {
            RealOp m;
            for (int i = 0; i < 3; ++i) {
                m.t[i] = -o.t[i];
                for (int j = 0; j < 3; ++j) m.r[i][j] = -o.r[i][j];
            }
            ops.push_back(m);
        }
    }
    std::vector<std::array<float, 3>> cen{{0, 0, 0}};
    // The lattice letter is the first non-blank character, upper-cased. A symbol that is empty or
    // all blanks makes find_first_not_of return npos, and at then throws std::out_of_range. F gets
    // all three face vectors by meeting the A, B and C conditions together.
    const char l = static_cast<char>(std::toupper(static_cast<unsigned char>(symbol.at(symbol.find_first_not_of(' ')))));
    const float h = 0.5f;
    if (l == 'A' || l == 'F') cen.push_back({0, h, h});
    if (l == 'B' || l == 'F') cen.push_back({h, 0, h});
    if (l == 'C' || l == 'F') cen.push_back({h, h, 0});
    if (l == 'I') cen.push_back({h, h, h});
    if (l == 'R') {
        cen.push_back({2.0f / 3, 1.0f / 3, 1.0f / 3});
        cen.push_back({1.0f / 3, 2.0f / 3, 2.0f / 3});
    }
    return combine(ops, cen, count, exact);
}

// "1/2" gives 0.5 and "3/4" gives 0.75. Text with no slash is read whole by stod, so "0.25" and
// "1" work too.
inline double parse_fraction(const std::string& s) {
    const std::size_t slash = s.find('/');
    if (slash == std::string::npos) return std::stod(s);
    return std::stod(s.substr(0, slash)) / std::stod(s.substr(slash + 1));
}

// A coordinate triplet such as "-x+y,-x,z+1/3" or "1/2+x,y,-z".
inline RealOp parse_triplet(const std::string& text) {
    // The text is split on commas into rows. Within a row, each run of '+', '-' and blanks flips
    // the sign once per '-', so "--x" reads as +x. A letter adds ±1 to column c - 'x'. A run of
    // digits, '/' and '.' adds a translation. "-x+y" gives r[0][0] = -1 and r[0][1] = 1; "z+1/3"
    // gives r[2][2] = 1 and t[2] = 1/3. Any other character, or a row count other than three,
    // throws.
    RealOp op{};
    std::stringstream ss(text);
    std::string comp;
    int row = 0;
    while (std::getline(ss, comp, ',')) {
        if (row > 2) throw std::runtime_error("triplet: " + text);
        std::size_t p = 0;
        while (p < comp.size()) {
            double sign = 1.0;
            while (p < comp.size() && (comp[p] == '+' || comp[p] == '-' || comp[p] == ' ')) {
                if (comp[p] == '-') sign = -sign;
                ++p;
            }
            if (p >= comp.size()) break;
            const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(comp[p])));
            if (c == 'x' || c == 'y' || c == 'z') {
                op.r[row][c - 'x'] += static_cast<float>(sign);
                ++p;
            } else {
                std::size_t q = p;
                while (q < comp.size() && (std::isdigit(static_cast<unsigned char>(comp[q])) || comp[q] == '/' || comp[q] == '.')) ++q;
                if (q == p) throw std::runtime_error("triplet: " + text);
                op.t[row] += static_cast<float>(sign * parse_fraction(comp.substr(p, q - p)));
                p = q;
            }
        }
        ++row;
    }
    if (row != 3) throw std::runtime_error("triplet: " + text);
    return op;
}

// Only blanks are trimmed, not tabs. An all-blank string gives "".
inline std::string trim(const std::string& s) {
    const std::size_t b = s.find_first_not_of(' ');
    if (b == std::string::npos) return "";
    return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

// Each piece is trimmed. std::getline yields no empty piece after a final separator, and empty
// input gives an empty vector.
inline std::vector<std::string> split(const std::string& s, char sep) {
    std::vector<std::string> out;
    std::stringstream ss(s);
    std::string item;
    while (std::getline(ss, item, sep)) out.push_back(trim(item));
    return out;
}

// The expected set of a list of operators and centring vectors given as
// "x,y,z; -x,y+1/2,-z" and "0,0,0; 1/2,1/2,0".
inline OpSet expected_set(const std::string& cen_text, const std::string& ops_text) {
    // Each centring vector must have at least three comma-separated fields, or at() throws. The
    // count and exactness that combine reports are discarded here, because the data file's sets
    // are taken as given.
    std::vector<RealOp> ops;
    for (const auto& t : split(ops_text, ';')) ops.push_back(parse_triplet(t));
    std::vector<std::array<float, 3>> cen;
    for (const auto& t : split(cen_text, ';')) {
        const auto c = split(t, ',');
        cen.push_back({static_cast<float>(parse_fraction(c.at(0))), static_cast<float>(parse_fraction(c.at(1))),
                       static_cast<float>(parse_fraction(c.at(2)))});
    }
    std::size_t count = 0;
    bool exact = true;
    return combine(ops, cen, count, exact);
}

// Coordinate-triplet text of an operation key (for failure messages).
inline std::string triplet_of(const Key& k) {
    // Each nonzero rotation element is written as its sign and a letter, with no leading '+' in a
    // row. The translation, always in 0..23, is reduced by the greatest common divisor found by
    // Euclid's loop: 8 → gcd 8 → "+1/3", and 18 → gcd 6 → "+3/4". A row with no letter and no
    // translation comes out empty.
    std::string out;
    const char* xyz = "xyz";
    for (int i = 0; i < 3; ++i) {
        std::string c;
        for (int j = 0; j < 3; ++j) {
            const int v = k[3 * i + j];
            if (v == 0) continue;
            c += (v < 0) ? "-" : (c.empty() ? "" : "+");
            c += xyz[j];
        }
        int t = k[9 + i];
        if (t != 0) {
            int g = 24, a = t;
            while (a) { const int r = g % a; g = a; a = r; }
            c += "+" + std::to_string(t / g) + "/" + std::to_string(24 / g);
        }
        out += (i ? "," : "") + c;
    }
    return out;
}

// The six '|'-separated columns of a data line, in file order. number is the space-group type
// number.
struct Entry {
    int number = 0;
    std::string kind;    // short, full, setting
    std::string status;  // read, refused
    std::string symbol;
    std::string cen;
    std::string ops;
};

// Returns the first of the two paths that opens. If neither does, it returns the first path, which
// read_entries then reads as an empty file.
inline std::string expected_file() {
    for (const std::string& p : {std::string(QM_TEST_DIR) + "/symmetry/spacegroups_expected.txt",
                                 std::string(QM_TEST_DIR) + "/spacegroups_expected.txt"}) {
        std::ifstream f(p);
        if (f) return p;
    }
    return std::string(QM_TEST_DIR) + "/symmetry/spacegroups_expected.txt";
}

// Blank lines and lines starting with '#' are skipped. Every other line must split into exactly
// six fields, or it throws; stoi throws on a non-numeric number. A file that cannot be opened
// gives an empty vector, which the callers' count checks then catch.
inline std::vector<Entry> read_entries(const std::string& path = expected_file()) {
    std::vector<Entry> out;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        const auto f = split(line, '|');
        if (f.size() != 6) throw std::runtime_error("bad line: " + line);
        out.push_back({std::stoi(f[0]), f[1], f[2], f[3], f[4], f[5]});
    }
    return out;
}

// Both take the string by value and convert each byte through unsigned char, so bytes above 127
// don't pass a negative value to toupper or tolower.
inline std::string upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}
inline std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace qmtest
