// The check that refuses symbols the interpreter cannot read correctly (every
// symbol outside the table of symbols), the warning for them, and
// SYMMETRY_FROM_SYMBOL, which expands a symbol into the working symmetry tables.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/ftext.hpp"
#include "console/console.hpp"
#include "symmetry/symbol.hpp"
#include "symmetry/symbol_table.hpp"

namespace qm {

namespace {

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Appends the centring vectors of a lattice letter (upper case) to ALAT from
// vector 2 on; NLAT counts the origin.
void lattice_vectors(char letter) {
    const float h = 0.5f;
    const float t1 = 1.0f / 3.0f, t2 = 2.0f / 3.0f;
    auto add = [](float a, float b, float c) {
        ++NLAT;
        ALAT(1, NLAT) = a;
        ALAT(2, NLAT) = b;
        ALAT(3, NLAT) = c;
    };
    NLAT = 1;
    if (letter == 'A' || letter == 'F') add(0.0f, h, h);
    if (letter == 'B' || letter == 'F') add(h, 0.0f, h);
    if (letter == 'C' || letter == 'F') add(h, h, 0.0f);
    if (letter == 'I') add(h, h, h);
    if (letter == 'R') {
        add(t2, t1, t1);
        add(t1, t2, t2);
    }
}

// The symbol without the blanks that stand beside a slash ("P 21 / c" is
// P 21/c) and cut at a setting suffix (":2", ":H"), which goes to SUFFIX
// (upper case, blanks taken out; empty when the symbol has none).
std::string without_suffix(std::string_view text, std::string& suffix) {
    std::string out;
    suffix.clear();
    for (std::size_t k = 0; k < text.size(); ++k) {
        const char c = text[k];
        if (c == ':') {
            suffix = ":";
            for (std::size_t j = k + 1; j < text.size(); ++j) {
                const char u = text[j];
                if (!is_text_blank(u)) suffix += (u >= 'a' && u <= 'z') ? static_cast<char>(u - 'a' + 'A') : u;
            }
            break;
        }
        if (is_text_blank(c)) {
            std::size_t j = k;
            while (j < text.size() && is_text_blank(text[j])) ++j;
            if (j < text.size() && text[j] == '/') continue;
            if (!out.empty() && out.back() == '/') continue;
        }
        out += text_char(c);
    }
    return out;
}

// The symbol as the table writes it: the lattice letter in upper case, then
// the fields (runs of non-blank characters after it) in lower case with one
// blank between them; a one-field monoclinic symbol ("P 21/c", not "P -1",
// "P 4", "R 3" or "B 2/m") with unique axis b, as the interpreter reads it; then the
// setting suffix when there is one. Empty for an all-blank text.
std::string table_form(std::string_view symbol) {
    std::string suffix;
    const std::string text = without_suffix(symbol, suffix);
    std::string out;
    std::vector<std::string> fields;
    std::size_t pos = 0;
    while (pos < text.size() && is_text_blank(text[pos])) ++pos;
    if (pos == text.size()) return suffix.empty() ? out : suffix;
    out += static_cast<char>(lower(text[pos]) - 'a' + 'A');
    ++pos;
    while (pos < text.size()) {
        if (is_text_blank(text[pos])) {
            ++pos;
            continue;
        }
        std::string field;
        while (pos < text.size() && !is_text_blank(text[pos])) field += lower(text[pos++]);
        fields.push_back(field);
    }
    // A one-field B symbol is the older form with unique axis c ("B 2/m"):
    // it is not read with unique axis b.
    const bool monoclinic = fields.size() == 1 && out[0] != 'B' && fields[0][0] != '1' && fields[0][0] != '-' &&
                            fields[0].find_first_of("346") == std::string::npos;
    if (monoclinic) fields = {"1", fields[0], "1"};
    for (const std::string& f : fields) out += ' ' + f;
    if (!suffix.empty()) out += ' ' + suffix;
    return out;
}

std::string trimmed_symbol(std::string_view symbol) {
    std::size_t b = 0, e = symbol.size();
    while (b < e && is_text_blank(symbol[b])) ++b;
    while (e > b && is_text_blank(symbol[e - 1])) --e;
    return std::string(symbol.substr(b, e - b));
}

// The blank-free form of a symbol: blanks, zero bytes and underscores
// dropped, letters lowered ("P 4_2/m n m" and "p42/mnm" give "p42/mnm").
std::string blank_free(std::string_view symbol) {
    std::string out;
    for (char c : symbol)
        if (!is_text_blank(c) && c != '_') out += lower(c);
    return out;
}

// The blank-free forms under which a table symbol is found: its own, and for
// a monoclinic symbol of unique axis b ("P 1 21/c 1") that of the one-field
// form the interpreter reads as it ("P 21/c"; not for B, whose one-field
// symbols are read with unique axis c).
std::vector<std::string> blank_free_forms(std::string_view entry) {
    std::vector<std::string> forms{blank_free(entry)};
    std::vector<std::string_view> parts;
    for (std::size_t b = 0; b < entry.size();) {
        const std::size_t e = std::min(entry.find(' ', b), entry.size());
        if (e > b) parts.push_back(entry.substr(b, e - b));
        b = e + 1;
    }
    if (parts.size() == 4 && parts[0] != "B" && parts[1] == "1" && parts[3] == "1" && parts[2][0] != '1' &&
        parts[2][0] != '-' && parts[2].find_first_of("346") == std::string_view::npos)
        forms.push_back(blank_free(std::string(parts[0]) + std::string(parts[2])));
    return forms;
}

// The table symbols by their blank-free forms, built once.
const std::unordered_map<std::string, std::vector<std::string_view>>& blank_free_index() {
    static const std::unordered_map<std::string, std::vector<std::string_view>> index = [] {
        std::unordered_map<std::string, std::vector<std::string_view>> m;
        for (std::string_view entry : SYMBOL_TABLE())
            for (const std::string& form : blank_free_forms(entry)) {
                std::vector<std::string_view>& v = m[form];
                if (std::find(v.begin(), v.end(), entry) == v.end()) v.push_back(entry);
            }
        return m;
    }();
    return index;
}

// TEXT (not blank, at most 20 characters) as the interpreter reads it.
bool read_as_written(std::string_view text) { return IN_SYMBOL_TABLE(table_form(text)); }

// The table symbol that TEXT stands for: TEXT itself when the interpreter
// reads it as written, else the one table symbol of the same blank-free
// form; empty when there is none or more than one. A blank text stands for
// itself.
std::string symbol_read(std::string_view text) {
    std::size_t last = 0;
    for (std::size_t k = 0; k < text.size(); ++k)
        if (!is_text_blank(text[k])) last = k + 1;
    if (last == 0) return std::string(text);
    if (last > Text20::length) return std::string();
    text = text.substr(0, last);
    if (read_as_written(text)) return std::string(text);
    std::string entry;
    return BLANK_FREE_MATCHES(text, SYMBOL_TABLE(), entry) == 1 ? entry : std::string();
}

}  // namespace

int32_t BLANK_FREE_MATCHES(std::string_view text, std::span<const std::string_view> table, std::string& entry) {
    const std::string key = blank_free(text);
    entry.clear();
    if (key.empty()) return 0;
    std::vector<std::string_view> hits;
    if (table.data() == SYMBOL_TABLE().data() && table.size() == SYMBOL_TABLE().size()) {
        const auto& index = blank_free_index();
        const auto it = index.find(key);
        if (it != index.end()) hits = it->second;
    } else {
        for (std::string_view e : table) {
            const std::vector<std::string> forms = blank_free_forms(e);
            if (std::find(forms.begin(), forms.end(), key) != forms.end() &&
                std::find(hits.begin(), hits.end(), e) == hits.end())
                hits.push_back(e);
        }
    }
    if (hits.size() == 1) entry = std::string(hits[0]);
    return static_cast<int32_t>(hits.size());
}

int32_t CHECK_SYMBOL(std::string_view text) {
    std::size_t last = 0;
    for (std::size_t k = 0; k < text.size(); ++k)
        if (!is_text_blank(text[k])) last = k + 1;
    if (last == 0) return 0;
    return symbol_read(text).empty() ? SYMBOL_UNSUPPORTED : 0;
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
    // A symbol written without its blanks ("Pnma") is read as the table
    // symbol it stands for, which then replaces it.
    if (!SPG.is_blank() && !read_as_written(SPG.str())) SPG.assign(symbol_read(SPG.str()));
    for (std::size_t k = 1; k <= Text20::length; ++k) {
        char& c = SPG(k);
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    }
    std::size_t first = 0;
    for (std::size_t k = 1; k <= Text20::length && first == 0; ++k)
        if (!is_text_blank(SPG(k))) first = k;
    if (first == 0) {
        SPG(1) = 'p';
        SPG(2) = ' ';
        SPG(3) = '1';
        first = 1;
    }
    const char letter = static_cast<char>(SPG(first) - 32);

    // The interpreter reads the symbol without its setting suffix and
    // without blanks beside a slash.
    std::string suffix;
    Text20 work;
    work.assign(without_suffix(SPG.str(), suffix));
    int32_t isystm = 0, icet = 0, ibravl = 0, mlt = 0;
    SYMGEN(isystm, icet, ibravl, mlt, work);

    lattice_vectors(letter);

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
