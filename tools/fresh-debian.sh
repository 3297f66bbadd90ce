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
# Needs root and debootstrap (installed when missing); the root comes from the machine's own
# Debian mirror, as its apt sources name it (BT_MIRROR overrides it: tools/debian-root-lib.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/debian-root-lib.sh
missing=$(root_prerequisites) || { echo "fresh-debian: $missing" >&2; exit 1; }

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
in_private_mounts tools/fresh-debian.sh "$@"

work=$(mktemp -d /var/tmp/fresh-debian.XXXXXX)
root=$work/root
cleanup() {
  root_release
  remove_root "$work"
}
root_traps cleanup

make_root "$root" bookworm "$work/debootstrap.log"

if [ "$mode" = deb ]; then
  root_mount "$root" /sys
  cp tests/data/pictures/rgb3x2.bmp "$root/tmp/in.bmp"
  # Everything on the root's own file system but what changes by itself (logs, caches, apt's
  # and dpkg's records, run-time state): what must look as it did once the packages are gone.
  # A system account a dependency adds (dbus's) stays, as Debian's policy has it: only the
  # backups adduser makes of the account files (/etc/shadow-) show that, and are not counted.
  in_root "$root" sh -c 'apt-get update -qq'
  snapshot() {
    in_root "$root" find / -xdev \( -path /tmp -o -path /run -o -path /var/log \
      -o -path /var/cache -o -path /var/lib/apt -o -path /var/lib/dpkg -o -path /root \) \
      -prune -o -print |
      grep -Ev '^/etc/(passwd|group|shadow|gshadow)-$' | sort
  }
  snapshot >"$work/before"
  installed=()
  for deb in "${@:2}"; do
    cp "$deb" "$root/tmp/"
    package=$(dpkg-deb -f "$deb" Package)
    echo "fresh-debian: apt-get install ./$(basename "$deb")"
    in_root "$root" DEBIAN_FRONTEND=noninteractive \
      sh -c 'apt-get install -y -qq ./tmp/'"$(basename "$deb")" </dev/null >"$work/apt.log" 2>&1 ||
      { cat "$work/apt.log" >&2; exit 1; }
    installed+=("$package")
    count=$(in_root "$root" dpkg-query -W -f '${Package}\n' | wc -l)
    echo "fresh-debian: $count packages in the root"
    case $package in
      brush-alpha)
        window=$(in_root "$root" dpkg-query -W -f '${Package}\n' |
                 grep -E '^(libsdl2|libx11|libxcb|libwayland|libxext|libdecor)' || true)
        if [ -n "$window" ] && [ "${installed[*]}" = brush-alpha ]; then
          echo "fresh-debian: brush-alpha brought window libraries:" $window >&2
          exit 1
        fi
        in_root "$root" sh -ec '
          cd /tmp
          brush-alpha --version | head -n 1
          brush-alpha in.bmp out.png
          [ "$(head -c 4 out.png | od -An -c | tr -d " ")" = "211PNG" ] || { echo "out.png is no PNG"; exit 1; }
          echo "fresh-debian: brush-alpha ran from $(command -v brush-alpha)"'
        ;;
      brush-transparency)
        in_root "$root" sh -ec '
          cd /tmp
          brush-transparency --version | head -n 1
          brush-transparency --no-dialogs --screenshot shot.png
          [ "$(head -c 4 shot.png | od -An -c | tr -d " ")" = "211PNG" ] || { echo "shot.png is no PNG"; exit 1; }
          echo "fresh-debian: brush-transparency wrote its screenshot"'
        ;;
    esac
  done
  echo "fresh-debian: apt-get purge --autoremove ${installed[*]}"
  in_root "$root" DEBIAN_FRONTEND=noninteractive \
    sh -c "apt-get purge -y -qq --autoremove ${installed[*]}" </dev/null >"$work/apt.log" 2>&1 ||
    { cat "$work/apt.log" >&2; exit 1; }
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
  root_mount "$root" /sys /tmp
  git clone -q . "$root/root/project"
  echo "fresh-debian: bash tools/test.sh in the fresh root"
  in_root "$root" bash -c "cd /root/project && BT_JOBS=${BT_JOBS:-} bash tools/test.sh" </dev/null
fi
