#!/usr/bin/env bash
# Installs, from Debian's packages, what this machine lacks; installs nothing
# when everything is there.
#   bash tools/setup.sh build   what building and running need: cmake, make, g++
#   bash tools/setup.sh test    that, and what the tests need: GoogleTest,
#                               clang++ with its libFuzzer runtime for the fuzz
#                               targets, qemu-user for the run on an emulated
#                               processor without AVX2, and the Python
#                               libraries of the independent checks (those
#                               checks are skipped with a message when they
#                               are missing)
# With no argument it installs everything (as `test`).
set -euo pipefail

pkgs=(cmake make g++)
case "${1:-test}" in
  build) ;;
  test)  pkgs+=(libgtest-dev clang libclang-rt-dev qemu-user python3 python3-numpy python3-scipy python3-gemmi
               python3-pycifrw python3-spglib) ;;
  *)     echo "usage: bash tools/setup.sh [build|test]" >&2; exit 2 ;;
esac

need=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || need+=("$p")
done
[ ${#need[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
echo "setup: installing ${need[*]}"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${need[@]}"
