// The feldspar ring measurement, in single precision, in the block's metric.
#include "feldspar/tilt_measure.hpp"

#include <cmath>
#include <limits>

#include "geometry/atom_lookup.hpp"
#include "geometry/metric.hpp"

namespace qm {

namespace {
FArray<float, 3, 12> make_ref2() {
    FArray<float, 3, 12> r;
    const float v[12][3] = {{0.50f, 0.65f, 0.00f}, {0.51f, 0.80f, 0.27f}, {0.50f, 0.65f, 1.00f},
                            {0.48f, 0.81f, 0.77f}, {0.09f, 0.50f, 0.28f}, {0.02f, 0.69f, 0.23f},
                            {0.90f, 0.50f, 0.72f}, {0.99f, 0.69f, 0.73f}, {0.31f, 0.61f, 0.19f},
                            {0.70f, 0.61f, 0.39f}, {0.68f, 0.65f, 0.74f}, {0.32f, 0.63f, 0.57f}};
    for (int n = 1; n <= 12; ++n)
        for (int k = 1; k <= 3; ++k) r(k, n) = v[n - 1][k - 1];
    return r;
}
FArray<float, 3, 4> make_shifts() {
    FArray<float, 3, 4> s;
    const float v[4][3] = {{0.0f, 0.0f, 0.5f}, {0.0f, 0.0f, 0.0f}, {0.5f, 0.5f, 0.0f}, {0.5f, 0.5f, 0.5f}};
    for (int n = 1; n <= 4; ++n)
        for (int k = 1; k <= 3; ++k) s(k, n) = v[n - 1][k - 1];
    return s;
}

// The positions that the measurement reads (2 and 4 are not).
constexpr int USED[10] = {1, 3, 5, 6, 7, 8, 9, 10, 11, 12};

// Two positions that find one atom image closer than this (A) share it.
constexpr float SAME_IMAGE = 1.0e-3f;

// Length (A) in block IB of the fractional vector a - b.
float distance(const float a[3], const float b[3], int32_t ib) {
    const float d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    return std::sqrt(SCALAR_METRIC(d, d, ib));
}

// d = a - b.
void diff(const float a[3], const float b[3], float d[3]) {
    for (int k = 0; k < 3; ++k) d[k] = a[k] - b[k];
}
// m = (a + b) / 2.
void mid(const float a[3], const float b[3], float m[3]) {
    for (int k = 0; k < 3; ++k) m[k] = (a[k] + b[k]) / 2.0f;
}
}  // namespace

const FArray<float, 3, 12> REF2 = make_ref2();
const FArray<float, 3, 4> SHIFTS = make_shifts();

const char* feldspar_position_name(int32_t N) {
    switch (N) {
        case 1: return "O(A1) OF T1o";
        case 3: return "O(A1) OF T1m";
        case 5: return "O(A2) OF T2o";
        case 6: return "O(C)m";
        case 7: return "O(A2) OF T2m";
        case 8: return "O(C)o";
        case 9: return "O(B)o";
        case 10: return "O(D)o";
        case 11: return "O(B)m";
        case 12: return "O(D)m";
        default: return "";
    }
}

bool ONE_FELDSPAR_TILT(const FArray<float, 3, 12>& REFXYZ, int32_t IB, float TILTS[NTILT_VALUES], RingFit* FIT) {
    // Fresh positions on every call: nothing found in an earlier block is
    // taken for this one.
    float p[13][3] = {};
    int32_t atom[13] = {};
    const ScopedImageIndex index(IB);
    for (int n : USED) {
        float sxyz[3] = {REFXYZ(1, n), REFXYZ(2, n), REFXYZ(3, n)};
        FIND_ATOM_ONEBLOCK("", sxyz, IB, atom[n], p[n]);
        if (atom[n] == 0) {
            for (int v = 0; v < NTILT_VALUES; ++v) TILTS[v] = std::numeric_limits<float>::quiet_NaN();
            return false;
        }
    }
    if (FIT) {
        *FIT = RingFit{};
        for (int i = 0; i < 10; ++i) {
            const int n = USED[i];
            const float sxyz[3] = {REFXYZ(1, n), REFXYZ(2, n), REFXYZ(3, n)};
            const float d = distance(p[n], sxyz, IB);
            if (FIT->far_position == 0 || d > FIT->far_distance) {
                FIT->far_position = n;
                FIT->far_distance = d;
            }
            // Two ring oxygens on one image leave an edge, a diagonal or a
            // ring angle without length.
            for (int j = 0; j < i && n >= 9 && FIT->same_first == 0; ++j) {
                const int m = USED[j];
                if (m >= 9 && atom[m] == atom[n] && distance(p[m], p[n], IB) < SAME_IMAGE) {
                    FIT->same_first = m;
                    FIT->same_second = n;
                }
            }
        }
    }
    float t[NTILT_VALUES + 1];  // t[1..14]
    float d1[3], d2[3], m1[3], m2[3], vn[3];

    // Ring normal: the vector product of the two ring diagonals.
    diff(p[9], p[11], d1);
    diff(p[12], p[10], d2);
    CROSS_PRODUCT_METRIC(d1, d2, vn, IB);

    // Tetrahedron tilts against the ring normal.
    mid(p[9], p[10], m1);
    diff(p[1], m1, d1);
    t[1] = 90.0f - ANGLE(d1, vn, IB);
    mid(p[11], p[12], m1);
    diff(p[3], m1, d1);
    t[2] = 90.0f - ANGLE(d1, vn, IB);
    t[3] = (t[1] + t[2]) * 0.5f;
    mid(p[5], p[6], m1);
    mid(p[9], p[12], m2);
    diff(m1, m2, d1);
    t[4] = ANGLE(d1, vn, IB) - 90.0f;
    mid(p[7], p[8], m1);
    mid(p[10], p[11], m2);
    diff(m1, m2, d1);
    t[5] = ANGLE(d1, vn, IB) - 90.0f;

    // Ring twist: the elevations of the edges Obo-Odo and Obm-Odm, summed.
    diff(p[9], p[10], d1);
    t[7] = 90.0f - ANGLE(d1, vn, IB);
    diff(p[11], p[12], d1);
    t[8] = 90.0f - ANGLE(d1, vn, IB);
    t[9] = t[7] + t[8];

    // Ring angles at 9, 10, 11, 12 between the two ring neighbours.
    for (int n = 9; n <= 12; ++n) {
        const int prev = n == 9 ? 12 : n - 1;
        const int next = n == 12 ? 9 : n + 1;
        diff(p[prev], p[n], d1);
        diff(p[next], p[n], d2);
        t[n + 1] = ANGLE(d1, d2, IB);
    }
    t[6] = (t[4] + t[5]) * 0.5f;

    // Ring distortion: the mean absolute deviation of the four ring angles,
    // negative when the angles at the two Od atoms exceed those at the Ob.
    const float m = (t[10] + t[11] + t[12] + t[13]) * 0.25f;
    t[14] = (std::fabs(t[10] - m) + std::fabs(t[11] - m) + std::fabs(t[12] - m) + std::fabs(t[13] - m)) * 0.25f;
    if (t[14] > 0.01f && t[11] + t[13] > t[10] + t[12]) t[14] = -t[14];
    for (int v = 1; v <= NTILT_VALUES; ++v) TILTS[v - 1] = t[v];
    return true;
}

bool ONE_FELDSPAR_TILT_PATCH(int32_t IB, const FArray<float, 3, 12>& REFXYZ, float* TILTS, int32_t N) {
    float v[NTILT_VALUES];
    const bool found = ONE_FELDSPAR_TILT(REFXYZ, IB, v);
    for (int32_t k = 0; k < N; ++k) TILTS[k] = 0.0f;
    // Slot n of the vector is TILTS[n - 1].
    TILTS[11 - 1] = v[0];
    TILTS[12 - 1] = v[1];
    TILTS[1 - 1] = v[2];
    TILTS[21 - 1] = v[3];
    TILTS[22 - 1] = v[4];
    TILTS[2 - 1] = v[5];
    TILTS[3 - 1] = v[8];
    TILTS[4 - 1] = v[13];
    return found;
}

}  // namespace qm
