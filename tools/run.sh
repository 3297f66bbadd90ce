#!/usr/bin/env bash
# Builds the Linux programs, brush-transparency and brush-alpha, says where they are, and runs
# brush-transparency on its built-in sample brush (options are passed on:
# tools/run.sh --brush my.png --save out.png).
#
# With no display (a server, a container) the program runs on a virtual X server instead:
# after a few seconds a screenshot of the live window is saved, its path printed, and the
# program is closed, so the command always ends by itself.
set -euo pipefail
cd "$(dirname "$0")/.."
BT_NO_WINDOWS=1 bash tools/deps.sh
cmake --preset linux-release >/dev/null
# The programs and everything installed with them (man pages, icons), not the tests.
cmake --build --preset linux-packages -j "${BT_JOBS:-$(nproc)}"
apps=$PWD/build/linux-release/src/apps
program=$apps/brush-transparency
echo "run: the programs are $program and $apps/brush-alpha"
echo "run: cmake --install build/linux-release --prefix PREFIX installs both (docs/INSTALL.md)"

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec "$program" "$@"
fi

shot=${BT_SCREENSHOT:-$PWD/build/linux-release/brush-transparency-live.png}
seconds=${BT_RUN_SECONDS:-3}
echo "run: no display; running on a virtual X server for ${seconds} s"
export BT_PROGRAM=$program BT_SHOT=$shot BT_SECONDS=$seconds
xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp -noreset" bash -c '
  set -u
  "$BT_PROGRAM" --no-dialogs "$@" &
  pid=$!
  window=
  for _ in $(seq 150); do
    kill -0 "$pid" 2>/dev/null || break
    window=$(xdotool search --onlyvisible --name "^Brush transparency$" 2>/dev/null | head -n 1)
    [ -n "$window" ] && break
    sleep 0.1
  done
  if [ -z "$window" ]; then
    # No window: the program ended on its own (no brush, an error); pass its status on.
    wait "$pid"
    exit $?
  fi
  sleep "$BT_SECONDS"
  import -window "$window" "$BT_SHOT"
  echo "run: screenshot of the window: $BT_SHOT"
  # SDL turns SIGTERM into a quit request, so the program closes its window and ends normally.
  kill -TERM "$pid"
  wait "$pid"
' run "$@"
