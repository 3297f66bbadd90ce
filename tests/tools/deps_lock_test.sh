#!/usr/bin/env bash
# tools/deps.sh while another package manager holds dpkg's lock: it says it waits, waits, and
# goes on once the lock is free. The lock is held as dpkg and apt-get hold it (fcntl locks on
# dpkg's lock files) for a few seconds, and deps.sh is asked for a package that does not exist,
# so that nothing is installed: apt-get refuses the name only once it has the lock.
#
#   deps_lock_test.sh SOURCE_DIR      (as root; skipped, exit 77, otherwise)
set -euo pipefail
cd "$1"
[ "$(id -u)" = 0 ] || { echo "skipped: needs root to take dpkg's lock"; exit 77; }
out=$(mktemp)
trap 'rm -f "$out"' EXIT
hold=3
python3 - "$hold" <<'PY' &
import fcntl, os, sys, time
fds = [os.open(p, os.O_RDWR | os.O_CREAT, 0o640)
       for p in ("/var/lib/dpkg/lock-frontend", "/var/lib/dpkg/lock")]
for fd in fds:
    fcntl.lockf(fd, fcntl.LOCK_EX)
open("/dev/stdout", "w").write("held\n")
time.sleep(float(sys.argv[1]))
PY
holder=$!
sleep 0.5
status=0
BT_NO_WINDOWS=1 BT_DPKG_LOCK_WAIT=60 bash tools/deps.sh bt-no-such-package >"$out" 2>&1 || status=$?
wait "$holder"
cat "$out"
fail() { echo "FAIL: $*"; echo "0 passed, 1 failed"; exit 1; }
[ $status != 0 ] || fail "a package that does not exist was installed"
grep -q "waiting up to 60 s for dpkg's lock" "$out" || fail "deps.sh did not say that it waits"
grep -q 'Could not get lock' "$out" && fail "deps.sh gave up on the lock"
if ! grep -q 'Unable to locate package bt-no-such-package' "$out"; then
  echo "skipped: apt-get could not read the package lists"
  exit 77
fi
echo "1 passed, 0 failed"
