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
# Each program time is the best of five runs; the console output of the
# reports goes to /dev/null, the user log is written as usual. READ CIF is the
# READ-only run less a run that only starts and exits; the CALC BONDS and
# CALC POLY times are those of the whole run less the READ-only run. gemmi's
# figures are the best of five as well.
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

# best_run NAME INPUT: sets SECS (best wall time of five, timed to the
# microsecond around the program) and RSS (peak kB, from GNU time).
best_run() {
    printf "$2" > "$1.in"
    SECS=""
    for _ in 1 2 3 4 5; do
        rm -f series.LOG
        t0=$EPOCHREALTIME
        /usr/bin/time -f "%M" -o "$1.time" "$prog" < "$1.in" > /dev/null
        t1=$EPOCHREALTIME
        read -r RSS < "$1.time"
        s=$(awk "BEGIN{printf \"%.4f\", $t1 - $t0}")
        if [ -z "$SECS" ] || awk "BEGIN{exit !($s < $SECS)}"; then SECS=$s; fi
    done
}
# The program's start and EXIT (the idle run) are not part of READ CIF: gemmi's
# figures leave out the interpreter's start as well.
best_run idle 'EXIT\n';                                           t_idle=$SECS; idle_rss=$RSS
best_run read 'READ CIF\nseries\nEXIT\n';                         t_read_all=$SECS; read_rss=$RSS
best_run bonds "READ CIF\nseries\nCALC BONDS\n$dmin,$dmax\nEXIT\n"; t_bonds_all=$SECS; bonds_rss=$RSS
best_run poly "READ CIF\nseries\nCALC POLY\n$dmin,$dmax\nEXIT\n";   t_poly_all=$SECS; poly_rss=$RSS
t_read=$(awk "BEGIN{printf \"%.3f\", $t_read_all - $t_idle}")
t_bonds=$(awk "BEGIN{printf \"%.3f\", $t_bonds_all - $t_read_all}")
t_poly=$(awk "BEGIN{printf \"%.3f\", $t_poly_all - $t_read_all}")

echo "series: $blocks blocks of $atoms atoms, P -1, window $dmin-$dmax A ($work/series.cif)"
printf '%-34s %8s s\n' "Quillmarker READ CIF" "$t_read"
printf '%-34s %8s s\n' "Quillmarker CALC BONDS" "$t_bonds"
printf '%-34s %8s s   (%.2f x CALC BONDS)\n' "Quillmarker CALC POLY" "$t_poly" \
    "$(awk "BEGIN{print $t_poly / ($t_bonds > 0 ? $t_bonds : 1)}")"
printf '%-34s %8s kB idle, %s kB after READ, %s kB after CALC BONDS, %s kB after CALC POLY\n' \
    "peak resident memory" "$idle_rss" "$read_rss" "$bonds_rss" "$poly_rss"

if out=$(/usr/bin/python3 "$here/gemmi_reference.py" series.cif "$dmin" "$dmax" 5 2>&1); then
    g_read=$(echo "$out" | awk '$1 == "read" {print $2}')
    g_bonds=$(echo "$out" | awk '$1 == "bonds" {print $2}')
    g_n=$(echo "$out" | awk '$1 == "bonds" {print $3}')
    printf '%-34s %8s s   ratio %.2f\n' "gemmi parse + small structures" "$g_read" "$(awk "BEGIN{print $t_read / $g_read}")"
    printf '%-34s %8s s   ratio %.2f   (%s neighbours)\n' "gemmi NeighborSearch, every site" "$g_bonds" \
        "$(awk "BEGIN{print $t_bonds / $g_bonds}")" "$g_n"
else
    echo "$out"
fi
