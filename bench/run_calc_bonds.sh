#!/usr/bin/env bash
# Times CALC BONDS over a generated series of 500 P -1 blocks of 200 atoms
# with the window 0.01-3.0 A: one run that only reads the file, one that reads
# it and runs CALC BONDS (the bond report of all 200 atoms of block 1 goes to
# the console, sent to /dev/null, and to the user log). Prints wall time and
# peak resident memory of both runs (GNU time).
# Usage: bench/run_calc_bonds.sh PROGRAM [WORKDIR] [BLOCKS] [ATOMS]
set -eu
prog=$(realpath "$1")
work=${2:-$(mktemp -d)}
blocks=${3:-500}
atoms=${4:-200}
here=$(dirname "$(realpath "$0")")
mkdir -p "$work"
cd "$work"
[ -f series.cif ] || python3 "$here/gen_pminus1_series.py" series.cif "$blocks" "$atoms"
rm -f series.LOG
run() {  # run FILE LABEL INPUT
    printf "$3" > "$1.in"
    /usr/bin/time -v "$prog" < "$1.in" > /dev/null 2> "$1.time"
    printf '%-22s %s (m:ss), peak RSS %s kB\n' "$2" \
        "$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$1.time")" \
        "$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$1.time")"
}
run read "read only" 'READ CIF\nseries\nEXIT\n'
run calc "read and CALC BONDS" 'READ CIF\nseries\nCALC BONDS\n0.01,3.0\nEXIT\n'
echo "files in $work"
