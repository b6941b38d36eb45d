#!/usr/bin/env bash
# Builds the Debian package and checks it on a bare Debian 12 system: apt installs
# it with everything it needs, then from PATH lumarix-match matches the bundled
# samples, lumarix starts on a virtual display with them, and man lumarix-match
# shows its page. Needs root (debootstrap and chroot).
#   tools/check-package.sh             build/release/lumarix_VERSION_amd64.deb, checked
#   tools/check-package.sh --fresh     the whole way of a new machine, inside a bare Debian 12:
#                                      tools/setup-debian.sh, a release build, cpack -G DEB,
#                                      apt installs the .deb, lumarix-match --help (long: every
#                                      build package is downloaded and the tree built from scratch)
#   LUMARIX_DEBIAN_ROOT=DIR ...        a minimal Debian 12 made once in DIR and reused
#                                      (default /tmp/fresh-bookworm)
#   LUMARIX_JOBS=N ...                 build jobs (default the processors)
set -euo pipefail
cd "$(dirname "$0")/.."
fresh=false
case "${1:-}" in
  "") ;;
  --fresh) fresh=true ;;
  *) echo "usage: tools/check-package.sh [--fresh]" >&2; exit 2 ;;
esac
[ "$(id -u)" -eq 0 ] || { echo "check-package.sh needs root for debootstrap and chroot" >&2; exit 1; }
jobs=${LUMARIX_JOBS:-$(nproc)}

if ! $fresh; then
  tools/setup-debian.sh
  cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build build/release -j "$jobs"
  (cd build/release && rm -f lumarix_*.deb && cpack -G DEB >/dev/null)
  deb=$(ls build/release/lumarix_*_amd64.deb)
  echo "package: $deb"
fi

base=${LUMARIX_DEBIAN_ROOT:-/tmp/fresh-bookworm}
if [ ! -x "$base/bin/bash" ]; then
  command -v debootstrap >/dev/null || DEBIAN_FRONTEND=noninteractive apt-get install -y -qq debootstrap
  mirror=$(grep -hoE '^(URIs:|deb) +[^ ]+' /etc/apt/sources.list.d/*.sources /etc/apt/sources.list 2>/dev/null \
           | grep -v security | head -1 | awk '{print $2}' || true)
  echo "making a minimal Debian 12 in $base (once)"
  debootstrap --variant=minbase bookworm "$base" "${mirror:-http://deb.debian.org/debian}" >/dev/null
fi

root=$(mktemp -d /tmp/lumarix-package.XXXX)
cleanup() {
  umount -R "$root/dev" 2>/dev/null || true
  umount "$root/proc" "$root/sys" 2>/dev/null || true
  rm -rf "$root"
}
trap cleanup EXIT
cp -a "$base/." "$root/"
cp /etc/resolv.conf "$root/etc/resolv.conf"
mount -t proc proc "$root/proc"
mount --rbind /dev "$root/dev"
mount -t sysfs sys "$root/sys"
in_root() {
  chroot "$root" /usr/bin/env -i HOME=/root PATH=/usr/sbin:/usr/bin:/sbin:/bin TERM=dumb \
    LUMARIX_JOBS="$jobs" /bin/bash "$@"
}

if $fresh; then
  # The files git tracks, as they are in this tree: what a clone of it would hold.
  mkdir -p "$root/home/user/lumarix"
  git ls-files -z | xargs -0 tar -cf - | tar -xf - -C "$root/home/user/lumarix"
  cat >"$root/tmp/fresh.sh" <<'FRESH'
set -euo pipefail
export DEBIAN_FRONTEND=noninteractive
cd /home/user/lumarix
# Runs a step with its output in /tmp/LOG.log, shown when the step fails.
step() {
  local log=/tmp/$1.log
  shift
  "$@" >"$log" 2>&1 || { echo "failed: $*" >&2; tail -n 40 "$log" >&2; exit 1; }
}
step update apt-get update -qq
step setup tools/setup-debian.sh
echo "setup-debian.sh: the build, test and packaging packages are installed"
step configure cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release
step build cmake --build build/release -j "$LUMARIX_JOBS"
echo "built: build/release/cli/lumarix-match and build/release/app/lumarix"
(cd build/release && step cpack cpack -G DEB)
deb=$(ls build/release/lumarix_*_amd64.deb)
echo "cpack -G DEB: $deb"
step install apt-get install -y -qq "./$deb"
echo "installed: $(dpkg-query -W -f='${Package} ${Version}' lumarix)"
lumarix-match --help >/tmp/help.txt
head -n 1 /tmp/help.txt
FRESH
  in_root /tmp/fresh.sh
  echo "fresh package check passed"
  exit 0
fi

cp "$deb" "$root/tmp/"
cat >"$root/tmp/check.sh" <<'CHECK'
set -euo pipefail
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq /tmp/lumarix_*_amd64.deb >/tmp/install.log
echo "installed: $(dpkg-query -W -f='${Package} ${Version}' lumarix)"
samples=/usr/share/lumarix/samples
lumarix-match --reference $samples/reference_marble.png --output /tmp/matched.png $samples/target_plain.png
test -s /tmp/matched.png && echo "lumarix-match: matched the samples into /tmp/matched.png"
# What the check itself needs: a virtual display, a window lister and man.
apt-get install -y -qq --no-install-recommends xvfb xauth x11-utils man-db >/dev/null
xvfb-run -a sh -c '
  lumarix /usr/share/lumarix/samples/reference_marble.png /usr/share/lumarix/samples/target_plain.png \
    >/tmp/lumarix.log 2>&1 &
  app=$!
  for i in $(seq 1 100); do
    xwininfo -root -tree 2>/dev/null | grep -q "Lumarix | AI Structure" && break
    sleep 0.1
  done
  xwininfo -root -tree | grep -q "Lumarix | AI Structure" || { cat /tmp/lumarix.log; exit 1; }
  kill -0 $app && kill $app
'
echo "lumarix: its window came up on a virtual display"
MANPAGER=cat man lumarix-match | grep -q -- '--reference'
echo "man lumarix-match: shows the page"
test -f /usr/share/applications/lumarix.desktop
test -f /usr/share/icons/hicolor/scalable/apps/lumarix.svg
echo "desktop entry and icon are in place"
CHECK
in_root /tmp/check.sh
echo "package check passed"
