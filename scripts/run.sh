#!/usr/bin/env bash
# Builds the 64-bit engine and starts it in protocol mode; arguments are passed on (BENCH).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build/run -DCMAKE_BUILD_TYPE=Release -DENGINE_TESTS=OFF -DENGINE_OUTPUT_NAME=engine64 >/dev/null
cmake --build build/run -j "$(nproc)" >/dev/null
if [ ! -x build/run/engine64 ]; then
  echo "the engine program is not built yet" >&2
  exit 1
fi
exec build/run/engine64 "$@"
