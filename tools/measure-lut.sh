#!/usr/bin/env bash
# How closely the 3D LUT of --save-lut follows lumarix-match's own result, on the photographed
# texture pairs of the method measures: for each pair, method and LUT size, the share of the
# target's samples where the LUT applied with trilinear interpolation (8-bit codes truncated,
# as the engine truncates) is within 2 levels of the result with structure 0, and the largest
# difference.
#
#   tools/measure-lut.sh BUILD_DIR [OUT_DIR]      (OUT_DIR: build/lut-measures)
#
# Installs python3-numpy and python3-pil if missing; writes OUT_DIR/lut.md.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
match="$(realpath "$1")/cli/lumarix-match"
out="${2:-$root/build/lut-measures}"
for p in python3-numpy python3-pil; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' ||
    { [ "$(id -u)" -eq 0 ] && apt-get install -y --no-install-recommends "$p" >/dev/null ||
      sudo apt-get install -y --no-install-recommends "$p" >/dev/null; }
done
"$root/tools/fetch-texture-pairs.sh" "$out/pairs" >/dev/null
mkdir -p "$out/work"

# lut-closeness CUBE TARGET RESULT: "<share>% | <largest>"
closeness() {
  /usr/bin/python3 - "$@" <<'PY'
import sys
import numpy as np
from PIL import Image
def read_cube(path):
    size, values = None, []
    for line in open(path):
        if line.startswith("LUT_3D_SIZE"):
            size = int(line.split()[1])
        elif line.strip() and (line[0].isdigit() or line[0] == "-"):
            values.append([float(v) for v in line.split()])
    return size, np.array(values, dtype=np.float64).reshape(size, size, size, 3)  # [b][g][r]
size, lut = read_cube(sys.argv[1])
target = np.asarray(Image.open(sys.argv[2]).convert("RGB"))
result = np.asarray(Image.open(sys.argv[3]).convert("RGB")).astype(int)
x = target.astype(np.float64) / 255.0 * (size - 1)
low = np.minimum(x.astype(int), size - 2)
t = x - low
got = np.zeros(target.shape, np.float64)
for dr in (0, 1):
    for dg in (0, 1):
        for db in (0, 1):
            w = ((t[..., 0] if dr else 1 - t[..., 0]) * (t[..., 1] if dg else 1 - t[..., 1]) *
                 (t[..., 2] if db else 1 - t[..., 2]))
            got += w[..., None] * lut[low[..., 2] + db, low[..., 1] + dg, low[..., 0] + dr]
got = np.clip(got * 255.0, 0, 255).astype(np.uint8).astype(int)
d = np.abs(got - result)
print(f"{(d <= 2).mean() * 100:.2f}% | {d.max()}")
PY
}

{
  echo "| pair | method | LUT size | samples within 2 levels | largest difference |"
  echo "|---|---|---|---|---|"
  while IFS=$'\t' read -r name kind target reference; do
    [ "$name" = name ] && continue
    for method in mean-deviation linear histogram; do
      for size in 33 65; do
        "$match" -r "$out/pairs/$reference" -s 0 --method "$method" --save-lut "$out/work/l.cube" \
          --lut-size "$size" -o "$out/work/r.png" "$out/pairs/$target" >/dev/null 2>&1
        echo "| $name | $method | $size | $(closeness "$out/work/l.cube" "$out/pairs/$target" "$out/work/r.png") |"
      done
    done
  done <"$out/pairs/pairs.tsv"
} | tee "$out/lut.md"
