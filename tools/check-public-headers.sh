#!/usr/bin/env bash
# The application and lumarix-match use the engine through its public headers
# alone: a header under an engine module's internal/ folder is for that module
# and its tests. Prints each offending include and fails when there is one.
set -euo pipefail
cd "$(dirname "$0")/.."
hits=$(grep -rnE '#include "[a-z_]+/internal/' app cli main.cpp 2>/dev/null || true)
if [ -n "$hits" ]; then
  echo "these files include an engine module's internal headers:" >&2
  echo "$hits" >&2
  exit 1
fi
echo "public headers: app/ and cli/ include no internal engine header"
