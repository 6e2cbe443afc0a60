// Store set-up shared by the report tests: a few P1 blocks filled by hand.
#pragma once
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "console/console.hpp"
#include "records/records.hpp"

namespace qm::test {

// Clears everything the reports read for blocks 1..nb (and sets NBLOCK = nb,
// identity display order, reference block 1, cubic 5 A cells, P1 symmetry).
inline void reset_store(int nb) {
    NBLOCK = nb;
    IREF = 1;
    for (int i = 1; i <= MAXBLOCK; ++i) IPOINT(i) = i;
    BONDMIN = 0.01f;
    BONDMAX = 2.0f;
    ESDANS.assign("N");
    LROOT = 0;
    for (int b = 1; b <= nb + 1 && b <= MAXBLOCK; ++b) {
        BLOCKNAME(b).blank();
        IUSE(b) = 1;
        for (int s = 1; s <= 5; ++s)
            for (int v = 1; v <= 2; ++v) DCONDITIONS(b, s, v) = 0.0f;
        for (int k = 1; k <= 3; ++k) {
            DCELL(b, k, 1) = 5.0f;
            DCELL(b, k + 3, 1) = 90.0f;
        }
        DNATOM(b) = 0;
        SYM_NOP(b) = 1;
        SYM_NLAT(b) = 1;
        SYM_NCENT(b) = 1;
        for (int r = 1; r <= 3; ++r) {
            for (int c = 1; c <= 3; ++c) SYMOPS(b, r, c, 1) = r == c ? 1.0f : 0.0f;
            SYMTRANS(b, r, 1) = 0.0f;
            SYMLAT(b, r, 1) = 0.0f;
        }
        for (int a = 1; a <= MAXATOM; ++a) {
            DATOM_NAME(b, a).blank();
            for (int k = 1; k <= 3; ++k) DATOM_XYZ(b, a, k, 1) = 0.0f;
            DATOM_BISO(b, a, 1) = 0.0f;
            DNBONDS(b, a) = 0;
            DNANGLES(b, a) = 0;
            for (int e = 1; e <= MAXBOND; ++e)
                for (int f = 1; f <= 6; ++f) DBONDS(b, a, e, f) = 0.0f;
            for (int e = 1; e <= MAXANGLE; ++e)
                for (int f = 1; f <= 6; ++f) DANGLES(b, a, e, f) = 0.0f;
            for (int f = 1; f <= 15; ++f) POLYHEDRON(b, a, f) = 0.0f;
        }
    }
}

// Block name, pressure and temperature of block b.
inline void set_block(int b, const char* name, float p, float t) {
    BLOCKNAME(b).assign(name);
    DCONDITIONS(b, 2, 1) = p;
    DCONDITIONS(b, 1, 1) = t;
}

// Appends an atom to block b; returns its number.
inline int add_atom(int b, const char* name, float x, float y, float z) {
    int a = ++DNATOM(b);
    DATOM_NAME(b, a).assign(name);
    DATOM_XYZ(b, a, 1, 1) = x;
    DATOM_XYZ(b, a, 2, 1) = y;
    DATOM_XYZ(b, a, 3, 1) = z;
    return a;
}

// Appends a bond (partner, length) to atom a of block b.
inline void add_bond(int b, int a, int partner, float d, float esd = 0.0f) {
    int k = ++DNBONDS(b, a);
    DBONDS(b, a, k, 1) = static_cast<float>(partner);
    DBONDS(b, a, k, 2) = d;
    DBONDS(b, a, k, 3) = esd;
}

// Appends an angle (outer atoms, angle, edge) to atom a of block b.
inline void add_angle(int b, int a, int o1, int o2, float theta, float edge = 0.0f) {
    int k = ++DNANGLES(b, a);
    DANGLES(b, a, k, 1) = static_cast<float>(o1);
    DANGLES(b, a, k, 2) = static_cast<float>(o2);
    DANGLES(b, a, k, 3) = theta;
    DANGLES(b, a, k, 5) = edge;
}

inline void set_poly(int b, int a, float mean, float qe, float av, float vol) {
    POLYHEDRON(b, a, 1) = mean;
    POLYHEDRON(b, a, 2) = qe;
    POLYHEDRON(b, a, 3) = av;
    POLYHEDRON(b, a, 4) = vol;
}

// The example series' bonds of atom 1 to atoms 2..5 (esds 0.0011 in block 1,
// 0.0012 in block 2) and its polyhedron parameters in blocks 1 and 2.
inline void add_example_bonds() {
    const float d1[] = {1.6081f, 1.6102f, 1.6081f, 1.6102f};
    const float d2[] = {1.6050f, 1.6079f, 1.6050f, 1.6079f};
    for (int k = 0; k < 4; ++k) {
        add_bond(1, 1, k + 2, d1[k], 0.0011f);
        add_bond(2, 1, k + 2, d2[k], 0.0012f);
    }
    set_poly(1, 1, 1.6092f, 1.0042f, 16.812f, 2.137f);
    set_poly(2, 1, 1.6065f, 1.0051f, 20.344f, 2.121f);
}

// Console records written while F runs.
template <typename Fn>
std::string console_of(Fn fn) {
    std::string out;
    capture_console(&out);
    fn();
    capture_console(nullptr);
    return out;
}

// Records written to channel 25 (a fresh file) while F runs.
template <typename Fn>
std::string file_of(Fn fn) {
    char name[] = "/tmp/qm_report_XXXXXX";
    int fd = mkstemp(name);
    if (fd >= 0) close(fd);
    channel_open(25, name, "w");
    fn();
    channel_close(25);
    std::ifstream in(name);
    std::stringstream ss;
    ss << in.rdbuf();
    std::remove(name);
    return ss.str();
}

// Joins lines with a line end after each.
inline std::string lines(const std::vector<std::string>& v) {
    std::string s;
    for (const auto& l : v) s += l + "\n";
    return s;
}

}  // namespace qm::test
