#!/usr/bin/env bash
# Builds every configuration once and runs every test suite: the Linux build, the same tests
# under AddressSanitizer and UndefinedBehaviorSanitizer, then the Windows build under Wine.
# Every suite runs even when an earlier one failed; the exit status says whether all passed.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh

jobs=$(nproc)
failed=()
run_preset() {
  local preset=$1
  cmake --preset "$preset" >/dev/null &&
    cmake --build --preset "$preset" -j "$jobs" &&
    ctest --preset "$preset" -j "$jobs"
}

run_preset linux-release || failed+=(linux-release)
run_preset linux-asan || failed+=(linux-asan)
bash tools/test-windows.sh || failed+=(windows-i686)

if [ ${#failed[@]} -ne 0 ]; then
  echo "FAILED: ${failed[*]}" >&2
  exit 1
fi
echo "all configurations passed"
