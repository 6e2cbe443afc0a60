#!/usr/bin/env bash
# The tool checks of setup.sh on a made-up machine: a PATH of stub tools
# (cmake of a chosen version, make, a C++ compiler that builds C++20 or not,
# apt-get and sudo that record what they are asked) and of the few real
# commands the script itself runs.
# Usage: bash tools/setup_test.sh tools/setup.sh
set -uo pipefail
setup=$(realpath "$1")
bash_bin=$(command -v bash)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

stub() {  # stub FOLDER NAME BODY
  printf '#!%s\n%s\n' "$bash_bin" "$3" > "$1/$2"
  chmod +x "$1/$2"
}

# A fresh machine: bin/ with the real commands setup.sh runs, cmake of
# version $1 (none when empty), make, and c++ that compiles when $2 is ok.
machine() {
  rm -rf "$work/bin" "$work/apt.log"
  mkdir -p "$work/bin"
  local c
  for c in bash id uname mktemp rm; do ln -s "$(command -v "$c")" "$work/bin/$c"; done
  [ -n "$1" ] && stub "$work/bin" cmake "echo 'cmake version $1'; echo; echo 'CMake suite maintained and supported by Kitware (kitware.com/cmake).'"
  stub "$work/bin" make "exit 0"
  if [ "$2" = ok ]; then stub "$work/bin" c++ 'exit 0'; else stub "$work/bin" c++ 'echo "unrecognized -std=c++20" >&2; exit 1'; fi
}

# apt-get and sudo on that machine: apt-get records its arguments and
# "installs" the tools of the packages it is given.
with_apt() {
  stub "$work/bin" sudo 'exec "$@"'
  local chmod_bin
  chmod_bin=$(command -v chmod)
  stub "$work/bin" apt-get "echo \"\$*\" >> '$work/apt.log'
[ \"\$1\" = install ] || exit 0
for p in \"\$@\"; do
  case \$p in
    cmake) printf '#!$bash_bin\necho \"cmake version 3.25.1\"\n' > '$work/bin/cmake'; $chmod_bin +x '$work/bin/cmake' ;;
    make|python3|clang) n=\$p; [ \$p = clang ] && n=clang++
      printf '#!$bash_bin\nexit 0\n' > \"$work/bin/\$n\"; $chmod_bin +x \"$work/bin/\$n\" ;;
  esac
done"
}

run() {  # run MODE: runs setup.sh on the machine; sets rc, out, err
  out=$(cd "$work" && env -i PATH="$work/bin" HOME="$work" "$bash_bin" "$setup" "$1" 2> "$work/err")
  rc=$?
  err=$(< "$work/err")
}

lines() { [ -z "$1" ] && echo 0 || printf '%s\n' "$1" | { n=0; while read -r _; do n=$((n + 1)); done; echo $n; }; }

# Every tool there: nothing is installed, nothing is said.
machine 3.25.1 ok; with_apt; run build
[ $rc -eq 0 ] || fail "build with every tool: exit $rc ($err)"
[ -z "$out$err" ] || fail "build with every tool said: $out$err"
[ ! -e "$work/apt.log" ] || fail "build with every tool called apt-get: $(< "$work/apt.log")"

# No apt-get, no dpkg: the tools there are enough.
machine 3.31.0 ok; run build
[ $rc -eq 0 ] || fail "build without apt-get: exit $rc ($err)"

# cmake older than 3.25, missing, or a compiler without C++20, and no
# apt-get: one line naming what to install.
machine 3.20.0 ok; run build
[ $rc -ne 0 ] || fail "cmake 3.20 passed"
[[ $err == *"cmake 3.25 or newer (this one is 3.20.0)"* ]] || fail "cmake 3.20: $err"
[ "$(lines "$err")" = 1 ] || fail "cmake 3.20: not one line: $err"
machine "" ok; run build
[ $rc -ne 0 ] && [[ $err == *cmake* ]] || fail "no cmake: exit $rc: $err"
machine 3.25.1 bad; run build
[ $rc -ne 0 ] && [[ $err == *"C++20 compiler"* ]] || fail "compiler without C++20: exit $rc: $err"
[ "$(lines "$err")" = 1 ] || fail "compiler without C++20: not one line: $err"

# With apt-get: only what is missing is installed, and checked again.
machine "" ok; with_apt; run build
[ $rc -eq 0 ] || fail "cmake installed with apt-get: exit $rc ($err)"
grep -qx 'install -y -q --no-install-recommends cmake' "$work/apt.log" ||
  fail "apt-get asked for: $(< "$work/apt.log")"
# A compiler that stays without C++20 after the install fails loudly.
machine 3.25.1 bad; with_apt; run build
[ $rc -ne 0 ] && [[ $err == *"still missing"*"C++20"* ]] || fail "compiler still without C++20: exit $rc: $err"

# test asks for no clang; ci does.
machine 3.25.1 ok; with_apt; run test
if [ -e "$work/apt.log" ] && grep -q clang "$work/apt.log"; then fail "test asked for clang: $(< "$work/apt.log")"; fi
machine 3.25.1 ok; with_apt; run ci
grep -q '^install .* clang libclang-rt-dev' "$work/apt.log" 2>/dev/null ||
  fail "ci did not ask for clang: $(cat "$work/apt.log" 2>/dev/null)"
machine 3.25.1 ok; run ci
[ $rc -ne 0 ] && [[ $err == *"clang++ with its libFuzzer runtime"* ]] || fail "ci without clang or apt-get: exit $rc: $err"

[ $failures -eq 0 ] && echo "setup.sh's tool checks: all cases pass"
[ $failures -eq 0 ]
