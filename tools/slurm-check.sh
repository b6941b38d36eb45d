#!/usr/bin/env bash
# Runs the Slurm array job of docs/batch.md on a one-node Slurm (tools/slurm-local.sh start)
# over a folder of small targets with a look, and checks that its outputs are the files of
# one serial run, byte for byte.
#   tools/slurm-check.sh BUILD_DIR [TASKS] [TARGETS]
set -euo pipefail
build=$(realpath "$1") tasks=${2:-4} count=${3:-24}
here=$(cd "$(dirname "$0")" && pwd)
export SLURM_CONF=${SLURM_CONF:-/tmp/lumarix-slurm/slurm.conf}
export PATH=$build/cli:$PATH  # the job script runs lumarix-match from the PATH
dir=$(mktemp -d /tmp/lumarix-slurm-check.XXXXXX)
trap 'rm -rf "$dir"' EXIT
cd "$dir"
mkdir targets serial out
for k in $(seq "$count"); do
  "$build/bench/make-bench-image" $((96 + 8 * k)) $((64 + 4 * k)) "targets/t$k.png"
done
"$build/bench/make-bench-image" 300 200 reference.png
lumarix-match -r reference.png --save-look look.lumalook --method histogram --strength 80
lumarix-match --look look.lumalook -j 4 -o serial targets/*.png >/dev/null
start=$(date +%s.%N)
sbatch --wait --array=1-"$tasks" --output="$dir/task-%a.log" \
  "$here/slurm-match.sh" look.lumalook targets out
echo "array job of $tasks tasks: $(echo "$(date +%s.%N) - $start" | bc) s"
for f in serial/*.png; do cmp "$f" "out/$(basename "$f")"; done
written=$(cat out/report-*.jsonl | grep -c '"status":"written"')
echo "slurm batch: $written of $count targets written by $tasks tasks, each the serial run's file"
[ "$written" -eq "$count" ]
