// The angle store of CALC BONDS (one pass, four pairs at a time) against its
// plain twin (passes over all pairs): the same angle records, bit for bit,
// on bond lists of every length from 0 to MAXBOND, with the cases where the
// filters decide: bonds of no length, two bonds pointing the same way (no
// angle), opposite bonds and bridges near 180 degrees (measured again in
// doubles), cosines just inside and outside the rounding allowance, partner
// numbers the record holds as halves and those it cannot (not small whole
// numbers), in a few cells.
#include "bonds/angle_store.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bonds_fixture.hpp"
#include "records/records.hpp"

using namespace bondtest;

namespace {

struct Lcg {
    uint64_t s;
    double next() {
        s = s * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<double>(s >> 11) / 9007199254740992.0;
    }
};

struct Bond {
    float partner, d, v[3];
};

// Bonds of atom I of block IB: fields 1, 2 and 4-6 (the esd 0).
void store_bonds(int IB, int I, const std::vector<Bond>& bonds) {
    qm::DBONDS.clear_slot(IB, I);
    for (std::size_t k = 0; k < bonds.size(); ++k) {
        const Bond& b = bonds[k];
        const float f[6] = {b.partner, b.d, 0.0f, b.v[0], b.v[1], b.v[2]};
        for (int c = 1; c <= 6; ++c) qm::DBONDS(IB, I, static_cast<int>(k) + 1, c) = f[c - 1];
    }
    qm::DNBONDS(IB, I) = static_cast<int32_t>(bonds.size());
}

// The angle records of atom I of block IB: the count, then every field of
// every entry.
std::vector<uint32_t> angle_records(int IB, int I) {
    std::vector<uint32_t> r{static_cast<uint32_t>(qm::DNANGLES(IB, I))};
    for (int j = 1; j <= qm::DNANGLES(IB, I); ++j)
        for (int f = 1; f <= 6; ++f) {
            const float v = qm::DANGLES(IB, I, j, f);
            uint32_t u;
            std::memcpy(&u, &v, sizeof u);
            r.push_back(u);
        }
    return r;
}

// A bond list of N bonds about one centre, with the length of each bond its
// length in the working cell (as the bond search stores it) and the cases
// chosen by KIND.
std::vector<Bond> bond_list(Lcg& g, int n, int kind, const qm::RealCellLength& length) {
    std::vector<Bond> b;
    for (int k = 0; k < n; ++k) {
        Bond x{static_cast<float>(1 + static_cast<int>(g.next() * 200)), 0.0f, {}};
        for (float& c : x.v) c = static_cast<float>(g.next() * 0.6 - 0.3);
        const double r = g.next();
        if (k > 0 && r < 0.12) {
            // Opposite to an earlier bond, or nearly so (a bridge near 180).
            const Bond& o = b[static_cast<std::size_t>(g.next() * k)];
            const float tilt = r < 0.06 ? 0.0f : static_cast<float>((g.next() - 0.5) * 4e-3);
            for (int c = 0; c < 3; ++c) x.v[c] = -o.v[c] + (c == 0 ? tilt : 0.0f);
        } else if (k > 0 && r < 0.2) {
            // The same way as an earlier bond, or nearly so.
            const Bond& o = b[static_cast<std::size_t>(g.next() * k)];
            const float f = 1.0f + static_cast<float>(g.next());
            const float tilt = r < 0.16 ? 0.0f : static_cast<float>((g.next() - 0.5) * 2e-3);
            for (int c = 0; c < 3; ++c) x.v[c] = o.v[c] * f + (c == 1 ? tilt : 0.0f);
        }
        x.d = length(x.v);
        if (kind == 1 && g.next() < 0.2) x.d = 0.0f;                                 // no length
        if (kind == 2 && g.next() < 0.3) x.d *= static_cast<float>(0.9 + 0.2 * g.next());  // length not the vector's
        if (kind == 3 && g.next() < 0.2) {
            // No small whole number, or just one (254) beside the first that is not (255).
            const float partners[] = {70000.0f, 2.5f, 255.0f, -0.0f, 254.0f};
            x.partner = partners[static_cast<int>(g.next() * 5)];
        }
        if (kind == 4 && g.next() < 0.2) x.d = -x.d;
        b.push_back(x);
    }
    return b;
}

TEST(AngleStore, OnePassAsThePlainPasses) {
    const float cells[][6] = {{5.0f, 6.0f, 7.0f, 90.0f, 90.0f, 90.0f},
                              {7.1f, 8.3f, 9.2f, 84.0f, 97.0f, 101.0f},
                              {4.9f, 4.9f, 5.4f, 90.0f, 90.0f, 120.0f}};
    Lcg g{4711};
    bool checked[3] = {false, false, false};  // the forms there
    for (const auto& cell : cells) {
        set_cell(1, cell[0], cell[1], cell[2], cell[3], cell[4], cell[5]);
        const qm::RealCellLength length;
        const qm::ExactForm form = qm::form_of(length);
        for (int t = 0; t < 600; ++t) {
            const int n = t % (qm::MAXBOND + 1);
            const int kind = (t / (qm::MAXBOND + 1)) % 5;
            store_bonds(1, 3, bond_list(g, n, kind, length));
            const std::string what = "cell " + std::to_string(cell[0]) + ", case " + std::to_string(t);
            // Angles of an earlier structure in the records, as CALC BONDS meets them.
            qm::WORKING_CELL_ANGLES_PLAIN(1, 3, length, form);
            const std::vector<uint32_t> want = angle_records(1, 3);
            qm::DANGLES.clear_slot(1, 3);
            qm::DNANGLES(1, 3) = 0;
            qm::WORKING_CELL_ANGLES(1, 3, length, form);
            ASSERT_EQ(angle_records(1, 3), want) << what;
            // Over the plain form's angles, and over longer lists.
            qm::WORKING_CELL_ANGLES(1, 3, length, form);
            ASSERT_EQ(angle_records(1, 3), want) << what << ", stored again";
            // Each form the processor may take (SSE2; AVX and AVX2 where
            // they are there).
            for (int which : {0, 1, 2}) {
                qm::DANGLES.clear_slot(1, 3);
                qm::DNANGLES(1, 3) = 0;
                const bool there = qm::WORKING_CELL_ANGLES_FORM(1, 3, length, form, which);
#if defined(__SSE2__)
                ASSERT_TRUE(there || which > 0) << "the SSE2 form is missing";
#endif
                checked[which] = checked[which] || there;
                if (there) {
                    ASSERT_EQ(angle_records(1, 3), want) << what << ", form " << which;
                }
            }
        }
    }
    if (!checked[1]) std::printf("the AVX form is not there: not checked\n");
    if (!checked[2]) std::printf("the AVX2 form is not there: not checked\n");
}

}  // namespace
