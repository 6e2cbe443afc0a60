// The CIF phase writer (see cif_writer.hpp).
#include "ciflib/cif_writer.hpp"

#include <cmath>
#include <numeric>

#include "common/elements.hpp"
#include "common/fortran_format.hpp"
#include "common/value_format.hpp"
#include "console/console.hpp"
#include "records/records.hpp"

namespace qm {

namespace {

// The record being built on ICIFOUT, with its carriage-control character
// first, and whether one is open (an atom row is left open on purpose).
std::string g_record;
bool g_open = false;

// Fortran-style output: each writer builds its records piece by piece; a
// slash ends the record in hand and starts the next. A failed line marks the
// writer's output as failed and ends it: nothing more of it is written.
class Records {
public:
    // Starts one write statement: it continues a record left open, else
    // starts a new one.
    Records() {
        if (!g_open) g_record.clear();
        g_open = true;
    }
    bool ok() const { return ok_; }
    Records& add(std::string_view piece) {
        if (ok_) g_record += piece;
        return *this;
    }
    // Ends the record in hand (an empty one is an empty line).
    Records& slash() {
        if (ok_) emit();
        return *this;
    }
    // Ends the write statement and its record.
    bool end() {
        if (ok_) emit();
        g_open = false;
        return ok_;
    }
    // Ends the write statement with its record left open.
    bool leave_open() {
        if (!ok_) g_open = false;
        return ok_;
    }

private:
    void emit() {
        std::string_view line(g_record);
        if (!line.empty()) line.remove_prefix(1);  // the carriage control
        if (!channel_put(ICIFOUT, line)) {
            ok_ = false;
            g_open = false;
        }
        g_record.clear();
    }
    bool ok_ = true;
};

// The value(esd) text of VAL and SIG, 20 characters.
std::string value_text(float VAL, float SIG) {
    std::string s;
    FORMAT_VALUE(VAL, SIG, s);
    return s;
}

// An atom column: the value(esd) text in 12 columns; a text of 12 or more
// characters whole and followed by one blank.
std::string column12(float VAL, float SIG) {
    std::string s = fmt::trim_right(value_text(VAL, SIG));
    if (s.size() < 12) s.resize(12, ' ');
    else s += ' ';
    return s;
}

bool plain_ascii(char c) { return c > ' ' && c <= '~'; }

bool starts_with_word(std::string_view text, std::string_view word) {
    if (text.size() < word.size()) return false;
    return fmt::upper(text.substr(0, word.size())) == word;
}

// The operator text of operator K with centring vector L: rows of signed
// axis letters followed by the translation, "+x-y, +x, +z+1/2".
std::string operator_text(int32_t K, int32_t L) {
    static const char letters[3] = {'x', 'y', 'z'};
    std::string s;
    for (int r = 1; r <= 3; ++r) {
        for (int c = 1; c <= 3; ++c) {
            const float e = SYM(r, c, K);
            if (e == 0.0f) continue;
            s += e >= 0.0f ? '+' : '-';
            s += letters[c - 1];
        }
        float t = TRANS(r, K) + ALAT(r, L);
        t = t - std::floor(t);
        // A whole-number translation (0 or 1 after the reduction) is none.
        if (t >= 1.0e-4f && t <= 1.0f - 1.0e-4f) {
            std::string f;
            GETFRACTION(t, f);
            s += f;
        }
        if (r < 3) s += ", ";
    }
    return s;
}

}  // namespace

std::string cif_block_code(std::string_view name, int32_t number) {
    const std::size_t first = name.find_first_not_of(std::string_view(" \0", 2));
    if (first == std::string_view::npos) return "block_" + std::to_string(number);
    name.remove_prefix(first);
    const std::string kept = fmt::trim_right(name.substr(0, name.size() < 74 ? name.size() : 74));
    // Each run of characters a block code cannot hold becomes one '_' (the
    // blanks of "TILTED   7" give TILTED_7).
    std::string code;
    bool in_run = false;
    for (char c : kept) {
        if (plain_ascii(c)) code += c;
        else if (!in_run) code += '_';
        in_run = !plain_ascii(c);
    }
    // A CIF reader of this program takes a line holding "DATA_" but not
    // "_DATA_" for a block header: "DATA_" inside the code becomes "DATA-".
    const std::string key = fmt::upper(code);
    for (std::size_t p = key.find("DATA_"); p != std::string::npos; p = key.find("DATA_", p + 1)) code[p + 4] = '-';
    return code;
}

std::string cif_value_token(std::string_view text) {
    bool plain = !text.empty();
    for (char c : text)
        if (!plain_ascii(c)) plain = false;
    if (plain) {
        const char c = text.front();
        if (c == '_' || c == '#' || c == '$' || c == '\'' || c == '"' || c == ';' || c == '[' || c == ']')
            plain = false;
        for (std::string_view w : {"DATA_", "LOOP_", "SAVE_", "GLOBAL_", "STOP_"})
            if (starts_with_word(text, w)) plain = false;
        // Unquoted, these two are a CIF's unknown and inapplicable values.
        if (text == "?" || text == ".") plain = false;
    }
    if (plain) return std::string(text);
    const char q = text.find('\'') == std::string_view::npos ? '\'' : '"';
    return q + std::string(text) + q;
}

void GETFRACTION(float T, std::string& STRING) {
    const float k = std::round(T * 24.0f);
    if (std::fabs(T - k / 24.0f) < 1.0e-4f && k >= 1.0f && k <= 23.0f) {
        const int n = static_cast<int>(k);
        const int g = std::gcd(n, 24);
        STRING = "+" + std::to_string(n / g) + "/" + std::to_string(24 / g);
        return;
    }
    std::string d = fmt::F(T, 10, 6);
    d = d.substr(d.find_first_not_of(' '));
    STRING = (T >= 0.0f ? "+" : "") + d;
}

void GET_ATOM_TYPE_CHAR(int32_t Z, std::string& SYMB) { SYMB = element_symbol(Z); }

void WRITE_ONEPHASE_CIF(int32_t& IERR) {
    Records head;
    head.slash().slash().add(fmt::X(1) + "data_" + fmt::trim_right(CURRENT_DATA_BLOCK.str().substr(0, 74)));
    bool ok = head.end();
    Records audit;
    audit.slash().add(" _audit_creation_method" + fmt::X(10) + " 'generated by KTW cifwriter' ").slash();
    ok = audit.end() && ok;
    if (!ok) IERR = 51;
    WRITE_CONDITIONS_CIF(IERR);
    WRITE_SYMMETRY_CIF(IERR);
    WRITE_CELL_CIF(IERR);
    WRITE_ATOMS_CIF(IERR);
}

void WRITE_CONDITIONS_CIF(int32_t& IERR) {
    Records t;
    t.slash().add(" _diffrn_ambient_temperature  " + value_text(CONDITIONS(1, 1), CONDITIONS(1, 2)));
    if (!t.end()) {
        IERR = 51;
        return;
    }
    Records p;
    p.slash().add(" _diffrn_ambient_pressure  " + value_text(CONDITIONS(2, 1), CONDITIONS(2, 2)));
    if (!p.end()) IERR = 51;
}

void WRITE_SYMMETRY_CIF(int32_t& IERR) {
    if (!SPGP_SYMBOL.is_blank()) {
        const std::string symbol = SPGP_SYMBOL.trimmed();
        const char q = symbol.find('\'') == std::string::npos ? '\'' : '"';
        Records s;
        s.slash().add(" _symmetry_space_group_name_H-M  " + std::string(1, q) + symbol + q);
        if (!s.end()) {
            IERR = 51;
            return;
        }
    }
    Records loop;
    loop.slash().add(" loop_").slash().add(" _symmetry_equiv_pos_as_xyz");
    if (!loop.end()) {
        IERR = 51;
        return;
    }
    for (int32_t L = 1; L <= NLAT && L <= MAXLAT; ++L) {
        for (int32_t K = 1; K <= NOP && K <= MAXSYMOP; ++K) {
            Records op;
            op.add(fmt::X(5) + "'" + operator_text(K, L) + "'");
            if (!op.end()) {
                IERR = 51;
                return;
            }
        }
    }
    Records gap;
    gap.slash();
    if (!gap.end()) IERR = 51;
}

void WRITE_CELL_CIF(int32_t& IERR) {
    static const char* const CELLNAMES[6] = {"a     ", "b     ", "c     ", "alpha ", "beta  ", "gamma "};
    Records gap;
    gap.slash();
    if (!gap.end()) {
        IERR = 51;
        return;
    }
    for (int i = 1; i <= 7; ++i) {
        std::string rec = i <= 3   ? " _cell_length_" + std::string(CELLNAMES[i - 1]) + fmt::X(15)
                          : i <= 6 ? " _cell_angle_" + std::string(CELLNAMES[i - 1]) + fmt::X(15)
                                   : " _cell_volume" + fmt::X(21);
        Records r;
        r.add(rec + value_text(UNITCELL(i, 1), UNITCELL(i, 2)));
        if (!r.end()) {
            IERR = 51;
            return;
        }
    }
}

void WRITE_ATOMS_CIF(int32_t& IERR) {
    // A CIF loop holds at least one row: a block without atoms in use gets
    // no atom loop at all.
    if (NATOM <= 0) return;
    Records head;
    head.slash().add(" loop_").slash();
    for (const char* item : {"_atom_site_label", "_atom_site_type_symbol", "_atom_site_fract_x",
                             "_atom_site_fract_y", "_atom_site_fract_z", "_atom_site_occupancy"})
        head.add(fmt::X(5) + item).slash();
    if (!head.end()) {
        IERR = 51;
        return;
    }
    for (int32_t i = 1; i <= NATOM && i <= MAXATOM; ++i) {
        std::string type;
        GET_ATOM_TYPE_CHAR(ATOM_TYPE(i), type);
        if (type == "  ") type = "? ";
        std::string label = cif_value_token(ATOM_NAME(i).trimmed());
        if (label.size() < 10) label.resize(10, ' ');
        std::string row = fmt::X(1) + label + fmt::X(2) + type + fmt::X(2);
        for (int k = 1; k <= 3; ++k) row += column12(ATOM_XYZ(i, k, 1), ATOM_XYZ(i, k, 2));
        row += column12(ATOM_OCC(i, 1), ATOM_OCC(i, 2));
        Records r;
        r.slash().add(row);
        if (!r.leave_open()) {
            IERR = 51;
            return;
        }
    }
}

void END_CIF_OUTPUT(int32_t& IERR) {
    bool ok = true;
    if (g_open) {
        Records last;
        ok = last.end();
    }
    g_open = false;
    g_record.clear();
    if (!channel_close_checked(ICIFOUT) || !ok) IERR = 51;
}

}  // namespace qm
