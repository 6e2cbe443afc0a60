// The work of READ CIF and CALC BONDS done with gemmi's C++ library (Debian's
// gemmi-dev), as the compiled peer of compare_with_gemmi.sh.
//
// Usage: gemmi_peer SERIES.cif DMIN DMAX [keep]
//
// read:  the whole file parsed and a small structure built from every block
//        (cell, sites, the space group's images).
// bonds: for every block a NeighborSearch; for every site the images of every
//        site within DMIN..DMAX (both ends included), coincident images
//        (within 0.001 A) dropped, the 14 nearest kept, and the angle at the
//        site between every pair of kept bonds from the two lengths and the
//        edge, with the cosine filters CALC BONDS applies. With "keep", the
//        bonds (partner, length, vector) and the angles (the two outer sites,
//        the angle, the edge) are also kept, as CALC BONDS keeps them for the
//        commands after it: each appended to one list, reserved for the most
//        there can be, so that memory is taken as entries are written.
//
// Prints, each phase timed in CPU seconds (user + system, getrusage):
//   read SECONDS BLOCKS SITES
//   bonds SECONDS NEIGHBOURS KEPT REPORTED ANGLES
//   maxrss KB
// NEIGHBOURS counts every image in the window, KEPT the bonds kept, REPORTED
// the kept bonds of the sites whose first-block site has a bond strictly
// inside the window (the rows of the program's block-one report, whose N
// column sums to the same figure when both find the same bonds), ANGLES the
// angles kept.
#include <gemmi/cif.hpp>
#include <gemmi/neighbor.hpp>
#include <gemmi/smcif.hpp>
#include <gemmi/unitcell.hpp>

#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

double cpu_seconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           1e-6 * double(u.ru_utime.tv_usec + u.ru_stime.tv_usec);
}

struct Bond {
    float d;
    float v[3];  // centre to image, Cartesian
    int partner;
};

constexpr int KEEP = 14;

// The entries the bond phase keeps with "keep", in CALC BONDS's sizes.
struct KeptBond {
    int partner;
    float d;
    float v[3];
};
struct KeptAngle {
    unsigned short a, b;
    float theta, edge;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4 && !(argc == 5 && std::string(argv[4]) == "keep")) {
        std::fprintf(stderr, "usage: gemmi_peer SERIES.cif DMIN DMAX [keep]\n");
        return 2;
    }
    const bool keep = argc == 5;
    const float dmin = std::strtof(argv[2], nullptr);
    const float dmax = std::strtof(argv[3], nullptr);

    double t0 = cpu_seconds();
    gemmi::cif::Document doc = gemmi::cif::read_file(argv[1]);
    std::vector<gemmi::SmallStructure> smalls;
    smalls.reserve(doc.blocks.size());
    for (const gemmi::cif::Block& block : doc.blocks)
        smalls.push_back(gemmi::make_small_structure_from_block(block));
    const double t_read = cpu_seconds() - t0;
    size_t nsites = 0;
    for (const auto& s : smalls) nsites += s.sites.size();

    t0 = cpu_seconds();
    long neighbours = 0, kept_total = 0, angles = 0;
    double angle_sum = 0.0;
    std::vector<std::vector<int>> kept_counts(smalls.size());
    std::vector<std::vector<char>> shown(smalls.size());
    std::vector<Bond> cand;
    Bond kept[KEEP];
    std::vector<KeptBond> kept_bonds;
    std::vector<KeptAngle> kept_angles;
    if (keep) {
        kept_bonds.reserve(nsites * KEEP);
        kept_angles.reserve(nsites * (KEEP * (KEEP - 1) / 2));
    }
    const float dmin2 = dmin * dmin, dmax2 = dmax * dmax;
    for (size_t b = 0; b < smalls.size(); ++b) {
        gemmi::SmallStructure& s = smalls[b];
        gemmi::NeighborSearch ns(s, dmax);
        ns.populate();
        kept_counts[b].assign(s.sites.size(), 0);
        shown[b].assign(s.sites.size(), 0);
        for (size_t i = 0; i < s.sites.size(); ++i) {
            // NeighborSearch::for_each's own loop over the neighbouring grid
            // cells, which also gives the centre's position in each cell for
            // the bond vector.
            cand.clear();
            const gemmi::Position centre = s.cell.orthogonalize(s.sites[i].fract);
            ns.for_each_cell(centre, [&](std::vector<gemmi::NeighborSearch::Mark>& marks,
                                         const gemmi::Fractional& fr) {
                const gemmi::Position p = ns.grid.unit_cell.orthogonalize(fr);
                for (const auto& m : marks) {
                    const float d2 = m.dist_sq_(p);
                    if (d2 < dmin2 || d2 > dmax2) continue;
                    cand.push_back({std::sqrt(d2),
                                    {m.x - float(p.x), m.y - float(p.y), m.z - float(p.z)},
                                    m.atom_idx});
                }
            });
            neighbours += long(cand.size());

            // Nearest first; an image within 0.001 A of a kept one is dropped.
            std::sort(cand.begin(), cand.end(),
                      [](const Bond& x, const Bond& y) { return x.d < y.d; });
            int n = 0;
            for (const Bond& c : cand) {
                if (n == KEEP) break;
                bool same = false;
                for (int k = n - 1; k >= 0 && !same && c.d - kept[k].d <= 0.001f; --k) {
                    const float dx = c.v[0] - kept[k].v[0], dy = c.v[1] - kept[k].v[1],
                                dz = c.v[2] - kept[k].v[2];
                    same = std::sqrt(dx * dx + dy * dy + dz * dz) < 0.001f;
                }
                if (!same) kept[n++] = c;
            }
            kept_total += n;
            kept_counts[b][i] = n;
            for (int k = 0; k < n; ++k)
                if (kept[k].d > dmin && kept[k].d < dmax) shown[b][i] = 1;
            if (keep)
                for (int k = 0; k < n; ++k)
                    kept_bonds.push_back({kept[k].partner, kept[k].d, {kept[k].v[0], kept[k].v[1], kept[k].v[2]}});

            // Angles between every pair of kept bonds.
            for (int k = 0; k < n - 1; ++k)
                for (int m = k + 1; m < n; ++m) {
                    const float d1 = kept[k].d, d2 = kept[m].d;
                    if (!(d1 > 0.0f && d2 > 0.0f)) continue;
                    const float ex = kept[k].v[0] - kept[m].v[0], ey = kept[k].v[1] - kept[m].v[1],
                                ez = kept[k].v[2] - kept[m].v[2];
                    const float e = std::sqrt(ex * ex + ey * ey + ez * ez);
                    float c = (d1 * d1 + d2 * d2 - e * e) / ((d1 + d1) * d2);
                    if (std::fabs(c) >= 1.001f) continue;
                    if (std::fabs(c) > 0.99999f) c = c >= 0.0f ? 1.0f : -1.0f;
                    const float theta = std::acos(c) * 45.0f / 0.7853982f;
                    if (!(theta > 0.0f)) continue;
                    ++angles;
                    angle_sum += theta;
                    if (keep)
                        kept_angles.push_back({static_cast<unsigned short>(kept[k].partner),
                                               static_cast<unsigned short>(kept[m].partner), theta, e});
                }
        }
    }
    // The program's block-one report: per site of the first block with a
    // shown bond, the bond counts of that site in every block.
    long reported = 0;
    if (!smalls.empty())
        for (size_t i = 0; i < smalls[0].sites.size(); ++i)
            if (shown[0][i])
                for (size_t b = 0; b < smalls.size(); ++b)
                    if (i < kept_counts[b].size()) reported += kept_counts[b][i];
    const double t_bonds = cpu_seconds() - t0;

    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    std::printf("read %.4f %zu %zu\n", t_read, smalls.size(), nsites);
    std::printf("bonds %.4f %ld %ld %ld %ld\n", t_bonds, neighbours, kept_total, reported, angles);
    std::printf("maxrss %ld\n", u.ru_maxrss);
    std::fprintf(stderr, "angle sum %.6g, kept %zu bonds and %zu angles\n", angle_sum, kept_bonds.size(),
                 kept_angles.size());
    return 0;
}
