#!/usr/bin/env bash
# Installs what is missing, builds Lumarix and runs every test.
#   tools/run-tests.sh             Release build with warnings as errors, all tests
#   tools/run-tests.sh --sanitize  the same under AddressSanitizer and UBSan
#   tools/run-tests.sh --tsan      the threaded tests under ThreadSanitizer
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup-debian.sh

mode=release
[ "${1:-}" = "--sanitize" ] && mode=sanitize
[ "${1:-}" = "--tsan" ] && mode=tsan
jobs=$(nproc)

case "$mode" in
  release)  dir=build/release; flags=(-DCMAKE_BUILD_TYPE=Release) ;;
  sanitize) dir=build/sanitize; flags=(-DCMAKE_BUILD_TYPE=Debug -DLUMARIX_SANITIZE=ON -DLUMARIX_BUILD_BENCH=OFF) ;;
  tsan)     dir=build/tsan; flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMARIX_TSAN=ON -DLUMARIX_BUILD_BENCH=OFF -DLUMARIX_BUILD_APP=OFF) ;;
esac

cmake -S . -B "$dir" -G Ninja -DLUMARIX_WERROR=ON "${flags[@]}" >/dev/null
cmake --build "$dir" -j "$jobs"
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export TSAN_OPTIONS="suppressions=$PWD/tests/tsan.supp:halt_on_error=1"
ctest --test-dir "$dir" --output-on-failure -j "$jobs" ${LUMARIX_CTEST_ARGS:-}
