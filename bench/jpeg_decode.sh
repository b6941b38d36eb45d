#!/usr/bin/env bash
# Speed of reading a large JPEG: our decoder against OpenCV's imread and libjpeg-turbo's djpeg
# (libjpeg-turbo-progs) on the same files, in the same run, as whole processes under hyperfine.
# Its summary gives each as a ratio to the fastest. "nothing" is our program started and ended
# (loading OpenCV's libraries is most of it): take it from ours and opencv for their decoding.
#   bench/jpeg_decode.sh [BUILD]     BUILD defaults to build/release
set -euo pipefail
build=${1:-build/release}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for size in "5184 3456 18mp" "8000 6000 48mp"; do
  set -- $size
  "$build/bench/make-bench-image" "$1" "$2" "$work/$3.jpg"
  echo "== $3: $1 x $2, $(stat -c %s "$work/$3.jpg") bytes"
  hyperfine -N --warmup 2 --runs "${RUNS:-15}" \
    -n ours "$build/bench/decode-file ours $work/$3.jpg" \
    -n opencv "$build/bench/decode-file opencv $work/$3.jpg" \
    -n nothing "$build/bench/decode-file nothing $work/$3.jpg" \
    -n djpeg "djpeg -outfile /dev/null $work/$3.jpg"
done
