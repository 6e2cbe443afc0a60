#!/usr/bin/env bash
# Fails on any include that runs up the floors of src/: a file may include
# files of its own folder and of the folders below it, never of a folder above.
# The floors, from the bottom: common, records, console, then the computing
# folders in the order geometry, symmetry, bonds, reports, feldspar, ciflib,
# then commands, and shell on top (main.cpp stands above everything).
# Every include form counts: quoted or in angle brackets, from src/ (the
# include path) or relative to the including file (`../commands/x.hpp`,
# `./x.hpp`); a quoted name without a folder is a file of the same folder. One
# awk pass reads every file.
# Usage: check_floors.sh SRC_DIR
set -u
src=${1%/}
floors="common records console geometry symmetry bonds reports feldspar ciflib commands shell"
fail=0
for dir in "$src"/*/; do
  folder=$(basename "$dir")
  case " $floors " in
    *" $folder "*) ;;
    *) echo "src/$folder: a folder without a floor (add it to the floors of $0)"; fail=1 ;;
  esac
done
files=$(find "$src" -mindepth 2 -type f \( -name '*.cpp' -o -name '*.hpp' -o -name '*.h' -o -name '*.inc' \) | sort)
if [ -n "$files" ]; then
  # shellcheck disable=SC2086
  awk -v src="$src" -v floors="$floors" '
    BEGIN {
      n = split(floors, f, " ")
      for (i = 1; i <= n; i++) floor[f[i]] = i
    }
    # The path of a file below src/, its "." and ".." parts resolved; "" when
    # it climbs out of src/.
    function normalise(path,    parts, k, i, out, depth) {
      k = split(path, parts, "/")
      depth = 0
      for (i = 1; i <= k; i++) {
        if (parts[i] == "" || parts[i] == ".") continue
        if (parts[i] == "..") { if (depth == 0) return ""; depth--; continue }
        out[++depth] = parts[i]
      }
      path = ""
      for (i = 1; i <= depth; i++) path = path (i > 1 ? "/" : "") out[i]
      return path
    }
    FNR == 1 {
      rel = substr(FILENAME, length(src) + 2)
      here = rel; sub(/\/[^\/]*$/, "", here)          # folder path of the file
      folder = here; sub(/\/.*/, "", folder)          # its floor folder
    }
    /^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]/ {
      text = $0
      sub(/^[[:space:]]*#[[:space:]]*include[[:space:]]*/, "", text)
      quoted = substr(text, 1, 1) == "\""
      name = substr(text, 2)
      sub(quoted ? /".*/ : />.*/, "", name)
      if (name ~ /^\.\.?\//) target = normalise(here "/" name)
      else if (name !~ /\//) { if (!quoted) next; target = here "/" name }
      else target = normalise(name)
      top = target; sub(/\/.*/, "", top)
      if (target == "" || target == top) {
        printf "%s:%d includes a file outside the folders of src: %s\n", rel, FNR, $0; bad = 1
      } else if (!(top in floor)) {
        if (quoted) { printf "%s:%d includes a folder without a floor: %s\n", rel, FNR, $0; bad = 1 }
      } else if (floor[top] > floor[folder]) {
        printf "%s:%d: %s includes %s, a folder above it: %s\n", rel, FNR, folder, top, $0; bad = 1
      }
    }
    END { exit bad }
  ' $files || fail=1
fi
[ "$fail" = 0 ] && echo "every include of $src runs down the floors"
exit $fail
