// Generator of a large CIF series for the import benchmark: BLOCKS data
// blocks of ATOMS atoms each, with cell and conditions (values with esds), an
// operator list, an atom-site loop, an anisotropic loop for the first atoms
// and a few listed bonds, as refinement programs write them.
#pragma once
#include <cstdio>
#include <string>

namespace qm::bench {

// Builds every block into one string in turn, numbering blocks from 1 to BLOCKS and atoms from 1
// to ATOMS; each value is derived from these numbers, so blocks differ slightly and the same
// arguments always give the same text.
inline std::string make_cif_series(int blocks, int atoms) {
    std::string out;
    // The reserve guesses about 58 bytes per atom row plus 1200 for the rest of each block: 500
    // blocks of 200 atoms reserve 500 × (200 × 58 + 1200) = 6,400,000 bytes.
    out.reserve(static_cast<std::size_t>(blocks) * (static_cast<std::size_t>(atoms) * 58 + 1200));
    char buf[1024];
    static const char* const elements[] = {"Si", "Al", "O", "Na", "Ca", "K"};
    for (int b = 1; b <= blocks; ++b) {
        // The offsets keep each %04d field at four digits: 1000 + b % 9000 runs 1000..9999, so
        // block 1 has a = 8.1001. Pressure grows as 1000 b, which is 500000 at block 500.
        std::snprintf(buf, sizeof buf,
                      "data_series_%04d\n_pd_phase_name 'series step %d'\n"
                      "_cell_length_a 8.%04d(3)\n_cell_length_b 12.%04d(4)\n_cell_length_c 7.%04d(2)\n"
                      "_cell_angle_alpha 94.2%02d(2)\n_cell_angle_beta 116.6%02d(3)\n_cell_angle_gamma 87.8%02d(2)\n"
                      "_cell_volume 664.%02d(5)\n_diffrn_ambient_temperature %d(1)\n_diffrn_ambient_pressure %d(50)\n"
                      "_symmetry_space_group_name_H-M 'C -1'\n",
                      b, b, 1000 + b % 9000, 7800 + b % 2000, 1500 + b % 8000, b % 100, b % 100, b % 100,
                      b % 100, 100 + b, 1000 * b);
        out += buf;
        out += "loop_\n_space_group_symop_id\n_space_group_symop_operation_xyz\n"
               "1 'x, y, z'\n2 'x+1/2, y+1/2, z'\n3 '-x, -y, -z'\n4 '-x+1/2, -y+1/2, -z'\n";
        out += "loop_\n_atom_site_label\n_atom_site_type_symbol\n_atom_site_fract_x\n_atom_site_fract_y\n"
               "_atom_site_fract_z\n_atom_site_U_iso_or_equiv\n_atom_site_occupancy\n";
        for (int a = 1; a <= atoms; ++a) {
            // Labels join element and atom number, so they stay unique: atom 1 is Al1, atom 6 is
            // Si6.
            const char* el = elements[a % 6];
            // Each coordinate is "0." followed by four digits, so it lies in [0, 1), with an esd
            // digit from 1 to 9. U_iso runs 0.0100..0.0899.
            std::snprintf(buf, sizeof buf, "%s%d %s 0.%04d(%d) 0.%04d(%d) 0.%04d(%d) 0.0%03d 1.0\n", el, a, el,
                          (a * 7919 + b) % 10000, 1 + a % 9, (a * 104729 + b) % 10000, 1 + b % 9,
                          (a * 1299709 + b) % 10000, 1 + (a + b) % 9, 100 + a % 800);
            out += buf;
        }
        out += "loop_\n_atom_site_aniso_label\n_atom_site_aniso_U_11\n_atom_site_aniso_U_22\n"
               "_atom_site_aniso_U_33\n_atom_site_aniso_U_12\n_atom_site_aniso_U_13\n_atom_site_aniso_U_23\n";
        for (int a = 1; a <= 10 && a <= atoms; ++a) {
            const char* el = elements[a % 6];
            std::snprintf(buf, sizeof buf, "%s%d 0.0123(4) 0.0145(5) 0.0167(6) -0.0010(3) 0.0020(3) 0.0001(2)\n", el,
                          a);
            out += buf;
        }
        out += "loop_\n_geom_bond_atom_site_label_1\n_geom_bond_atom_site_label_2\n_geom_bond_distance\n";
        // This gives the pairs (1,2), (3,4) … (11,12), six bonds when there are at least 12 atoms,
        // with distances 1.601, 1.603 … 1.611.
        for (int a = 1; a + 1 <= atoms && a <= 12; a += 2) {
            std::snprintf(buf, sizeof buf, "%s%d %s%d 1.6%02d(2)\n", elements[a % 6], a, elements[(a + 1) % 6], a + 1,
                          a);
            out += buf;
        }
    }
    return out;
}

}  // namespace qm::bench
