#!/usr/bin/env bash
# Runs a command on a fresh virtual X display. Exits 77 (CTest's skip code here) when the
# virtual display or the X tools the end-to-end tests drive are not installed.
set -euo pipefail
for tool in xvfb-run xdotool import; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "skipping: $tool is not installed (Debian packages xvfb, xdotool, imagemagick)"
    exit 77
  fi
done
unset WAYLAND_DISPLAY SDL_VIDEODRIVER
exec xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp -noreset" "$@"
