#!/usr/bin/env bash
# Builds the Debian source package (debian/) from a git archive of HEAD as Debian would, and
# checks it, on each release given (default both), as root:
#
#   bash tools/check-debian-source.sh [bookworm] [trixie]
#
#   bookworm  Debian 12: a fresh debootstrap root, made here and removed afterwards; the build
#             profile pkg.brush-transparency.gimp2 (the GIMP 2.10 plug-in)
#   trixie    Debian 13: the root of tools/debian-root.sh (made or reused, and never changed
#             here); the GIMP 3 plug-in
#
# For each: the orig tarball (git archive) and the source package (dpkg-source -b); the
# build dependencies (apt-get build-dep) and lintian installed into an overlay of the root;
# dpkg-buildpackage -us -uc -b as an ordinary user, dh_auto_test running the suite; lintian
# on the source and the binary packages with no error and no warning; then, in a new overlay
# of the same clean root, autopkgtest with its chroot runner over debian/tests, all of which
# must pass. The chroot runner needs nothing but root rights (schroot would need a
# configuration of the machine, unshare a tarball of each release); it cannot undo what a
# test installs, which the overlay does. The overlays are thrown away, so the roots stay as
# they were. Each step's time is printed as it ends; BT_JOBS sets the parallel jobs (default:
# every core). Packages and logs are kept in build/debian-source/SUITE.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/debian-root-lib.sh

suites=("$@")
[ ${#suites[@]} -gt 0 ] || suites=(bookworm trixie)
for suite in "${suites[@]}"; do
  case $suite in
    bookworm | trixie) ;;
    *) echo "usage: check-debian-source.sh [bookworm] [trixie]" >&2; exit 1 ;;
  esac
done
missing=$(root_prerequisites) || { echo "check-debian-source: $missing" >&2; exit 1; }
command -v autopkgtest >/dev/null || bash tools/deps.sh autopkgtest
in_private_mounts tools/check-debian-source.sh "$@"

jobs=${BT_JOBS:-$(nproc)}
clone=$PWD
results=$clone/build/debian-source
work=$(mktemp -d /var/tmp/debian-source.XXXXXX)
cleanup() {
  root_release
  remove_root "$work"
}
root_traps cleanup

start=$SECONDS
step_start=$SECONDS
step() {
  echo "check-debian-source: $1 ($((SECONDS - step_start)) s)"
  step_start=$SECONDS
}
fail() {
  echo "check-debian-source: $*" >&2
  exit 1
}

# The source package, once for all releases, of the version debian/changelog gives (the
# project's, which the build's configure step checks).
version=$(git show HEAD:debian/changelog | dpkg-parsechangelog -l - -S Version)
upstream=${version%-*}
source_dir=brush-transparency-$upstream
orig=brush-transparency_$upstream.orig.tar.gz
mkdir "$work/source"
# The release tarball leaves debian/ out (.gitattributes); the tree of HEAD:debian has it.
git archive --format=tar --prefix="$source_dir/" HEAD | gzip -9n >"$work/source/$orig"
(cd "$work/source" && tar -xzf "$orig")
[ ! -e "$work/source/$source_dir/debian" ] || fail "git archive put debian/ into $orig"
git archive --format=tar --prefix="$source_dir/debian/" HEAD:debian | tar -x -C "$work/source"
(cd "$work/source" && dpkg-source -b "$source_dir" >dpkg-source.log 2>&1) ||
  { cat "$work/source/dpkg-source.log" >&2; fail "dpkg-source -b failed"; }
dsc=brush-transparency_$version.dsc
step "source package $dsc"

# overlay ROOT DIR: DIR/root, ROOT with DIR's changes over it (ROOT itself is never written),
# with what programs inside need mounted (root_mount) and the machine's /tmp, so that virtual
# X servers inside and outside take different displays. root_release takes it all back.
overlay() {
  local lower=$1 dir=$2
  mkdir -p "$dir/upper" "$dir/work" "$dir/root"
  mount -t overlay overlay -o "lowerdir=$lower,upperdir=$dir/upper,workdir=$dir/work" "$dir/root"
  root_mounts+=("$dir/root")
  root_mount "$dir/root" /tmp
}

# check SUITE BASE [PROFILE]: builds, lints and tests the source package on BASE.
check() {
  local suite=$1 base=$2 profile=${3:-} out=$results/$1 build
  rm -rf "$out" && mkdir -p "$out"
  build=$work/$suite-build/root
  overlay "$base" "$work/$suite-build"
  mkdir -p "$build/build"
  cp "$work/source/$orig" "$work/source/$dsc" "$work/source/brush-transparency_$version.debian.tar.xz" \
    "$build/build/"
  (cd "$build/build" && dpkg-source -x "$dsc" "$source_dir" >/dev/null)
  in_root "$build" DEBIAN_FRONTEND=noninteractive sh -ec "
    apt-get update -qq
    apt-get build-dep -y -qq --no-install-recommends ${profile:+-P $profile} /build/$source_dir
    apt-get install -y -qq --no-install-recommends lintian
    useradd --home-dir /build --no-create-home builder
    mkdir /build/tmp
    chown -R builder: /build" </dev/null >"$out/build-dependencies.log" 2>&1 ||
    { tail -20 "$out/build-dependencies.log" >&2; fail "$suite: the build dependencies did not install"; }
  step "$suite: build dependencies installed"

  # The tests' scratch files in a folder of the build's own: in the machine's /tmp, which
  # the X servers need, a folder another user left under the same name would stop them.
  in_root "$build" HOME=/build TMPDIR=/build/tmp DEB_BUILD_OPTIONS="parallel=$jobs" \
    runuser -u builder -- sh -c "cd /build/$source_dir && dpkg-buildpackage -us -uc -b ${profile:+-P$profile}" \
    </dev/null >"$out/build.log" 2>&1 ||
    { tail -40 "$out/build.log" >&2; fail "$suite: dpkg-buildpackage failed (log: $out/build.log)"; }
  grep -E '^[0-9]+% tests passed' "$out/build.log" || fail "$suite: dh_auto_test ran no tests"
  (cd "$build/build" && cp ./*.deb ./*.changes ./*.buildinfo "$out/")
  local deb built=()
  for deb in "$out"/*.deb; do built+=("$(dpkg-deb -f "$deb" Package)"); done
  step "$suite: built ${built[*]}"

  in_root "$build" HOME=/build runuser -u builder -- \
    sh -c "cd /build && lintian --fail-on error,warning --info $dsc ./*.changes" >"$out/lintian.log" 2>&1 ||
    { cat "$out/lintian.log" >&2; fail "$suite: lintian found errors or warnings"; }
  step "$suite: lintian on the source and binary packages: no error, no warning"
  root_release

  # The tests, as installed packages, in a clean copy of the root; the chroot runner, as root
  # (a throw-away overlay, so that what the tests install goes with it).
  local test_root=$work/$suite-test/root status=0
  overlay "$base" "$work/$suite-test"
  in_root "$test_root" sh -c 'apt-get update -qq' </dev/null >/dev/null
  autopkgtest --output-dir "$out/autopkgtest" -B "$out"/*.deb "$work/source/$dsc" \
    -- chroot "$test_root" </dev/null >"$out/autopkgtest.log" 2>&1 || status=$?
  root_release
  local summary=$out/autopkgtest/summary test
  for test in brush-alpha window-screenshot gimp-plug-in; do
    grep -qE "^$test +PASS" "$summary" 2>/dev/null ||
      { tail -40 "$out/autopkgtest.log" >&2; fail "$suite: autopkgtest $test did not pass (exit $status)"; }
  done
  [ "$status" = 0 ] || { cat "$summary" >&2; fail "$suite: autopkgtest exited $status"; }
  step "$suite: autopkgtest passed: $(awk '{ printf "%s%s", sep, $1; sep = ", " }' "$summary")"
}

for suite in "${suites[@]}"; do
  case $suite in
    bookworm)
      make_root "$work/bookworm" bookworm "$work/debootstrap.log"
      step "bookworm: fresh root"
      check bookworm "$work/bookworm" pkg.brush-transparency.gimp2
      ;;
    trixie)
      trixie=$(bash tools/debian-root.sh trixie path)
      # Held shared while it is used, as tools/debian-root.sh's own users hold it, so that a
      # new package list does not replace the root under this check.
      exec {lock}>"${BT_ROOT_CACHE:-/var/cache/brush-transparency}/trixie.lock"
      flock -s "$lock"
      [ -f "$trixie/etc/brush-transparency-root" ] || fail "the Debian 13 root was replaced; run again"
      step "trixie: the root of tools/debian-root.sh"
      check trixie "$trixie"
      ;;
  esac
done
echo "check-debian-source: ${suites[*]} passed in $((SECONDS - start)) s; packages in $results"
