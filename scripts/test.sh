#!/usr/bin/env bash
# Installs what is missing, builds every configuration and runs every test with ctest.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
jobs=$(nproc)

need_packages=()
[ -e /usr/lib/gcc/x86_64-linux-gnu/12/32/libstdc++.so ] || need_packages+=(g++-multilib)
command -v cmake >/dev/null || need_packages+=(cmake)
[ -d /usr/src/googletest ] || need_packages+=(googletest)
if [ ${#need_packages[@]} -gt 0 ]; then
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${need_packages[@]}"
fi

configure_and_test() {
  local dir=$1; shift
  cmake -S "$root" -B "$root/build/$dir" -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null
  cmake --build "$root/build/$dir" -j "$jobs"
  (cd "$root/build/$dir" && ctest --output-on-failure -j "$jobs")
}

configure_and_test linux64 -DENGINE_OUTPUT_NAME=engine64
configure_and_test linux32 -DENGINE_OUTPUT_NAME=engine32 "-DCMAKE_CXX_FLAGS=-m32 -msse2 -mfpmath=sse"
