#!/usr/bin/env bash
# A Slurm array job: task I of N matches share I/N of a folder with one look.
#   sbatch --array=1-N tools/slurm-match.sh LOOK TARGETS_FOLDER OUTPUT_FOLDER
#SBATCH --job-name=lumarix-match
#SBATCH --cpus-per-task=4
#SBATCH --output=lumarix-match-%A-%a.log
set -euo pipefail
look=$1 targets=$2 out=$3
i=${SLURM_ARRAY_TASK_ID:?run as an array job (sbatch --array=1-N)}
n=${SLURM_ARRAY_TASK_COUNT:?run as an array job (sbatch --array=1-N)}
mkdir -p "$out"
shopt -s nullglob
files=("$targets"/*)
exec lumarix-match --look "$look" -j "${SLURM_CPUS_PER_TASK:-1}" -o "$out" --shard "$i/$n" \
  --skip-existing --report "$out/report-$i-of-$n.jsonl" -- "${files[@]}"
