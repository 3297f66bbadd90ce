#!/usr/bin/env bash
# Builds every configuration once and runs every test suite: the Linux build and its packages,
# the same tests under AddressSanitizer and UndefinedBehaviorSanitizer, then the Windows build
# under Wine and its package. Every suite runs even when an earlier one failed; the exit status
# says whether all passed. BT_JOBS sets the parallel jobs (default: every core).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh

jobs=${BT_JOBS:-$(nproc)}
failed=()
run_preset() {
  local preset=$1
  cmake --preset "$preset" >/dev/null &&
    cmake --build --preset "$preset" -j "$jobs" &&
    ctest --preset "$preset" -j "$jobs"
}

run_preset linux-release || failed+=(linux-release)
bash tools/check-packages.sh linux || failed+=(linux-packages)
run_preset linux-asan || failed+=(linux-asan)
BT_JOBS=$jobs bash tools/test-windows.sh || failed+=(windows-i686)
bash tools/check-packages.sh windows || failed+=(windows-package)

if [ ${#failed[@]} -ne 0 ]; then
  echo "FAILED: ${failed[*]}" >&2
  exit 1
fi
echo "all configurations passed"
