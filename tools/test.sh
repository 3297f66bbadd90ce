#!/usr/bin/env bash
# Builds every configuration once and runs every test suite and check: the Linux build and its
# packages, the same tests under AddressSanitizer and UndefinedBehaviorSanitizer, the Windows
# build under Wine and its package, then the GIMP 3 suites in a Debian 13 root; beside them
# clang-tidy (tools/lint.sh), the format check (tools/format.sh --check) and the clang build of
# the whole tree with its fuzz targets run once over their corpora (tools/check-fuzz.sh). Every suite runs even when an earlier one
# failed; the exit status says whether all passed. BT_JOBS sets the parallel jobs (default:
# every core).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh

jobs=${BT_JOBS:-$(nproc)}
failed=()
# Every suite of a build but the live-window ones (label e2e), which run_e2e runs at the end.
run_preset() {
  local preset=$1
  cmake --preset "$preset" >/dev/null &&
    cmake --build --preset "$preset" -j "$jobs" &&
    ctest --preset "$preset" -j "$jobs" -LE e2e
}
run_e2e() {
  ctest --preset "$1" -j "$jobs" -L e2e
}

# The checks run beside the suites, niced, so that they take the cores the suites leave idle
# (tests waiting on GIMP and Wine; single-threaded package checks). None builds what a suite
# builds. Each writes a log of its own, shown in full when it fails. The live-window tests
# come after them, with the cores to themselves: on two loaded cores brush-transparency
# sometimes ends on an X error (BadWindow from X_SendEvent) as its window closes.
checks=()
mkdir -p build/checks
start_check() {
  local name=$1
  shift
  nice -n 10 "$@" >"build/checks/$name.log" 2>&1 &
  checks+=("$name:$!")
}
finish_checks() {
  local entry name
  for entry in "${checks[@]}"; do
    name=${entry%%:*}
    if wait "${entry#*:}"; then
      echo "$name: passed ($(tail -n 1 "build/checks/$name.log"))"
    else
      echo "$name: FAILED, its log (build/checks/$name.log):" >&2
      cat "build/checks/$name.log" >&2
      failed+=("$name")
    fi
  done
}

# Lint reads the compile databases of the Linux and the Windows build: both are configured
# here, before it starts, and it configures nothing itself. A later configure of the same
# builds replaces their databases whole (a rename), so it never reads half a file.
if cmake --preset linux-release >/dev/null && cmake --preset windows-i686 >/dev/null; then
  start_check lint env LINT_CONFIGURED=1 LINT_JOBS="$jobs" bash tools/lint.sh
else
  failed+=(lint)
fi
start_check format bash tools/format.sh --check
start_check linux-fuzz env BT_JOBS="$jobs" bash tools/check-fuzz.sh

run_preset linux-release || failed+=(linux-release)
bash tools/check-packages.sh linux || failed+=(linux-packages)
run_preset linux-asan || failed+=(linux-asan)
BT_JOBS=$jobs bash tools/test-windows.sh || failed+=(windows-i686)
bash tools/check-packages.sh windows || failed+=(windows-package)
# GIMP 3 in the Debian 13 root the project makes (tools/debian-root.sh). Where no root can be
# made here (no root rights, no debootstrap) it is skipped with a message; CI sets
# BT_REQUIRE_GIMP3=1, so there it must run.
gimp3=0
BT_JOBS=$jobs bash tools/test-gimp3.sh || gimp3=$?
case $gimp3 in
  0) ;;
  77) echo "gimp3: skipped (no Debian 13 root can be made here)" ;;
  *) failed+=(gimp3) ;;
esac
finish_checks
run_e2e linux-release || failed+=(linux-release-e2e)
run_e2e linux-asan || failed+=(linux-asan-e2e)

if [ ${#failed[@]} -ne 0 ]; then
  echo "FAILED: ${failed[*]}" >&2
  exit 1
fi
echo "all configurations passed"
