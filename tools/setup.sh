#!/usr/bin/env bash
# Installs, from Debian's packages, what building and testing need and this
# machine lacks; installs nothing when everything is there.
#   build:  cmake, g++
#   fuzz:   clang++ and its libFuzzer runtime
#   tests:  GoogleTest, and the Python libraries the independent checks of the
#           tests use (they are skipped with a message when missing)
set -euo pipefail

pkgs=(cmake g++ clang libclang-rt-dev libgtest-dev python3 python3-numpy python3-scipy python3-gemmi
      python3-pycifrw python3-spglib)

need=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || need+=("$p")
done
[ ${#need[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
echo "setup: installing ${need[*]}"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${need[@]}"
