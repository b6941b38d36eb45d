#!/usr/bin/env bash
# The one-machine GNU parallel recipe of docs/batch.md gives the same files as one serial run.
#   batch_parallel_test.sh LUMARIX_MATCH MAKE_SAMPLES
set -euo pipefail
match=$1 samples=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir"
"$samples" . >/dev/null
mkdir targets serial out
for k in 1 2 3 4 5 6; do cp target_plain.png "targets/t$k.png"; done
cp reference_marble.png targets/t7.png
"$match" -r reference_marble.png --save-look look.lumalook --method linear --strength 70
"$match" --look look.lumalook -o serial targets/*.png >/dev/null
ls targets/*.png | parallel -j 3 --halt now,fail=1 \
  "$match" --look look.lumalook -j 2 -o out/{/} --skip-existing --report out/{/.}.jsonl {} >/dev/null
for f in serial/*.png; do
  cmp "$f" "out/$(basename "$f")"
done
[ "$(cat out/*.jsonl | grep -c '"status":"written"')" -eq 7 ]
echo "parallel batch: 7 targets, the same files as the serial run"
