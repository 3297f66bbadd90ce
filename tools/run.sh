#!/usr/bin/env bash
# Builds the Linux program and runs it on its built-in sample brush.
set -euo pipefail
cd "$(dirname "$0")/.."
BT_NO_WINDOWS=1 bash tools/deps.sh
cmake --preset linux-release >/dev/null
cmake --build --preset linux-release -j "$(nproc)" --target brush-transparency
exec build/linux-release/src/apps/brush-transparency "$@"
