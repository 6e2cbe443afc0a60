// Unique atom labels within one stored block (see atom_labels.hpp).
#include "ciflib/atom_labels.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "common/fortran_format.hpp"
#include "common/ftext.hpp"
#include "console/console.hpp"
#include "records/records.hpp"

namespace qm {

namespace {

constexpr int LABEL = 10;  // characters of an atom label

// The labels of one block as 10 characters each, zero bytes read as blanks.
struct Labels {
    char text[MAXATOM + 1][LABEL];
    int32_t n;
};

bool same(const char* a, const char* b) { return std::memcmp(a, b, LABEL) == 0; }

// True when an atom of the block other than atom SKIP bears NAME.
bool taken(const Labels& L, int32_t skip, const char* name) {
    for (int32_t j = 1; j <= L.n; ++j)
        if (j != skip && same(L.text[j], name)) return true;
    return false;
}

// STEM with "_K" appended, cut on the right to fit 10 characters, blank-padded.
void numbered(const std::string& stem, int32_t k, char (&out)[LABEL]) {
    char digits[12];
    int nd = 0;
    for (uint32_t v = static_cast<uint32_t>(k < 0 ? 0 : k); nd == 0 || v > 0; v /= 10) digits[nd++] = char('0' + v % 10);
    const int suffix = nd + 1;
    const int keep = suffix < LABEL ? LABEL - suffix : 0;
    int p = 0;
    for (int c = 0; c < keep && c < static_cast<int>(stem.size()); ++c) out[p++] = stem[static_cast<std::size_t>(c)];
    if (p < LABEL) out[p++] = '_';
    while (nd > 0 && p < LABEL) out[p++] = digits[--nd];
    while (p < LABEL) out[p++] = ' ';
}

// A label read as two whole numbers (its first 8 and last 2 bytes).
struct LabelKey {
    uint64_t head;
    uint16_t tail;
};

// True when two of the labels KEY(1..N) are equal: one pass through a hash
// table whose slots are marked with the number of the pass (no clearing).
// Against sorting every block: READ CIF of bench/gen_pminus1_series.py's 500
// blocks of 200 atoms, UNIQUE_ATOM_LABELS takes 3.7 million instructions
// instead of 16.8 million; bench_cif_read's series, 3.8 million instead of
// 17.7 million (callgrind). tests/ciflib/atom_labels_test.cpp holds it
// against comparing every pair of atoms.
bool any_repeated(const LabelKey* key, int32_t n) {
    constexpr int BITS = 9;  // 512 slots, at least twice the atoms of a block
    static_assert((1 << BITS) >= 2 * MAXATOM, "a table at most half full");
    static uint32_t pass_of[1 << BITS];
    static int16_t atom_of[1 << BITS];
    static uint32_t pass = 0;
    if (++pass == 0) {
        std::memset(pass_of, 0, sizeof pass_of);
        pass = 1;
    }
    for (int32_t i = 1; i <= n; ++i) {
        uint64_t h = (key[i].head ^ (uint64_t{key[i].tail} << 48)) * 0x9E3779B97F4A7C15ull;
        for (uint32_t s = static_cast<uint32_t>(h >> (64 - BITS));; s = (s + 1) & ((1u << BITS) - 1)) {
            if (pass_of[s] != pass) {
                pass_of[s] = pass;
                atom_of[s] = static_cast<int16_t>(i);
                break;
            }
            const LabelKey& other = key[atom_of[s]];
            if (other.head == key[i].head && other.tail == key[i].tail) return true;
        }
    }
    return false;
}

std::string trimmed(const char* t) {
    std::size_t e = LABEL;
    while (e > 0 && t[e - 1] == ' ') --e;
    return std::string(t, e);
}

}  // namespace

int32_t UNIQUE_ATOM_LABELS(int32_t NB) {
    static Labels L;
    L.n = DNATOM(NB) < MAXATOM ? DNATOM(NB) : MAXATOM;
    for (int32_t i = 1; i <= L.n; ++i) {
        const char* raw = DATOM_NAME(NB, i).raw();
        for (int k = 0; k < LABEL; ++k) L.text[i][k] = text_char(raw[k]);
    }
    // The first atom of each label: atoms sorted by label, ties by number.
    // A new name never equals a label that another atom bears, so an atom
    // repeats only the first atom of its own original label.
    // Only equal labels need to stand together, so the order of the labels
    // themselves is that of their bytes read as two whole numbers.
    static LabelKey key[MAXATOM + 1];
    static_assert(LABEL == sizeof(uint64_t) + sizeof(uint16_t), "a label is read as 8 + 2 bytes");
    for (int32_t i = 1; i <= L.n; ++i) {
        std::memcpy(&key[i].head, L.text[i], 8);
        std::memcpy(&key[i].tail, L.text[i] + 8, 2);
    }
    // Labels all different (the usual case): nothing to rename.
    if (!any_repeated(key, L.n)) return 0;
    static int32_t order[MAXATOM];
    static int32_t first_of[MAXATOM + 1];
    for (int32_t i = 1; i <= L.n; ++i) order[i - 1] = i;
    std::sort(order, order + L.n, [](int32_t a, int32_t b) {
        if (key[a].head != key[b].head) return key[a].head < key[b].head;
        if (key[a].tail != key[b].tail) return key[a].tail < key[b].tail;
        return a < b;
    });
    for (int32_t k = 0; k < L.n; ++k)
        first_of[order[k]] = k > 0 && same(L.text[order[k - 1]], L.text[order[k]]) ? first_of[order[k - 1]] : order[k];
    // Per atom: the number to try next for the later atoms of its label.
    int32_t next[MAXATOM + 1];
    int32_t renamed = 0;
    std::string first_old, first_new;
    for (int32_t i = 1; i <= L.n; ++i) {
        next[i] = 2;
        // The first earlier atom whose label this one repeats.
        const int32_t owner = first_of[i] < i ? first_of[i] : 0;
        if (owner == 0) continue;
        const std::string stem = trimmed(L.text[i]);
        char name[LABEL];
        do {
            numbered(stem, next[owner]++, name);
        } while (taken(L, i, name));
        std::memcpy(L.text[i], name, LABEL);
        DATOM_NAME(NB, i).assign(std::string(name, LABEL));
        if (renamed++ == 0) {
            first_old = stem;
            first_new = trimmed(name);
        }
    }
    if (renamed > 0) {
        std::string block = BLOCKNAME(NB).trimmed();
        if (block.empty()) block = fmt::I(NB, 3);
        block = block.substr(block.find_first_not_of(' '));
        std::string count = fmt::I(renamed, 3);
        count = count.substr(count.find_first_not_of(' '));
        WARNING("DATA BLOCK " + block + ": " + count + " ATOMS SHARED A LABEL; RENAMED " + first_old + " TO " +
                first_new + (renamed > 1 ? " ..." : ""));
    }
    return renamed;
}

}  // namespace qm
