#!/usr/bin/env bash
# Installs what is missing to build and run Lumarix, builds it and starts it.
#   tools/run-app.sh [REFERENCE [TARGET]]
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup-debian.sh run
cmake -S . -B build/app -G Ninja -DCMAKE_BUILD_TYPE=Release -DLUMARIX_BUILD_TESTS=OFF \
  -DLUMARIX_BUILD_BENCH=OFF >/dev/null
cmake --build build/app -j "$(nproc)" --target lumarix
exec build/app/app/lumarix "$@"
