#!/usr/bin/env bash
# Installs the Debian packages that ship the photographed textures of the method
# measures and copies the files used into a folder (build/texture-pairs unless
# given), with pairs.tsv (name, kind, target, reference; paths
# relative to the folder) and SOURCES.txt (each
# file's package, version, path and licence as its package's copyright file
# gives it). Nothing of them is committed: the measures read them from there.
#
#   tools/fetch-texture-pairs.sh [OUT_DIR]
#
# The packages (Debian 12, main):
#   ufoai-textures    photographs of rock, wood and carpets (GPL-2, GPL-2+ or
#                     public domain, file by file)
#   mate-backgrounds  nature/Wood.jpg, nature/YellowFlower.jpg (GPL-2+)
#   libirrlicht-doc   media/rockwall.jpg (zlib/libpng)
# Some of the UFO:AI carpets are 256-colour PNGs (photographs quantised by
# their authors); SOURCES.txt says which.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
out="${1:-$root/build/texture-pairs}"

sudo_if_needed() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

packages=(ufoai-textures mate-backgrounds libirrlicht-doc unzip file)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ "${#missing[@]}" -gt 0 ]; then
    sudo_if_needed apt-get update
    sudo_if_needed apt-get install -y --no-install-recommends "${missing[@]}"
fi

pk3=/usr/share/games/ufoai/base/0textures.pk3
mate=/usr/share/backgrounds/mate/nature
irr=/usr/share/doc/libirrlicht-dev/media

# name  kind  target  reference; "ufo:" names a file inside the UFO:AI archive.
pairs=(
    "stone-grey-to-red stone ufo:tex_nature/rock018.png ufo:tex_nature/rock017.png"
    "stone-cobbles-to-dark stone $irr/rockwall.jpg ufo:tex_nature/stone001.png"
    "stone-concrete-to-tan stone ufo:tex_mattn/stone002.png ufo:tex_nature/rock005.png"
    "wood-pale-to-dark wood $mate/Wood.jpg ufo:tex_material/wood003.png"
    "wood-grey-to-red wood ufo:tex_mattn/wood016.jpg ufo:tex_buildings/floor_wood01.png"
    "wood-planks-to-chips wood ufo:tex_mattn/wood015.jpg ufo:tex_mattn/wood006.jpg"
    "fabric-weave-to-rug fabric ufo:tex_buildings/carpet006.jpg ufo:tex_buildings/carpet018.png"
    "fabric-rug-to-tapestry fabric ufo:tex_buildings/carpet009.png ufo:tex_buildings/carpet025.png"
    "saturated-stone-to-flower saturated ufo:tex_nature/rock018.png $mate/YellowFlower.jpg"
)

version_of() { dpkg-query -W -f='${Version}' "$1"; }

# The License field of the copyright stanza that lists `file`.
ufo_licence() {
    awk -v f="base/textures/$1" 'BEGIN { RS = ""; FS = "\n" }
        index($0, f) { for (i = 1; i <= NF; i++) if ($i ~ /^License:/) { sub(/^License: */, "", $i); print $i; exit } }' \
        /usr/share/doc/ufoai-textures/copyright
}

rm -rf "$out"
mkdir -p "$out/files"
tsv="$out/pairs.tsv"
sources="$out/SOURCES.txt"
printf 'name\tkind\ttarget\treference\n' >"$tsv"
printf 'file\tpackage\tversion\tpath\tlicence\n' >"$sources"

# Copies one source into files/ and prints its path there, relative to the folder.
fetch() {
    local src="$1" dest package path licence
    if [[ "$src" == ufo:* ]]; then
        path="${src#ufo:}"
        dest="$out/files/ufoai-$(echo "$path" | tr '/' '-')"
        if [ ! -f "$dest" ]; then
            unzip -p "$pk3" "textures/$path" >"$dest"
            licence="$(ufo_licence "$path")"
            if file -b "$dest" | grep -q colormap; then
                licence="$licence; 256-colour PNG"
            fi
            printf '%s\t%s\t%s\t%s\t%s\n' "$(basename "$dest")" ufoai-textures \
                "$(version_of ufoai-textures)" "$pk3:textures/$path" "$licence" >>"$sources"
        fi
    else
        package="$(dpkg -S "$src" | head -n1 | cut -d: -f1)"
        dest="$out/files/$package-$(basename "$src")"
        if [ ! -f "$dest" ]; then
            cp "$src" "$dest"
            case "$package" in
                mate-backgrounds) licence="GPL-2+" ;;
                libirrlicht-doc) licence="zlib/libpng" ;;
                *) licence="see /usr/share/doc/$package/copyright" ;;
            esac
            printf '%s\t%s\t%s\t%s\t%s\n' "$(basename "$dest")" "$package" \
                "$(version_of "$package")" "$src" "$licence" >>"$sources"
        fi
    fi
    echo "files/$(basename "$dest")"
}

for line in "${pairs[@]}"; do
    read -r name kind target reference <<<"$line"
    t="$(fetch "$target")"
    r="$(fetch "$reference")"
    printf '%s\t%s\t%s\t%s\n' "$name" "$kind" "$t" "$r" >>"$tsv"
done

echo "texture pairs in $out:"
column -t -s $'\t' "$tsv"
