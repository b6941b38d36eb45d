#!/usr/bin/env bash
# Installs what is missing, builds Lumarix and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup-debian.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release -j "$(nproc)"
if [ -x build/release/app/lumarix ]; then
  exec build/release/app/lumarix "$@"
fi
# Until the desktop application is built: match the bundled samples.
out=build/release/sample-result.png
build/release/cli/lumarix-match --reference samples/reference_marble.png --output "$out" \
  samples/target_plain.png
echo "result written to $out"
