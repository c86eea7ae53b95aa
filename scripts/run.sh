#!/usr/bin/env bash
# Builds the 64-bit engine and starts it in protocol mode; arguments are passed on (BENCH).
# Standard output is the protocol's alone, also on a first run that installs the build tools
# and builds: the install and the build write to standard error and build/run/build.log.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/packages.sh

mapfile -t missing < <(missing_build_packages)
install_packages "${missing[@]}"

log=build/run/build.log
[ -x build/run/engine64 ] || echo "${0##*/}: building engine64 (its output goes to $log)" >&2
mkdir -p build/run
# Not `if ! { ...; } >"$log"`: bash negates no status when the redirection itself fails.
{ cmake -S . -B build/run -DCMAKE_BUILD_TYPE=Release -DENGINE_TESTS=OFF -DENGINE_OUTPUT_NAME=engine64 &&
  cmake --build build/run -j "$(nproc)"; } </dev/null >"$log" 2>&1 || {
  cat "$log" >&2 || true
  echo "${0##*/}: the build failed; its output is above and in $log" >&2
  exit 1
}
exec build/run/engine64 "$@"
