#!/usr/bin/env bash
# Checks the tools this machine has and installs, from Debian's packages, what
# it lacks; installs nothing when everything is there.
#   bash tools/setup.sh build   what building and running need: cmake 3.25 or
#                               newer, make and a C++20 compiler (the one CMake
#                               takes: $CXX, else the first of c++, g++, clang++)
#   bash tools/setup.sh test    that, and what the README's test command runs:
#                               GoogleTest, python3 (the interrupted-session
#                               test), qemu-user for the run on an emulated
#                               processor without AVX2, and the Python
#                               libraries of the independent checks, and
#                               universal-ctags for the hidden-state check
#                               (those checks are skipped with a message when
#                               they are missing)
#   bash tools/setup.sh ci      that, and clang++ with its libFuzzer runtime for
#                               the fuzz targets (.ci/run)
# With no argument it checks as `test`. apt-get is called only for what is
# missing; where there is no apt-get (or, not as root, no sudo) a missing tool
# ends the script with one line naming what to install; the tools the tests
# can do without (qemu-user, the Python libraries, universal-ctags) are then
# named in a note.
set -euo pipefail

mode=${1:-test}
case "$mode" in
  build|test|ci) ;;
  *) echo "usage: bash tools/setup.sh [build|test|ci]" >&2; exit 2 ;;
esac

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# The C++ compiler CMake takes (its first word, when $CXX holds flags too).
cxx_words() {
  if [ -n "${CXX:-}" ]; then
    echo "$CXX"
    return
  fi
  local c
  for c in c++ g++ clang++; do
    if command -v "$c" > /dev/null; then
      echo "$c"
      return
    fi
  done
}

# True when cmake is on PATH and at least 3.25; sets cmake_found.
cmake_ok() {
  cmake_found=""
  command -v cmake > /dev/null || return 1
  local line=""
  read -r line < <(cmake --version 2>/dev/null) || true
  if [[ $line =~ ([0-9]+)\.([0-9]+)[.0-9]* ]]; then
    cmake_found=${BASH_REMATCH[0]}
    local major=${BASH_REMATCH[1]} minor=${BASH_REMATCH[2]}
    [ "$major" -gt 3 ] || { [ "$major" -eq 3 ] && [ "$minor" -ge 25 ]; }
  else
    cmake_found="no version"
    return 1
  fi
}

# True when the compiler CMake takes builds and links a C++20 program.
cxx20_ok() {
  local words
  words=$(cxx_words)
  [ -n "$words" ] || return 1
  printf '%s\n' '#include <bit>' '#include <concepts>' '#include <span>' \
    'template <std::integral T> int bits(std::span<const T> s) { return std::popcount(static_cast<unsigned>(s[0])); }' \
    'int main() { const int v[1] = {6}; return bits(std::span<const int>(v)) == 2 ? 0 : 1; }' > "$tmp/cxx20.cpp"
  # shellcheck disable=SC2086
  $words -std=c++20 "$tmp/cxx20.cpp" -o "$tmp/cxx20" > /dev/null 2>&1
}

# True when clang++ builds and links a libFuzzer target with the sanitizers
# of the fuzz build.
fuzzer_ok() {
  command -v clang++ > /dev/null || return 1
  printf '%s\n' '#include <cstddef>' '#include <cstdint>' \
    'extern "C" int LLVMFuzzerTestOneInput(const uint8_t*, size_t) { return 0; }' > "$tmp/fuzz.cpp"
  clang++ -fsanitize=fuzzer,address,undefined "$tmp/fuzz.cpp" -o "$tmp/fuzz" > /dev/null 2>&1
}

# True when GoogleTest's headers and library are where CMake looks for them.
gtest_ok() {
  local inc lib found=""
  for inc in /usr/include /usr/local/include; do
    [ -f "$inc/gtest/gtest.h" ] && found=yes
  done
  [ -n "$found" ] || return 1
  for lib in /usr/lib /usr/lib64 /usr/local/lib /usr/local/lib64 /usr/lib/*-linux-gnu; do
    for f in "$lib"/libgtest.a "$lib"/libgtest.so "$lib"/cmake/GTest/GTestConfig.cmake; do
      [ -e "$f" ] && return 0
    done
  done
  return 1
}

# The independent checks run Debian's python3 (/usr/bin/python3): prints
# those of the modules given that it cannot import (all without it).
pymods_missing() {
  if [ ! -x /usr/bin/python3 ]; then
    printf '%s\n' "$@"
    return
  fi
  /usr/bin/python3 -c '
import sys
for m in sys.argv[1:]:
    try:
        __import__(m)
    except Exception:
        print(m)' "$@" 2> /dev/null || printf '%s\n' "$@"
}

# Fills need_pkgs/need_what (required) and opt_pkgs/opt_what (what the tests
# skip without) with what this machine lacks.
check() {
  need_pkgs=() need_what=() opt_pkgs=() opt_what=()
  if ! cmake_ok; then
    need_pkgs+=(cmake)
    if [ -n "$cmake_found" ]; then need_what+=("cmake 3.25 or newer (this one is $cmake_found)")
    else need_what+=("cmake 3.25 or newer"); fi
  fi
  command -v make > /dev/null || { need_pkgs+=(make); need_what+=(make); }
  if ! cxx20_ok; then
    need_pkgs+=(g++)
    if [ -n "$(cxx_words)" ]; then need_what+=("a C++20 compiler (${CXX:+CXX=}$(cxx_words) does not build a C++20 program)")
    else need_what+=("a C++20 compiler (g++ or clang++)"); fi
  fi
  [ "$mode" = build ] && return 0

  gtest_ok || { need_pkgs+=(libgtest-dev); need_what+=("GoogleTest (libgtest-dev)"); }
  command -v python3 > /dev/null || { need_pkgs+=(python3); need_what+=(python3); }
  if [ "$(uname -m)" = x86_64 ] && ! command -v qemu-x86_64 > /dev/null; then
    opt_pkgs+=(qemu-user); opt_what+=("qemu-user")
  fi
  if ! ctags --version 2> /dev/null | grep -q 'Universal Ctags'; then
    opt_pkgs+=(universal-ctags); opt_what+=("universal-ctags")
  fi
  if [ ! -x /usr/bin/python3 ] && command -v python3 > /dev/null; then
    opt_pkgs+=(python3); opt_what+=("/usr/bin/python3")
  fi
  local m
  while read -r m; do
    case $m in
      numpy) m=python3-numpy ;; scipy) m=python3-scipy ;; gemmi) m=python3-gemmi ;;
      CifFile) m=python3-pycifrw ;; spglib) m=python3-spglib ;; *) continue ;;
    esac
    opt_pkgs+=("$m"); opt_what+=("$m")
  done < <(pymods_missing numpy scipy gemmi CifFile spglib)
  [ "$mode" = ci ] || return 0

  fuzzer_ok || { need_pkgs+=(clang libclang-rt-dev); need_what+=("clang++ with its libFuzzer runtime (clang, libclang-rt-dev)"); }
}

# The arguments as one list: "a, b and c".
joined() {
  local out="" i
  for ((i = 1; i <= $#; i++)); do
    if [ "$i" -eq 1 ]; then out=${!i}
    elif [ "$i" -eq $# ]; then out="$out and ${!i}"
    else out="$out, ${!i}"; fi
  done
  echo "$out"
}

check
[ ${#need_pkgs[@]} -eq 0 ] && [ ${#opt_pkgs[@]} -eq 0 ] && exit 0

SUDO=""
apt=""
if command -v apt-get > /dev/null; then
  if [ "$(id -u)" -eq 0 ]; then apt=yes
  elif command -v sudo > /dev/null; then SUDO=sudo; apt=yes
  fi
fi

if [ -z "$apt" ]; then
  why="no apt-get here"
  command -v apt-get > /dev/null && why="no sudo here to run apt-get"
  if [ ${#need_pkgs[@]} -gt 0 ]; then
    echo "setup: install $(joined "${need_what[@]}") ($why)" >&2
    exit 1
  fi
  echo "setup: not installed, so the tests that need them are skipped: $(joined "${opt_what[@]}") ($why)"
  exit 0
fi

pkgs=()
for p in "${need_pkgs[@]}" "${opt_pkgs[@]}"; do
  case " ${pkgs[*]} " in *" $p "*) ;; *) pkgs+=("$p") ;; esac
done
echo "setup: installing ${pkgs[*]}"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends "${pkgs[@]}"

# What is still missing after the install (an older cmake first on PATH, a
# $CXX that is no C++20 compiler, a release of Debian with an older cmake).
check
if [ ${#need_pkgs[@]} -gt 0 ]; then
  echo "setup: still missing after the install: $(joined "${need_what[@]}")" >&2
  exit 1
fi
