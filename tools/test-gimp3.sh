#!/usr/bin/env bash
# Builds the gimp3-release preset (no window program: brush-alpha, the plug-ins and the
# platform-free suites) inside the Debian 13 root of tools/debian-root.sh, made or reused, and
# runs its tests there. The build folder is build/gimp3-release, which only the root uses.
#
#   bash tools/test-gimp3.sh
#
# Where no root can be made (no root rights, no debootstrap, no mount namespaces) it says why
# and exits 77, skipped; with BT_REQUIRE_GIMP3=1 (CI) that is a failure. BT_JOBS sets the
# parallel jobs (default: every core).
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/debian-root-lib.sh

if ! missing=$(root_prerequisites); then
  if [ "${BT_REQUIRE_GIMP3:-0}" = 1 ]; then
    echo "test-gimp3: $missing, and BT_REQUIRE_GIMP3=1 asks for the Debian 13 tests" >&2
    exit 1
  fi
  echo "test-gimp3: skipped: $missing"
  exit 77
fi
BT_JOBS=${BT_JOBS:-$(nproc)} bash tools/debian-root.sh trixie run sh -ec '
  cmake --preset gimp3-release >/dev/null
  cmake --build --preset gimp3-release -j "$BT_JOBS"
  ctest --preset gimp3-release -j "$BT_JOBS"'
