#!/usr/bin/env bash
# Installs the Debian 12 packages the build, the tests and the programs need, when missing.
# Set BT_NO_WINDOWS=1 to skip the Windows cross tools and Wine. Extra package names given as
# arguments are installed the same way (bash tools/deps.sh debootstrap).
#
# As root it runs apt-get itself; otherwise through sudo when sudo needs no password (there is
# no one to type it in CI). Failing both, it prints the command to run as root and fails.
set -euo pipefail

packages=(cmake g++ make pkg-config git python3 dpkg-dev file groff-base
          libgtest-dev libgmock-dev googletest libbenchmark-dev
          libsdl2-dev libsdl2-ttf-dev libfontconfig-dev fonts-liberation
          libpng-dev libjpeg62-turbo-dev libgif-dev
          xvfb xauth xdotool x11-utils imagemagick openbox time
          clang clang-tidy clang-format libclang-rt-14-dev
          lintian desktop-file-utils man-db appstream libglib2.0-bin)
if [ "${BT_NO_WINDOWS:-0}" != 1 ]; then
  packages+=(mingw-w64 libz-mingw-w64-dev wine wine32:i386 nsis)
fi
packages+=("$@")
# GIMP 2.10 and its plug-in development files, for the GIMP plug-in and its tests: without
# the recommended packages (GIMP's help, extra plug-ins, Python), which nothing here uses.
gimp_packages=(gimp libgimp2.0-dev)

installed() {
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"
}
missing=()
for p in "${packages[@]}"; do
  installed "$p" || missing+=("$p")
done
missing_gimp=()
for p in "${gimp_packages[@]}"; do
  installed "$p" || missing_gimp+=("$p")
done
[ ${#missing[@]} -eq 0 ] && [ ${#missing_gimp[@]} -eq 0 ] && exit 0

# Another package manager (unattended upgrades on a new desktop) may hold dpkg's lock: the
# installs wait for it, up to this long, instead of failing at once.
lock_wait=${BT_DPKG_LOCK_WAIT:-600}
apt_install="apt-get -o DPkg::Lock::Timeout=$lock_wait install -y"
install="apt-get update"
[ ${#missing[@]} -eq 0 ] || install="$install && $apt_install ${missing[*]}"
[ ${#missing_gimp[@]} -eq 0 ] ||
  install="$install && $apt_install --no-install-recommends ${missing_gimp[*]}"
missing+=("${missing_gimp[@]}")
if printf '%s\n' "${missing[@]}" | grep -q ':i386$' &&
   ! dpkg --print-foreign-architectures | grep -qx i386; then
  install="dpkg --add-architecture i386 && $install"
fi

if [ "$(id -u)" = 0 ]; then
  as_root=()
elif command -v sudo >/dev/null && sudo -n true 2>/dev/null; then
  as_root=(sudo -n)
else
  echo "deps: missing Debian packages: ${missing[*]}" >&2
  echo "deps: install them as root, then run this again:" >&2
  echo "  $install" >&2
  exit 1
fi
echo "deps: installing ${missing[*]} (waiting up to $lock_wait s for dpkg's lock while another package manager holds it)"
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive sh -c "$install" </dev/null >/dev/null
