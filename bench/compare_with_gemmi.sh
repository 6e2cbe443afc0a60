#!/usr/bin/env bash
# Times READ CIF, CALC BONDS and CALC POLY of this program on a generated
# series of P -1 blocks (default 500 blocks of 200 atoms, window 0.01-3.0 A)
# next to the same reading and neighbour search done with gemmi (Debian's
# python3-gemmi; skipped with a message when it is missing), and prints the
# ratios and the program's peak resident memory.
#
# Usage: bench/compare_with_gemmi.sh [PROGRAM [WORKDIR [BLOCKS [ATOMS]]]]
#   PROGRAM  defaults to build-bench/quillmarker (cmake --preset bench && cmake --build --preset bench)
#   WORKDIR  where the series and the runs' files go (default: a new temporary folder)
# Each program time is the best of three runs; the console output of the
# reports goes to /dev/null, the user log is written as usual. The CALC BONDS
# and CALC POLY times are those of the whole run less the READ-only run.
set -eu
here=$(dirname "$(realpath "$0")")
prog=$(realpath "${1:-$here/../build-bench/quillmarker}")
work=${2:-$(mktemp -d)}
blocks=${3:-500}
atoms=${4:-200}
dmin=0.01
dmax=3.0
[ -x /usr/bin/time ] || { echo "needs GNU time (/usr/bin/time, Debian's package time)"; exit 1; }
[ -x "$prog" ] || { echo "no program at $prog: build it first (see the README)"; exit 1; }
mkdir -p "$work"
cd "$work"
[ -f series.cif ] || python3 "$here/gen_pminus1_series.py" series.cif "$blocks" "$atoms"

# best_run NAME INPUT: sets SECS (best wall time of three) and RSS (peak kB).
best_run() {
    printf "$2" > "$1.in"
    SECS=""
    for _ in 1 2 3; do
        rm -f series.LOG
        /usr/bin/time -f "%e %M" -o "$1.time" "$prog" < "$1.in" > /dev/null
        read -r s RSS < "$1.time"
        if [ -z "$SECS" ] || awk "BEGIN{exit !($s < $SECS)}"; then SECS=$s; fi
    done
}
best_run idle 'EXIT\n';                                           idle_rss=$RSS
best_run read 'READ CIF\nseries\nEXIT\n';                         t_read=$SECS; read_rss=$RSS
best_run bonds "READ CIF\nseries\nCALC BONDS\n$dmin,$dmax\nEXIT\n"; t_bonds_all=$SECS; bonds_rss=$RSS
best_run poly "READ CIF\nseries\nCALC POLY\n$dmin,$dmax\nEXIT\n";   t_poly_all=$SECS; poly_rss=$RSS
t_bonds=$(awk "BEGIN{printf \"%.2f\", $t_bonds_all - $t_read}")
t_poly=$(awk "BEGIN{printf \"%.2f\", $t_poly_all - $t_read}")

echo "series: $blocks blocks of $atoms atoms, P -1, window $dmin-$dmax A ($work/series.cif)"
printf '%-34s %8s s\n' "Quillmarker READ CIF" "$t_read"
printf '%-34s %8s s\n' "Quillmarker CALC BONDS" "$t_bonds"
printf '%-34s %8s s   (%.2f x CALC BONDS)\n' "Quillmarker CALC POLY" "$t_poly" \
    "$(awk "BEGIN{print $t_poly / ($t_bonds > 0 ? $t_bonds : 1)}")"
printf '%-34s %8s kB idle, %s kB after READ, %s kB after CALC BONDS, %s kB after CALC POLY\n' \
    "peak resident memory" "$idle_rss" "$read_rss" "$bonds_rss" "$poly_rss"

if out=$(/usr/bin/python3 "$here/gemmi_reference.py" series.cif "$dmin" "$dmax" 2>&1); then
    g_read=$(echo "$out" | awk '$1 == "read" {print $2}')
    g_bonds=$(echo "$out" | awk '$1 == "bonds" {print $2}')
    g_n=$(echo "$out" | awk '$1 == "bonds" {print $3}')
    printf '%-34s %8s s   ratio %.2f\n' "gemmi parse + small structures" "$g_read" "$(awk "BEGIN{print $t_read / $g_read}")"
    printf '%-34s %8s s   ratio %.2f   (%s neighbours)\n' "gemmi NeighborSearch, every site" "$g_bonds" \
        "$(awk "BEGIN{print $t_bonds / $g_bonds}")" "$g_n"
else
    echo "$out"
fi
