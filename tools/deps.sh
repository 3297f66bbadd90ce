#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the program need, when missing.
# Run as root on Debian 12. Set BT_NO_WINDOWS=1 to skip the Windows cross tools and Wine.
set -euo pipefail

packages=(cmake g++ make pkg-config git python3
          libgtest-dev libgmock-dev googletest libbenchmark-dev
          libsdl2-dev libsdl2-ttf-dev libfontconfig-dev fonts-liberation
          libpng-dev libjpeg62-turbo-dev libgif-dev
          xvfb xauth xdotool x11-utils imagemagick
          clang libclang-rt-14-dev)
if [ "${BT_NO_WINDOWS:-0}" != 1 ]; then
  packages+=(mingw-w64 wine wine32:i386)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" != 0 ]; then
  echo "deps: missing packages: ${missing[*]}; run this as root to install them" >&2
  exit 1
fi
if printf '%s\n' "${missing[@]}" | grep -q ':i386$'; then
  dpkg --add-architecture i386
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq "${missing[@]}" >/dev/null
