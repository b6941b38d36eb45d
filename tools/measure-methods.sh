#!/usr/bin/env bash
# The matching methods measured against their peers, as in the README's table
# "Matching methods: how good, how fast":
#
#   tools/measure-methods.sh [quality|speed|all]   (all by default)
#
# Installs what the measures read (the texture pairs' packages, python3-numpy,
# gmic), builds the release tree's method-measures, and writes
# build/method-measures/quality/quality.md and build/method-measures/speed/speed.md.
# color-matcher is read from ../shared/peers/color-matcher (PEER= to give another folder).
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
what="${1:-all}"
peer="${PEER:-$root/../shared/peers/color-matcher}"

sudo_if_needed() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}
missing=()
for p in python3-numpy gmic; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ "${#missing[@]}" -gt 0 ]; then
    sudo_if_needed apt-get update
    sudo_if_needed apt-get install -y --no-install-recommends "${missing[@]}"
fi

"$root/tools/fetch-texture-pairs.sh" "$root/build/texture-pairs" >/dev/null
cmake -S "$root" -B "$root/build/release" -G Ninja -DLUMARIX_WERROR=ON -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$root/build/release" -j8 --target method-measures

tool="$root/build/release/bench/method-measures"
pairs="$root/build/texture-pairs"
echo "nproc: $(nproc); $(date -u +%Y-%m-%d)"
if [ "$what" = quality ] || [ "$what" = all ]; then
    /usr/bin/python3 "$root/bench/method_measures.py" --peer "$peer" --tool "$tool" quality \
        --pairs "$pairs/pairs.tsv" --out "$root/build/method-measures/quality"
fi
if [ "$what" = speed ] || [ "$what" = all ]; then
    # The first stone pair, both brought to 12 MP.
    /usr/bin/python3 "$root/bench/method_measures.py" --peer "$peer" --tool "$tool" speed \
        --target "$pairs/files/ufoai-tex_nature-rock018.png" \
        --reference "$pairs/files/ufoai-tex_nature-rock017.png" \
        --out "$root/build/method-measures/speed"
fi
