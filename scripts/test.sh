#!/usr/bin/env bash
# Installs what is missing, builds every configuration and runs every test with ctest:
# the Linux programs for x86-64 and 32-bit x86, and the Windows programs (under wine).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
jobs=$(nproc)
export DEBIAN_FRONTEND=noninteractive

apt_updated=
apt_install() {
  [ -n "$apt_updated" ] || { apt-get update -qq; apt_updated=1; }
  apt-get install -y -qq --no-install-recommends "$@" >/dev/null
}

missing=()
command -v cmake >/dev/null || missing+=(cmake)
command -v g++ >/dev/null || missing+=(g++)
command -v python3 >/dev/null || missing+=(python3)
[ -d /usr/src/googletest ] || missing+=(googletest)
[ -e /usr/lib/gcc/x86_64-linux-gnu/12/32/libstdc++.so ] || missing+=(g++-multilib)
command -v x86_64-w64-mingw32-g++-posix >/dev/null || missing+=(g++-mingw-w64-x86-64-posix)
command -v i686-w64-mingw32-g++-posix >/dev/null || missing+=(g++-mingw-w64-i686-posix)
command -v wine >/dev/null || missing+=(wine64 wine)
[ ${#missing[@]} -eq 0 ] || apt_install "${missing[@]}"
# 32-bit Windows programs need wine's i386 half.
if ! dpkg -s wine32:i386 >/dev/null 2>&1; then
  dpkg --add-architecture i386
  apt_updated=
  apt_install wine32:i386
fi

# Some kernels cannot start 32-bit x86 programs. Route them through qemu's user-mode emulator
# (binfmt_misc), which the 32-bit Linux tests and wine's 32-bit half both need then.
enable_i386_programs() {
  local probe=$root/build/i386-probe
  mkdir -p "$root/build"
  printf 'int main(void) { return 0; }\n' | gcc -m32 -x c - -o "$probe"
  "$probe" 2>/dev/null && return 0
  command -v qemu-i386 >/dev/null || apt_install qemu-user
  local misc=/proc/sys/fs/binfmt_misc
  [ -e $misc/register ] || mount -t binfmt_misc binfmt_misc $misc
  [ -e $misc/qemu-i386 ] || printf '%s' ':qemu-i386:M::\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00:\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff:/usr/bin/qemu-i386:F' > $misc/register
  "$probe"
}

build() {
  local dir=$1; shift
  cmake -S "$root" -B "$root/build/$dir" -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null
  cmake --build "$root/build/$dir" -j "$jobs"
}

run_tests() {
  (cd "$root/build/$1" && ctest --output-on-failure -j "$jobs")
}

enable_i386_programs

# The 64-bit wine loader starts 64-bit programs directly; the plain wine command would go
# through the 32-bit loader first.
wine64=$(command -v wine64 || echo /usr/lib/wine/wine64)

build linux64 -DENGINE_OUTPUT_NAME=engine64
build linux32 -DENGINE_OUTPUT_NAME=engine32 "-DCMAKE_CXX_FLAGS=-m32 -msse2 -mfpmath=sse"
build win64 -DENGINE_OUTPUT_NAME=engine64 "-DCMAKE_TOOLCHAIN_FILE=$root/cmake/mingw64.cmake" \
  "-DCMAKE_CROSSCOMPILING_EMULATOR=$wine64"
build win32 -DENGINE_OUTPUT_NAME=engine32 "-DCMAKE_TOOLCHAIN_FILE=$root/cmake/mingw32.cmake" \
  -DCMAKE_CROSSCOMPILING_EMULATOR=wine -DENGINE_FEW_PROCESSES=ON

# Sanitizer builds of the 64-bit Linux programs: address and undefined-behaviour checks over
# every unit and protocol test, thread checks over the unit tests and a few protocol games.
# Any report ends the program with a failing status.
build asan -DENGINE_OUTPUT_NAME=engine64 -DENGINE_SANITIZE=address
build tsan -DENGINE_OUTPUT_NAME=engine64 -DENGINE_SANITIZE=thread

run_tests linux64
run_tests linux32
UBSAN_OPTIONS=print_stacktrace=1 run_tests asan
# The thread sanitizer expects the address-space layout it was built for, which kernels that
# randomise mappings with more bits break; randomisation is turned off where that is allowed.
fixed_layout=()
if setarch "$(uname -m)" -R true 2>/dev/null; then fixed_layout=(setarch "$(uname -m)" -R); fi
(cd "$root/build/tsan" && "${fixed_layout[@]}" ctest --output-on-failure -j "$jobs")

# A fresh wine prefix, its server started with all output away from our pipes: the server
# inherits and keeps open whatever stderr it is started with.
export WINEDEBUG=-all
WINEPREFIX=$(mktemp -d)
export WINEPREFIX
trap 'wineserver -k >/dev/null 2>&1 || true; rm -rf "$WINEPREFIX"' EXIT
wineserver -p </dev/null >/dev/null 2>&1
"$wine64" cmd /c exit </dev/null >/dev/null 2>&1 || true
run_tests win64
run_tests win32
