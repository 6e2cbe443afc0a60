// The block-one bond report (see block_one_report.hpp).
#include "common/ftext.hpp"
#include "reports/block_one_report.hpp"

#include <algorithm>
#include <cassert>
#include <array>
#include <cstring>
#include <memory>
#include <utility>
#include <string>
#include <string_view>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

#include "common/fields_in_place.hpp"
#include "common/fortran_format.hpp"
#include "console/console.hpp"
#include "records/records.hpp"
#include "reports/atom_reports.hpp"

namespace qm {

namespace {

using fmt::A;
using fmt::F;
using fmt::I;
using report::window_text;

// Number of bonds of an atom as a loop bound: a duplicate mark (negative)
// counts as none, and no more entries than the record holds.
int32_t bond_loop_count(int32_t ib, int32_t iatom) { return report::loop_count(DNBONDS(ib, iatom), MAXBOND); }

// V truncated towards zero; INT_MIN when that is no int32_t (NaN among them),
// as the processor's conversion gives it.
inline int32_t truncated(float v) {
#if defined(__SSE__)
    return _mm_cvtt_ss2si(_mm_set_ss(v));
#else
    return v > -2147483648.0f && v < 2147483648.0f ? static_cast<int32_t>(v) : INT32_MIN;
#endif
}

// A label of 10 characters (a name cut or padded with blanks) held for
// comparison with stored labels, with the slow form kept for the labels
// whose bytes are not the plain characters.
struct Label {
    char text[10];
    uint64_t head;     // bytes 1-8 of TEXT
    uint16_t tail;     // bytes 9-10 of TEXT
    bool plain;        // TEXT holds no zero byte
};

Label label_of(const std::string& NAME) {
    Label l{};
    l.plain = true;
    for (std::size_t k = 0; k < 10; ++k) {
        l.text[k] = k < NAME.size() ? NAME[k] : ' ';
        if (l.text[k] == '\0') l.plain = false;
    }
    std::memcpy(&l.head, l.text, 8);
    std::memcpy(&l.tail, l.text + 8, 2);
    return l;
}

// True when label T reads as L (a zero byte of T as a blank).
bool name_is(const Text10& T, const Label& L) {
    const char* raw = T.raw();
    uint64_t head;
    uint16_t tail;
    std::memcpy(&head, raw, 8);
    std::memcpy(&tail, raw + 8, 2);
    if (L.plain && head == L.head && tail == L.tail) return true;
    // Equal bytes aside, a match needs a zero byte read as a blank, or L
    // holding one (which no stored byte matches).
    const uint64_t ones = 0x0101010101010101ull, highs = 0x8080808080808080ull;
    const bool zero_head = ((head - ones) & ~head & highs) != 0;
    const bool zero_tail = (tail & 0xFFu) == 0 || (tail >> 8) == 0;
    if (L.plain && !zero_head && !zero_tail) return false;
    for (std::size_t k = 0; k < 10; ++k)
        if (text_char(raw[k]) != L.text[k]) return false;
    return true;
}

// While WRITE_BONDS1_ALL runs (g_first_named_ready): for block IB and atom A
// of block 1, the first atom of IB whose label reads as that of A (0: none);
// and for atom P of block IB, the first atom of block 1 whose label reads as
// that of P (0: none), so that two labels of the report compare as numbers.
FArray<int32_t, MAXBLOCK, MAXATOM> g_first_named;
FArray<int32_t, MAXBLOCK, MAXATOM> g_block1_named;
bool g_first_named_ready = false;
// The row of g_block1_named that the report's rows read for block IB
// (element p - 1 for atom p): block 1's row for a block whose labels read as
// block 1's in the same order, whose row holds the same, so that the rows
// of a series read one row that stays in the cache (callgrind --cache-sim,
// CALC BONDS 0.01-3.0 on 500 x 200, each block's own row: write_row's
// first-level read misses 1.17 M -> 0.98 M, its instructions 65.2 M ->
// 65.3 M; perf, write_row's samples at 20 kHz, medians of ten runs:
// 486 -> 446).
const int32_t* g_block1_row[MAXBLOCK + 1];
// With it, the pressure and temperature columns of each block without esds
// (two F9.3 fields), copied into each row at a fixed length (callgrind,
// CALC BONDS 1.8-2.2 on 500 x 200, less READ: 475.1 M -> 473.7 M; 0.01-3.0:
// 1487.3 M -> 1485.7 M).
constexpr std::size_t CONDITIONS_WIDTH = 2 * 9;
std::array<char, CONDITIONS_WIDTH> g_conditions[MAXBLOCK + 1];

// A label as its 10 characters with zero bytes read as blanks, and an atom
// number.
using Key = std::pair<std::array<char, 10>, int32_t>;

Key key_of(int32_t ib, int32_t a) {
    Key k;
    const char* raw = DATOM_NAME(ib, a).raw();
    for (std::size_t c = 0; c < 10; ++c) k.first[c] = text_char(raw[c]);
    k.second = a;
    return k;
}

// The first atom of the N keys ORDER (sorted) whose label is that of WANT;
// 0 when there is none.
int32_t first_with_label(const Key* order, int32_t n, const std::array<char, 10>& want) {
    const Key* hit = std::lower_bound(order, order + n, Key{want, 0});
    return hit != order + n && hit->first == want ? hit->second : 0;
}

// Fills g_first_named and g_block1_named: per block, its labels sorted with
// their atom numbers and searched for every label of block 1, and the labels
// of block 1 sorted and searched for every label of the block (an atom
// bearing the label of the atom of block 1 with its number takes that atom's
// answer without a search); and the row of g_block1_named each block's
// report reads, g_block1_row.
void make_first_named() {
    static Key order[MAXATOM], order1[MAXATOM];
    const int32_t n1 = NBLOCK >= 1 ? std::clamp(DNATOM(1), 0, MAXATOM) : 0;
    for (int32_t a = 1; a <= n1; ++a) order1[a - 1] = key_of(1, a);
    std::sort(order1, order1 + n1);
    static int32_t first1[MAXATOM + 1];  // first atom of block 1 with the label of atom a of block 1
    static std::array<char, 10> label1[MAXATOM + 1];
    for (int32_t a = 1; a <= n1; ++a) {
        label1[a] = key_of(1, a).first;
        first1[a] = first_with_label(order1, n1, label1[a]);
    }
    for (int32_t ib = 1; ib <= NBLOCK; ++ib) {
        const int32_t n = std::clamp(DNATOM(ib), 0, MAXATOM);
        // A block with the labels of block 1 in the same order (as a series
        // mostly has) takes block 1's answers. Labels of the same bytes read
        // the same (callgrind, CALC BONDS 0.01-3.0 on 500 x 200, comparing
        // the labels as read alone: WRITE_BONDS1_ALL 7.7 M -> 1.7 M).
        bool same = n == n1;
        for (int32_t a = 1; a <= n && same; ++a)
            same = std::memcmp(DATOM_NAME(ib, a).raw(), DATOM_NAME(1, a).raw(), 10) == 0 ||
                   key_of(ib, a).first == label1[a];
        if (same) {
            for (int32_t a = 1; a <= n; ++a) g_block1_named(ib, a) = g_first_named(ib, a) = first1[a];
            g_block1_row[ib] = &g_block1_named(1, 1);
            continue;
        }
        g_block1_row[ib] = &g_block1_named(ib, 1);
        for (int32_t a = 1; a <= n; ++a) {
            order[a - 1] = key_of(ib, a);
            const std::array<char, 10>& label = order[a - 1].first;
            g_block1_named(ib, a) = a <= n1 && label == label1[a] ? first1[a] : first_with_label(order1, n1, label);
        }
        std::sort(order, order + n);
        for (int32_t a1 = 1; a1 <= n1; ++a1) g_first_named(ib, a1) = first_with_label(order, n, label1[a1]);
    }
}

// The report of one centre of block 1: its title, its header and the columns
// of its rows.
struct Centre {
    int32_t iatom = 0;
    int32_t ncen = 0;                   // bonds of the centre
    int32_t nshown = 0;                 // of them in the window, the columns
    bool iprt[MAXBOND + 1] = {};        // bond k is a column
    int32_t partner_no[MAXBOND + 1] = {};
    int32_t partner_first[MAXBOND + 1] = {};  // first atom of block 1 with the partner's label
    Label partner_label[MAXBOND + 1];
    Label cname;
    // While WRITE_BONDS1_ALL runs: the label numbers (g_block1_named) of the
    // shown columns' partners, each a slot of its own; column m (from 0) of
    // those shown takes its bonds from slot shown_slot[m] (NO_SLOT when its
    // partner is not an atom of block 1), and a bond from the slot of its
    // partner's label number (OTHER_SLOT when no column has it).
    int32_t shown_slot[MAXBOND] = {};
    uint8_t slot_of_number[MAXATOM + 1] = {};
    std::string title, header;
    char* end = nullptr;  // where its next row goes
};

// Slots of the bonds of a row: one for each label number of a shown column,
// and the two below, which no label number takes.
constexpr int32_t NO_SLOT = MAXBOND;         // a column that never has a bond
constexpr int32_t OTHER_SLOT = MAXBOND + 1;  // the bonds that no column takes
constexpr int32_t NSLOTS = MAXBOND + 2;
static_assert(NSLOTS <= 255, "a slot number in a byte");

// The slots of centre C's shown columns (make_centre, while WRITE_BONDS1_ALL
// runs).
void make_slots(Centre& c) {
    std::fill(std::begin(c.slot_of_number), std::end(c.slot_of_number), static_cast<uint8_t>(OTHER_SLOT));
    int32_t nslot = 0, m = 0;
    for (int32_t k = 1; k <= c.ncen; ++k) {
        if (!c.iprt[k]) continue;
        int32_t slot = NO_SLOT;
        if (c.partner_no[k] >= 1 && c.partner_no[k] <= DNATOM(1)) {
            uint8_t& of = c.slot_of_number[c.partner_first[k]];
            if (of == OTHER_SLOT) of = static_cast<uint8_t>(nslot++);
            slot = of;
        }
        c.shown_slot[m++] = slot;
    }
}

void make_centre(Centre& c, int32_t IATOM, bool esd) {
    c.iatom = IATOM;
    // Shown bonds: those of the block-1 centre strictly inside the window.
    c.ncen = 0;
    if (NBLOCK >= 1 && IATOM >= 1 && IATOM <= DNATOM(1)) c.ncen = bond_loop_count(1, IATOM);
    c.nshown = 0;
    for (int32_t k = 1; k <= c.ncen; ++k) {
        float d = DBONDS(1, IATOM, k, 2);
        c.iprt[k] = BONDMIN < d && d < BONDMAX;
        if (c.iprt[k]) ++c.nshown;
    }
    const std::string centre = report::atom_name(1, IATOM);
    if (c.nshown == 0) {
        c.title = "NO BONDS FOUND FROM CENTRAL ATOM " + A(centre, 10) + window_text();
        return;
    }
    c.title = "BONDS FROM CENTRAL ATOM " + A(centre, 10) + window_text();

    // Names of the block-1 partners of the shown bonds (blank when the
    // partner number is not an atom of block 1).
    std::string& rec = c.header;
    rec = fmt::X(2) + (esd ? "Pressure   esd(P) Temperature  esd(T)" : "Pressure Temperature");
    for (int32_t k = 1; k <= c.ncen; ++k) {
        c.partner_no[k] = report::atom_index(DBONDS(1, IATOM, k, 1));
        const std::string partner = report::atom_name(1, c.partner_no[k]);
        c.partner_label[k] = label_of(partner);
        c.partner_first[k] = 0;
        if (g_first_named_ready && c.partner_no[k] >= 1 && c.partner_no[k] <= DNATOM(1))
            c.partner_first[k] = g_block1_named(1, c.partner_no[k]);
        if (!c.iprt[k]) continue;
        rec += fmt::X(1) + partner.substr(0, 7);
        if (esd) rec += fmt::X(2) + "ESD" + fmt::X(3);
    }
    rec += "  N AVERAGE   QE      AV     VOLUME";
    c.cname = label_of(DATOM_NAME(1, IATOM).str());
    if (g_first_named_ready) make_slots(c);
}

// The shown columns of centre C in the row of block IB, whose atom J has NJ
// bonds: HIT(m) the bond shown in column m (from 0) of those shown, 0 for a
// gap, and LENGTH(l) the length of bond l. A column whose partner is an atom of block 1 takes the first bond not
// taken by a column before it whose partner's label reads as that of the
// column's. Labels compared as texts.
void match_columns_by_label(const Centre& c, int32_t ib, int32_t j, int32_t nj, int32_t* hit, float* length) {
    const int32_t natom = DNATOM(ib);
    int32_t partner[MAXBOND + 1];  // atom numbers, 0: not an atom of the block
    for (int32_t l = 1; l <= nj; ++l) {
        const int32_t p = report::atom_index(DBONDS(ib, j, l, 1));
        partner[l] = p >= 1 && p <= natom ? p : 0;
        length[l] = DBONDS(ib, j, l, 2);
    }
    uint32_t used = 0;  // bit l: bond l taken by a column
    int32_t m = 0;
    for (int32_t k = 1; k <= c.ncen; ++k) {
        if (!c.iprt[k]) continue;
        int32_t& h = hit[m++];
        h = 0;
        if (c.partner_no[k] < 1 || c.partner_no[k] > DNATOM(1)) continue;
        for (int32_t l = 1; l <= nj; ++l) {
            if ((used >> l) & 1u || partner[l] == 0) continue;
            if (name_is(DATOM_NAME(ib, partner[l]), c.partner_label[k])) {
                h = l;
                used |= 1u << l;
                break;
            }
        }
    }
}

// The same while WRITE_BONDS1_ALL runs, labels compared as their numbers in
// g_block1_named: each bond marked in MARKS at the slot of its partner's label
// number (make_slots), so that a column takes the first bond marked in its
// slot (callgrind, CALC BONDS on 500 x 200, less READ, with the label texts
// compared as match_columns_by_label does instead: 1,398.5 M -> 1,342.0 M at
// 0.01-3.0, 422.9 M -> 410.5 M at 1.8-2.2).
[[gnu::always_inline]] inline void mark_bonds_by_number(const Centre& c, int32_t ib, int32_t j, int32_t nj,
                                                        uint32_t* marks, float* length) {
    const uint32_t natom = static_cast<uint32_t>(std::max(DNATOM(ib), 0));
    const int32_t* named = g_block1_row[ib];  // named[p - 1]: g_block1_named(IB, p)
    uint32_t bit = 2;  // 1 << l
    for (int32_t l = 1; l <= nj; ++l, bit <<= 1) {
        // Fields 1, 2, 4, 5, 6 of the bond (the esd, field 3, by itself).
        const float* bond = DBONDS.entry_or_zero(ib, j, l);
        length[l] = bond[1];
        // The partner field holds an atom of the block (report::atom_index
        // of it from 1 to DNATOM) exactly when its truncation, less 1, lies
        // below DNATOM; the truncation of a field out of range (NaN among
        // them) is INT_MIN, which does not (callgrind, CALC BONDS 0.01-3.0 on
        // 500 x 200, with atom_index and the range tested apart: write_row
        // 88.4 M -> 83.6 M; with the field tested against [1, DNATOM + 1) as
        // a float, the bit made anew for each bond and the gap of a column
        // tested twice: 75.4 M -> 71.2 M).
        const uint32_t p = static_cast<uint32_t>(truncated(bond[0])) - 1u;
        marks[p < natom ? c.slot_of_number[named[p]] : OTHER_SLOT] |= bit;
    }
}

// The atom of block IB with the name of centre C, the first in atom order
// (0: none).
int32_t atom_of(const Centre& c, int32_t ib) {
    if (g_first_named_ready) return g_first_named(ib, c.iatom);
    for (int32_t a = 1; a <= DNATOM(ib); ++a)
        if (name_is(DATOM_NAME(ib, a), c.cname)) return a;
    return 0;
}

// The length of the row that write_row writes for centre C, with its line
// end: the conditions alone when the block has no atom of the centre's name.
// Every row ends with an F field, whose last character is never a blank, so
// no row loses trailing blanks and its length is known before it is written.
std::size_t row_length(const Centre& c, bool has_atom, bool esd) {
    const std::size_t conditions = esd ? 4 * 9 : 2 * 9;
    const std::size_t columns = static_cast<std::size_t>(c.nshown) * (esd ? 16 : 8);
    return 1 + conditions + (has_atom ? columns + 3 + 4 * 8 : 0) + 1;
}

// The row of block IB in the report of centre C at OUT, as the line the
// channels take (the carriage control dropped) with its line end, its atom J
// (atom_of), with esd columns when ESD; returns its end. One form for each
// ESD (callgrind, CALC BONDS 0.01-3.0 on 500 x 200, one form testing it:
// write_row 83.6 M -> 77.2 M).
template <bool ESD>
char* write_row(char* out, const Centre& c, int32_t ib, int32_t j) {
    [[maybe_unused]] char* const line = out;
    *out++ = ' ';
    if (g_first_named_ready && !ESD) {
        std::memcpy(out, g_conditions[ib].data(), CONDITIONS_WIDTH);
        out += CONDITIONS_WIDTH;
    } else {
        out = fmt::put_F<9, 3>(out, DCONDITIONS(ib, 2, 1));
        if (ESD) out = fmt::put_F<9, 3>(out, DCONDITIONS(ib, 2, 2));
        out = fmt::put_F<9, 3>(out, DCONDITIONS(ib, 1, 1));
        if (ESD) out = fmt::put_F<9, 3>(out, DCONDITIONS(ib, 1, 2));
    }

    if (j == 0) {
        *out++ = '\n';
        assert(static_cast<std::size_t>(out - line) == row_length(c, false, ESD));
        return out;
    }

    const int32_t nj = bond_loop_count(ib, j);
    float length[MAXBOND + 1];
    const auto put_gap = [&] {
        std::memcpy(out, "                ", 16);  // within the row also when the gap is 8
        out += ESD ? 16 : 8;
    };
    const auto put_bond = [&](int32_t l) {
        out = fmt::put_F<8, 4>(out, length[l]);
        if (ESD) out = fmt::put_F<8, 4>(out, DBONDS(ib, j, l, 3));
    };
    if (g_first_named_ready) {
        // Each column takes the first bond left in its slot as it is written
        // (callgrind, CALC BONDS 0.01-3.0 on 500 x 200, with the bonds of all
        // columns found first: write_row 77.2 M -> 75.4 M).
        uint32_t marks[NSLOTS] = {};  // bit l: bond l
        mark_bonds_by_number(c, ib, j, nj, marks, length);
        for (int32_t m = 0; m < c.nshown; ++m) {
            uint32_t& mark = marks[c.shown_slot[m]];
            if (mark == 0) {
                put_gap();
                continue;
            }
            put_bond(__builtin_ctz(mark));
            mark &= mark - 1;
        }
    } else {
        int32_t hit[MAXBOND];  // the bond of each shown column, 0: a gap
        match_columns_by_label(c, ib, j, nj, hit, length);
        for (int32_t m = 0; m < c.nshown; ++m) {
            if (hit[m] == 0) put_gap();
            else put_bond(hit[m]);
        }
    }
    out = fmt::put_I<3>(out, DNBONDS(ib, j));
    out = fmt::put_F<8, 4>(out, POLYHEDRON(ib, j, 1));
    out = fmt::put_F<8, 4>(out, POLYHEDRON(ib, j, 2));
    out = fmt::put_F<8, 3>(out, POLYHEDRON(ib, j, 3));
    out = fmt::put_F<8, 3>(out, POLYHEDRON(ib, j, 4));
    *out++ = '\n';
    assert(static_cast<std::size_t>(out - line) == row_length(c, true, ESD));
    return out;
}

// Centres reported together: their rows are made block by block, so each
// block's records are read for all of them at once rather than once per
// centre.
constexpr int32_t GROUP = 8;

// The title and header lines of centre C at OUT, as report::title and
// report::put write them (three empty records, the title, the header when
// bonds are shown); returns their end.
char* put_title_lines(char* out, const Centre& c) {
    for (int k = 0; k < 3; ++k) *out++ = '\n';
    out = put_record_line(out, fmt::X(4) + c.title);
    if (c.nshown > 0) out = put_record_line(out, std::string_view(c.header).substr(1));
    return out;
}

// The reports of WRITE_BONDS1 for the N (<= GROUP) centres from FIRST, each
// built once and written to each of the NUNITS channels UNITS, which take the
// same layout (the esd mode of the first). The reports are one text, each
// centre's title and header lines followed by its rows; the rows are written
// block by block for all centres at once, each at the place its centre's
// rows before it leave, known from their lengths (row_length), so that the
// text reaches the channels at once, and the log and the console take it
// without a copy of their own (callgrind, CALC BONDS on 500 x 200, less READ,
// each report's lines written to each channel apart: 1,402.5 M -> 1,371.6 M
// at 0.01-3.0, 442.1 M -> 424.1 M at 1.8-2.2).
void write_bonds1(int32_t first, int32_t n, const int32_t* units, int nunits) {
    const bool esd = report::esd_mode(units[0]);
    static Centre centres[GROUP];
    static std::unique_ptr<char[]> text;
    static std::size_t text_size = 0;
    const int32_t nblock = std::max(NBLOCK, 0);
    std::size_t size = 0;  // at most the text's
    for (int32_t c = 0; c < n; ++c) {
        Centre& ce = centres[c];
        make_centre(ce, first + c, esd);
        size += 3 + 4 + ce.title.size() + 1 + ce.header.size() + 1;
        if (ce.nshown > 0) size += static_cast<std::size_t>(nblock) * row_length(ce, true, esd);
    }
    if (text_size < size) {
        // Room at once for the longest rows of the store as it is, so that
        // the text is not made again for a later group (a new text's pages
        // are cleared as they are first written).
        constexpr std::size_t LONGEST_ROW = 1 + 4 * 9 + MAXBOND * 16 + 3 + 4 * 8 + 1;
        constexpr std::size_t LONGEST_TITLES = 3 + 4 + 100 + 1 + 2 + 4 * 9 + MAXBOND * 16 + 40 + 1;
        text_size = std::max(size, GROUP * (LONGEST_TITLES + static_cast<std::size_t>(nblock) * LONGEST_ROW));
        text.reset(new char[text_size]);
    }
    char* at = text.get();
    for (int32_t c = 0; c < n; ++c) {
        Centre& ce = centres[c];
        at = ce.end = put_title_lines(at, ce);
        if (ce.nshown == 0 || c == n - 1) continue;
        for (int32_t i = 1; i <= nblock; ++i) at += row_length(ce, atom_of(ce, IPOINT(i)) != 0, esd);
    }
    for (int32_t i = 1; i <= nblock; ++i) {
        const int32_t ib = IPOINT(i);
        for (int32_t c = 0; c < n; ++c) {
            Centre& ce = centres[c];
            if (ce.nshown == 0) continue;
            const int32_t j = atom_of(ce, ib);
            ce.end = esd ? write_row<true>(ce.end, ce, ib, j) : write_row<false>(ce.end, ce, ib, j);
        }
    }
    const Centre& last = centres[n - 1];
    if (last.nshown > 0) at = last.end;
    CHANNEL_OUT_LINES(units, nunits, std::string_view(text.get(), static_cast<std::size_t>(at - text.get())));
}

}  // namespace

void WRITE_BONDS1(int32_t IATOM, int32_t IUNIT) { write_bonds1(IATOM, 1, &IUNIT, 1); }

void WRITE_BONDS1_ALL(bool LOG) {
    make_first_named();
    for (int32_t ib = 1; ib <= NBLOCK; ++ib) {
        const std::string text = report::conditions(ib, false);
        g_conditions[ib].fill(' ');
        std::memcpy(g_conditions[ib].data(), text.data(), std::min(text.size(), CONDITIONS_WIDTH));
    }
    g_first_named_ready = true;
    // The console and the log take one layout unless the log shows esds.
    const bool shared = LOG && report::esd_mode(CONSOLE_UNIT) == report::esd_mode(LOG_UNIT);
    const int32_t units[2] = {CONSOLE_UNIT, LOG_UNIT};
    const int32_t natom1 = NBLOCK >= 1 ? DNATOM(1) : 0;
    for (int32_t i = 1; i <= natom1; i += GROUP) {
        const int32_t n = std::min(GROUP, natom1 - i + 1);
        if (shared) {
            write_bonds1(i, n, units, 2);
        } else {
            write_bonds1(i, n, &units[0], 1);
            if (LOG) write_bonds1(i, n, &units[1], 1);
        }
    }
    g_first_named_ready = false;
}

}  // namespace qm
