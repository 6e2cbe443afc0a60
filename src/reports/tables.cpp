// The value(esd) tables of TABL (see tables.hpp).
#include "common/ftext.hpp"
#include "reports/tables.hpp"

#include <algorithm>
#include <array>
#include <string>
#include <utility>

#include "common/elements.hpp"
#include "common/fortran_format.hpp"
#include "common/value_format.hpp"
#include "console/console.hpp"
#include "records/records.hpp"
#include "reports/atom_reports.hpp"
#include "reports/block_lists.hpp"

namespace qm {

namespace {

using fmt::A;
using fmt::F;
using fmt::I;
using report::atom_index;
using report::atom_name;
using report::loop_count;

constexpr std::size_t LINE_WIDTH = 255;

// One table line: 255 columns, filled by column ranges from left to right.
// A value(esd) text longer than its column is written whole, and the columns
// after it on the line move right to leave one blank behind it: a text cut
// to its column would show a wrong esd or value.
class Line {
public:
    Line() : text_(LINE_WIDTH, ' ') {}
    // TEXT's first W characters (blank-padded) in columns COL..COL+W-1, moved
    // right as far as longer texts before it on the line took; nothing
    // beyond column 255.
    void put(int col, std::string_view text, int w) {
        col += shift_;
        for (int k = 0; k < w; ++k) {
            const std::size_t pos = static_cast<std::size_t>(col - 1 + k);
            if (pos >= LINE_WIDTH) return;
            text_[pos] = k < static_cast<int>(text.size()) ? text[k] : ' ';
        }
    }
    // A value(esd) text in a column of W: as put, but whole when longer.
    void put_value(int col, std::string_view text, int w) {
        const std::size_t end = text.find_last_not_of(' ');
        const int n = end == std::string_view::npos ? 0 : static_cast<int>(end) + 1;
        if (n <= w) {
            put(col, text, w);
            return;
        }
        put(col, text, n);
        shift_ += n - w + 1;
    }
    // Writes the line through WRITE_OUT and blanks it.
    void write() {
        WRITE_OUT(text_);
        text_.assign(LINE_WIDTH, ' ');
        shift_ = 0;
    }

private:
    std::string text_;
    int shift_ = 0;  // columns the line has moved right
};

// The value(esd) text of a value and its esd, in a buffer kept between
// calls (valid until the next call).
const std::string& vesd(float value, float esd) {
    static std::string text;
    FORMAT_VALUE(value, esd, text);
    return text;
}

// A 10-character atom name as compared here: zero bytes read as blanks.
using NameKey = std::array<char, 10>;

NameKey key_of(const Text10& name) {
    NameKey k;
    const char* raw = name.raw();
    for (std::size_t c = 0; c < 10; ++c) k[c] = text_char(raw[c]);
    return k;
}

// The key of atom IATOM of block IB; blanks when it is not an atom there.
NameKey atom_key(int32_t ib, int32_t iatom) {
    if (ib < 1 || ib > NBLOCK || iatom < 1 || iatom > DNATOM(ib)) {
        NameKey k;
        k.fill(' ');
        return k;
    }
    return key_of(DATOM_NAME(ib, iatom));
}

// For every block IB and atom C of block 1: the first atom of IB whose
// name equals that of C (0 none), built once per table by sorting each
// block's names. Against searching atom by atom: TABL BONDS and TABL ANGLES
// after CALC BONDS (0.01-3.0 A) on bench/gen_pminus1_series.py's 500 blocks
// of 200 atoms, make_named takes 112 million instructions instead of 1,198
// million, of the 10.8 billion of the two tables (callgrind).
// tests/reports/tables_test.cpp holds it against the atom-by-atom search.
FArray<int32_t, MAXBLOCK, MAXATOM> g_named;

void make_named(int32_t natom1) {
    using Entry = std::pair<NameKey, int32_t>;
    static Entry order[MAXATOM];
    for (int32_t ib = 1; ib <= NBLOCK; ++ib) {
        const int32_t n = loop_count(DNATOM(ib), MAXATOM);
        for (int32_t a = 1; a <= n; ++a) order[a - 1] = {key_of(DATOM_NAME(ib, a)), a};
        std::sort(order, order + n);
        for (int32_t c = 1; c <= natom1; ++c) {
            const Entry want{key_of(DATOM_NAME(1, c)), 0};
            const Entry* hit = std::lower_bound(order, order + n, want);
            g_named(ib, c) = hit != order + n && hit->first == want.first ? hit->second : 0;
        }
    }
}

// Atoms of block 1, none while the store is empty.
int32_t block1_atoms() { return NBLOCK >= 1 ? loop_count(DNATOM(1), MAXATOM) : 0; }

// Pressure and temperature as value(esd) texts in columns 3-12 and 13-22.
void put_conditions(Line& line, int32_t ib) {
    line.put_value(3, vesd(DCONDITIONS(ib, 2, 1), DCONDITIONS(ib, 2, 2)), 10);
    line.put_value(13, vesd(DCONDITIONS(ib, 1, 1), DCONDITIONS(ib, 1, 2)), 10);
}

// Name of the atom held in a real field of block IB's bond or angle entry.
std::string ligand(int32_t ib, float field) { return atom_name(ib, atom_index(field)); }
// The same as a key.
NameKey ligand_key(int32_t ib, float field) { return atom_key(ib, atom_index(field)); }

// The fields of a line under construction, kept between lines.
std::string g_field;

// Columns taken by the angles of the central atom of one block: TAKEN(ib, n)
// is the angle of that block shown in column n of the whole list, 0 none.
FArray<int32_t, MAXBLOCK, MAXANGLE> g_angle_taken;
FArray<int32_t, MAXANGLE> g_angle_mark;
// The central atom found in each block for the table in hand, 0 none.
FArray<int32_t, MAXBLOCK> g_angle_centre;
// Ligand names of the reference columns and of one block's angles.
std::string g_column_l1[MAXANGLE], g_column_l2[MAXANGLE];
NameKey g_column_k1[MAXANGLE], g_column_k2[MAXANGLE];
NameKey g_angle_l1[MAXANGLE], g_angle_l2[MAXANGLE];

// The two ligand names of the N angles of central atom C of block 1.
void column_names(int32_t c, int32_t n) {
    for (int32_t col = 1; col <= n; ++col) {
        g_column_l1[col - 1] = ligand(1, DANGLES(1, c, col, 1));
        g_column_l2[col - 1] = ligand(1, DANGLES(1, c, col, 2));
        g_column_k1[col - 1] = ligand_key(1, DANGLES(1, c, col, 1));
        g_column_k2[col - 1] = ligand_key(1, DANGLES(1, c, col, 2));
    }
}

// Assigns the angles of atom A of block IB to the N angle columns named by
// column_names: each column the first unmarked angle with the same two
// ligand names in the same order.
void assign_angles(int32_t ib, int32_t a, int32_t n) {
    const int32_t m = loop_count(DNANGLES(ib, a), MAXANGLE);
    for (int32_t k = 1; k <= m; ++k) {
        g_angle_mark(k) = 0;
        g_angle_l1[k - 1] = ligand_key(ib, DANGLES(ib, a, k, 1));
        g_angle_l2[k - 1] = ligand_key(ib, DANGLES(ib, a, k, 2));
    }
    for (int32_t col = 1; col <= n; ++col) {
        g_angle_taken(ib, col) = 0;
        for (int32_t k = 1; k <= m; ++k) {
            if (g_angle_mark(k) != 0) continue;
            if (g_angle_l1[k - 1] != g_column_k1[col - 1] || g_angle_l2[k - 1] != g_column_k2[col - 1]) continue;
            g_angle_taken(ib, col) = k;
            g_angle_mark(k) = 1;
            break;
        }
    }
}

}  // namespace

void TABLE_CELL() {
    WRITE_OUT_CR(2);
    WRITE_OUT(std::string("    BLOCKNAME   T       P      A         B         C") +
              "      ALPHA   BETA     GAMMA         V");
    Line line;
    for (int32_t i = 1; i <= NBLOCK; ++i) {
        const int32_t ib = IPOINT(i);
        line.put(1, I(ib, 3) + ": " + A(BLOCKNAME(ib).str().substr(0, 10), 10) + fmt::X(1) +
                        F(DCONDITIONS(ib, 1, 1), 6, 1) + fmt::X(1) + F(DCONDITIONS(ib, 2, 1), 5, 2),
                 28);
        for (int k = 1; k <= 7; ++k) line.put_value(30 + 12 * (k - 1), vesd(DCELL(ib, k, 1), DCELL(ib, k, 2)), 12);
        line.write();
    }
}

void TABLE_BONDS() {
    Line line;
    const int32_t natom = block1_atoms();
    make_named(natom);
    for (int32_t c = 1; c <= natom; ++c) {
        const std::string name = DATOM_NAME(1, c).str();
        WRITE_OUT_CR(2);
        if (DNBONDS(1, c) == 0) {
            WRITE_OUT(fmt::X(5) + "NO BONDS FOUND FROM CENTRAL ATOM " + A(name, 10));
            continue;
        }
        WRITE_OUT(fmt::X(5) + "BONDS FROM CENTRAL ATOM " + A(name, 10));
        WRITE_OUT_CR(1);
        const int32_t nb = loop_count(DNBONDS(1, c), MAXBOND);
        const int tail = 23 + 10 * nb;
        line.put(1, "  Press       Temp    ", 22);
        NameKey want[MAXBOND], have[MAXBOND];
        for (int32_t n = 1; n <= nb; ++n) want[n - 1] = ligand_key(1, DBONDS(1, c, n, 1));
        for (int32_t n = 1; n <= nb; ++n)
            line.put(23 + 10 * (n - 1), " " + ligand(1, DBONDS(1, c, n, 1)), 10);
        line.put(tail, "  N  AVERAGE   QE      AV    VOLUME", 36);
        line.write();

        FArray<int32_t, MAXBOND> mark;
        for (int32_t i = 1; i <= NBLOCK; ++i) {
            const int32_t ib = IPOINT(i);
            const int32_t a = g_named(ib, c);
            if (a == 0) continue;  // a block without the central atom has no row
            put_conditions(line, ib);
            const int32_t m = loop_count(DNBONDS(ib, a), MAXBOND);
            for (int32_t k = 1; k <= m; ++k) {
                mark(k) = 0;
                have[k - 1] = ligand_key(ib, DBONDS(ib, a, k, 1));
            }
            for (int32_t n = 1; n <= nb; ++n) {
                for (int32_t k = 1; k <= m; ++k) {
                    if (mark(k) != 0 || have[k - 1] != want[n - 1]) continue;
                    line.put_value(23 + 10 * (n - 1), vesd(DBONDS(ib, a, k, 2), DBONDS(ib, a, k, 3)), 10);
                    mark(k) = 1;
                    break;
                }
            }
            std::string& tail_text = g_field;
            tail_text.clear();
            fmt::append_I(tail_text, DNBONDS(ib, a), 3);
            fmt::append_F(tail_text, POLYHEDRON(ib, a, 1), 8, 4);
            fmt::append_F(tail_text, POLYHEDRON(ib, a, 2), 8, 4);
            fmt::append_F(tail_text, POLYHEDRON(ib, a, 3), 8, 3);
            fmt::append_F(tail_text, POLYHEDRON(ib, a, 4), 8, 3);
            line.put(tail, tail_text, 36);
            line.write();
        }
    }
}

void TABLE_ANGLES() {
    Line line;
    const int32_t natom = block1_atoms();
    make_named(natom);
    for (int32_t c = 1; c <= natom; ++c) {
        const std::string name = DATOM_NAME(1, c).str();
        const int32_t n = loop_count(DNANGLES(1, c), MAXANGLE);
        WRITE_OUT_CR(2);
        if (n == 0) {
            WRITE_OUT(fmt::X(5) + "NO ANGLES FOUND AROUND CENTRAL ATOM " + A(name, 10));
            continue;
        }
        WRITE_OUT(fmt::X(5) + "ANGLES AROUND CENTRAL ATOM " + A(name, 10));
        WRITE_OUT_CR(1);

        // Columns over the whole angle list, once per block, so that one
        // angle of a block fills at most one column of the table.
        column_names(c, n);
        for (int32_t i = 1; i <= NBLOCK; ++i) {
            const int32_t ib = IPOINT(i);
            const int32_t a = g_named(ib, c);
            g_angle_centre(ib) = a;
            if (a != 0) assign_angles(ib, a, n);
        }
        for (int32_t first = 1; first <= n; first += 10) {
            const int32_t last = first + 9 < n ? first + 9 : n;
            line.put(1, first == 1 ? "  Press       Temp    " : "", 22);
            for (int32_t col = first; col <= last; ++col)
                line.put(13 + 10 * (col - first + 1), fmt::X(3) + g_column_l1[col - 1], 10);
            line.write();
            for (int32_t col = first; col <= last; ++col)
                line.put(13 + 10 * (col - first + 1), fmt::X(3) + g_column_l2[col - 1], 10);
            line.write();
            for (int32_t i = 1; i <= NBLOCK; ++i) {
                const int32_t ib = IPOINT(i);
                const int32_t a = g_angle_centre(ib);
                if (a == 0) continue;  // a block without the central atom has no row
                put_conditions(line, ib);
                for (int32_t col = first; col <= last; ++col) {
                    const int32_t k = g_angle_taken(ib, col);
                    if (k != 0)
                        line.put_value(13 + 10 * (col - first + 1), vesd(DANGLES(ib, a, k, 3), DANGLES(ib, a, k, 4)), 10);
                }
                line.write();
            }
        }
    }
}

void TABLE_COORDS() {
    WRITE_OUT_CR(2);
    WRITE_OUT(std::string("        T    P     ATOM     TYPE     X           Y") + "           Z         OCC");
    Line line;
    const int32_t natom = block1_atoms();
    for (int32_t a = 1; a <= natom; ++a) {
        for (int32_t i = 1; i <= NBLOCK; ++i) {
            const int32_t ib = IPOINT(i);
            if (IUSE(ib) == 0 || a > DNATOM(ib)) continue;
            std::string& head = g_field;
            head.clear();
            fmt::append_I(head, ib, 3);
            head += ":  ";
            fmt::append_F(head, DCONDITIONS(ib, 1, 1), 5, 1);
            head += ' ';
            fmt::append_F(head, DCONDITIONS(ib, 2, 1), 5, 2);
            head += " :";
            for (const char ch : key_of(DATOM_NAME(ib, a))) head += ch;
            head += '(';
            fmt::append_A(head, element_symbol(DATOM_TYPE(ib, a)), 2);
            head += ")  ";
            line.put(1, head, 35);
            for (int k = 1; k <= 3; ++k)
                line.put_value(36 + 12 * (k - 1), vesd(DATOM_XYZ(ib, a, k, 1), DATOM_XYZ(ib, a, k, 2)), 12);
            line.put_value(72, vesd(DATOM_OCC(ib, a, 1), DATOM_OCC(ib, a, 2)), 7);
            line.write();
        }
        WRITE_OUT_CR(1);
    }
}

}  // namespace qm
