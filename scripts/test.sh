#!/usr/bin/env bash
# Installs what is missing, builds every configuration of CMakePresets.json and runs every test
# with ctest: the Linux programs for x86-64 and 32-bit x86, their sanitizer builds, and the
# Windows programs (under wine).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
jobs=$(nproc)
. scripts/packages.sh

# Each phase reports its time; the list is repeated at the end. A phase that fails is named
# last, whatever it printed before.
times=()
phase=
timed() {
  local name=$1 start=$SECONDS
  shift
  phase=$name
  echo "== $name"
  "$@"
  times+=("$(printf '%-22s %5d s' "$name" $((SECONDS - start)))")
  echo "== $name: $((SECONDS - start)) s"
}

wine_prefix=
on_exit() {
  local status=$?
  if [ -n "$wine_prefix" ]; then
    wineserver -k >/dev/null 2>&1 || true
    rm -rf "$wine_prefix"
  fi
  [ $status -eq 0 ] || [ -z "$phase" ] || echo "== $phase: failed (exit status $status)" >&2
}
trap on_exit EXIT

probes=$root/build/probes
mkdir -p "$probes"

# Whether g++ -m32 can build and link a C++ program: the 32-bit C++ runtime is installed.
i386_cxx_probe() {
  printf '#include <iostream>\n#include <string>\nint main() { std::string s("ok"); std::cout << s << "\\n"; }\n' \
    > "$probes/i386.cpp"
  g++ -m32 "$probes/i386.cpp" -o "$probes/i386" 2>/dev/null
}

install_missing() {
  local missing
  mapfile -t missing < <(missing_build_packages)
  if ! command -v g++ >/dev/null || ! i386_cxx_probe; then missing+=(g++-multilib); fi
  command -v python3 >/dev/null || missing+=(python3)
  # The installed GoogleTest serves the 64-bit Linux build; its sources the others.
  dpkg -s libgtest-dev >/dev/null 2>&1 || missing+=(libgtest-dev)
  [ -d /usr/src/googletest ] || missing+=(googletest)
  command -v x86_64-w64-mingw32-g++-posix >/dev/null || missing+=(g++-mingw-w64-x86-64-posix)
  command -v i686-w64-mingw32-g++-posix >/dev/null || missing+=(g++-mingw-w64-i686-posix)
  command -v wine >/dev/null || missing+=(wine64 wine)
  # 32-bit Windows programs need wine's i386 half.
  dpkg -s wine32:i386 >/dev/null 2>&1 || missing+=(wine32:i386)
  install_packages "${missing[@]}"
  i386_cxx_probe || { echo "g++ -m32 cannot build a C++ program" >&2; return 1; }
}

i386_starts() { [ "$("$probes/i386" 2>/dev/null)" = ok ]; }

# Some kernels cannot start 32-bit x86 programs. Route them through qemu's user-mode emulator
# (binfmt_misc), which the 32-bit Linux tests and wine's 32-bit half both need then.
enable_i386_programs() {
  i386_starts && return 0
  echo "32-bit x86 programs do not start here: running them through qemu-i386"
  command -v qemu-i386 >/dev/null || install_packages qemu-user
  # Inside a container or chroot the kernel may route them already, registered from outside:
  # the entry keeps the interpreter open, but its libraries must come from this root.
  i386_starts || register_qemu_i386
  local output
  output=$("$probes/i386" 2>&1) || true
  [ "$output" = ok ] || {
    echo "a 32-bit x86 program does not start through qemu-i386 either; it printed: ${output:-nothing}" >&2
    return 1
  }
}

# The folder shows the kernel's entries only once binfmt_misc is mounted on it, which a
# container usually leaves undone; so mount first, then look.
register_qemu_i386() {
  local misc=/proc/sys/fs/binfmt_misc error
  can_act_as_root || {
    echo "registering qemu-i386 for 32-bit programs needs root: run scripts/test.sh as root once" >&2
    return 1
  }
  [ -e $misc/register ] || as_root mount -t binfmt_misc binfmt_misc $misc
  [ -e $misc/qemu-i386 ] && return 0
  error=$(printf '%s' ':qemu-i386:M::\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00:\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff:/usr/bin/qemu-i386:F' |
    as_root tee $misc/register 2>&1 >/dev/null) && return 0
  # "File exists": another process registered it in between, which serves as well.
  [ -e $misc/qemu-i386 ] || { echo "$error" >&2; return 1; }
}

# A fresh wine prefix, its server started with all output away from our pipes: the server
# inherits and keeps open whatever stderr it is started with.
start_wine() {
  export WINEDEBUG=-all
  wine_prefix=$(mktemp -d)
  export WINEPREFIX=$wine_prefix
  wineserver -p </dev/null >/dev/null 2>&1
  wine cmd /c exit </dev/null >/dev/null 2>&1 || true
}

# The tests that start processes run in full where a 32-bit Windows program starts quickly
# under wine, and in their short form where it does not (wine's 32-bit loader emulated).
few_processes=OFF
choose_win32_form() {
  printf '#include <stdio.h>\nint main(void) { puts("ok"); return 0; }\n' > "$probes/start.c"
  i686-w64-mingw32-gcc-posix "$probes/start.c" -o "$probes/start.exe"
  # The first start also sets up the prefix's 32-bit half; the second is the one timed.
  wine "$probes/start.exe" </dev/null >/dev/null 2>&1 || true
  local start=$EPOCHREALTIME output
  output=$(wine "$probes/start.exe" </dev/null 2>/dev/null) || true
  local ms=$(( (${EPOCHREALTIME/[.,]/} - ${start/[.,]/}) / 1000 ))
  # Without wine's 32-bit half a 32-bit program prints nothing, yet may end with status 0.
  [ "${output%$'\r'}" = ok ] || { echo "a 32-bit Windows program does not run under wine" >&2; return 1; }
  if [ "$ms" -ge 5000 ]; then few_processes=ON; fi
  win32_form="win32: a 32-bit Windows program starts in $ms ms under wine:"
  if [ $few_processes = ON ]; then
    win32_form+=" the process-starting tests run their short form (ENGINE_FEW_PROCESSES)"
  else
    win32_form+=" the process-starting tests run in full"
  fi
  echo "$win32_form"
}

build() {
  local name=$1 log=$root/build/$1.configure.log
  shift
  cmake --preset "$name" "$@" >"$log" || { cat "$log"; return 1; }
  sed -n 's/^-- GoogleTest: /GoogleTest: /p' "$log"
  cmake --build --preset "$name" -j "$jobs"
}

run_tests() {
  local name=$1
  shift
  "$@" ctest --preset "$name" -j "$jobs"
}

timed install install_missing
timed "32-bit programs" enable_i386_programs
timed "wine" start_wine
timed "win32 start probe" choose_win32_form

timed "build linux64" build linux64
timed "build linux32" build linux32
timed "build win64" build win64
timed "build win32" build win32 -DENGINE_FEW_PROCESSES=$few_processes
# Sanitizer builds of the 64-bit Linux programs: address and undefined-behaviour checks over
# every unit and protocol test, thread checks over the unit tests and a few protocol games.
# Any report ends the program with a failing status.
timed "build asan" build asan
timed "build tsan" build tsan

timed "test linux64" run_tests linux64
timed "test linux32" run_tests linux32
timed "test asan" run_tests asan
# The thread sanitizer expects the address-space layout it was built for, which kernels that
# randomise mappings with more bits break; randomisation is turned off where that is allowed.
fixed_layout=()
if setarch "$(uname -m)" -R true 2>/dev/null; then fixed_layout=(setarch "$(uname -m)" -R); fi
timed "test tsan" run_tests tsan "${fixed_layout[@]}"
timed "test win64" run_tests win64
timed "test win32" run_tests win32

echo "== all tests passed in $SECONDS s"
printf '%s\n' "${times[@]}"
echo "$win32_form"
