#!/usr/bin/env bash
# Starts the real application on a virtual X display and saves a picture of its
# main window.   tools/screenshot-app.sh [out.png]   (default build/screenshot.png)
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup-debian.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release -j "$(nproc)" --target lumarix
out=$(realpath -m "${1:-build/screenshot.png}")
mkdir -p "$(dirname "$out")"

if [ -z "${LUMARIX_ON_XVFB:-}" ]; then
  LUMARIX_ON_XVFB=1 exec xvfb-run -a -s "-screen 0 1600x1000x24 -dpi 96" "$0" "$out"
fi

build/release/app/lumarix &
app=$!
trap 'kill "$app" 2>/dev/null || true' EXIT
title="Lumarix | AI Structure"
window=""
for _ in $(seq 1 100); do
  window=$(xwininfo -root -tree 2>/dev/null | grep -F "\"$title\"" | awk '{print $1}' | head -n1 || true)
  [ -n "$window" ] && break
  sleep 0.1
done
[ -n "$window" ] || { echo "the main window did not appear" >&2; exit 1; }
sleep 1.5  # let the first paint finish
import -window "$window" "$out"
echo "screenshot of window $window written to $out"
