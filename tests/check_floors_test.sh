#!/usr/bin/env bash
# The floor check on small trees: a clean one passes, and an include that runs
# up the floors fails in every form it can be written in.
# Usage: check_floors_test.sh CHECK_SCRIPT
set -u
check=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail=0

# A tree of three floors; bonds/planted.hpp receives one include per case.
make_tree() {
  rm -rf "$tmp/src"
  mkdir -p "$tmp/src/common" "$tmp/src/bonds" "$tmp/src/shell"
  echo '#pragma once' > "$tmp/src/common/farray.hpp"
  echo '#pragma once' > "$tmp/src/shell/main_loop.hpp"
  printf '#include "common/farray.hpp"\n#include <vector>\n#include <sys/stat.h>\n#include "planted.hpp"\n' \
    > "$tmp/src/bonds/bond_search.cpp"
  printf '#pragma once\n%s\n' "$1" > "$tmp/src/bonds/planted.hpp"
}

expect() {  # expect pass|fail INCLUDE_LINE
  make_tree "$2"
  if bash "$check" "$tmp/src" > "$tmp/out" 2>&1; then got=pass; else got=fail; fi
  if [ "$got" != "$1" ]; then
    echo "expected $1, got $got for: $2"; cat "$tmp/out"; fail=1
  fi
}

expect pass '#include "common/farray.hpp"'
expect pass '#include <common/farray.hpp>'
expect pass '#include "../common/farray.hpp"'
expect pass '#include "./bond_search.cpp"'
expect pass '#include <cmath>'
expect fail '#include "shell/main_loop.hpp"'
expect fail '#include <shell/main_loop.hpp>'
expect fail '#include "../shell/main_loop.hpp"'
expect fail '#include "./../shell/main_loop.hpp"'
expect fail '#include "common/../shell/main_loop.hpp"'
expect fail '  #  include   "shell/main_loop.hpp"'
expect fail '#include"shell/main_loop.hpp"'
expect fail '#include "../../src/shell/main_loop.hpp"'
expect fail '#include "../main.cpp"'
expect fail '#include "nofloor/thing.hpp"'

# A folder that stands on no floor.
make_tree '#include <cmath>'
mkdir -p "$tmp/src/extras"
if bash "$check" "$tmp/src" > /dev/null 2>&1; then echo "a folder without a floor passed"; fail=1; fi

[ "$fail" = 0 ] && echo "the floor check passes clean trees and fails every planted upward include"
exit $fail
