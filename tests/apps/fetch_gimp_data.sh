#!/bin/bash
# Unpacks Debian's gimp-data package (GIMP's brushes among its files) into DEST/root, once.
# Exits non-zero with a line on standard error when the package cannot be had.
set -u
dest=$1
[ -d "$dest/root/usr/share/gimp" ] && exit 0
mkdir -p "$dest" && cd "$dest" || exit 1
rm -rf root ./*.deb
if ! timeout 300 apt-get download gimp-data >download.log 2>&1; then
  echo "apt-get download gimp-data failed: $(tail -n 1 download.log)" >&2
  exit 1
fi
# Into a folder of its own first, so that a half-unpacked tree is never taken for the package.
rm -rf unpacking && dpkg -x gimp-data_*.deb unpacking && mv unpacking root || {
  echo "dpkg -x of $(ls ./*.deb) failed" >&2
  exit 1
}
