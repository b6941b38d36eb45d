#!/usr/bin/env bash
# Speed of reading a large JPEG: our decoder against OpenCV's imread and libjpeg-turbo's djpeg
# (libjpeg-turbo-progs) on the same files, in the same run, as whole processes under hyperfine:
# OpenCV's encoder's file at 18 and 48 megapixels, and the same images from cjpeg with a restart
# marker every row of blocks. Hyperfine's summary gives each as a ratio to the fastest.
# "nothing" is our program started and ended (loading OpenCV's libraries is most of it): take it
# from ours and opencv for their decoding alone.
#   bench/jpeg_decode.sh [BUILD]     BUILD defaults to build/release
set -euo pipefail
build=${1:-build/release}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for size in "5184 3456 18mp" "8000 6000 48mp"; do
  set -- $size
  "$build/bench/make-bench-image" "$1" "$2" "$work/$3.jpg"
  djpeg "$work/$3.jpg" | cjpeg -quality 95 -restart 1 >"$work/$3-restarts.jpg"
  for file in "$3" "$3-restarts"; do
    echo "== $file: $1 x $2, $(stat -c %s "$work/$file.jpg") bytes"
    hyperfine -N --warmup 2 --runs "${RUNS:-15}" \
      -n ours "$build/bench/decode-file ours $work/$file.jpg" \
      -n opencv "$build/bench/decode-file opencv $work/$file.jpg" \
      -n nothing "$build/bench/decode-file nothing $work/$file.jpg" \
      -n djpeg "djpeg -outfile /dev/null $work/$file.jpg"
  done
done
