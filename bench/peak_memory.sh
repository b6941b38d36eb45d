#!/usr/bin/env bash
# Peak resident memory of lumarix-match on a large target, in bytes per target pixel, and
# that of the engine's full run alone (target and result included) on all workers and on 2.
#   bench/peak_memory.sh [BUILD_DIR] [WIDTH HEIGHT] [BITS]   (default build/release, 8000 x 6000, 8)
# With BITS 16 the target is a 16-bit PNG and the result is written at 16 bits.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
w=${2:-8000}
h=${3:-6000}
bits=${4:-8}
command -v /usr/bin/time >/dev/null || { echo "needs GNU time (apt-get install time)" >&2; exit 1; }
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
"$build/bench/make-bench-image" "$w" "$h" "$dir/target.png" "$bits"
"$build/bench/make-bench-image" 1200 900 "$dir/reference.png"
/usr/bin/time -f "%M %e" -o "$dir/usage" "$build/cli/lumarix-match" -r "$dir/reference.png" \
  -o "$dir/out.png" --bits "$bits" -g 1.0 -s 2.0 --timings "$dir/target.png" >/dev/null
read -r kib seconds <"$dir/usage"
awk -v k="$kib" -v px=$((w * h)) -v s="$seconds" -v b="$bits" \
  'BEGIN { printf "%d-bit: peak resident %.0f MiB = %.1f bytes per target pixel, %.1f s\n", b, k / 1024, k * 1024 / px, s }'
"$build/bench/engine-peak-memory" "$w" "$h" 0 "$bits"
"$build/bench/engine-peak-memory" "$w" "$h" 2 "$bits"
