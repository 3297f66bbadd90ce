#!/usr/bin/env bash
# Tries the project on a fresh Debian 12 root (debootstrap, minbase) made in a temporary folder,
# as root, and removes it afterwards:
#
#   bash tools/fresh-debian.sh deb DEB    apt-get install ./DEB, then runs both programs from PATH
#   bash tools/fresh-debian.sh test       a clone of this repository's HEAD runs tools/test.sh
#
# Needs root, debootstrap (installed when missing) and the network to the Debian mirror.
# BT_MIRROR picks the mirror (default: deb.debian.org).
set -euo pipefail
cd "$(dirname "$0")/.."
[ "$(id -u)" = 0 ] || { echo "fresh-debian: run this as root" >&2; exit 1; }
bash tools/deps.sh debootstrap

mode=${1:-}
case "$mode" in
  deb) [ -f "${2:-}" ] || { echo "fresh-debian: no .deb given" >&2; exit 1; } ;;
  test) ;;
  *) echo "usage: fresh-debian.sh deb FILE.deb | test" >&2; exit 1 ;;
esac

work=$(mktemp -d /var/tmp/fresh-debian.XXXXXX)
root=$work/root
mounted=()
cleanup() {
  local i
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do umount -l "${mounted[i]}" || true; done
  # Nothing of the machine is mounted inside any more; stay on this file system regardless.
  rm -rf --one-file-system "$work"
}
trap cleanup EXIT

echo "fresh-debian: debootstrap bookworm into $root"
debootstrap --variant=minbase bookworm "$root" "http://${BT_MIRROR:-deb.debian.org}/debian" \
  >"$work/debootstrap.log" 2>&1 || { tail -20 "$work/debootstrap.log" >&2; exit 1; }
cp /etc/resolv.conf "$root/etc/resolv.conf"
for fs in proc sys dev dev/pts; do
  mount --bind "/$fs" "$root/$fs"
  mounted+=("$root/$fs")
done
mount -t tmpfs tmpfs "$root/dev/shm" && mounted+=("$root/dev/shm")
in_root() { chroot "$root" env -i HOME=/root PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 "$@"; }

if [ "$mode" = deb ]; then
  cp "$2" "$root/tmp/"
  picture=tests/data/pictures/rgb3x2.bmp
  cp "$picture" "$root/tmp/in.bmp"
  in_root sh -c 'apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq ./tmp/'"$(basename "$2")" </dev/null >/dev/null
  in_root sh -ec '
    cd /tmp
    brush-alpha --version
    brush-transparency --version
    brush-alpha in.bmp out.png
    brush-transparency --no-dialogs --screenshot shot.png
    for f in out.png shot.png; do
      [ "$(head -c 4 "$f" | od -An -c | tr -d " ")" = "211PNG" ] || { echo "$f is no PNG"; exit 1; }
    done
    echo "fresh-debian: installed with apt; both programs ran from $(dirname "$(command -v brush-alpha)")"
  '
else
  # The machine's /tmp, so that virtual X servers inside and outside pick different displays
  # (their sockets share one namespace).
  mount --bind /tmp "$root/tmp" && mounted+=("$root/tmp")
  git clone -q . "$root/root/project"
  echo "fresh-debian: bash tools/test.sh in the fresh root"
  in_root bash -c "cd /root/project && BT_JOBS=${BT_JOBS:-} bash tools/test.sh" </dev/null
fi
