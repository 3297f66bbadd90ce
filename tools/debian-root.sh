#!/usr/bin/env bash
# A Debian root for builds and tests on another Debian release, made once and kept outside the
# clone, as root:
#
#   bash tools/debian-root.sh SUITE path        makes the root when needed, prints its folder
#   bash tools/debian-root.sh SUITE run CMD...  runs CMD inside it, in this clone, which is
#                                               bound in at its own path
#
# SUITE is trixie (Debian 13): GIMP 3 with its development files, the compilers, the test
# libraries and the X tools of the tests. The root is a debootstrap --variant=minbase of SUITE
# from the machine's own Debian mirror (tools/debian-root-lib.sh: BT_MIRROR overrides it) with
# these packages, without the recommended ones, in BT_ROOT_CACHE (default
# /var/cache/brush-transparency) as SUITE-HASH, HASH made from the suite and the package
# list. It is made again when the list changes or the folder is missing or incomplete, and
# taken as it is otherwise; the roots of older lists of the suite are removed.
#
# Inside, the root sees the machine's /proc, /dev and /dev/pts, a /dev/shm of its own, the
# machine's /tmp (so virtual X servers inside and outside take different display numbers:
# their sockets share one namespace) and the clone; nothing else. The mounts are private to
# this script and gone when it ends. CMD gets a clean environment with BT_JOBS, CI, TERM and
# SOURCE_DATE_EPOCH (the clone's last commit, when not set: the root has no Git) passed on.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/debian-root-lib.sh

suite=${1:-}
verb=${2:-}
case $suite in
  trixie)
    packages=(g++ cmake make pkg-config python3 file dpkg-dev lintian
              libgimp-3.0-dev gimp
              libgtest-dev libgmock-dev googletest
              libpng-dev libjpeg62-turbo-dev libgif-dev
              xvfb xauth xdotool x11-utils imagemagick openbox
              clang-format clang-tidy) ;;
  *) echo "usage: debian-root.sh trixie path | run CMD..." >&2; exit 1 ;;
esac
case $verb in
  path) ;;
  run) [ $# -ge 3 ] || { echo "debian-root: run needs a command" >&2; exit 1; } ;;
  *) echo "usage: debian-root.sh $suite path | run CMD..." >&2; exit 1 ;;
esac
missing=$(root_prerequisites) || { echo "debian-root: $missing" >&2; exit 1; }

in_private_mounts tools/debian-root.sh "$@"
clone=$PWD
cache=${BT_ROOT_CACHE:-/var/cache/brush-transparency}
mkdir -p "$cache"
stamp="suite $suite
packages $(printf '%s\n' "${packages[@]}" | sort -u | tr '\n' ' ')"
hash=$(printf '%s\n' "$stamp" | sha256sum | cut -c1-16)
root=$cache/$suite-$hash
partial=
cleanup() {
  root_release
  [ -z "$partial" ] || remove_root "$partial"
}
root_traps cleanup

# A root is complete once it carries its stamp, which is written last, before the folder
# takes its name. Users of a root hold the suite's lock shared; making and removing roots
# holds it alone.
complete() { [ "$(cat "$root/etc/brush-transparency-root" 2>/dev/null)" = "$stamp" ]; }
exec {lock}>"$cache/$suite.lock"
flock -s "$lock"
if ! complete; then
  flock -u "$lock"
  flock "$lock"
  if ! complete; then
    start=$SECONDS
    for old in "$cache/.$suite-"*.partial "$root"; do
      [ ! -e "$old" ] || remove_root "$old"
    done
    partial=$cache/.$suite-$hash.partial
    make_root "$partial" "$suite" "$cache/$suite.log"
    root_mount "$partial"
    echo "debian-root: installing ${packages[*]}"
    in_root "$partial" DEBIAN_FRONTEND=noninteractive sh -ec "
      apt-get update -qq
      apt-get install -y -qq --no-install-recommends ${packages[*]}
      apt-get clean" </dev/null >>"$cache/$suite.log" 2>&1 ||
      { tail -20 "$cache/$suite.log" >&2; exit 1; }
    root_release
    printf '%s\n' "$stamp" >"$partial/etc/brush-transparency-root"
    mv -T "$partial" "$root"
    partial=
    for old in "$cache/$suite-"*; do
      [ "$old" = "$root" ] || [ ! -d "$old" ] || remove_root "$old"
    done
    echo "debian-root: made $root in $((SECONDS - start)) s ($(du -sh "$root" | cut -f1))"
  fi
  flock -s "$lock"
fi

if [ "$verb" = path ]; then
  echo "$root"
  exit 0
fi
: "${SOURCE_DATE_EPOCH:=$(git log -1 --format=%ct 2>/dev/null || true)}"
vars=()
for var in BT_JOBS CI SOURCE_DATE_EPOCH TERM; do
  [ -z "${!var:-}" ] || vars+=("$var=${!var}")
done
root_mount "$root" /tmp "$clone"
in_root "$root" "${vars[@]}" sh -c 'cd "$1" && shift && exec "$@"' run "$clone" "${@:3}"
