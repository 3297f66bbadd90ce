#!/usr/bin/env bash
# Tries the project on a fresh Debian 12 root (debootstrap, minbase) made in a temporary folder,
# as root, and removes it afterwards:
#
#   bash tools/fresh-debian.sh deb DEB...  apt-get install ./DEB for each in turn, each time
#                                          running the programs installed so far from PATH;
#                                          then removes them all and checks nothing is left
#   bash tools/fresh-debian.sh test        a clone of this repository's HEAD runs tools/test.sh
#
# With the .debs in the order brush-alpha, brush-transparency it shows that the command-line
# tool comes without SDL and X11 libraries: they are checked for right after it is installed.
#
# Needs root, debootstrap (installed when missing) and the network to the Debian mirror.
# BT_MIRROR picks the mirror (default: deb.debian.org).
set -euo pipefail
cd "$(dirname "$0")/.."
[ "$(id -u)" = 0 ] || { echo "fresh-debian: run this as root" >&2; exit 1; }
bash tools/deps.sh debootstrap

mode=${1:-}
case "$mode" in
  deb)
    [ $# -ge 2 ] || { echo "fresh-debian: no .deb given" >&2; exit 1; }
    for deb in "${@:2}"; do
      [ -f "$deb" ] || { echo "fresh-debian: no file $deb" >&2; exit 1; }
    done
    ;;
  test) ;;
  *) echo "usage: fresh-debian.sh deb FILE.deb... | test" >&2; exit 1 ;;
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
  cp tests/data/pictures/rgb3x2.bmp "$root/tmp/in.bmp"
  # Everything on the root's own file system but what changes by itself (logs, caches, apt's
  # and dpkg's records, run-time state): what must look as it did once the packages are gone.
  # A system account a dependency adds (dbus's) stays, as Debian's policy has it: only the
  # backups adduser makes of the account files (/etc/shadow-) show that, and are not counted.
  in_root sh -c 'apt-get update -qq'
  snapshot() {
    in_root find / -xdev \( -path /tmp -o -path /run -o -path /var/log -o -path /var/cache \
      -o -path /var/lib/apt -o -path /var/lib/dpkg -o -path /root \) -prune -o -print |
      grep -Ev '^/etc/(passwd|group|shadow|gshadow)-$' | sort
  }
  snapshot >"$work/before"
  installed=()
  for deb in "${@:2}"; do
    cp "$deb" "$root/tmp/"
    package=$(dpkg-deb -f "$deb" Package)
    echo "fresh-debian: apt-get install ./$(basename "$deb")"
    in_root sh -c 'DEBIAN_FRONTEND=noninteractive apt-get install -y -qq ./tmp/'"$(basename "$deb")" \
      </dev/null >"$work/apt.log" 2>&1 || { cat "$work/apt.log" >&2; exit 1; }
    installed+=("$package")
    echo "fresh-debian: $(in_root dpkg-query -W -f '${Package}\n' | wc -l) packages in the root"
    case $package in
      brush-alpha)
        window=$(in_root dpkg-query -W -f '${Package}\n' |
                 grep -E '^(libsdl2|libx11|libxcb|libwayland|libxext|libdecor)' || true)
        if [ -n "$window" ] && [ "${installed[*]}" = brush-alpha ]; then
          echo "fresh-debian: brush-alpha brought window libraries:" $window >&2
          exit 1
        fi
        in_root sh -ec '
          cd /tmp
          brush-alpha --version | head -n 1
          brush-alpha in.bmp out.png
          [ "$(head -c 4 out.png | od -An -c | tr -d " ")" = "211PNG" ] || { echo "out.png is no PNG"; exit 1; }
          echo "fresh-debian: brush-alpha ran from $(command -v brush-alpha)"'
        ;;
      brush-transparency)
        in_root sh -ec '
          cd /tmp
          brush-transparency --version | head -n 1
          brush-transparency --no-dialogs --screenshot shot.png
          [ "$(head -c 4 shot.png | od -An -c | tr -d " ")" = "211PNG" ] || { echo "shot.png is no PNG"; exit 1; }
          echo "fresh-debian: brush-transparency wrote its screenshot"'
        ;;
    esac
  done
  echo "fresh-debian: apt-get purge --autoremove ${installed[*]}"
  in_root sh -c "DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq --autoremove ${installed[*]}" \
    </dev/null >"$work/apt.log" 2>&1 || { cat "$work/apt.log" >&2; exit 1; }
  snapshot >"$work/after"
  if ! diff "$work/before" "$work/after" >"$work/left"; then
    echo "fresh-debian: removing the packages left this behind:" >&2
    cat "$work/left" >&2
    exit 1
  fi
  echo "fresh-debian: removed; nothing left behind"
else
  # The machine's /tmp, so that virtual X servers inside and outside pick different displays
  # (their sockets share one namespace).
  mount --bind /tmp "$root/tmp" && mounted+=("$root/tmp")
  git clone -q . "$root/root/project"
  echo "fresh-debian: bash tools/test.sh in the fresh root"
  in_root bash -c "cd /root/project && BT_JOBS=${BT_JOBS:-} bash tools/test.sh" </dev/null
fi
