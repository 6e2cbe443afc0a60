#!/usr/bin/env bash
# Fails on any include that runs up the floors of src/: a file may include
# files of its own folder and of the folders below it, never of a folder above.
# The floors, from the bottom: common, records, console, then the computing
# folders in the order geometry, symmetry, bonds, reports, feldspar, ciflib,
# then commands, and shell on top (main.cpp stands above everything).
# Usage: check_floors.sh SRC_DIR
set -u
src=$1
floors=(common records console geometry symmetry bonds reports feldspar ciflib commands shell)
declare -A floor
for i in "${!floors[@]}"; do floor[${floors[$i]}]=$i; done
fail=0
for dir in "$src"/*/; do
  folder=$(basename "$dir")
  if [ -z "${floor[$folder]+x}" ]; then
    echo "src/$folder: a folder without a floor (add it to the floors of $0)"; fail=1; continue
  fi
  while IFS=: read -r file line text; do
    target=$(sed -E 's/.*#include[[:space:]]+"([a-z_]+)\/.*/\1/' <<< "$text")
    if [ -z "${floor[$target]+x}" ]; then
      echo "${file#"$src"/}:$line includes a folder without a floor: $text"; fail=1
    elif [ "${floor[$target]}" -gt "${floor[$folder]}" ]; then
      echo "${file#"$src"/}:$line: $folder includes $target, a folder above it: $text"; fail=1
    fi
  done < <(grep -HnE '^[[:space:]]*#include[[:space:]]+"[a-z_]+/' "$dir"* 2>/dev/null)
done
[ "$fail" = 0 ] && echo "every include of $src runs down the floors"
exit $fail
