// Nearest symmetry image of any atom to a fractional position.
#include "geometry/atom_lookup.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "geometry/metric.hpp"
#include "records/records.hpp"
#include "geometry/symop_iterator.hpp"

namespace qm {

namespace {
int32_t atom_count(int32_t IB) {
    const int32_t n = DNATOM(IB);
    return n < 0 ? 0 : (n > MAXATOM ? MAXATOM : n);
}

// The operations of one block in the iterator's order and its metric, taken
// once for a whole search instead of once per atom and per image.
struct BlockOps {
    int32_t n = 0;
    SymOp op[MAXSYMOP * MAXLAT];
    float g[3][3];
};

void load_ops(int32_t IB, BlockOps& B) {
    B.n = 0;
    int32_t iend = 0;
    GETSYMOP(IB, 0, iend, B.op[0]);
    do {
        GETSYMOP(IB, 1, iend, B.op[B.n]);
        ++B.n;
    } while (iend == 0 && B.n < MAXSYMOP * MAXLAT);
    FArray<float, 3, 3> G;
    GET_METRIC(IB, G);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) B.g[i][j] = G(i + 1, j + 1);
}

// D.G.D summed in the order SCALAR_METRIC sums it, so that the same float comes out.
inline float metric_square(const float g[3][3], const float d[3]) {
    float t[3];
    for (int i = 0; i < 3; ++i) {
        float s = 0.0f;
        s = s + g[i][0] * d[0];
        s = s + g[i][1] * d[1];
        s = s + g[i][2] * d[2];
        t[i] = s;
    }
    return d[0] * t[0] + d[1] * t[1] + d[2] * t[2];
}

// Lowers DMIN to the distance of the nearest image of atom A of block IB to
// the reduced position R when one lies strictly nearer; returns true then,
// with POS that image (plus lattice shift, in the frame of R).
bool nearer_image(const float R[3], const BlockOps& B, int32_t IB, int32_t a, float& dmin, float POS[3]) {
    bool found = false;
    float xyzin[3], xyzout[3], dxyz[3];
    for (int i = 1; i <= 3; ++i) xyzin[i - 1] = DATOM_XYZ(IB, a, i, 1);
    for (int32_t k = 0; k < B.n; ++k) {
        SYM_XYZ(B.op[k], xyzin, xyzout);
        for (int l1 = -1; l1 <= 1; ++l1)
            for (int l2 = -1; l2 <= 1; ++l2)
                for (int l3 = -1; l3 <= 1; ++l3) {
                    const float lv[3] = {float(l1), float(l2), float(l3)};
                    for (int i = 0; i < 3; ++i) dxyz[i] = (xyzout[i] + lv[i]) - R[i];
                    const float d = std::sqrt(metric_square(B.g, dxyz));
                    if (d < dmin) {
                        dmin = d;
                        for (int i = 0; i < 3; ++i) POS[i] = xyzout[i] + lv[i];
                        found = true;
                    }
                }
    }
    return found;
}

// Searches block IB for the image nearest to the reduced position R (in
// [0,1) on every axis). Returns true when an image was taken; IATOM and
// POS (image plus lattice shift, in the frame of R) then hold it.
bool nearest_in_block(const float R[3], int32_t IB, int32_t& IATOM, float POS[3]) {
    float dmin = 1000.0f;
    bool found = false;
    const int32_t natom = atom_count(IB);
    if (natom == 0) return false;
    static BlockOps B;
    load_ops(IB, B);
    for (int32_t a = 1; a <= natom; ++a) {
        if (!nearer_image(R, B, IB, a, dmin, POS)) continue;
        IATOM = a;
        found = true;
    }
    return found;
}

// Whole-cell part of the search position (floor, so that the reduced
// position lies in [0,1) and the 27 shifts reach the nearest image) and the
// reduced position.
void split_search(const float SXYZ[3], float SHIFT[3], float R[3]) {
    for (int i = 0; i < 3; ++i) {
        SHIFT[i] = std::floor(SXYZ[i]);
        R[i] = SXYZ[i] - SHIFT[i];
    }
}
// ---- The image index of one block ---------------------------------------------
//
// Every image of every atom of the block (each operation as the iterator
// hands it out, reduced into the cell by SYM_XYZ), binned along each axis.
// A search takes the images, with the shifts -1..1, that lie within a radius
// on every axis, and measures them exactly as the plain search does; when
// the nearest found lies well inside the radius no image outside can match
// or beat it, else the radius is doubled, up to the whole set.

constexpr int MAXIMG = MAXATOM * (MAXSYMOP - 1) * MAXLAT;  // images of one block
constexpr int MAXBIN = 4096;                              // slots of one block
constexpr int POOLIMAGES = 1 << 22;  // images of all indexed blocks (untouched pages cost nothing)
constexpr int POOLSLOTS = 1 << 21;

struct ImageEntry {
    int32_t atom;        // atom of the block
    int32_t op;          // operation, in the iterator's order from 0
    float xyz[3];        // image reduced into the cell
};

// The index of one block: slots along each axis, and where its slot table
// and its images start in the pools.
struct BlockImages {
    bool valid = false;
    int n[3] = {1, 1, 1};    // slots per axis, plus one for a coordinate at 1
    double unit[3] = {};     // fractional reach per A of radius along each axis
    int32_t slot0 = 0;       // first of its (n+1)^3 + 1 slot starts in SLOTS
    int32_t entry0 = 0;      // first of its images in POOL
    int32_t nslotted = 0, nodd = 0;  // images in slots, then images outside [0, 1]
};
BlockImages INDEXED[MAXBLOCK + 1];
ImageEntry POOL[POOLIMAGES];
int32_t SLOTS[POOLSLOTS];
int32_t pool_used = 0, slots_used = 0;

int image_slot(float u, int n) {
    if (!(u >= 0.0f && u <= 1.0f)) return -1;
    const int k = static_cast<int>(std::floor(static_cast<double>(u) * n));
    return k > n ? -1 : k;
}

// Keeps, of the images E[0..N-1] in the iterator's order, the first of each
// position (the three coordinates bit for bit), in order; returns how many.
int32_t drop_repeated_images(ImageEntry* E, int32_t N) {
    static int32_t table[1 << 17];  // open addressing, at least twice MAXIMG
    static_assert((1 << 17) >= 2 * MAXIMG);
    uint32_t size = 64;
    while (size < 2u * static_cast<uint32_t>(N)) size *= 2;
    std::fill(table, table + size, -1);
    int32_t kept = 0;
    for (int32_t t = 0; t < N; ++t) {
        uint32_t b[3];
        std::memcpy(b, E[t].xyz, sizeof(b));
        uint32_t h = (b[0] * 0x9E3779B1u) ^ (b[1] * 0x85EBCA77u) ^ (b[2] * 0xC2B2AE3Du);
        h ^= h >> 15;
        bool repeated = false;
        for (uint32_t k = h & (size - 1);; k = (k + 1) & (size - 1)) {
            if (table[k] < 0) {
                table[k] = kept;
                break;
            }
            if (std::memcmp(E[table[k]].xyz, b, sizeof(b)) == 0) {
                repeated = true;
                break;
            }
        }
        if (!repeated) E[kept++] = E[t];
    }
    return kept;
}

int slot_index(const BlockImages& X, const int s[3]) { return (s[2] * (X.n[1] + 1) + s[1]) * (X.n[0] + 1) + s[0]; }

// The nearest image in indexed block IB to R: as nearest_in_block.
bool nearest_indexed(int32_t IB, const float R[3], int32_t& IATOM, float POS[3]) {
    const BlockImages& X = INDEXED[IB];
    const ImageEntry* entry = POOL + X.entry0;
    const int32_t* start = SLOTS + X.slot0;
    const int32_t nentry = X.nslotted + X.nodd;
    float g[3][3];           // the block's metric, fetched once
    {
        FArray<float, 3, 3> G;
        GET_METRIC(IB, G);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) g[i][j] = G(i + 1, j + 1);
    }
    // A; doubled until the nearest image lies within it. The first radius
    // takes in the nearest image of R's own slot, so that one pass mostly
    // settles the search (the answer does not depend on the first radius).
    double radius = 0.25;
    {
        int s[3];
        for (int i = 0; i < 3; ++i) s[i] = image_slot(R[i], X.n[i]);
        if (s[0] >= 0 && s[1] >= 0 && s[2] >= 0) {
            const int k = slot_index(X, s);
            float best = -1.0f;
            for (int32_t t = start[k]; t < start[k + 1]; ++t) {
                float dxyz[3];
                for (int i = 0; i < 3; ++i) dxyz[i] = entry[t].xyz[i] - R[i];
                const float d = std::sqrt(metric_square(g, dxyz));
                if (best < 0.0f || d < best) best = d;
            }
            const double guess = static_cast<double>(best) / (1.0 - 1.0e-4) * (1.0 + 1.0e-6) + 1.0e-6;
            if (best >= 0.0f && guess > radius && std::isfinite(guess)) radius = guess;
        }
    }
    for (;;) {
        float dmin = 1000.0f;
        uint64_t kmin = 0;
        bool found = false;
        bool whole = true;  // every image and shift looked at
        int pairs[3][48][2];  // at most (n + 1) slots times 3 shifts
        int np[3] = {0, 0, 0};
        double reach[3];
        for (int a = 0; a < 3; ++a) {
            reach[a] = radius * X.unit[a] * (1.0 + 1.0e-5) + 1.0e-6;
            if (reach[a] < 2.0) whole = false;
            const int n = X.n[a];
            const int elo = static_cast<int>(std::floor((R[a] - reach[a]) * n));
            const int ehi = static_cast<int>(std::floor((R[a] + reach[a]) * n));
            // The slots 0..n whose slot + shift * n lies in elo..ehi: a run.
            for (int sh = -1; sh <= 1; ++sh) {
                const int last = std::min(n, ehi - sh * n);
                for (int slot = std::max(0, elo - sh * n); slot <= last; ++slot) {
                    pairs[a][np[a]][0] = slot;
                    pairs[a][np[a]][1] = sh;
                    ++np[a];
                }
            }
        }
        auto measure = [&](const ImageEntry& e, int l1, int l2, int l3) {
            const float lv[3] = {float(l1), float(l2), float(l3)};
            float dxyz[3];
            for (int i = 0; i < 3; ++i) {
                dxyz[i] = (e.xyz[i] + lv[i]) - R[i];
                if (!whole && std::fabs(static_cast<double>(dxyz[i])) > reach[i]) return;
            }
            const float d = std::sqrt(metric_square(g, dxyz));
            const uint64_t key = ((static_cast<uint64_t>(e.atom) * MAXSYMOP * MAXLAT + static_cast<uint64_t>(e.op)) * 27u) +
                                 static_cast<uint64_t>((l1 + 1) * 9 + (l2 + 1) * 3 + (l3 + 1));
            if (d < dmin || (found && d == dmin && key < kmin)) {
                dmin = d;
                kmin = key;
                IATOM = e.atom;
                for (int i = 0; i < 3; ++i) POS[i] = e.xyz[i] + lv[i];
                found = true;
            }
        };
        auto every_shift = [&](const ImageEntry& e) {
            for (int l1 = -1; l1 <= 1; ++l1)
                for (int l2 = -1; l2 <= 1; ++l2)
                    for (int l3 = -1; l3 <= 1; ++l3) measure(e, l1, l2, l3);
        };
        if (whole) {
            for (int32_t t = 0; t < nentry; ++t) every_shift(entry[t]);
            return found;
        }
        // Along the first axis the slots of one shift are a run, whose
        // images lie together: one range of entries per row and shift (the
        // nearest image does not depend on the order they are measured in).
        int run_first[3], run_last[3];
        {
            const int n = X.n[0];
            const int elo = static_cast<int>(std::floor((R[0] - reach[0]) * n));
            const int ehi = static_cast<int>(std::floor((R[0] + reach[0]) * n));
            for (int sh = -1; sh <= 1; ++sh) {
                run_first[sh + 1] = std::max(0, elo - sh * n);
                run_last[sh + 1] = std::min(n, ehi - sh * n);
            }
        }
        for (int ic = 0; ic < np[2]; ++ic)
            for (int ib = 0; ib < np[1]; ++ib) {
                const int s[3] = {0, pairs[1][ib][0], pairs[2][ic][0]};
                const int row = slot_index(X, s);
                for (int sh = -1; sh <= 1; ++sh) {
                    if (run_first[sh + 1] > run_last[sh + 1]) continue;
                    const int32_t t1 = start[row + run_last[sh + 1] + 1];
                    for (int32_t t = start[row + run_first[sh + 1]]; t < t1; ++t)
                        measure(entry[t], sh, pairs[1][ib][1], pairs[2][ic][1]);
                }
            }
        for (int32_t t = X.nslotted; t < nentry; ++t) every_shift(entry[t]);
        // Every image left out lies farther than the radius.
        if (found && static_cast<double>(dmin) < radius * (1.0 - 1.0e-4)) return true;
        radius *= 2.0;
    }
}

// The nearest image of block IB, through its index when it has one.
bool nearest_image(const float R[3], int32_t IB, int32_t& IATOM, float POS[3]) {
    const bool indexed = IB >= 1 && IB <= MAXBLOCK && INDEXED[IB].valid && std::isfinite(R[0]) &&
                         std::isfinite(R[1]) && std::isfinite(R[2]);
    return indexed ? nearest_indexed(IB, R, IATOM, POS) : nearest_in_block(R, IB, IATOM, POS);
}

// Builds the index of block IB in the pools; false when they are full.
bool index_block(int32_t IB) {
    BlockImages& X = INDEXED[IB];
    X.valid = false;
    // Fractional reach per A along each axis: sqrt of the inverse metric's diagonal.
    FArray<float, 3, 3> Gf;
    GET_METRIC(IB, Gf);
    double G[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) G[i][j] = Gf(i + 1, j + 1);
    const double c00 = G[1][1] * G[2][2] - G[1][2] * G[2][1], c11 = G[0][0] * G[2][2] - G[0][2] * G[2][0],
                 c22 = G[0][0] * G[1][1] - G[0][1] * G[1][0];
    const double det = G[0][0] * c00 - G[0][1] * (G[1][0] * G[2][2] - G[1][2] * G[2][0]) +
                       G[0][2] * (G[1][0] * G[2][1] - G[1][1] * G[2][0]);
    const double cof[3] = {c00, c11, c22};
    if (!(det > 0.0) || !std::isfinite(det)) return false;
    for (int a = 0; a < 3; ++a) {
        if (!(cof[a] > 0.0)) return false;
        X.unit[a] = std::sqrt(cof[a] / det);
        // Slots of about 1 A.
        X.n[a] = std::clamp(static_cast<int>(std::floor(1.0 / X.unit[a])), 1, 15);
    }
    const int total = (X.n[0] + 1) * (X.n[1] + 1) * (X.n[2] + 1);
    if (slots_used + total + 1 > POOLSLOTS) return false;
    // The images in the iterator's order.
    const int32_t natom = atom_count(IB);
    static int32_t slot_of[MAXIMG];
    static ImageEntry all[MAXIMG];
    int32_t nimg = 0;
    int32_t* start = SLOTS + slots_used;
    std::fill(start, start + total + 1, 0);
    static BlockOps B;  // the operations in the iterator's order, taken once
    load_ops(IB, B);
    if (static_cast<int64_t>(natom) * B.n > MAXIMG) return false;
    for (int32_t a = 1; a <= natom; ++a) {
        float xyzin[3];
        for (int i = 1; i <= 3; ++i) xyzin[i - 1] = DATOM_XYZ(IB, a, i, 1);
        for (int32_t k = 0; k < B.n; ++k) {
            ImageEntry& e = all[nimg];
            e.atom = a;
            e.op = k;
            SYM_XYZ(B.op[k], xyzin, e.xyz);
            ++nimg;
        }
    }
    // An image at the very position (same bits) of an earlier one, of the
    // same atom or of a lower-numbered one, never wins: it measures the same
    // distances and comes later in the order that breaks ties. Atoms on
    // special positions give many such images; only the first is kept.
    nimg = drop_repeated_images(all, nimg);
    for (int32_t t = 0; t < nimg; ++t) {
        int s[3];
        bool inside = true;
        for (int i = 0; i < 3; ++i) {
            s[i] = image_slot(all[t].xyz[i], X.n[i]);
            inside = inside && s[i] >= 0;
        }
        slot_of[t] = inside ? slot_index(X, s) : -1;
        if (inside) ++start[slot_of[t] + 1];
    }
    if (pool_used + nimg > POOLIMAGES) return false;
    for (int k = 0; k < total; ++k) start[k + 1] += start[k];
    static int32_t fill[MAXBIN + 1];
    std::copy(start, start + total, fill);
    ImageEntry* entry = POOL + pool_used;
    X.nslotted = start[total];
    X.nodd = 0;
    for (int32_t t = 0; t < nimg; ++t) {
        if (slot_of[t] >= 0)
            entry[fill[slot_of[t]]++] = all[t];
        else
            entry[X.nslotted + X.nodd++] = all[t];
    }
    X.slot0 = slots_used;
    X.entry0 = pool_used;
    slots_used += total + 1;
    pool_used += nimg;
    X.valid = true;
    return true;
}

}  // namespace

void ATOM_IMAGE_INDEX(int32_t IB) {
    if (IB == 0) {
        for (BlockImages& b : INDEXED) b.valid = false;
        pool_used = slots_used = 0;
        return;
    }
    if (IB < 1 || IB > MAXBLOCK || INDEXED[IB].valid) return;
    index_block(IB);
}

ScopedStoreIndex::ScopedStoreIndex() {
    ATOM_IMAGE_INDEX(0);
    const int32_t nb = NBLOCK > MAXBLOCK ? MAXBLOCK : NBLOCK;
    for (int32_t b = 1; b <= nb; ++b) ATOM_IMAGE_INDEX(b);
}

void FIND_ATOM(std::string_view, const float SXYZ[3], FArray<int32_t, MAXBLOCK>& IFATOM,
               FArray<float, MAXBLOCK, 3>& FXYZ) {
    float shift[3], r[3];
    split_search(SXYZ, shift, r);
    const int32_t nb = NBLOCK > MAXBLOCK ? MAXBLOCK : NBLOCK;
    for (int32_t b = 1; b <= nb; ++b) {
        int32_t iatom = 0;
        float pos[3];
        if (!nearest_image(r, b, iatom, pos)) continue;
        IFATOM(b) = iatom;
        for (int i = 1; i <= 3; ++i) FXYZ(b, i) = pos[i - 1] + shift[i - 1];
    }
}

void FIND_ATOM_ONEBLOCK(std::string_view, const float SXYZ[3], int32_t IB, int32_t& IATOM,
                        float FXYZ[3]) {
    if (IB < 1 || IB > MAXBLOCK) return;
    float shift[3], r[3];
    split_search(SXYZ, shift, r);
    int32_t iatom = 0;
    float pos[3];
    if (!nearest_image(r, IB, iatom, pos)) return;
    IATOM = iatom;
    for (int i = 0; i < 3; ++i) FXYZ[i] = pos[i] + shift[i];
}

float IMAGE_DISTANCE(int32_t IB, int32_t IATOM, const float SXYZ[3]) {
    float dmin = 1000.0f;
    if (IB < 1 || IB > MAXBLOCK || IATOM < 1 || IATOM > atom_count(IB)) return dmin;
    float shift[3], r[3], pos[3];
    split_search(SXYZ, shift, r);
    static BlockOps B;
    load_ops(IB, B);
    nearer_image(r, B, IB, IATOM, dmin, pos);
    return dmin;
}

void GET_ATOMXYZ(int32_t IB, int32_t IATOM, float XYZ[3]) {
    for (int i = 0; i < 3; ++i) XYZ[i] = 0.0f;
    if (IB < 1 || IB > NBLOCK || IB > MAXBLOCK) return;
    if (IATOM < 1 || IATOM > atom_count(IB)) return;
    for (int i = 1; i <= 3; ++i) XYZ[i - 1] = DATOM_XYZ(IB, IATOM, i, 1);
}

}  // namespace qm
