#!/usr/bin/env bash
# Installs what is missing, builds Lumarix and runs every test.
#   tools/run-tests.sh             The tracked C++ files checked against .clang-format, then a
#                                  release build with warnings as errors, all tests, then the
#                                  colour and matching tests again in a build of the baseline
#                                  kernels alone (no AVX2 clones), against the same digests
#   tools/run-tests.sh --sanitize  the build and tests under AddressSanitizer and UBSan
#   tools/run-tests.sh --tsan      every test under ThreadSanitizer
# The first two also fuzz the image decoders briefly on their seed corpus (a fixed number of
# runs) in a clang build of the engine with -DLUMARIX_FUZZ=ON (build/fuzz; build/fuzz/*.log
# holds the fuzzers' output).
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
  tsan)     dir=build/tsan; flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMARIX_TSAN=ON -DLUMARIX_BUILD_BENCH=OFF) ;;
esac

# The tracked C++ files keep the committed .clang-format (release mode; the others build the
# same sources).
if [ "$mode" = release ]; then
  if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    mapfile -d '' sources < <(git ls-files -z '*.cpp' '*.hpp' '*.h')
    status=0
    report=$(clang-format --dry-run --Werror "${sources[@]}" 2>&1) || status=$?
    if [ "$status" -ne 0 ]; then
      unformatted=$(sed -n 's/^\(.*\):[0-9]*:[0-9]*: error: code should be clang-formatted.*/\1/p' \
        <<<"$report" | sort -u)
      [ -n "$unformatted" ] || { echo "$report" >&2; echo "clang-format failed" >&2; exit 1; }
      echo "not formatted as .clang-format says (clang-format -i on them):" >&2
      sed 's/^/  /' <<<"$unformatted" >&2
      exit 1
    fi
    echo "format: all ${#sources[@]} tracked C++ files as .clang-format says"
  else
    echo "format: not a git checkout, so not checked"
  fi
fi

cmake -S . -B "$dir" -G Ninja -DLUMARIX_WERROR=ON "${flags[@]}" >/dev/null
cmake --build "$dir" -j "$jobs"
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# die_after_fork=0: tests start lumarix-match and the application as children, which exec at
# once; the thread checker would otherwise end any child forked once the test has threads.
export TSAN_OPTIONS="suppressions=$PWD/tests/tsan.supp:halt_on_error=1:die_after_fork=0"
tools/check-fp-contract.sh "$dir"
tools/check-public-headers.sh
ctest --test-dir "$dir" --output-on-failure -j "$jobs" ${LUMARIX_CTEST_ARGS:-}

# The kernels' results must not depend on the instructions they were built for.
if [ "$mode" = release ]; then
  base=build/baseline
  cmake -S . -B "$base" -G Ninja -DLUMARIX_WERROR=ON -DCMAKE_BUILD_TYPE=Release \
    -DLUMARIX_NO_TARGET_CLONES=ON -DLUMARIX_BUILD_APP=OFF -DLUMARIX_BUILD_BENCH=OFF >/dev/null
  cmake --build "$base" -j "$jobs" --target colour_tests matching_tests
  tools/check-fp-contract.sh "$base"
  ctest --test-dir "$base" --output-on-failure -j "$jobs" -L '^(colour|matching)_tests$'
fi

# Short fuzzing of the image decoders, a fixed number of runs from the seed corpus.
if [ "$mode" != tsan ]; then
  fuzz=build/fuzz
  # A fuzz build made from tests/fuzz alone, as it once was, is made afresh from the tree.
  if [ -f "$fuzz/CMakeCache.txt" ] &&
      ! grep -qx "CMAKE_HOME_DIRECTORY:INTERNAL=$PWD" "$fuzz/CMakeCache.txt"; then
    rm -rf "$fuzz"
  fi
  CC=clang-14 CXX=clang++-14 cmake -S . -B "$fuzz" -G Ninja -DLUMARIX_FUZZ=ON -DLUMARIX_WERROR=ON \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMARIX_BUILD_APP=OFF -DLUMARIX_BUILD_TESTS=OFF \
    -DLUMARIX_BUILD_BENCH=OFF >/dev/null
  cmake --build "$fuzz" -j "$jobs"
  tools/check-fp-contract.sh "$fuzz"
  rm -rf "$fuzz/seeds" "$fuzz/found"
  "$fuzz/lumarix_fuzz_seeds" "$fuzz/seeds"
  for run in decode:100000 tga:100000 look:30000 icc:20000; do
    target=${run%%:*}
    mkdir -p "$fuzz/found/$target"
    if ! "$fuzz/lumarix_fuzz_$target" -runs="${run#*:}" -seed=1 -timeout=60 \
        -artifact_prefix="$fuzz/" "$fuzz/found/$target" "$fuzz/seeds" >"$fuzz/$target.log" 2>&1; then
      tail -n 40 "$fuzz/$target.log"
      echo "fuzzing the $target target found a failure; see $fuzz/$target.log" >&2
      exit 1
    fi
    echo "fuzz $target: $(grep -E '^Done' "$fuzz/$target.log")"
  done
fi
