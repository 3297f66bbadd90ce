#!/usr/bin/env bash
# Cross-builds the Windows programs and tests (MinGW-w64, i686) and runs every test under Wine.
#
# All Wine programs of one run share one wineserver and one Xvfb display: a Wine session started
# without a display cannot create windows later. The prefix (32-bit) lives under the build
# folder and is made on first use.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh

jobs=${BT_JOBS:-$(nproc)}
cmake --preset windows-i686 >/dev/null
cmake --build --preset windows-i686 -j "$jobs"

source tools/wine-env.sh

inner=$(cat <<'INNER'
set -eu
wineboot -i >/dev/null 2>&1 || true
wineserver -w
status=0
ctest --preset windows-i686 || status=$?
wineserver -k || true
exit $status
INNER
)
xvfb-run -a -s "-screen 0 1024x768x24 -noreset" bash -c "$inner"
