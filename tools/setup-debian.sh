#!/usr/bin/env bash
# Installs the Debian 12 packages that Lumarix needs, only those missing, so it is
# safe to run again.
#   tools/setup-debian.sh        everything to build, test, fuzz and package
#   tools/setup-debian.sh run    only what building and running the application needs
set -euo pipefail

run_packages=(
  cmake ninja-build g++ pkg-config
  libopencv-dev libstb-dev libtiff-dev libdeflate-dev libisal-dev libpng-dev zlib1g-dev nlohmann-json3-dev
  liblcms2-dev libjpeg62-turbo-dev
  qt6-base-dev libgl-dev
  fonts-noto-color-emoji fonts-noto-core fonts-dejavu-core
)
test_packages=(
  git parallel
  libgtest-dev libgmock-dev libbenchmark-dev libjpeg-turbo-progs libspng-dev
  python3-pil liblcms2-utils
  clang libclang-rt-14-dev clang-format
  xvfb xauth imagemagick x11-utils
  help2man desktop-file-utils
  # cpack -G DEB: dpkg-shlibdeps finds the dependencies, file tells it which files are binaries
  dpkg-dev file
)
packages=("${run_packages[@]}")
[ "${1:-}" = run ] || packages+=("${test_packages[@]}")

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "need root or sudo to install: ${missing[*]}" >&2; exit 1; }
  sudo_cmd=(sudo)
fi
echo "installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
