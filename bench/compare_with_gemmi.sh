#!/usr/bin/env bash
# Times READ CIF, CALC BONDS (window 0.01-3.0 A, and 1.8-2.2 A) and CALC POLY
# of this program on a generated series of P -1 blocks (default 500 blocks of
# 200 atoms), and SYMM APPLY with its listing against LIST COORDS ALL of the
# expanded store on a series of half as many atoms per block (the expanded
# store read from the same series written expanded), next to the same
# reading and bond search done with gemmi: a compiled peer (gemmi_peer.cpp,
# on Debian's gemmi-dev, tao-pegtl-dev and libstb-dev) with the same window,
# the same 14 nearest distinct bonds and the same angles (once as they are
# computed, once also kept in memory as CALC BONDS keeps them), and gemmi's
# Python module (python3-gemmi) as a second row. Prints CPU times (user +
# system) as medians of the runs with their lowest and highest, the ratios,
# the peak resident memory of each run, and the bond counts of both sides.
#
# Usage: bench/compare_with_gemmi.sh [PROGRAM [WORKDIR [BLOCKS [ATOMS [RUNS]]]]]
#   PROGRAM  defaults to build-bench/quillmarker (cmake --preset bench && cmake --build --preset bench)
#   WORKDIR  where the series and the runs' files go (default: a new temporary folder)
#   RUNS     rounds of runs (default 5)
# The compiled peer is built next to PROGRAM. When gemmi's headers are missing
# they are installed with apt-get if this runs as root; otherwise, or when that
# fails, the compiled peer is left out with a message. Without python3-gemmi
# the Python rows are left out with a message.
set -eu
here=$(dirname "$(realpath "$0")")
prog=$(realpath "${1:-$here/../build-bench/quillmarker}")
work=${2:-$(mktemp -d)}
blocks=${3:-500}
atoms=${4:-200}
runs=${5:-5}
[ -x /usr/bin/time ] || { echo "needs GNU time (/usr/bin/time, Debian's package time)"; exit 1; }
[ -x "$prog" ] || { echo "no program at $prog: build it first (see the README)"; exit 1; }

have_headers() { [ -f /usr/include/gemmi/neighbor.hpp ] && [ -f /usr/include/tao/pegtl.hpp ]; }
if ! have_headers && [ "$(id -u)" = 0 ] && command -v apt-get > /dev/null; then
    echo "installing gemmi-dev, tao-pegtl-dev and libstb-dev for the compiled peer"
    DEBIAN_FRONTEND=noninteractive apt-get install -y -q gemmi-dev tao-pegtl-dev libstb-dev > /dev/null || true
fi
peer=-
if have_headers; then
    peer=$(dirname "$prog")/gemmi_peer
    if [ ! -x "$peer" ] || [ "$here/gemmi_peer.cpp" -nt "$peer" ]; then
        echo "building the compiled gemmi peer ($peer)"
        # The program's Release flags; -Wno-cpp quiets gemmi's note on the
        # system's stb_sprintf.
        ${CXX:-g++} -std=c++17 -O3 -DNDEBUG -Wall -Wextra -Wno-cpp -o "$peer" "$here/gemmi_peer.cpp" \
            || { echo "the compiled gemmi peer did not build: it is left out"; peer=-; }
    fi
else
    echo "gemmi's C++ headers are missing (Debian's gemmi-dev, tao-pegtl-dev, libstb-dev): the compiled peer is left out"
fi

mkdir -p "$work"
cd "$work"
symm_atoms=$((atoms / 2))
[ -f series.cif ] || python3 "$here/gen_pminus1_series.py" series.cif "$blocks" "$atoms"
[ -f symm.cif ] || python3 "$here/gen_pminus1_series.py" symm.cif "$blocks" "$symm_atoms"
[ -f symm_p1.cif ] || python3 "$here/gen_pminus1_series.py" --expanded symm_p1.cif "$blocks" "$symm_atoms"
echo "series: $blocks blocks of $atoms atoms, P -1 ($work/series.cif); SYMM APPLY on $blocks blocks of $symm_atoms atoms ($work/symm.cif),"
echo "LIST COORDS ALL on the same as SYMM APPLY leaves it ($work/symm_p1.cif)"
echo "each command's time is its run less the same run without it (READ CIF: less the start and EXIT)"
exec /usr/bin/python3 "$here/cpu_rounds.py" "$prog" "$peer" "$here" "$runs" 0.01 3.0 1.8 2.2 series symm symm_p1
