// The check that refuses symbols the interpreter cannot read correctly, the
// warning for them, and SYMMETRY_FROM_SYMBOL, which expands a symbol into the
// working symmetry tables.
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "console/console.hpp"
#include "symmetry/symbol.hpp"

namespace qm {

namespace {

constexpr int MAXFIELD = 4;   // characters of a field in the work table
constexpr int MAXFIELDS = 3;  // fields after the lattice letter

// One operation of a generated group: rotation and translation.
struct Op {
    int32_t r[3][3];
    float t[3];
};

// The whole group of a symbol as SYMMETRY_FROM_SYMBOL builds it: operators in
// their order (inverted copies included) and centring vectors.
struct Group {
    Op op[2 * MAXGEN];
    int nop = 0;
    float lat[MAXLAT][3] = {};
    int nlat = 0;
};

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
bool is_blank(char c) { return c == ' ' || c == '\0'; }

// Centring vectors of a lattice letter (upper case), origin first.
void lattice_vectors(char letter, Group& g) {
    const float h = 0.5f;
    const float t1 = 1.0f / 3.0f, t2 = 2.0f / 3.0f;
    auto add = [&g](float a, float b, float c) {
        g.lat[g.nlat][0] = a;
        g.lat[g.nlat][1] = b;
        g.lat[g.nlat][2] = c;
        ++g.nlat;
    };
    g.nlat = 0;
    add(0.0f, 0.0f, 0.0f);
    if (letter == 'A' || letter == 'F') add(0.0f, h, h);
    if (letter == 'B' || letter == 'F') add(h, 0.0f, h);
    if (letter == 'C' || letter == 'F') add(h, h, 0.0f);
    if (letter == 'I') add(h, h, h);
    if (letter == 'R') {
        add(t2, t1, t1);
        add(t1, t2, t2);
    }
}

// The group of a symbol (lower case, non-blank) through SYMGEN.
void build_group(const Text20& sym, Group& g) {
    int32_t isystm = 0, icet = 0, ibravl = 0, mlt = 0;
    SYMGEN(isystm, icet, ibravl, mlt, sym);
    char letter = ' ';
    for (std::size_t k = 1; k <= Text20::length; ++k)
        if (!is_blank(sym(k))) {
            letter = static_cast<char>(sym(k) >= 'a' && sym(k) <= 'z' ? sym(k) - 32 : sym(k));
            break;
        }
    lattice_vectors(letter, g);
    g.nop = 0;
    for (int n = 1; n <= mlt; ++n) {
        Op o;
        for (int i = 0; i < 3; ++i) {
            o.t[i] = TS(n, i + 1);
            for (int j = 0; j < 3; ++j) o.r[i][j] = SS(n, i + 1, j + 1);
        }
        g.op[g.nop++] = o;
        if (icet == 1) {
            Op m;
            for (int i = 0; i < 3; ++i) {
                m.t[i] = 0.0f - o.t[i];
                for (int j = 0; j < 3; ++j) m.r[i][j] = -o.r[i][j];
            }
            g.op[g.nop++] = m;
        }
    }
}

// True when the two translations differ by a whole lattice translation.
bool same_mod1(const float* a, const float* b) {
    for (int i = 0; i < 3; ++i) {
        const double d = static_cast<double>(a[i]) - static_cast<double>(b[i]);
        const double f = d - std::floor(d + 0.5);
        if (std::fabs(f) > 1.0e-3) return false;
    }
    return true;
}

bool same_rotation(const int32_t a[3][3], const int32_t b[3][3]) {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (a[i][j] != b[i][j]) return false;
    return true;
}

// True when D equals one of the centring vectors modulo lattice translations.
bool is_centring(const Group& g, const float* d) {
    for (int v = 0; v < g.nlat; ++v)
        if (same_mod1(d, g.lat[v])) return true;
    return false;
}

// Index of the operator with rotation R whose translation equals T modulo the
// centring vectors, or -1.
int find_op(const Group& g, const int32_t r[3][3], const float* t) {
    for (int n = 0; n < g.nop; ++n) {
        if (!same_rotation(g.op[n].r, r)) continue;
        float d[3];
        for (int i = 0; i < 3; ++i) d[i] = t[i] - g.op[n].t[i];
        if (is_centring(g, d)) return n;
    }
    return -1;
}

// True when the operators and centring vectors form a group: the identity
// first, no rotation twice, the centring lattice kept by every rotation, and
// every product again an operator up to a centring vector.
bool is_group(const Group& g) {
    const Op& e = g.op[0];
    for (int i = 0; i < 3; ++i) {
        if (e.t[i] != 0.0f) return false;
        for (int j = 0; j < 3; ++j)
            if (e.r[i][j] != (i == j ? 1 : 0)) return false;
    }
    for (int a = 0; a < g.nop; ++a)
        for (int b = a + 1; b < g.nop; ++b)
            if (same_rotation(g.op[a].r, g.op[b].r)) return false;
    for (int a = 0; a < g.nop; ++a) {
        for (int v = 0; v < g.nlat; ++v) {
            float rv[3];
            for (int i = 0; i < 3; ++i) {
                float s = 0.0f;
                for (int j = 0; j < 3; ++j) s += static_cast<float>(g.op[a].r[i][j]) * g.lat[v][j];
                rv[i] = s;
            }
            if (!is_centring(g, rv)) return false;
        }
    }
    for (int a = 0; a < g.nop; ++a) {
        for (int b = 0; b < g.nop; ++b) {
            int32_t r[3][3];
            float t[3];
            for (int i = 0; i < 3; ++i) {
                float s = 0.0f;
                for (int j = 0; j < 3; ++j) {
                    int32_t x = 0;
                    for (int c = 0; c < 3; ++c) x += g.op[a].r[i][c] * g.op[b].r[c][j];
                    r[i][j] = x;
                    s += static_cast<float>(g.op[a].r[i][j]) * g.op[b].t[j];
                }
                t[i] = s + g.op[a].t[i];
            }
            if (find_op(g, r, t) < 0) return false;
        }
    }
    return true;
}

// True when the two groups hold the same operations modulo lattice translations.
bool same_group(const Group& a, const Group& b) {
    if (a.nop != b.nop || a.nlat != b.nlat) return false;
    for (int v = 0; v < a.nlat; ++v)
        if (!is_centring(b, a.lat[v])) return false;
    for (int n = 0; n < a.nop; ++n)
        if (find_op(b, a.op[n].r, a.op[n].t) < 0) return false;
    return true;
}

// One field of a symbol split into its rotation part (digits, optional minus)
// and its mirror or glide letter.
struct Part {
    std::string text;   // the field as written, lower case
    std::string rot;    // "", "1", "-1", "2", "21", ..., "-6"
    char letter = 0;    // 0, or one of m a b c n d
};

bool is_rotation_symbol(const std::string& r) {
    static const char* const rots[] = {"1",  "-1", "2",  "21", "3",  "31", "32",
                                       "-3", "4",  "41", "42", "43", "-4", "6",
                                       "61", "62", "63", "64", "65", "-6"};
    for (const char* s : rots)
        if (r == s) return true;
    return false;
}
bool is_letter(char c) {
    return c == 'm' || c == 'a' || c == 'b' || c == 'c' || c == 'n' || c == 'd';
}

// Splits a field by the grammar: rotation, letter, or rotation/letter (the
// slash only after a proper rotation, not after 1, -n or a threefold axis).
bool split_field(const std::string& f, Part& p) {
    p = Part{};
    p.text = f;
    if (f.size() == 1 && is_letter(f[0])) {
        p.letter = f[0];
        return true;
    }
    const std::size_t slash = f.find('/');
    if (slash == std::string::npos) {
        if (!is_rotation_symbol(f)) return false;
        p.rot = f;
        return true;
    }
    p.rot = f.substr(0, slash);
    const std::string rest = f.substr(slash + 1);
    if (rest.size() != 1 || !is_letter(rest[0])) return false;
    p.letter = rest[0];
    if (!is_rotation_symbol(p.rot) || p.rot[0] == '-' || p.rot == "1" || p.rot[0] == '3')
        return false;
    return true;
}

bool rot_in(const Part& p, std::initializer_list<const char*> list) {
    for (const char* s : list)
        if (p.rot == s) return true;
    return false;
}

// A field of a two-fold direction: 2 or 21, a mirror or glide, or both.
bool twofold_field(const Part& p, bool allow_d) {
    if (p.letter == 'd' && !allow_d) return false;
    if (p.rot.empty()) return p.letter != 0;
    return rot_in(p, {"2", "21"});
}

// The symbol's crystal system by the interpreter's rules: 1 triclinic,
// 2 monoclinic, 3 orthorhombic, 4 tetragonal, 5 trigonal/hexagonal, 6 cubic.
int system_of(const Part* f, int nf) {
    if (nf >= 2 && f[1].text.find('3') != std::string::npos) return 6;
    for (char c : f[0].text) {
        if (c == '3' || c == '6') return 5;
        if (c == '4') return 4;
    }
    if (nf >= 2) return (f[0].text[0] == '1' || f[1].text[0] == '1') ? 2 : 3;
    return (f[0].text[0] == '1' || f[0].text[0] == '-') ? 1 : 2;
}

// The symbol reduced to its short form (the rotation parts of the two-fold
// directions dropped), or "" when it is a short symbol already.
std::string short_form(char lattice, const Part* f, int nf, int system) {
    std::string out(1, lattice);
    bool changed = false;
    for (int k = 0; k < nf; ++k) {
        std::string t = f[k].text;
        const bool main_axis = (k == 0 && (system == 4 || system == 5));
        const bool keep = system <= 2 || main_axis || f[k].letter == 0 || f[k].rot.empty();
        if (!keep) {
            t = std::string(1, f[k].letter);
            changed = true;
        }
        out += ' ';
        out += t;
    }
    return changed ? out : std::string();
}

// Checks a symbol written as one lattice letter and fields; GROUP receives
// its group when it is read correctly. REDUCE: also compare a full symbol
// with its short form.
int32_t check_text(std::string_view text, bool reduce, Group& group) {
    std::size_t last = 0;
    for (std::size_t k = 0; k < text.size(); ++k)
        if (!is_blank(text[k])) last = k + 1;
    if (last == 0) return 0;
    if (last > Text20::length) return SYMBOL_UNSUPPORTED;

    // Lattice letter and fields.
    std::size_t pos = 0;
    while (is_blank(text[pos])) ++pos;
    const char lattice = static_cast<char>(lower(text[pos]) - 'a' + 'A');
    if (std::string_view("PABCFIR").find(lattice) == std::string_view::npos) return SYMBOL_UNSUPPORTED;
    ++pos;
    Part f[MAXFIELDS];
    int nf = 0;
    while (pos < last) {
        if (is_blank(text[pos])) {
            ++pos;
            continue;
        }
        std::string field;
        while (pos < last && !is_blank(text[pos])) field += lower(text[pos++]);
        if (nf == MAXFIELDS || field.size() > MAXFIELD) return SYMBOL_UNSUPPORTED;
        if (!split_field(field, f[nf])) return SYMBOL_UNSUPPORTED;
        ++nf;
    }
    if (nf == 0) return SYMBOL_UNSUPPORTED;

    // The forms each crystal system can hold.
    const int system = system_of(f, nf);
    bool ok = false;
    switch (system) {
        case 1:
            ok = nf == 1 && lattice != 'R' && (f[0].rot == "1" || f[0].rot == "-1") && f[0].letter == 0;
            break;
        case 2: {
            if (lattice == 'R') break;
            if (nf == 1) {
                ok = twofold_field(f[0], false);
            } else if (nf == 3) {
                int ones = 0, axis = -1;
                for (int k = 0; k < 3; ++k) {
                    if (f[k].text == "1") ++ones;
                    else axis = k;
                }
                ok = ones == 2 && twofold_field(f[axis], false);
            }
            break;
        }
        case 3:
            ok = nf == 3 && lattice != 'R';
            for (int k = 0; k < nf && ok; ++k) ok = twofold_field(f[k], true);
            break;
        case 4:
            ok = (nf == 1 || nf == 3) && (lattice == 'P' || lattice == 'I') &&
                 (rot_in(f[0], {"4", "41", "42", "43"}) || (f[0].rot == "-4" && f[0].letter == 0));
            for (int k = 1; k < nf && ok; ++k) ok = twofold_field(f[k], true);
            break;
        case 5: {
            const bool six = f[0].rot[0] == '6';
            ok = (lattice == 'P' && (nf == 1 || nf == 3)) || (lattice == 'R' && nf <= 2 && !six && f[0].rot != "-6");
            ok = ok && is_rotation_symbol(f[0].rot) && (f[0].letter == 0 || (six && f[0].letter == 'm'));
            int ones = 0;
            for (int k = 1; k < nf && ok; ++k) {
                if (f[k].text == "1") ++ones;
                else ok = (f[k].rot.empty() || f[k].rot == "2") && f[k].letter != 'd';
            }
            if (ok && lattice == 'P' && nf == 3) {
                const bool threefold = f[0].rot[0] == '3' || f[0].rot == "-3";
                ok = threefold ? ones == 1 : ones == 0;
            }
            if (ok && lattice == 'R') ok = ones == 0;
            break;
        }
        default:
            ok = (lattice == 'P' || lattice == 'F' || lattice == 'I') &&
                 (f[1].text == "3" || f[1].text == "-3") &&
                 (f[0].rot.empty() || rot_in(f[0], {"2", "21", "4", "41", "42", "43"}) ||
                  (f[0].rot == "-4" && f[0].letter == 0));
            if (ok && f[0].rot.empty()) ok = f[0].letter != 'b' && f[0].letter != 'c';
            if (ok && nf == 3) ok = (f[2].rot.empty() || f[2].rot == "2") && f[2].letter != 'b';
            break;
    }
    if (!ok) return SYMBOL_UNSUPPORTED;

    // The interpreter's group must be a group.
    Text20 sym;
    std::string s(1, static_cast<char>(lattice - 'A' + 'a'));
    for (int k = 0; k < nf; ++k) s += ' ' + f[k].text;
    sym.assign(s);
    build_group(sym, group);
    if (!is_group(group)) return SYMBOL_UNSUPPORTED;

    // A full symbol must give the group of its short symbol.
    if (reduce) {
        const std::string sf = short_form(lattice, f, nf, system);
        if (!sf.empty()) {
            Group shortg;
            if (check_text(sf, false, shortg) != 0) return SYMBOL_UNSUPPORTED;
            if (!same_group(group, shortg)) return SYMBOL_UNSUPPORTED;
        }
    }
    return 0;
}

std::string trimmed_symbol(std::string_view symbol) {
    std::size_t b = 0, e = symbol.size();
    while (b < e && is_blank(symbol[b])) ++b;
    while (e > b && is_blank(symbol[e - 1])) --e;
    return std::string(symbol.substr(b, e - b));
}

}  // namespace

int32_t CHECK_SYMBOL(std::string_view text) {
    Group g;
    return check_text(text, true, g);
}

std::string unsupported_symbol_text(std::string_view symbol) {
    return " Space group symbol \"" + trimmed_symbol(symbol) + "\" is not supported.\n" +
           " Write the short symbol with blanks between its parts, in the older\n" +
           " glide letters: \"P n m a\", \"F m -3 m\", \"C m c a\".";
}

void WARN_UNSUPPORTED_SYMBOL(std::string_view symbol, std::string_view extra) {
    const std::string text = unsupported_symbol_text(symbol);
    bool first = true;
    auto emit = [&first](std::string_view all) {
        std::size_t start = 0;
        while (start <= all.size()) {
            std::size_t nl = all.find('\n', start);
            if (nl == std::string_view::npos) nl = all.size();
            const std::string_view line = all.substr(start, nl - start);
            if (first) WARNING(line);
            else WRITE_OUT(line);
            first = false;
            start = nl + 1;
        }
    };
    emit(text);
    if (!extra.empty()) emit(extra);
}

void SYMMETRY_FROM_SYMBOL(Text20& SPG, int32_t& IERR, bool quiet) {
    IERR = 0;
    if (CHECK_SYMBOL(SPG.str()) != 0) {
        IERR = SYMBOL_UNSUPPORTED;
        if (!quiet) WARN_UNSUPPORTED_SYMBOL(SPG.str());
        return;
    }
    for (std::size_t k = 1; k <= Text20::length; ++k) {
        char& c = SPG(k);
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    }
    std::size_t first = 0;
    for (std::size_t k = 1; k <= Text20::length && first == 0; ++k)
        if (!is_blank(SPG(k))) first = k;
    if (first == 0) {
        SPG(1) = 'p';
        SPG(2) = ' ';
        SPG(3) = '1';
        first = 1;
    }
    const char letter = static_cast<char>(SPG(first) - 32);

    int32_t isystm = 0, icet = 0, ibravl = 0, mlt = 0;
    SYMGEN(isystm, icet, ibravl, mlt, SPG);

    Group lat;
    lattice_vectors(letter, lat);
    NLAT = lat.nlat;
    for (int v = 2; v <= NLAT; ++v)
        for (int i = 1; i <= 3; ++i) ALAT(i, v) = lat.lat[v - 1][i - 1];

    for (int n = 1; n <= mlt; ++n) {
        for (int i = 1; i <= 3; ++i) {
            TRANS(i, n) = TS(n, i);
            for (int j = 1; j <= 3; ++j) SYM(i, j, n) = static_cast<float>(SS(n, i, j));
        }
    }
    NOP = mlt;
    NCENT = icet + 1;
    if (NCENT == 2) {
        for (int p = NOP; p >= 1; --p) {
            float r[3][3], t[3];
            for (int i = 1; i <= 3; ++i) {
                t[i - 1] = TRANS(i, p);
                for (int j = 1; j <= 3; ++j) r[i - 1][j - 1] = SYM(i, j, p);
            }
            for (int i = 1; i <= 3; ++i) {
                TRANS(i, 2 * p - 1) = t[i - 1];
                TRANS(i, 2 * p) = 0.0f - t[i - 1];
                for (int j = 1; j <= 3; ++j) {
                    SYM(i, j, 2 * p - 1) = r[i - 1][j - 1];
                    SYM(i, j, 2 * p) = 0.0f - r[i - 1][j - 1];
                }
            }
        }
        NOP = 2 * NOP;
    }
    SYMINV_STATE = 1;
}

}  // namespace qm
