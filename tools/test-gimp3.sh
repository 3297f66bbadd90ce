#!/usr/bin/env bash
# The GIMP 3 part of the tests, in the Debian 13 root of tools/debian-root.sh, made or reused:
# the gimp3-release preset (no window program: brush-alpha, the plug-ins and the platform-free
# suites) configured, built and tested; the format and lint checks over the GIMP 3 glue, where
# it is compiled; its Debian package made, checked with lintian, installed with apt, tested as
# installed and removed again; and the per-user install. The build folder is
# build/gimp3-release, which only the root uses.
#
#   bash tools/test-gimp3.sh
#
# Where no root can be made (no root rights, no debootstrap, no mount namespaces) it says why
# and exits 77, skipped; with BT_REQUIRE_GIMP3=1 (CI) that is a failure. BT_JOBS sets the
# parallel jobs (default: every core). Each step's time is printed as it ends.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build/gimp3-release
# The GIMP 3 glue and its tests: what the format and lint checks cover.
glue_sources() {
  ls src/gimp/gimp3/*.cpp src/apps/gimp3_brush_transparency.cpp tests/gimp/gimp3/*.cpp
}
glue_files() {
  glue_sources
  ls src/gimp/gimp3/*.h tests/gimp/gimp3/*.h
}

step_start=$SECONDS
step() {
  echo "test-gimp3: $1 ($((SECONDS - step_start)) s)"
  step_start=$SECONDS
}

# inside: the steps, run in the root.
inside() {
  local jobs=$1 package plugins
  cmake --preset gimp3-release >/dev/null
  cmake --build --preset gimp3-release -j "$jobs"
  step "built"
  ctest --preset gimp3-release -j "$jobs"
  step "tested"

  # clang-format's layout, and clang-tidy with .clang-tidy through the build's compile
  # database: findings in the GIMP code only (the headers of the layers below it are the
  # host lint's, tools/lint.sh).
  # shellcheck disable=SC2046
  clang-format --dry-run -Werror $(glue_files)
  # shellcheck disable=SC2046
  clang-tidy -quiet -p "$build" --warnings-as-errors='*' --header-filter="^$PWD/(src|tests)/gimp/" \
    $(glue_sources) >"$build/clang-tidy.log" 2>&1 ||
    { grep -v 'warnings generated' "$build/clang-tidy.log"; return 1; }
  step "format and lint of the GIMP 3 glue"

  rm -rf "$build/packages"
  (cd "$build" && cpack -G DEB) >"$build/cpack.log" 2>&1 || { cat "$build/cpack.log"; return 1; }
  package=$(ls "$build"/packages/gimp3-brush-transparency_*.deb)
  lintian --fail-on error,warning "$build"/packages/*.deb
  plugins=$(pkg-config --variable=gimplibdir gimp-3.0)/plug-ins/brush-transparency
  dpkg-deb -c "$package" >"$build/package-files"
  local file
  for file in brush-transparency help/en/index.html help/en/gimp-help.xml; do
    grep -q " \./${plugins#/}/$file$" "$build/package-files" ||
      { echo "test-gimp3: $package has no ${plugins#/}/$file"; return 1; }
  done
  step "package made and lintian-clean"

  # Installed as a user would, tested as installed, and removed without a trace; it is
  # removed however this ends, as the root is kept for the next run.
  trap 'apt-get purge -y -qq gimp3-brush-transparency >/dev/null 2>&1 || true' EXIT
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "./$package" \
    >"$build/apt.log" 2>&1 || { cat "$build/apt.log"; return 1; }
  [ -x "$plugins/brush-transparency" ] || { echo "test-gimp3: nothing in $plugins"; return 1; }
  BT_GIMP3_INSTALLED=1 ctest --preset gimp3-release -j "$jobs" -L gimp3
  DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq gimp3-brush-transparency >/dev/null
  trap - EXIT
  [ ! -e "$plugins" ] || { echo "test-gimp3: $plugins is left after the purge"; return 1; }
  step "package installed, tested and removed"

  per_user "$build/gimp3-plug-in/brush-transparency"
  step "per-user install"
}

# per_user FOLDER: the plug-in copied into a new user's ~/.config/GIMP/3.0/plug-ins, as
# docs/GIMP.md says, runs from there.
per_user() {
  local home log
  home=$(mktemp -d)
  log=$home/gimp.log
  mkdir -p "$home/.config/GIMP/3.0/plug-ins"
  cp -r "$1" "$home/.config/GIMP/3.0/plug-ins/"
  env -i PATH="$PATH" HOME="$home" LC_ALL=C.UTF-8 NO_AT_BRIDGE=1 timeout 120 gimp-console-3.0 -i \
    --quit --batch-interpreter=plug-in-script-fu-eval -b '(let* ((img (car (gimp-image-new 8 6 RGB)))
        (layer (car (gimp-layer-new img "l" 8 6 RGB-IMAGE 100 LAYER-MODE-NORMAL))))
      (gimp-image-insert-layer img layer 0 0)
      (plug-in-brush-transparency #:run-mode RUN-NONINTERACTIVE #:image img
        #:drawables (vector layer) #:softness 1)
      (gimp-message (string-append "BT alpha " (number->string (car (gimp-drawable-has-alpha layer)))))
      (gimp-image-delete img))' </dev/null >"$log" 2>&1 || { cat "$log"; rm -rf "$home"; return 1; }
  grep -q "BT alpha 1" "$log" || { cat "$log"; rm -rf "$home"; return 1; }
  rm -rf "$home"
}

if [ "${1:-}" = --inside ]; then
  inside "$2"
  exit
fi

source tools/debian-root-lib.sh
if ! missing=$(root_prerequisites); then
  if [ "${BT_REQUIRE_GIMP3:-0}" = 1 ]; then
    echo "test-gimp3: $missing, and BT_REQUIRE_GIMP3=1 asks for the Debian 13 tests" >&2
    exit 1
  fi
  echo "test-gimp3: skipped: $missing"
  exit 77
fi
start=$SECONDS
bash tools/debian-root.sh trixie path >/dev/null
step "the Debian 13 root ready"
bash tools/debian-root.sh trixie run bash tools/test-gimp3.sh --inside "${BT_JOBS:-$(nproc)}"
# The package's AppStream metainfo, checked as Debian 12 reads it too (lintian in the root
# reads it as Debian 13 does): one file, an add-on of GIMP, valid without the network.
step_start=$SECONDS
unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
dpkg-deb -x build/gimp3-release/packages/gimp3-brush-transparency_*.deb "$unpacked"
metainfo=$(find "$unpacked/usr/share/metainfo" -name '*.metainfo.xml')
[ -n "$metainfo" ] && [ "$(wc -l <<<"$metainfo")" = 1 ] ||
  { echo "test-gimp3: the package holds no one metainfo file" >&2; exit 1; }
grep -q '<extends>org.gimp.GIMP</extends>' "$metainfo" ||
  { echo "test-gimp3: $(basename "$metainfo") does not extend GIMP" >&2; exit 1; }
appstreamcli validate --no-net "$metainfo"
step "metainfo valid"
echo "test-gimp3: the whole GIMP 3 part took $((SECONDS - start)) s"
