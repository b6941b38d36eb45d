#!/usr/bin/env bash
# A whole lumarix-match run (decode, match, PNG encode) against the plain numpy + OpenCV script
# of bench/reinhard_peer.py, both pinned to the same processors, rounds alternating:
#   bench/two_cores.sh BUILD_DIR [MEGAPIXELS] [ROUNDS] [CPUS]     (48, 3, 0,1)
# The script runs at zlib level 6 (lumarix-match's level) and at OpenCV's default level.
# lumarix-match runs with grain and structure 0, the Reinhard transfer alone.
# Needs /usr/bin/python3 with python3-numpy and python3-opencv.
set -euo pipefail
build=$(realpath "$1") mp=${2:-48} rounds=${3:-3} cpus=${4:-0,1}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
width=$(( mp == 48 ? 8000 : mp == 24 ? 6000 : mp == 12 ? 4000 : 2000 ))
height=$(( mp * 1000000 / width ))
"$build/bench/make-bench-image" "$width" "$height" "$work/target.png"
"$build/bench/make-bench-image" 4000 3000 "$work/reference.png"
seconds() {
  local start end
  start=$(date +%s.%N)
  taskset -c "$cpus" "$@" >/dev/null 2>&1
  end=$(date +%s.%N)
  echo "$end - $start" | bc
}
echo "target ${width}x$height, reference 4000x3000, processors $cpus, load: $(cut -d' ' -f1-3 /proc/loadavg)"
for r in $(seq "$rounds"); do
  ours=$(seconds "$build/cli/lumarix-match" -r "$work/reference.png" -g 0 -s 0 -o "$work/ours.png" "$work/target.png")
  six=$(seconds /usr/bin/python3 "$here/reinhard_peer.py" "$work/reference.png" "$work/target.png" "$work/six.png" 6)
  default=$(seconds /usr/bin/python3 "$here/reinhard_peer.py" "$work/reference.png" "$work/target.png" "$work/default.png")
  echo "round $r: lumarix-match $ours s, script at level 6 $six s ($(echo "scale=2; $ours / $six" | bc)), at its default level $default s ($(echo "scale=2; $ours / $default" | bc))"
done
ls -l "$work"/*.png | awk '{print $5, $9}'
