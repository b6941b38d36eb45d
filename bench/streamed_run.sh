#!/usr/bin/env bash
# A whole 48-megapixel PNG-to-PNG lumarix-match run against OpenCV's imread of the same target
# alone, as whole processes under hyperfine in the same run (their runs interleaved), and the
# run's peak resident memory in bytes per target pixel. Two targets: OpenCV's file (one deflate
# stream, inflated in one pass) and our encoder's (cut by flushes, inflated in parts), each as
# the streaming run writes it to a file and as the usual run writes it to standard output (which
# reads, matches and writes in turn). decode-file opencv is OpenCV's imread in its colour mode.
#   bench/streamed_run.sh [BUILD] [WORKERS]   (default build/release, all logical processors)
set -euo pipefail
build=${1:-build/release}
jobs=${2:+-j $2}
command -v hyperfine >/dev/null || { echo "needs hyperfine" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/bench/make-bench-image" 8000 6000 "$work/opencv.png"
"$build/bench/make-bench-image" 1200 900 "$work/ref.png"
match="$build/cli/lumarix-match -r $work/ref.png -g 0.5 -s 2.0 ${jobs:-}"
# Our encoder's file of a picture of the same kind: a run's result, written by the usual run.
$match -o - "$work/opencv.png" >"$work/ours.png"
echo "load: $(uptime)"
for target in opencv ours; do
  echo "== $target.png: $(stat -c %s "$work/$target.png") bytes"
  hyperfine -N --warmup 1 --runs "${RUNS:-10}" \
    -n streamed "$match -o $work/out.png $work/$target.png" \
    -n usual "sh -c '$match -o - $work/$target.png >$work/usual.png'" \
    -n imread "$build/bench/decode-file opencv $work/$target.png"
  cmp "$work/out.png" "$work/usual.png" && echo "streamed and usual files: the same bytes"
  for run in "streamed:-o $work/out.png" "usual:-o - "; do
    /usr/bin/time -f "%M" -o "$work/kib" sh -c "$match ${run#*:} $work/$target.png >$work/o.png"
    awk -v k="$(cat "$work/kib")" -v name="${run%%:*}" \
      'BEGIN { printf "%s peak resident: %.0f MiB = %.2f bytes per target pixel\n", name, k / 1024, k * 1024 / 48e6 }'
  done
done
