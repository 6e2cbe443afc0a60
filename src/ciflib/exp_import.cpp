// The GSAS EXP import into the data-block store (see exp_import.hpp and
// cif_import.hpp).
#include "ciflib/exp_import.hpp"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "ciflib/cell_check.hpp"
#include "ciflib/cif_buffer.hpp"
#include "ciflib/cif_import.hpp"
#include "common/elements.hpp"
#include "common/fortran_format.hpp"
#include "console/console.hpp"
#include "records/records.hpp"
#include "symmetry/symbol.hpp"
#include "symmetry/transfer.hpp"

namespace qm {

namespace {

constexpr std::size_t EXP_RECORD = 80;  // columns of an EXP record

// The next line of F as an 80-column record: a longer line is cut, a shorter
// one padded with blanks. A line ends at LF, CR LF or a CR alone. 0, 2 at the
// end of the file (no character left), 1 on a read fault. A last line without
// its line end is a record.
int32_t read_record(std::FILE* F, std::string& LINE) {
    LINE.clear();
    if (F == nullptr) return EXP_ERR_READ;
    bool any = false;
    for (;;) {
        const int c = std::getc(F);
        if (c == EOF) {
            if (std::ferror(F)) return EXP_ERR_READ;
            if (!any) return 2;
            break;
        }
        any = true;
        if (c == '\n') break;
        if (c == '\r') {
            // CR LF is one line end; a CR alone ends the line too.
            const int next = std::getc(F);
            if (next != '\n' && next != EOF) std::ungetc(next, F);
            if (next == EOF && std::ferror(F)) return EXP_ERR_READ;
            break;
        }
        if (LINE.size() < EXP_RECORD) LINE += static_cast<char>(c);
    }
    LINE.resize(EXP_RECORD, ' ');
    return 0;
}

// Reads COUNT F10.0 fields starting at column COL (1-based) of LINE into
// OUT(1..COUNT, 1) or (..., 2) of UNITCELL and the like. False when a field
// does not read, or reads as a value that is not finite (1.0E+39 overflows).
bool read_f10(const std::string& LINE, int col, int count, float* out) {
    if (!fmt::read_fixed_reals(std::string_view(LINE).substr(static_cast<std::size_t>(col - 1)), count, 10, out))
        return false;
    for (int k = 0; k < count; ++k)
        if (!std::isfinite(out[k])) return false;
    return true;
}

// Which cell records the section read last held: ABC (the lengths) and ANGLES.
bool g_lengths_given = false, g_angles_given = false;

// The phase number asked for, for the warnings.
int32_t g_phase = 0;

// The block and phase a warning names: the section's title (the block name)
// and the phase number.
std::string block_words() {
    const std::string title = CURRENT_DATA_BLOCK.trimmed();
    const std::size_t b = title.find_first_not_of(' ');
    const std::string phase = "PHASE " + std::to_string(g_phase);
    return b == std::string::npos ? phase : "DATA BLOCK " + title.substr(b) + " (" + phase + ")";
}

// The first column of the label field of an atom record: a record that ends
// before it does not hold the atom's fields.
constexpr std::size_t LABEL_COLUMN = 63;

// Three cell values of a record (12X,3F10.0) into UNITCELL(first..first+2, v).
bool read_cell_triple(const std::string& LINE, int first, int v) {
    float t[3];
    if (!read_f10(LINE, 13, 3, t)) return false;
    for (int k = 0; k < 3; ++k) UNITCELL(first + k, v) = t[k];
    return true;
}

// The element of an atom record's type field (columns 13-22): its first two
// characters after leading blanks, upper case, looked up as a CIF type symbol.
int32_t atom_type(const std::string& LINE) {
    std::string field = LINE.substr(12, 10);
    const std::size_t b = field.find_first_not_of(' ');
    std::string sym = b == std::string::npos ? std::string() : fmt::upper(field.substr(b, 2));
    return IGET_ATOM_TYPE(sym);
}

// A new atom from an atom record: x, y, z (22X,3F10.0), occupancy (F10.0 in
// columns 53-62), label (A10 from column 63) and element. False when a
// number field cannot be read.
bool read_atom(const std::string& LINE) {
    float xyz[3], occ;
    if (!read_f10(LINE, 23, 3, xyz) || !read_f10(LINE, 53, 1, &occ)) return false;
    NATOM = NATOM + 1;
    const int32_t n = NATOM;
    for (int k = 1; k <= 3; ++k) ATOM_XYZ(n, k, 1) = xyz[k - 1];
    ATOM_OCC(n, 1) = occ;
    ATOM_NAME(n).assign(LINE.substr(62, 10));
    ATOM_TYPE(n) = atom_type(LINE);
    return true;
}

// The space-group record (12X,20A1) into the working symmetry tables. A
// symbol the interpreter cannot read loads P 1, so that no symmetry of an
// earlier section is taken for this one.
void load_symbol(const std::string& LINE) {
    const std::string symbol = LINE.substr(12, 20);
    int32_t serr = CHECK_SYMBOL(symbol);
    if (serr == 0) {
        Text20 copy;
        copy.assign(symbol);
        SYMMETRY_FROM_SYMBOL(copy, serr, true);
    }
    if (serr != 0) {
        INIT_SYMMETRY();
        WARN_UNSUPPORTED_SYMBOL(symbol, "This phase is stored with the symmetry P 1.");
    }
}

// A title record: the block name from column START (0-based) and its
// temperature.
void read_title(const std::string& LINE, std::size_t start, bool hnam) {
    const std::string text = LINE.substr(start);
    CURRENT_DATA_BLOCK.assign(text);
    float t = 0.0f;
    if (hnam) {
        EXTRACT_TEMP_EXP_HNAM(text, t);
        if (t > 0.0f) CONDITIONS(1, 1) = t;
    } else {
        EXTRACT_TEMP_EXP(text, t);
        CONDITIONS(1, 1) = t;
    }
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

float number_of(const std::string& s, std::size_t b, std::size_t e) {
    return std::strtof(s.substr(b, e - b + 1).c_str(), nullptr);
}

// The sections of the file into the store; IERR as READ_EXP_FOR_QUILLMARKER.
void import_sections(int32_t iphase, int32_t& IERR) {
    for (;;) {
        READ_ONEPHASE_EXP(iphase, IERR);
        if (IERR == EXP_ERR_ATOMS) {
            WARNING("IERR = " + fmt::I(IERR, 2) + " ARRAY BOUNDS EXCEEDED");
            return;
        }
        if (IERR == EXP_ERR_READ) return;
        if (NATOM > 0) {
            // A last section without its ZZZZZZ record is stored like the
            // others, and the user is told.
            if (IERR == 2)
                WARNING("THE FILE ENDS WITHIN THE SECTION OF " + block_words() +
                        ", WITHOUT ITS ZZZZZZ RECORD: THE SECTION IS READ AS IT STANDS");
            float cell[6];
            const bool given[6] = {g_lengths_given, g_lengths_given, g_lengths_given,
                                   g_angles_given,  g_angles_given,  g_angles_given};
            for (int k = 0; k < 6; ++k) cell[k] = UNITCELL(k + 1, 1);
            const std::string fault = CELL_FAULT(cell, given);
            if (!fault.empty()) {
                WARNING(block_words() + " NOT STORED: " + fault);
                if (IERR == 2) return;
                continue;
            }
            if (NBLOCK >= MAXBLOCK) {
                IERR = 15;
                WARNING("MORE THAN " + fmt::I(MAXBLOCK, 3) + " PHASE BLOCKS. TRUNCATED TO " + fmt::I(MAXBLOCK, 3));
                return;
            }
            NBLOCK = NBLOCK + 1;
            store_block(NBLOCK, CURRENT_DATA_BLOCK.str());
        }
        if (IERR == 2) return;
    }
}

}  // namespace

bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The number standing before the unit letter at column P of S (blanks,
// points and the letters O and o passed over): true with its value, whole
// with its decimals. A letter that a word goes on from (the K of "Ka", the C
// of "Corundum") is no unit, and a single digit against a letter before it
// counts atoms of a formula (the 3 of "Fe3C"), not degrees.
bool number_before_unit(const std::string& s, std::size_t p, float& value) {
    if (p + 1 < s.size() && is_letter(s[p + 1])) return false;
    std::size_t q = p;
    while (q > 0 && (s[q - 1] == ' ' || s[q - 1] == 'O' || s[q - 1] == 'o' || s[q - 1] == '.')) --q;
    if (q == 0 || !is_digit(s[q - 1])) return false;
    const std::size_t e = q - 1;
    std::size_t b = e;
    while (b > 0 && is_digit(s[b - 1])) --b;
    // Digits behind a point with digits before it: the whole number.
    if (b >= 2 && s[b - 1] == '.' && is_digit(s[b - 2])) {
        b -= 1;
        while (b > 0 && is_digit(s[b - 1])) --b;
    }
    if (b == e && b > 0 && is_letter(s[b - 1])) return false;
    value = number_of(s, b, e);
    return true;
}

void EXTRACT_TEMP_EXP(std::string_view INSTRING, float& TEMP) {
    TEMP = 0.0f;
    std::string s(INSTRING.substr(0, EXP_RECORD));
    s.resize(EXP_RECORD, ' ');
    // The first K with a number before it, else the first such C.
    for (char unit : {'K', 'C'})
        for (std::size_t p = s.find(unit); p != std::string::npos; p = s.find(unit, p + 1))
            if (number_before_unit(s, p, TEMP)) return;
}

void EXTRACT_TEMP_EXP_HNAM(std::string_view INSTRING, float& TEMP) { EXTRACT_TEMP_EXP(INSTRING, TEMP); }

int32_t ask_exp_phase() {
    for (;;) {
        CONSOLE_PROMPT(" Input phase number required:");
        std::string line;
        do {
            line = read_keyboard_or_exit();
        } while (line.find_first_not_of(" \t") == std::string::npos);
        int n = 0;
        if (fmt::read_free_int(line, n) && n >= 1 && n <= 9) return n;
    }
}

void READ_ONEPHASE_EXP(int32_t IPHASE, int32_t& IERR) {
    IERR = 0;
    CLEAR_CIFATOMS();
    g_lengths_given = g_angles_given = false;
    g_phase = IPHASE;
    std::string key = "CRS";
    key += (IPHASE >= 0 && IPHASE <= 9) ? static_cast<char>('0' + IPHASE) : '*';
    std::FILE* F = channel_file(ICIFIN);
    std::string LINE;
    for (;;) {
        IERR = read_record(F, LINE);
        if (IERR != 0) return;
        if (LINE.substr(0, 10).find(key) == std::string::npos) {
            if (LINE.find("ZZZZZZ") != std::string::npos) return;
            std::size_t k = LINE.find("DESCR");
            if (k != std::string::npos) read_title(LINE, k + 5, false);
            k = LINE.find("HNAM");
            if (k != std::string::npos) read_title(LINE, k + 4, true);
            continue;
        }
        bool ok = true;
        if (LINE.find("ABC   ") != std::string::npos) {
            ok = read_cell_triple(LINE, 1, 1);
            g_lengths_given = true;
        } else if (LINE.find("ABCSIG") != std::string::npos) {
            ok = read_cell_triple(LINE, 1, 2);
        } else if (LINE.find("ANGLES") != std::string::npos) {
            ok = read_cell_triple(LINE, 4, 1);
            g_angles_given = true;
        } else if (LINE.find("ANGSIG") != std::string::npos) {
            ok = read_cell_triple(LINE, 4, 2);
        } else if (LINE.compare(6, 2, "AT") == 0) {
            if (LINE[11] == 'A') {
                const std::size_t end = LINE.find_last_not_of(' ');
                if (end == std::string::npos || end + 1 < LABEL_COLUMN) {
                    // A record cut before its label: no atom of it.
                    WARNING(block_words() + ": ATOM RECORD SHORTER THAN ITS FIELDS, NOT STORED AS AN ATOM: " +
                            LINE.substr(0, end + 1));
                    continue;
                }
                if (NATOM >= MAXATOM) {
                    IERR = EXP_ERR_ATOMS;
                    return;
                }
                ok = read_atom(LINE);
            }
        } else if (LINE.find("SG SYM") != std::string::npos) {
            load_symbol(LINE);
        }
        if (!ok) {
            IERR = EXP_ERR_READ;
            return;
        }
    }
}

void READ_EXP_FOR_QUILLMARKER(int32_t& IERR) {
    NBLOCK = 0;
    CURRENT_DATA_BLOCK.blank();
    for (int i = 1; i <= MAXBLOCK; ++i) {
        IPOINT(i) = i;
        IUSE(i) = 0;
    }
    // Nothing of an earlier import carries over: the first section starts
    // from P 1, and the blocks carry no space-group symbol text.
    INIT_SYMMETRY();
    SPGP_SYMBOL.blank();
    const int32_t iphase = ask_exp_phase();
    import_sections(iphase, IERR);
    if (IREF < 1 || IREF > NBLOCK) IREF = 1;
}

}  // namespace qm
