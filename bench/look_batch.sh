#!/usr/bin/env bash
# A batch with a look against the same batch with the reference image: COUNT targets of about
# 1 MP matched by lumarix-match, both ways in turn ROUNDS times, in two forms of batch:
#   folder: one lumarix-match over the whole folder (the reference decoded once);
#   per target: one lumarix-match for each target, as GNU parallel or a Slurm array runs them
#               (the reference decoded for every target).
# Prints each round's seconds and ratio reference / look, and for each form the medians of the
# times and of the rounds' ratios (each round's two runs are measured back to back, so its
# ratio holds up better on a shared machine than a ratio of medians).
#   bench/look_batch.sh BUILD_DIR [COUNT] [ROUNDS] [WORKERS] [REFERENCE_SIDE]
set -euo pipefail
build=$(realpath "$1") count=${2:-200} rounds=${3:-3} workers=${4:-4} side=${5:-1000}
match=$build/cli/lumarix-match
dir=$(mktemp -d /tmp/lumarix-look-batch.XXXXXX)
trap 'rm -rf "$dir"' EXIT
cd "$dir"
mkdir targets out
for k in $(seq "$count"); do  # sizes about 1 MP, each its own texture
  "$build/bench/make-bench-image" $((980 + k % 40)) $((1000 - k % 30)) "targets/t$k.png"
done
"$build/bench/make-bench-image" "$side" "$side" reference.png
"$match" -r reference.png --save-look look.lumalook

seconds() {  # the wall time of the command given, in seconds
  local start end
  start=$(date +%s.%N)
  "$@" >/dev/null
  end=$(date +%s.%N)
  echo "$end - $start" | bc
}
folder_ref() { "$match" -r reference.png -j "$workers" -o out targets/*.png; }
folder_look() { "$match" --look look.lumalook -j "$workers" -o out targets/*.png; }
each_ref() { for t in targets/*.png; do "$match" -r reference.png -j "$workers" -o out "$t"; done; }
each_look() { for t in targets/*.png; do "$match" --look look.lumalook -j "$workers" -o out "$t"; done; }
median() { sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

for form in folder each; do
  ref_times=() look_times=() ratios=()
  for r in $(seq "$rounds"); do
    a=$(seconds "${form}_ref")
    b=$(seconds "${form}_look")
    ref_times+=("$a") look_times+=("$b") ratios+=("$(echo "scale=3; $a / $b" | bc)")
    echo "$form round $r: reference $a s, look $b s, ratio ${ratios[-1]}"
  done
  ref_median=$(printf '%s\n' "${ref_times[@]}" | median)
  look_median=$(printf '%s\n' "${look_times[@]}" | median)
  echo "$form: $count targets, reference ${side}x$side, -j $workers: reference $ref_median s," \
    "look $look_median s, median ratio of the rounds $(printf '%s\n' "${ratios[@]}" | median)"
done
