#!/usr/bin/env bash
# Checks that every object of a Ninja build that includes a header of colour/ or
# matching/ (where the kernels inline their arithmetic) is compiled with
# -ffp-contract=off, so that no compiler fuses a multiply and an add the source
# keeps apart.
#   tools/check-fp-contract.sh BUILD_DIR
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:?usage: tools/check-fp-contract.sh BUILD_DIR}
objects=$(ninja -C "$build" -t deps | awk -v root="$root" '
  /^[^ ].*: #deps/ { obj = substr($1, 1, length($1) - 1); next }
  index($1, root "/colour/") == 1 || index($1, root "/matching/") == 1 { if (obj != "") print obj; obj = "" }')
[ -n "$objects" ] || { echo "no objects with kernel headers in $build (not built yet?)" >&2; exit 1; }
checked=0 missing=0
for obj in $objects; do
  cmd=$(ninja -C "$build" -t commands -s "$obj")
  checked=$((checked + 1))
  case " $cmd " in
    *" -ffp-contract=off "*) ;;
    *) echo "compiled without -ffp-contract=off: $obj" >&2; missing=$((missing + 1)) ;;
  esac
done
[ "$missing" -eq 0 ] || exit 1
echo "fp-contract: all $checked objects with kernel headers compile with -ffp-contract=off"
