#!/usr/bin/env bash
# The clang build of the whole Linux tree and a short run of every fuzz target: builds the
# linux-fuzz preset (clang, with the project's warnings as errors, the GIMP plug-in and the
# tests included) and runs each libFuzzer binary once over its committed corpus, every input
# once and no fuzzing (-runs=0). The long fuzzing stays a hand step (README, "Fuzzing").
#
#   bash tools/check-fuzz.sh          # BT_JOBS=N limits the build's parallel jobs
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh

jobs=${BT_JOBS:-$(nproc)}
build=build/linux-fuzz
cmake --preset linux-fuzz >/dev/null
cmake --build --preset linux-fuzz -j "$jobs"

# Every corpus has its target (CMake names one after the other); a corpus whose binary is
# missing fails, so a target cannot drop out unnoticed.
status=0 runs=0
for corpus in fuzz/corpus/*/; do
  name=$(basename "$corpus")
  fuzzer=$build/fuzz/${name}_fuzzer
  log=$build/fuzz/$name.runs0.log
  if [ ! -x "$fuzzer" ]; then
    echo "check-fuzz: no $fuzzer for $corpus" >&2
    status=1
    continue
  fi
  # Without -max_len libFuzzer cuts inputs over 1 MiB; the largest input sets it, so that
  # each runs whole, as the replay test runs it.
  largest=$(find "$corpus" -type f -printf '%s\n' | sort -n | tail -n 1)
  if "$fuzzer" -runs=0 -max_len="${largest:-0}" "$corpus" >"$log" 2>&1; then
    runs=$((runs + 1))
  else
    tail -n 40 "$log" >&2
    echo "check-fuzz: $name failed over $corpus (whole output in $log)" >&2
    status=1
  fi
done
[ "$runs" -gt 0 ] || { echo "check-fuzz: no fuzz target ran" >&2; exit 1; }
[ "$status" = 0 ] && echo "check-fuzz: $runs fuzz target(s) ran over their corpora"
exit "$status"
