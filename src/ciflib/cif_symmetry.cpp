// The CIF symmetry reader (see cif_symmetry.hpp).
#include "ciflib/cif_symmetry.hpp"

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "ciflib/cif_rows.hpp"
#include "console/console.hpp"
#include "geometry/symmetry_matrix.hpp"
#include "records/records.hpp"
#include "symmetry/symbol.hpp"
#include "symmetry/transfer.hpp"

namespace qm {

namespace {

// A loop of operator rows: its first header line names a symop or equiv_pos
// item; the x,y,z column may stand anywhere among its columns.
const CifLoopKind SYMOP_LOOP{
    {"_SYMMETRY_EQUIV_POS", "_SYMMETRY_EQUIV.", "_SPACE_GROUP_SYMOP"},
    {{"_SYMMETRY_EQUIV_POS_AS_XYZ", 1}, {"_SPACE_GROUP_SYMOP_OPERATION_XYZ", 1}, {"_SPACE_GROUP_SYMOP.OPERATION_XYZ", 1},
     {"_SYMMETRY_EQUIV.POS_AS_XYZ", 1}},
    {1}};

bool is_axis(char c) { return c == 'X' || c == 'Y' || c == 'Z'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
// Characters that carry no meaning in an operator text (blanks, quotes, ...).
bool is_ignored(char c) { return !(is_digit(c) || c == '.' || c == '/' || is_axis(c) || c == '+' || c == '-'); }
char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Reads an unsigned decimal number at C[I] (digits with at most one point).
bool read_number(const std::string& c, std::size_t& i, float& v) {
    const std::size_t b = i;
    std::size_t digits = 0;
    while (i < c.size() && is_digit(c[i])) { ++i; ++digits; }
    if (i < c.size() && c[i] == '.') {
        ++i;
        while (i < c.size() && is_digit(c[i])) { ++i; ++digits; }
    }
    if (digits == 0) return false;
    v = std::strtof(c.substr(b, i - b).c_str(), nullptr);
    return true;
}

// One component of an operator: the row of coefficients of x, y, z and the
// translation.
bool parse_component(const std::string& c, float row[3], float& t) {
    row[0] = row[1] = row[2] = 0.0f;
    t = 0.0f;
    float sign = 1.0f;
    std::size_t i = 0;
    while (i < c.size()) {
        const char ch = c[i];
        if (is_ignored(ch)) { ++i; continue; }
        if (ch == '+') { sign = 1.0f; ++i; continue; }
        if (ch == '-') { sign = -1.0f; ++i; continue; }
        if (is_axis(ch)) {
            row[ch - 'X'] += sign;
            sign = 1.0f;
            ++i;
            continue;
        }
        if (ch == '/') return false;
        float v = 0.0f;
        if (!read_number(c, i, v)) return false;
        if (i < c.size() && c[i] == '/') {
            ++i;
            float d = 0.0f;
            if (!read_number(c, i, d) || d == 0.0f) return false;
            v = v / d;
        }
        if (i < c.size() && (is_digit(c[i]) || c[i] == '.' || c[i] == '/')) return false;
        // A number directly before x, y or z would be a coefficient.
        std::size_t j = i;
        while (j < c.size() && is_ignored(c[j])) ++j;
        if (j < c.size() && is_axis(c[j])) return false;
        t += sign * v;
        sign = 1.0f;
    }
    return true;
}

// Rotation of slot OP as a 3 x 3 column-major matrix, and back.
void get_rot(int op, float m[9]) {
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) m[(i - 1) + 3 * (j - 1)] = SYM(i, j, op);
}
void put_rot(int op, const float m[9]) {
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) SYM(i, j, op) = m[(i - 1) + 3 * (j - 1)];
}

// Files the candidate in slot NO+1 through EQOP, unless that would need a
// 49th operator (REASON 1) or a fifth centring vector (REASON 2): then false
// and nothing changes.
bool file_candidate(int32_t& NO, int32_t& REASON) {
    REASON = EQOP_ROOM(NO, NLAT);
    if (REASON != 0) return false;
    EQOP(NO, NLAT);
    return true;
}

std::string cut(std::string_view s, std::size_t n) {
    std::string r(s.substr(0, std::min(s.size(), n)));
    std::size_t a = r.find_first_not_of(' ');
    std::size_t e = r.find_last_not_of(' ');
    return a == std::string::npos ? std::string() : r.substr(a, e - a + 1);
}

// The symbol as the file writes it (blanks tidied), before it is cut to the
// 20 characters of SPGP_SYMBOL, so that a longer symbol is refused rather
// than read in part.
std::string g_full_symbol;

// The warning for the block read last that it has neither operators nor a
// symbol and is stored in P 1: given by the import only when it stores the
// block (empty when there is none to give).
std::string g_p1_warning;

// SYMBOL without the blanks that carry no meaning: those beside a slash, a
// run of blanks kept as one, none at either end ('P 21 / n 21 / m 21 / a'
// gives P 21/n 21/m 21/a).
std::string tidy_symbol(const std::string& symbol) {
    std::string out;
    for (char c : symbol) {
        if (c == ' ') {
            if (!out.empty() && out.back() != ' ' && out.back() != '/') out += ' ';
            continue;
        }
        if (c == '/' && !out.empty() && out.back() == ' ') out.pop_back();
        out += c;
    }
    if (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

// The symbol of the block under one of the data names NAMES: the quoted text
// on the name's line, or the item after the name written without quotes (P-1),
// or the same on the next line when the name stands alone; "?" and "." give
// none. IERR as READ_SPACEGROUP_CIF. Its quotes are its own, looser than the
// item rules of item_end and for_each_item (cif_image.hpp): any of ' " ` opens
// the symbol anywhere after the name and any of them closes it, since files
// quote symbols every way (a backtick, mismatched quotes) and a symbol holds
// no quote of its own. A quote never closed gives no symbol: the item that
// cif_values makes of it keeps the quote, which no symbol begins with.
void find_symbol(std::initializer_list<std::string_view> names, int32_t& IERR) {
    REWIND_CIF_TO_BLOCK(IERR);
    if (IERR != 0) return;
    std::string_view line;
    auto quoted = [](std::string_view l, int from, std::string& sym) {
        auto is_quote = [](char c) { return c == '\'' || c == '"' || c == '`'; };
        int q1 = 0;
        for (int k = from; k <= 80 && q1 == 0; ++k)
            if (is_quote(cif_column(l, k))) q1 = k;
        if (q1 == 0) return false;
        int q2 = 0;
        for (int k = q1 + 1; k <= 80 && q2 == 0; ++k)
            if (is_quote(cif_column(l, k))) q2 = k;
        if (q2 == 0) return false;
        sym.clear();
        for (int k = q1 + 1; k < q2; ++k) sym += cif_column(l, k);
        return true;
    };
    auto take = [](const std::string& written) {
        const std::string sym = tidy_symbol(written);
        if (sym.empty() || sym == "?" || sym == "." || sym[0] == '\'' || sym[0] == '"') return;
        SPGP_SYMBOL.assign(sym);
        g_full_symbol = sym;
    };
    for (;;) {
        cif_next_name_line(line, IERR);  // the names sought are data names
        if (IERR != 0) return;
        if (!cif_is_name(line, names)) continue;
        const int after = static_cast<int>(line.find(cif_first_item(line)) + cif_first_item(line).size()) + 1;
        std::string sym;
        if (quoted(line, after, sym)) {
            take(sym);
            return;
        }
        std::vector<std::string> items;
        cif_values(line, items);
        if (items.size() >= 2) {
            take(items[1]);
        } else if (items.size() == 1) {
            // The name alone on its line: its value may stand on the next line.
            std::string_view next;
            int32_t code = 0;
            GETLINE(next, code);
            items.clear();
            if (code == 0 && !cif_row_end(next)) {
                if (quoted(next, 1, sym)) {
                    take(sym);
                } else {
                    cif_values(next, items);
                    if (items.size() == 1) take(items[0]);
                }
            }
        }
        IERR = 0;
        return;
    }
}

// True when SYMBOL is rhombohedral (lattice letter R) and the block's cell
// is on rhombohedral axes: a = b = c and three equal angles other than 90.
bool rhombohedral_on_rhombohedral_cell(const std::string& symbol) {
    const std::size_t b = symbol.find_first_not_of(' ');
    if (b == std::string::npos || (symbol[b] != 'R' && symbol[b] != 'r')) return false;
    const float a = UNITCELL(1, 1), al = UNITCELL(4, 1);
    auto same = [](float x, float y, float tol) { return std::fabs(x - y) <= tol; };
    return a > 0.0f && same(UNITCELL(2, 1), a, 1e-4f * a) && same(UNITCELL(3, 1), a, 1e-4f * a) &&
           same(UNITCELL(5, 1), al, 1e-3f) && same(UNITCELL(6, 1), al, 1e-3f) && !same(al, 90.0f, 1e-3f);
}

// The space-group number and Hall symbol the block gives (the last of each,
// as written; empty when it gives none, "?" or ".").
void group_names(std::string& number, std::string& hall) {
    number.clear();
    hall.clear();
    int32_t ierr = 0;
    REWIND_CIF_TO_BLOCK(ierr);
    std::string_view line;
    while (ierr == 0) {
        cif_next_name_line(line, ierr);
        if (ierr != 0) break;
        const bool is_number = cif_is_name(line, {"_SPACE_GROUP_IT_NUMBER", "_SPACE_GROUP.IT_NUMBER",
                                                  "_SYMMETRY_INT_TABLES_NUMBER", "_SYMMETRY.INT_TABLES_NUMBER"});
        const bool is_hall = cif_is_name(line, {"_SYMMETRY_SPACE_GROUP_NAME_HALL", "_SYMMETRY.SPACE_GROUP_NAME_HALL",
                                                "_SPACE_GROUP_NAME_HALL", "_SPACE_GROUP.NAME_HALL"});
        std::string value;
        if ((!is_number && !is_hall) || !cif_data_text(line, value)) continue;
        value = cut(value, 40);
        if (value.empty() || value == "?" || value == ".") continue;
        (is_number ? number : hall) = value;
    }
}

// What the block says of its group besides operators and Hermann-Mauguin
// symbol, for the warning of a block stored in P 1: ", ONLY SPACE-GROUP
// NUMBER 62 AND HALL SYMBOL '-P 2AC 2N'", or empty when it says nothing.
std::string other_group_names() {
    std::string number, hall;
    group_names(number, hall);
    std::string words;
    if (!number.empty()) words = "SPACE-GROUP NUMBER " + number;
    if (!hall.empty()) words += (words.empty() ? "" : " AND ") + std::string("HALL SYMBOL '") + hall + "'";
    return words.empty() ? words : ", ONLY " + words;
}

// The Hall symbols of the settings that the symbol interpreter does not
// build: origin choice 1 of the groups with two origins, and rhombohedral
// axes (upper case, one blank between the parts).
const std::string_view ORIGIN_1_HALL[] = {
    "P 2 2 -1N",      "P 2 2 -1AB",     "P 2 2 -1BC",     "P 2 2 -1AC",     "P 2 2AB -1AB",  "P 2BC 2 -1BC",
    "P 2AC 2AC -1AC", "C 2 2 -1AC",     "A 2 2 -1AB",     "B 2 2 -1AB",     "F 2 2 -1D",     "P 4AB -1AB",
    "P 4N -1N",       "I 4BW -1BW",     "P 4 2 -1AB",     "P 4 2 -1N",      "P 4AB 2AB -1AB", "P 4AB 2N -1AB",
    "P 4N 2C -1N",    "P 4N 2 -1N",     "P 4N 2N -1N",    "P 4N 2AB -1N",   "I 4BW 2BW -1BW", "I 4BW 2AW -1BW",
    "P 2 2 3 -1N",    "F 2 2 3 -1D",    "P 4 2 3 -1N",    "P 4N 2 3 -1N",   "F 4D 2 3 -1D",  "F 4D 2 3 -1AD"};
const std::string_view RHOMBOHEDRAL_HALL[] = {"P 3*", "-P 3*", "P 3* 2", "P 3* -2", "P 3* -2N", "-P 3* 2", "-P 3* 2N"};

// The setting that the block's Hall symbol names where the Hermann-Mauguin
// symbol is read otherwise, as the line of the warning that says so; null
// for no Hall symbol or one of another setting. HALL receives the Hall
// symbol as the block writes it.
const char* other_hall_setting(std::string& hall) {
    std::string number;
    group_names(number, hall);
    std::string key;
    for (char c : hall) {
        if (c == ' ') {
            if (!key.empty() && key.back() != ' ') key += ' ';
        } else {
            key += upper(c);
        }
    }
    while (!key.empty() && key.back() == ' ') key.pop_back();
    for (std::string_view h : ORIGIN_1_HALL)
        if (key == h) return " origin choice 1: only origin choice 2 can be built.";
    for (std::string_view h : RHOMBOHEDRAL_HALL)
        if (key == h) return " rhombohedral axes: only its hexagonal axes can be built.";
    return nullptr;
}

}  // namespace

bool parse_symop(std::string_view TEXT, float R[3][3], float T[3]) {
    std::string comp[3];
    int nc = 0;
    std::string cur;
    for (char ch : TEXT) {
        if (ch == ',') {
            if (nc < 3) comp[nc] = cur;
            ++nc;
            cur.clear();
            if (nc >= 3) break;
        } else {
            cur += upper(ch);
        }
    }
    if (nc < 3) {
        if (nc == 2) comp[2] = cur;
        else return false;
    }
    for (int r = 0; r < 3; ++r)
        if (!parse_component(comp[r], R[r], T[r])) return false;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            if (R[r][c] != 0.0f && R[r][c] != 1.0f && R[r][c] != -1.0f) return false;
    const float det = R[0][0] * (R[1][1] * R[2][2] - R[1][2] * R[2][1]) -
                      R[0][1] * (R[1][0] * R[2][2] - R[1][2] * R[2][0]) +
                      R[0][2] * (R[1][0] * R[2][1] - R[1][1] * R[2][0]);
    return det == 1.0f || det == -1.0f;
}

void READ_SYMOP(std::string_view SYMSTRING, int32_t& IERR, int32_t& REASON) {
    IERR = 0;
    REASON = 0;
    float R[3][3], T[3];
    if (!parse_symop(SYMSTRING, R, T)) {
        IERR = 1;
        return;
    }
    const int32_t N = NOP + 1;
    for (int r = 1; r <= 3; ++r) {
        for (int c = 1; c <= 3; ++c) SYM(r, c, N) = R[r - 1][c - 1];
        TRANS(r, N) = T[r - 1];
    }
    int32_t NO = NOP;
    if (!file_candidate(NO, REASON)) {
        IERR = CIF_ERR_SYMMETRY_LIMIT;
        return;
    }
    if (NO == NOP) return;
    // Closure: every accepted operator times every processed one but the
    // identity, in both orders.
    do {
        NOP = NOP + 1;
        const int32_t Q = NOP;
        for (int32_t L = 2; L <= Q; ++L) {
            for (int order = 0; order < 2; ++order) {
                const int32_t A = order == 0 ? Q : L;
                const int32_t B = order == 0 ? L : Q;
                const int32_t S = NO + 1;
                float ra[9], rb[9], rc[9], tb[3], ta[3], tc[3];
                get_rot(A, ra);
                get_rot(B, rb);
                GMPRD(ra, rb, rc, 3, 3, 3);
                for (int k = 1; k <= 3; ++k) {
                    tb[k - 1] = TRANS(k, B);
                    ta[k - 1] = TRANS(k, A);
                }
                GMPRD(ra, tb, tc, 3, 3, 1);
                GMADD(tc, ta, tc, 3, 1);
                put_rot(S, rc);
                for (int k = 1; k <= 3; ++k) {
                    float t = std::fmod(tc[k - 1], 1.0f);
                    if (t < 0.0f) t = t + 1.0f;
                    TRANS(k, S) = t;
                }
                if (!file_candidate(NO, REASON)) {
                    IERR = CIF_ERR_SYMMETRY_LIMIT;
                    return;
                }
            }
        }
    } while (NO != NOP);
}

void READ_SYMLOOP_HEADER_CIF(CifLoopMap& ISEQ, int32_t& ILOOP, int32_t& IERR) {
    ILOOP = 0;
    READ_LOOP_HEADER_CIF(SYMOP_LOOP, ISEQ, ILOOP, IERR);
}

void READ_SYMMETRY_XYZ_CIF(const CifLoopMap& ISEQ, int32_t ILOOP, int32_t& IERR, int32_t& NVALID) {
    NVALID = 0;
    const int32_t col = ISEQ(1);
    const int32_t columns = ILOOP < 1 ? 1 : ILOOP;
    std::vector<std::string> items, texts;
    float R[3][3], T[3];
    // A loop of several columns: its rows are a stream of values.
    CifRowStream rows(columns, cif_loop_name(), true);
    static CifItems row;
    for (;;) {
        texts.clear();
        if (columns == 1) {
            std::string_view line;
            GETLINE(line, IERR);
            if (IERR != 0) return;
            if (cif_row_end(line)) return;
            if (line.find_first_not_of(' ') == std::string_view::npos) continue;
            items.clear();
            cif_values(line, items);
            // Several operators on one line ('x,y,z' '-x,-y,-z') when each item
            // is one; else the whole line is one operator, written with blanks.
            bool each = items.size() > 1;
            for (const std::string& it : items)
                if (!parse_symop(it, R, T)) each = false;
            if (each) texts = items;
            else texts.emplace_back(line);
        } else {
            int32_t nitems = 0;
            if (!rows.next(row, nitems, IERR)) return;
            texts.push_back(rows.text(col));
        }
        for (const std::string& text : texts) {
            int32_t ierr = 0, reason = 0;
            READ_SYMOP(text, ierr, reason);
            if (ierr == 1) {
                WARNING("SYMMETRY OPERATOR " + cut(text, 80) + " IS NOT VALID: SKIPPED IN DATA BLOCK " +
                        cut(cif_block_name(), 76));
                continue;
            }
            if (ierr == CIF_ERR_SYMMETRY_LIMIT) {
                WARNING("DATA BLOCK " + cut(cif_block_name(), 76) + " REFUSED: MORE THAN " +
                        (reason == 1 ? std::string("48 SYMMETRY OPERATORS") : std::string("4 CENTRING VECTORS")));
                IERR = CIF_ERR_SYMMETRY_LIMIT;
                return;
            }
            NVALID = NVALID + 1;
        }
    }
}

void READ_SPACEGROUP_CIF(int32_t& IERR) {
    find_symbol({"_SYMMETRY_SPACE_GROUP_NAME_H-M", "_SYMMETRY.SPACE_GROUP_NAME_H-M"}, IERR);
    if (IERR == 0) return;
    // The current data name, read when the older one is absent.
    int32_t ierr = 0;
    find_symbol({"_SPACE_GROUP_NAME_H-M_ALT", "_SPACE_GROUP.NAME_H-M_ALT"}, ierr);
    if (ierr == 0) IERR = 0;
}

void READ_SYMMETRY_CIF(int32_t& IERR) {
    g_p1_warning.clear();
    INIT_SYMMETRY();
    SPGP_SYMBOL.blank();
    bool from_operators = false;
    CifLoopMap iseq;
    int32_t iloop = 0, ierr = 0;
    READ_SYMLOOP_HEADER_CIF(iseq, iloop, ierr);
    if (ierr == 0) {
        int32_t nvalid = 0;
        READ_SYMMETRY_XYZ_CIF(iseq, iloop, ierr, nvalid);
        if (ierr == CIF_ERR_SYMMETRY_LIMIT) {
            IERR = ierr;
            return;
        }
        if ((ierr == 0 || ierr == 2 || ierr == 4) && nvalid > 0) from_operators = true;
    }
    IERR = 0;
    g_full_symbol.clear();
    READ_SPACEGROUP_CIF(IERR);
    if (!from_operators && g_full_symbol.empty()) {
        // Neither operators nor a symbol: the identity alone, and the user is
        // told when the block is stored.
        g_p1_warning = "DATA BLOCK " + cut(cif_block_name(), 76) +
                       ": NO SYMMETRY OPERATORS AND NO HERMANN-MAUGUIN SYMBOL" + other_group_names() + ": STORED IN P 1";
        return;
    }
    if (IERR == 0 && !from_operators) {
        // A symbol the interpreter cannot read leaves the identity alone in
        // the working tables: the block is stored in P 1, and the warning
        // says so.
        const std::string stored = "The block " + cut(cif_block_name(), 76) +
                                   " has no operator list: it is stored with the symmetry P 1.";
        if (rhombohedral_on_rhombohedral_cell(g_full_symbol)) {
            WARNING(" Space group symbol \"" + cut(g_full_symbol, 80) +
                    "\" stands on a rhombohedral cell (a = b = c, equal angles");
            WRITE_OUT(" other than 90): only its hexagonal axes can be built.");
            WRITE_OUT(stored);
            SPGP_SYMBOL.assign("P 1");  // the symbol of what the tables hold
            return;
        }
        int32_t serr = CHECK_SYMBOL(g_full_symbol);
        std::string hall;
        const char* setting = serr == 0 ? other_hall_setting(hall) : nullptr;
        if (setting) {
            // The symbol would be read in origin choice 2 or on hexagonal
            // axes, where the Hall symbol names the other setting.
            WARNING(" Space group symbol \"" + cut(g_full_symbol, 80) + "\" comes with the Hall symbol \"" + hall +
                    "\" of");
            WRITE_OUT(setting);
            WRITE_OUT(stored);
            SPGP_SYMBOL.assign("P 1");
            return;
        }
        if (serr == 0) {
            Text20 copy;
            copy.assign(SPGP_SYMBOL.str());
            SYMMETRY_FROM_SYMBOL(copy, serr, true);
        }
        if (serr != 0) {
            WARN_UNSUPPORTED_SYMBOL(g_full_symbol, stored);
            SPGP_SYMBOL.assign("P 1");
        }
    }
}

void cif_give_p1_warning() {
    if (g_p1_warning.empty()) return;
    WARNING(g_p1_warning);
    g_p1_warning.clear();
}

}  // namespace qm
