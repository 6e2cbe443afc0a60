// SYMGEN: the Hermann-Mauguin symbol interpreter. The parse splits the symbol
// into the lattice letter and up to three fields, the crystal system picks one
// generator, and the common tail reduces every translation into [0, 1).
#include <cstdint>

#include "symmetry/symbol.hpp"

namespace qm {

// TS(n, i) is the translation component along axis i of generated operator n. Every call clears it
// and then fills it, and the caller reads it after SYMGEN returns, up to MLT operators.
FArray<float, MAXGEN, 3> TS;
// SS(n, i, j) is row i, column j of the integer rotation matrix of operator n. It is cleared on
// each call, so any entry that no generator sets reads zero.
FArray<int32_t, MAXGEN, 3, 3> SS;

namespace {

// Character codes of the lattice letters; the position is the lattice index.
constexpr int32_t IBRA[7] = {80, 65, 66, 67, 70, 73, 82};
// Crystal-system code returned for the internal system 1..6 (7th unused).
constexpr int32_t ISYS[7] = {7, 1, 2, 4, 6, 5, 3};
// Origin shift of the centred centric orthorhombic groups.
constexpr float SH[3] = {0.25f, 0.25f, 0.25f};

constexpr float HALF = 0.5f;
constexpr float QUARTER = 0.25f;
constexpr float THREEQ = 0.75f;

// Work values of one call.
struct Work {
    // The parse fills this with blanks first, so a position the symbol did not reach compares
    // equal to ' '.
    char spg[3][4];    // spg[f-1][k-1]: character k of field f
    int32_t nma[3];    // 1 when field f holds "m"
    int32_t e[3][3];   // rotation of the extra generator
    float te[3];       // its translation
    int32_t nf;        // field count
    int32_t acen;      // 1 acentric, 0 centric
    int32_t ib;        // lattice index 1..7
    int32_t system;    // internal crystal system 1..6
    int32_t mlt;       // operators generated
};

// Character k (1..4) of field f (1..3).
inline char ch(const Work& w, int f, int k) { return w.spg[f - 1][k - 1]; }
inline bool begins(const Work& w, int f, char c) { return w.spg[f - 1][0] == c; }
inline bool holds(const Work& w, int f, char c) {
    for (int k = 0; k < 4; ++k)
        if (w.spg[f - 1][k] == c) return true;
    return false;
}
// The axis after i, cyclic (3 is followed by 1), and the axis before i.
inline int next_axis(int i) { return i == 3 ? 1 : i + 1; }
inline int prev_axis(int i) { return i == 1 ? 3 : i - 1; }

inline void set_diag(int n, int d1, int d2, int d3) {
    SS(n, 1, 1) = d1;
    SS(n, 2, 2) = d2;
    SS(n, 3, 3) = d3;
}
// Two-fold rotation along axis i, or the reflection across the plane
// perpendicular to it, as operator n.
inline void set_twofold(int n, int i) {
    for (int a = 1; a <= 3; ++a) SS(n, a, a) = (a == i) ? 1 : -1;
}
inline void set_mirror(int n, int i) {
    for (int a = 1; a <= 3; ++a) SS(n, a, a) = (a == i) ? -1 : 1;
}
// Only the diagonal is read, so this is meaningful for the diagonal operators from set_twofold and
// set_mirror. The identity or a two-fold gives product +1, and a mirror has a single -1 and gives
// -1.
inline bool is_rotation(int n) { return SS(n, 1, 1) * SS(n, 2, 2) * SS(n, 3, 3) == 1; }

inline void set_rows(int n, int r11, int r12, int r13, int r21, int r22, int r23, int r31, int r32,
                     int r33) {
    SS(n, 1, 1) = r11; SS(n, 1, 2) = r12; SS(n, 1, 3) = r13;
    SS(n, 2, 1) = r21; SS(n, 2, 2) = r22; SS(n, 2, 3) = r23;
    SS(n, 3, 1) = r31; SS(n, 3, 2) = r32; SS(n, 3, 3) = r33;
}
inline void set_e(Work& w, int r11, int r12, int r13, int r21, int r22, int r23, int r31, int r32,
                  int r33) {
    w.e[0][0] = r11; w.e[0][1] = r12; w.e[0][2] = r13;
    w.e[1][0] = r21; w.e[1][1] = r22; w.e[1][2] = r23;
    w.e[2][0] = r31; w.e[2][1] = r32; w.e[2][2] = r33;
}

// ---- triclinic, monoclinic, orthorhombic -----------------------------------

void gen_triclinic(Work& w) {
    // A leading '-' (as in P -1) makes the group centric. The inversion is reported through ICET,
    // and the identity is the only operator stored.
    w.mlt = 1;
    if (begins(w, 1, '-')) w.acen = 0;
}

void gen_monoclinic(Work& w) {
    w.mlt = 2;
    // u ends as the last field not beginning with '1', taken as the unique axis. For example, "1
    // 2/c 1" gives u = 2.
    int u = 0;
    for (int f = 1; f <= 3; ++f)
        if (!begins(w, f, '1')) u = f;
    if (u == 0) {
        // No unique axis (P 1 1 1): read as the identity alone.
        w.mlt = 1;
        return;
    }
    if (begins(w, u, '2')) set_twofold(2, u);
    else set_mirror(2, u);
    for (int i = 1; i <= 3; ++i) {
        const int j = next_axis(i), k = next_axis(j);
        // A 2_1 screw in field i gives operator 2 half a cell along axis i. Glide letters found
        // anywhere in the field add their half translations to that same operator, and 'n' uses
        // the two axes other than i.
        if (begins(w, i, '2') && ch(w, i, 2) == '1') TS(2, i) = HALF;
        for (int p = 1; p <= 4; ++p) {
            switch (ch(w, i, p)) {
                case 'a': TS(2, 1) = HALF; break;
                case 'b': TS(2, 2) = HALF; break;
                case 'c': TS(2, 3) = HALF; break;
                case 'n': TS(2, j) = HALF; TS(2, k) = HALF; break;
                default: break;
            }
        }
    }
}

void gen_orthorhombic(Work& w) {
    w.mlt = 4;
    bool dmark = false;
    // When no field starts with '2', all three fields are planes. The group is then centric, and
    // its two-folds are stored instead, because each plane is the two-fold times the inversion
    // given by ICET.
    const bool any_two = begins(w, 1, '2') || begins(w, 2, '2') || begins(w, 3, '2');
    if (!any_two) {
        w.acen = 0;
        for (int i = 1; i <= 3; ++i) set_twofold(i + 1, i);
    } else {
        for (int i = 1; i <= 3; ++i) {
            if (begins(w, i, '2')) set_twofold(i + 1, i);
            else set_mirror(i + 1, i);
        }
    }
    for (int i = 1; i <= 3; ++i) {
        const int j = next_axis(i), k = next_axis(j);
        // A screw along i moves operator i+1 by half along i. Combined with "m then n" or "n then
        // m" in the other fields, the screw operator also gets half along the m axis. An 'n' alone
        // moves the other two operators along their own axes.
        if (begins(w, i, '2') && ch(w, i, 2) == '1') {
            TS(i + 1, i) = HALF;
            if (begins(w, j, 'm') && begins(w, k, 'n')) {
                TS(i + 1, j) = HALF;
            } else if (begins(w, k, 'm') && begins(w, j, 'n')) {
                TS(i + 1, k) = HALF;
            } else if (begins(w, j, 'n') || begins(w, k, 'n')) {
                TS(j + 1, j) = HALF;
                TS(k + 1, k) = HALF;
            }
        }
        for (int p = 1; p <= 4; ++p) {
            switch (ch(w, i, p)) {
                case 'a': TS(i + 1, 1) = HALF; break;
                case 'b': TS(i + 1, 2) = HALF; break;
                case 'c': TS(i + 1, 3) = HALF; break;
                case 'n': TS(i + 1, j) = HALF; TS(i + 1, k) = HALF; break;
                // A d glide sets quarters: on all three axes when acentric, on the two in-plane
                // axes when centric. dmark then skips every later adjustment.
                case 'd':
                    dmark = true;
                    if (w.acen == 1) {
                        TS(i + 1, 1) = QUARTER;
                        TS(i + 1, 2) = QUARTER;
                        TS(i + 1, 3) = QUARTER;
                    } else {
                        TS(i + 1, j) = QUARTER;
                        TS(i + 1, k) = QUARTER;
                    }
                    break;
                default: break;
            }
        }
    }
    if (dmark) return;
    if (w.acen == 0) {
        // Centric: the operators' own components along their axes.
        for (int i = 1; i <= 3; ++i) {
            const int j = next_axis(i), k = next_axis(j);
            // The two-fold along i takes the sum of the other two operators' components along i,
            // and a sum of exactly 1 becomes 0. For "P b a m": TS(2,2) = TS(3,1) = 0.5, so TS(2,1)
            // = 0.5, TS(3,2) = 0.5 and TS(4,3) = 0.
            float x = TS(j + 1, i) + TS(k + 1, i);
            if (x == 1.0f) x = 0.0f;
            TS(i + 1, i) = x;
        }
        // Lattices P (index 1) and F (index 5) get no origin shift.
        if (w.ib == 1 || w.ib == 5) return;
        // Origin shift of lattices A, B, C and I.
        int nm = 0;
        for (int f = 1; f <= 3; ++f) {
            if (holds(w, f, 'm')) {
                w.nma[f - 1] = 1;
                ++nm;
            }
        }
        float s[3] = {SH[0], SH[1], SH[2]};
        if (w.ib == 6 && nm == 2) {
            // s = SH
        } else if (nm == 0 || nm == 3 || w.ib == 6) {
            return;
        } else {
            if (w.ib < 2 || w.ib > 4) return;  // only A, B, C have a face to keep
            // A, B or C is matched to field 1, 2 or 3. If that field holds m there is no shift;
            // otherwise the shift along that axis is dropped. For C with no m in field 3, s
            // becomes (1/4, 1/4, 0).
            if (holds(w, w.ib - 1, 'm')) return;
            s[w.ib - 2] = 0.0f;
        }
        // Each operator gains (I - R)·s. For the two-fold along x (diag 1,-1,-1) and s =
        // (1/4,1/4,1/4), the gain is (0, 0.5, 0.5).
        for (int n = 1; n <= w.mlt; ++n) {
            for (int p = 1; p <= 3; ++p) {
                float add = 0.0f;
                for (int q = 1; q <= 3; ++q) {
                    const int d = (p == q ? 1 : 0) - SS(n, p, q);
                    add += static_cast<float>(d) * s[q - 1];
                }
                TS(n, p) += add;
            }
        }
        return;
    }
    // With three two-folds, x counts the screw halves along their own axes: 0 means no screws, 0.5
    // one, 1 two and 1.5 three. Each count takes its own branch.
    if (is_rotation(2) && is_rotation(3) && is_rotation(4)) {
        const float x = TS(2, 1) + TS(3, 2) + TS(4, 3);
        if (x == 0.0f) return;
        for (int i = 1; i <= 3; ++i) {
            const int j = next_axis(i), k = next_axis(j);
            if (x <= HALF) {
                if (TS(i + 1, i) != 0.0f) TS(prev_axis(i) + 1, i) = HALF;
            } else if (x > 1.0f) {
                TS(i + 1, j) = HALF;
            } else {
                if (TS(i + 1, i) == 0.0f) {
                    TS(j + 1, k) = HALF;
                    TS(k + 1, j) = HALF;
                }
            }
        }
        return;
    }
    // r ends as the last axis whose operator is a rotation, the two-fold of the
    // two-planes-and-an-axis arrangement.
    int r = 0;
    for (int i = 1; i <= 3; ++i)
        if (is_rotation(i + 1)) r = i;
    const bool mn = (begins(w, 1, 'm') && begins(w, 2, 'n')) ||
                    (begins(w, 2, 'm') && begins(w, 3, 'n')) ||
                    (begins(w, 3, 'm') && begins(w, 1, 'n'));
    for (int i = 1; i <= 3; ++i) {
        // This sums every operator's component along axis i. Sums of 0 or 1 are left as they are.
        // Any other sum, such as 0.5 from a single glide, is spread onto the operator of the
        // previous axis when mn holds, or else onto every operator except the rotation r.
        const float x = TS(2, i) + TS(3, i) + TS(4, i);
        if (x == 0.0f || x == 1.0f) continue;
        if (mn) {
            TS(prev_axis(i) + 1, i) = HALF;
        } else {
            for (int a = 1; a <= 3; ++a)
                if (a != r) TS(a + 1, i) = HALF;
        }
    }
}

// ---- tetragonal, trigonal and hexagonal, cubic -------------------------------

// Operators k+1..2k: the extra generator E, TE after operators 1..k.
void extend(Work& w, int k) {
    // Operator n+k = E after operator n: translation E·t(n) + TE, rotation E·R(n). The rotation is
    // accumulated with +=, so it relies on slots k+1..2k still holding the zeros from the clear.
    // Translations may leave [0, 1) until the common tail.
    for (int n = 1; n <= k; ++n) {
        for (int i = 1; i <= 3; ++i) {
            float t = w.te[i - 1];
            for (int j = 1; j <= 3; ++j) t += static_cast<float>(w.e[i - 1][j - 1]) * TS(n, j);
            TS(n + k, i) = t;
            for (int j = 1; j <= 3; ++j) {
                int32_t sum = 0;
                for (int c = 1; c <= 3; ++c) sum += SS(n, c, j) * w.e[i - 1][c - 1];
                SS(n + k, i, j) += sum;
            }
        }
    }
}

// Operator n = operator a after operator b: rotation SS(a)*SS(b),
// translation SS(a)*t(b) + t(a).
void compose(int n, int a, int b) {
    // Results go to temporaries first, so n may equal a or b.
    int32_t r[3][3];
    float t[3];
    for (int i = 1; i <= 3; ++i) {
        for (int j = 1; j <= 3; ++j) {
            int32_t s = 0;
            for (int c = 1; c <= 3; ++c) s += SS(a, i, c) * SS(b, c, j);
            r[i - 1][j - 1] = s;
        }
        float s = 0.0f;
        for (int c = 1; c <= 3; ++c) s += static_cast<float>(SS(a, i, c)) * TS(b, c);
        t[i - 1] = s + TS(a, i);
    }
    for (int i = 1; i <= 3; ++i) {
        for (int j = 1; j <= 3; ++j) SS(n, i, j) = r[i - 1][j - 1];
        TS(n, i) = t[i - 1];
    }
}

void gen_tetragonal(Work& w) {
    // Three fields give 8 operators, shorter symbols 4.
    w.mlt = (w.nf == 3) ? 8 : 4;
    // Operator 2 is the four-fold along c: (x, y, z) to (-y, x, z).
    set_rows(2, 0, -1, 0, 1, 0, 0, 0, 0, 1);
    const char c12 = ch(w, 1, 2), c13 = ch(w, 1, 3), c14 = ch(w, 1, 4);
    const char f2 = ch(w, 2, 1), f3 = ch(w, 3, 1);
    // For -4 the whole matrix is negated: (y, -x, -z).
    if (begins(w, 1, '-')) {
        for (int i = 1; i <= 3; ++i)
            for (int j = 1; j <= 3; ++j) SS(2, i, j) = -SS(2, i, j);
    } else {
        // The screw digit of 4_1, 4_3 or 4_2 sets the c translation to 1/4, 3/4 or 1/2.
        if (c12 == '1') TS(2, 3) = QUARTER;
        if (c12 == '3') TS(2, 3) = THREEQ;
        if (c12 == '2') TS(2, 3) = HALF;
        if (c13 == 'n' || (c14 == 'n' && w.nf == 3)) TS(2, 1) = HALF;
        if ((c14 == 'n' && w.nf == 1) || (c12 == '1' && w.ib == 6 && w.acen == 1)) TS(2, 2) = HALF;
        // Centric I 4_1 shifts operator 2 by 3/4, 1/4 in the short form and by 1/4, 3/4 with three
        // fields.
        if (c12 == '1' && w.ib == 6 && w.acen == 0) {
            if (w.nf == 1) {
                TS(2, 1) = THREEQ;
                TS(2, 2) = QUARTER;
            } else {
                TS(2, 1) = QUARTER;
                TS(2, 2) = THREEQ;
            }
        } else if (ch(w, 2, 2) == '1' || (c14 != 'n' && f2 == 'n' && f3 == 'm')) {
            TS(2, 1) = HALF;
            TS(2, 2) = HALF;
        }
    }
    // Operator 3: operator 2 applied twice.
    set_diag(3, -1, -1, 1);
    // Operator 3 = operator 2 twice, with translation R2·t2 + t2. For 4_1, t2 = (0, 0, 1/4) gives
    // (0, 0, 1/2). For -4, SS(2,3,3) = -1 cancels z.
    const float t2x = TS(2, 1), t2y = TS(2, 2), t2z = TS(2, 3);
    TS(3, 1) = static_cast<float>(SS(2, 1, 2)) * t2y + t2x;
    TS(3, 2) = static_cast<float>(SS(2, 2, 1)) * t2x + t2y;
    TS(3, 3) = static_cast<float>(SS(2, 3, 3)) * t2z + t2z;
    // Acentric I 4_1 has this z fixed at one half.
    if (w.ib == 6 && w.acen == 1 && c12 == '1') TS(3, 3) = HALF;
    // Operator 4 = operator 2 after operator 3, the fourth power being the identity.
    compose(4, 2, 3);
    // Short symbols stop with the four powers.
    if (w.nf != 3) return;

    const bool f2cn = (f2 == 'c' || f2 == 'n');
    const bool f2bn = (f2 == 'b' || f2 == 'n');
    if (w.acen == 0) {
        // Centric: E is the mirror across the plane perpendicular to a. A c or n in field 2 sets
        // its glide, and an n in field 1 adds half along a, which may reach 1 before the tail
        // reduces it.
        set_e(w, -1, 0, 0, 0, 1, 0, 0, 0, 1);
        if (f2cn) w.te[2] = HALF;
        if (f2bn) { w.te[0] = HALF; w.te[1] = HALF; }
        if (c13 == 'n' || c14 == 'n') w.te[0] += HALF;
    } else if (f2 == '2' && f3 == '2') {
        // For "4 2 2", E is the two-fold along [110]: (x, y, z) to (y, x, -z). With a
        // single-character field 2, not I, and a screw in field 1, the z translation is 3/4, 1/2
        // or 1/4 for 4_1, 4_2 or 4_3.
        set_e(w, 0, 1, 0, 1, 0, 0, 0, 0, -1);
        if (ch(w, 2, 2) == ' ' && w.ib != 6 && c12 != ' ') {
            if (c12 == '1') w.te[2] = THREEQ;
            else if (c12 == '2') w.te[2] = HALF;
            else if (c12 == '3') w.te[2] = QUARTER;
        }
    } else if (f2 == '2') {
        // Field 2 is a two-fold along a: c gives half on z, d gives a quarter on z and a half on
        // y, and a 2_1 gives half on x and y.
        set_e(w, 1, 0, 0, 0, -1, 0, 0, 0, -1);
        if (f3 == 'c') w.te[2] = HALF;
        if (f3 == 'd') { w.te[2] = QUARTER; w.te[1] = HALF; }
        if (ch(w, 2, 2) == '1') { w.te[0] = HALF; w.te[1] = HALF; }
    } else if (f3 == '2') {
        set_e(w, -1, 0, 0, 0, 1, 0, 0, 0, 1);
        if (f2cn) w.te[2] = HALF;
        if (f2bn) { w.te[0] = HALF; w.te[1] = HALF; }
    } else {
        // When neither field 2 nor field 3 is a two-fold, E is the mirror across the plane
        // perpendicular to b.
        set_e(w, 1, 0, 0, 0, -1, 0, 0, 0, 1);
        if (f2cn) w.te[2] = HALF;
        if (f2bn) { w.te[0] = HALF; w.te[1] = HALF; }
    }
    extend(w, 4);
}

void gen_hexagonal(Work& w) {
    w.mlt = 3;
    const char c12 = ch(w, 1, 2);
    const char f2 = ch(w, 2, 1), f3 = ch(w, 3, 1);
    // -3 is centric, and its three-fold is stored without the inversion.
    if (begins(w, 1, '-') && c12 == '3') w.acen = 0;
    if (begins(w, 1, '6')) {
        w.mlt = 6;
        // Operator 2 is the six-fold on hexagonal axes: (x, y, z) to (x-y, x, z).
        set_rows(2, 1, -1, 0, 1, 0, 0, 0, 0, 1);
        // The screw digit p of 6_p gives a c translation of p/6.
        switch (c12) {
            case '1': TS(2, 3) = 1.0f / 6.0f; break;
            case '2': TS(2, 3) = 1.0f / 3.0f; break;
            case '3': TS(2, 3) = HALF; break;
            case '4': TS(2, 3) = 2.0f / 3.0f; break;
            case '5': TS(2, 3) = 5.0f / 6.0f; break;
            default: break;
        }
        // Operators 3..6 are operator 2 after the previous one, with the translation pulled below
        // 1 as it accumulates. For 6_1 the c translations run 1/6, 2/6, ..., 5/6.
        for (int n = 3; n <= 6; ++n) {
            int32_t r[3][3];
            for (int i = 1; i <= 3; ++i)
                for (int j = 1; j <= 3; ++j) {
                    int32_t s = 0;
                    for (int c = 1; c <= 3; ++c) s += SS(2, i, c) * SS(n - 1, c, j);
                    r[i - 1][j - 1] = s;
                }
            for (int i = 1; i <= 3; ++i) {
                float t = TS(2, i);
                for (int j = 1; j <= 3; ++j) {
                    t += static_cast<float>(SS(2, i, j)) * TS(n - 1, j);
                    if (t > 1.0f) t -= 1.0f;
                }
                TS(n, i) = t;
            }
            for (int i = 1; i <= 3; ++i)
                for (int j = 1; j <= 3; ++j) SS(n, i, j) = r[i - 1][j - 1];
        }
        // Short six-fold symbols stop with six operators.
        if (w.nf == 1) return;
    } else {
        // Operator 2 is the three-fold (-y, x-y, z), with 1/3 on c for 3_1 and 2/3 for 3_2.
        set_rows(2, 0, -1, 0, 1, -1, 0, 0, 0, 1);
        if (c12 == '1') TS(2, 3) = 1.0f / 3.0f;
        if (c12 == '2') TS(2, 3) = 2.0f / 3.0f;
        set_rows(3, -1, 1, 0, -1, 0, 0, 0, 0, 1);
        // Operator 3 is the square, so its z is 2·t reduced once. For 3_2, 4/3 becomes 1/3.
        float z = 2.0f * TS(2, 3);
        if (z >= 1.0f) z -= 1.0f;
        TS(3, 3) = z;
        if (w.nf == 1 && c12 != '6') return;
        // For -6, operators 4..6 copy 1..3 with z negated, making six operators. A c glide in
        // field 2 or 3 then adds half on c to these mirrored copies.
        if (c12 == '6') {
            w.mlt = 6;
            for (int n = 4; n <= 6; ++n) {
                for (int i = 1; i <= 3; ++i)
                    for (int j = 1; j <= 3; ++j) SS(n, i, j) = SS(n - 3, i, j);
                SS(n, 3, 3) = -1;
            }
        }
        if (w.nf == 1) return;
        if (f2 == 'c' || f3 == 'c') {
            TS(4, 3) = HALF;
            TS(5, 3) = HALF;
            TS(6, 3) = HALF;
        }
    }
    // Extra generator.
    w.mlt = 2 * w.mlt;
    const float t2z = TS(2, 3);
    // For "3 1 2", E is (-y, -x, -z) with z = 2·t2z, reduced once if above 1. For 3_1 this gives
    // 2/3.
    if (f2 == '1' && f3 == '2') {
        set_e(w, 0, -1, 0, -1, 0, 0, 0, 0, -1);
        float z = 2.0f * t2z;
        if (z > 1.0f) z -= 1.0f;
        w.te[2] = z;
    } else if (f2 == '1') {
        // For "3 1 m" or "3 1 c", E is the plane (y, x, z), and c gives half on c.
        set_e(w, 0, 1, 0, 1, 0, 0, 0, 0, 1);
        if (f3 == 'c') w.te[2] = HALF;
    } else if (f2 == '2') {
        // A two-fold in field 2 gives E = (y, x, -z) with z = 2·t2z. For 6_1 2 2 this is 1/3, but
        // 3_1 and 3_2 take 0.
        set_e(w, 0, 1, 0, 1, 0, 0, 0, 0, -1);
        w.te[2] = 2.0f * t2z;
        if (begins(w, 1, '3') && (c12 == '1' || c12 == '2')) w.te[2] = 0.0f;
    } else {
        // Otherwise E is the plane (-y, -x, z), with half on c when field 2 is c.
        set_e(w, 0, -1, 0, -1, 0, 0, 0, 0, 1);
        if (f2 == 'c') w.te[2] = HALF;
    }
    // k is 3 for 3 and -3, matching the three operators built, and 6 for 6 and -6.
    const int k = (begins(w, 1, '3') || (begins(w, 1, '-') && c12 == '3')) ? 3 : 6;
    extend(w, k);
}

void gen_cubic(Work& w) {
    // Three fields give 24 operators, shorter symbols 12.
    w.mlt = (w.nf == 3) ? 24 : 12;
    const char f1 = ch(w, 1, 1), c12 = ch(w, 1, 2), f3 = ch(w, 3, 1);
    // Only a first field starting with 2, 4 or '-' stays acentric; the planes m, n, a and d make
    // the group centric.
    if (!(f1 == '2' || f1 == '4' || f1 == '-')) w.acen = 0;
    // Operators 2..4 are the two-folds along a, b and c. An n or d in field 1 gives each one half
    // or a quarter along the other two axes.
    for (int a = 1; a <= 3; ++a) {
        set_twofold(a + 1, a);
        const int b = next_axis(a), c = next_axis(b);
        if (f1 == 'n') { TS(a + 1, b) = HALF; TS(a + 1, c) = HALF; }
        if (f1 == 'd') { TS(a + 1, b) = QUARTER; TS(a + 1, c) = QUARTER; }
    }
    // A 2_1, 4_1 or 4_3 screw, an a glide outside F, or d in field 3 gives two-fold a half along
    // its own axis and along the next axis.
    if ((w.ib != 5 && f1 == 'a') || f3 == 'd' || c12 == '3' || c12 == '1') {
        for (int a = 1; a <= 3; ++a) {
            TS(a + 1, a) = HALF;
            TS(a + 1, next_axis(a)) = HALF;
        }
    }
    // Operators 5..8 and 9..12 are operators 1..4 after the three-fold along [111]: their rows are
    // taken cyclically, so operator 5 is (y, z, x) and operator 9 is (z, x, y). Translations are
    // permuted the same way.
    for (int n = 1; n <= 4; ++n) {
        for (int i = 1; i <= 3; ++i) {
            const int up = next_axis(i), down = prev_axis(i);
            for (int j = 1; j <= 3; ++j) {
                SS(n + 4, i, j) = SS(n, up, j);
                SS(n + 8, i, j) = SS(n, down, j);
            }
            TS(n + 4, i) = TS(n, up);
            TS(n + 8, i) = TS(n, down);
        }
    }
    // Short symbols stop at 12.
    if (w.mlt == 12) return;
    // E is (y, x, -z) for a two-fold in field 3, otherwise the plane (y, x, z). Its translation is
    // then chosen from field 3, the screw digit and the lattice.
    if (f3 == '2') set_e(w, 0, 1, 0, 1, 0, 0, 0, 0, -1);
    else set_e(w, 0, 1, 0, 1, 0, 0, 0, 0, 1);
    if (f3 == 'c') w.te[2] = HALF;
    for (int a = 0; a < 3; ++a) {
        if (f3 == 'n' || c12 == '2') w.te[a] = HALF;
        if (c12 == '3' || c12 == '1') w.te[a] = QUARTER;
        if (f3 == 'd') w.te[a] = THREEQ;
    }
    if (c12 == '1' && w.ib == 1) w.te[0] = THREEQ;
    if ((c12 == '1' && w.ib == 6) || (c12 == '3' && w.ib == 1)) {
        w.te[1] = THREEQ;
        w.te[2] = THREEQ;
    }
    // Operators 13..24 are E after operators 1..12.
    extend(w, 12);
}

}  // namespace

// This fills TS and SS for MLT operators and returns the system code, the centric flag (ICET 1
// when centric) and the character code of the lattice letter.
void SYMGEN(int32_t& ISYSTM, int32_t& ICET, int32_t& IBRAVL, int32_t& MLT, const Text20& SYMBOL) {
    Work w{};
    w.mlt = 1;
    w.acen = 1;
    // nf = -1 means the lattice letter has not been read yet.
    w.nf = -1;
    w.ib = 1;
    w.system = 1;
    // Generators only set nonzero entries, so every unset component must read zero.
    TS.clear();
    SS.clear();
    for (auto& f : w.spg)
        for (char& c : f) c = ' ';
    // Operator 1 is always the identity with zero translation.
    SS(1, 1, 1) = 1;
    SS(1, 2, 2) = 1;
    SS(1, 3, 3) = 1;
    IBRAVL = 0;

    // Parse: the lattice letter, then fields of non-blank runs. Characters
    // beyond three fields of four are not stored.
    bool inside = false;
    int count = 0;
    for (std::size_t pos = 1; pos <= Text20::length; ++pos) {
        const char c = SYMBOL(pos);
        // A blank closes the current field, so runs of blanks separate fields.
        if (c == ' ') {
            inside = false;
            count = 0;
            continue;
        }
        if (w.nf == -1) {
            for (int k = 0; k < 7; ++k)
                if (c == IBRA[k] || c == IBRA[k] + 32) w.ib = k + 1;
            w.nf = 0;
            // IBRAVL receives the character code of the first non-blank character, whatever letter
            // it is.
            IBRAVL = static_cast<unsigned char>(c);
            continue;
        }
        if (!inside) {
            ++w.nf;
            inside = true;
        }
        ++count;
        // Only four characters of each of three fields are stored. A '/' anywhere, even beyond
        // those, marks the group centric.
        if (w.nf <= 3 && count <= 4) w.spg[w.nf - 1][count - 1] = c;
        if (c == '/') w.acen = 0;
    }
    if (w.nf > 3) w.nf = 3;

    // Crystal system.
    bool decided = false;
    // A 3 in field 2 means cubic, as in "P m 3" or "F d -3 m".
    if (w.nf >= 2 && holds(w, 2, '3')) {
        w.system = 6;
        decided = true;
    }
    if (!decided) {
        // The first 3 or 6 in field 1 means the hexagonal family, and a 4 means tetragonal; for
        // "-4" the '-' is skipped.
        for (int k = 1; k <= 4 && !decided; ++k) {
            const char c = ch(w, 1, k);
            if (c == '3' || c == '6') {
                w.system = 5;
                decided = true;
            } else if (c == '4') {
                w.system = 4;
                decided = true;
            }
        }
    }
    if (!decided) {
        if (w.nf >= 2) {
            // With two or more fields, a '1' at the start of field 1 or 2 means monoclinic,
            // otherwise orthorhombic.
            w.system = (begins(w, 1, '1') || begins(w, 2, '1')) ? 2 : 3;
        } else if (begins(w, 1, '1') || begins(w, 1, '-')) {
            w.system = 1;
        } else {
            // Short monoclinic symbol: the full symbol with unique axis b.
            w.system = 2;
            for (int k = 0; k < 4; ++k) {
                w.spg[1][k] = w.spg[0][k];
                w.spg[0][k] = ' ';
            }
            w.spg[0][0] = '1';
            w.spg[2][0] = '1';
        }
    }

    switch (w.system) {
        case 1: gen_triclinic(w); break;
        case 2:
            gen_monoclinic(w);
            // A monoclinic symbol with no unique axis is reported as triclinic.
            if (w.mlt == 1) w.system = 1;
            break;
        case 3: gen_orthorhombic(w); break;
        case 4: gen_tetragonal(w); break;
        case 5: gen_hexagonal(w); break;
        default: gen_cubic(w); break;
    }

    // Common tail.
    for (int n = 1; n <= w.mlt; ++n) {
        for (int i = 1; i <= 3; ++i) {
            float t = TS(n, i);
            while (t >= 1.0f) t -= 1.0f;
            while (t < 0.0f) t += 1.0f;
            TS(n, i) = t;
        }
    }
    MLT = w.mlt;
    // The internal system is mapped through ISYS; for example, internal 3 gives 2.
    ISYSTM = ISYS[w.system - 1];
    ICET = (w.acen == 0) ? 1 : 0;
}

}  // namespace qm
