#!/usr/bin/env bash
# Installs what is missing, builds Lumarix and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup-debian.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release -j "$(nproc)" --target lumarix
exec build/release/app/lumarix "$@"
