#!/usr/bin/env bash
# Makes a build's packages with cpack and checks them as a user would get them:
#
#   bash tools/check-packages.sh linux     build/linux-release: the .deb and the .tar.gz
#   bash tools/check-packages.sh windows   build/windows-i686: the .zip, programs under Wine
#
# Linux: the install tree, the .deb and the .tar.gz hold exactly the programs and their man
# pages; every library the packaged programs load (NEEDED) belongs to a package the .deb
# depends on; the programs run from an install into a temporary prefix; the man pages render
# without warnings and say what --help says. Windows: the .zip holds the three programs and the
# README, the programs load only system DLLs, and brush-alpha.exe runs from the unpacked .zip.
# The build must be done (tools/test.sh builds it first); packages land in BUILD/packages.
set -euo pipefail
cd "$(dirname "$0")/.."

fail() {
  echo "check-packages: $*" >&2
  exit 1
}

# same_list NAME EXPECTED ACTUAL: two newline-separated lists, compared sorted.
same_list() {
  if ! diff <(sort <<<"$2") <(sort <<<"$3") >/dev/null; then
    echo "check-packages: $1 holds the wrong files:" >&2
    diff <(sort <<<"$2") <(sort <<<"$3") | sed -n 's/^[<>]/  &/p' >&2
    exit 1
  fi
}

is_png() {
  [ "$(head -c 8 "$1" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ]
}

# png_size FILE: "WIDTHxHEIGHT" from the PNG's header.
png_size() {
  local w h
  w=$(od -An -tu1 -j16 -N4 "$1" | awk '{print $1*16777216 + $2*65536 + $3*256 + $4}')
  h=$(od -An -tu1 -j20 -N4 "$1" | awk '{print $1*16777216 + $2*65536 + $3*256 + $4}')
  echo "${w}x$h"
}

# Runs a command that must succeed and print exactly one expected line (CR of Windows dropped).
expect_output() {
  local expected=$1 got
  shift
  got=$("$@" | tr -d '\r') || fail "$* failed"
  [ "$got" = "$expected" ] || fail "$* printed '$got', expected '$expected'"
}

# make_packages BUILD GENERATORS: a fresh BUILD/packages, cpack's output shown only on failure.
make_packages() {
  rm -rf "$1/packages"
  (cd "$1" && cpack -G "$2") >"$scratch/cpack.log" 2>&1 || {
    cat "$scratch/cpack.log" >&2
    fail "cpack -G $2 failed in $1"
  }
}

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
picture=$PWD/tests/data/pictures/rgb3x2.bmp

check_linux() {
  local build=build/linux-release
  local version arch deb tgz prefix
  version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
  [ -n "$version" ] || fail "no configured build in $build"
  arch=$(dpkg --print-architecture)
  make_packages "$build" "DEB;TGZ"
  deb=$build/packages/brush-transparency_${version}_$arch.deb
  tgz=$build/packages/brush-transparency-$version-linux-$(uname -m).tar.gz
  [ -f "$deb" ] || fail "no $deb; made: $(ls "$build/packages")"
  [ -f "$tgz" ] || fail "no $tgz; made: $(ls "$build/packages")"

  local files="bin/brush-alpha
bin/brush-transparency
share/man/man1/brush-alpha.1.gz
share/man/man1/brush-transparency.1.gz"

  prefix=$scratch/prefix
  cmake --install "$build" --prefix "$prefix" >/dev/null
  same_list "the install tree" "$files" "$(cd "$prefix" && find . -type f | sed 's|^\./||')"
  same_list "$tgz" "$files" \
    "$(tar -tzf "$tgz" | grep -v '/$' | sed "s|^brush-transparency-$version-linux-$(uname -m)/||")"
  same_list "$deb" "$(sed 's|^|usr/|' <<<"$files")" \
    "$(dpkg-deb --fsys-tarfile "$deb" | tar -t | grep -v '/$' | sed 's|^\./||')"
  [ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "$deb: Version is not $version"

  # Every library the packaged programs load must come with a package named in Depends.
  local depends multiarch lib owners owner missing=()
  depends=$(dpkg-deb -f "$deb" Depends | tr ',|' '\n\n' | sed 's/(.*)//; s/:.*//; s/ //g')
  grep -qx fonts-liberation <<<"$depends" || fail "$deb does not depend on fonts-liberation"
  multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
  dpkg-deb -x "$deb" "$scratch/deb"
  # The batch tool works on files only: no window, font or X library.
  if readelf -d "$scratch/deb/usr/bin/brush-alpha" |
     grep -E '\(NEEDED\).*\[lib(SDL2|SDL2_ttf|X11|fontconfig|freetype)[-.]'; then
    fail "brush-alpha loads a window library"
  fi
  for lib in $(for program in "$scratch"/deb/usr/bin/*; do
                 readelf -d "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'
               done | sort -u); do
    owners=$(dpkg -S "*/$multiarch/$lib" 2>/dev/null | sed 's/: .*//' | tr ',' '\n' |
             sed 's/:.*//; s/ //g' | sort -u) || true
    [ -n "$owners" ] || fail "no installed package holds $lib"
    for owner in $owners; do
      grep -qx "$owner" <<<"$depends" || missing+=("$lib ($owner)")
    done
  done
  [ ${#missing[@]} -eq 0 ] || fail "$deb does not depend on the packages of: ${missing[*]}"

  # The programs, from the install prefix, without a display.
  (
    export PATH=$prefix/bin:$PATH
    unset DISPLAY WAYLAND_DISPLAY
    cd "$scratch"
    [ "$(command -v brush-alpha)" = "$prefix/bin/brush-alpha" ] || fail "brush-alpha not on PATH"
    expect_output "brush-alpha $version" brush-alpha --version
    expect_output "brush-transparency $version" brush-transparency --version
    brush-alpha --softness 1 "$picture" out.png >/dev/null || fail "brush-alpha IN OUT failed"
    is_png out.png && [ "$(png_size out.png)" = 3x2 ] || fail "brush-alpha wrote no 3x2 PNG"
    brush-transparency --no-dialogs --screenshot shot.png || fail "brush-transparency --screenshot failed"
    is_png shot.png || fail "brush-transparency --screenshot wrote no PNG"

    # The man pages: no roff warnings, and every line of --help shows as it stands.
    local program page help
    for program in brush-alpha brush-transparency; do
      page=$prefix/share/man/man1/$program.1.gz
      zcat "$page" | groff -man -Tascii -P-cbou -ww -z 2>warnings || true
      [ ! -s warnings ] || fail "$page: $(cat warnings)"
      zcat "$page" | groff -man -Tascii -P-cbou 2>/dev/null | sed 's/^       //' >page.txt
      help=$("$program" --help | sed '/^Usage: /d; /^ *'"$program"' /d; /^$/d')
      while IFS= read -r line; do
        grep -Fxq -- "$line" page.txt || fail "$page lacks the --help line '$line'"
      done <<<"$help"
    done
  ) || exit 1
  echo "check-packages: $(basename "$deb") and $(basename "$tgz") are good"
}

check_windows() {
  local build=build/windows-i686
  local version zip top dll objdump
  version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
  [ -n "$version" ] || fail "no configured build in $build"
  make_packages "$build" ZIP
  top=brush-transparency-$version-win32
  zip=$build/packages/$top.zip
  [ -f "$zip" ] || fail "no $zip; made: $(ls "$build/packages")"
  same_list "$zip" "BrushTransparency.exe
StandinHost.exe
brush-alpha.exe
README.txt" "$(cmake -E tar tf "$zip" | grep -v '/$' | sed "s|^$top/||")"

  (cd "$scratch" && cmake -E tar xf "$OLDPWD/$zip")
  local unpacked=$scratch/$top
  grep -q "/unregserver" "$unpacked/README.txt" || fail "README.txt does not say how to unregister"

  # Only DLLs that Windows has: none of the MinGW runtime DLLs, which the ZIP does not carry.
  source tools/wine-env.sh
  [ -d "$WINEPREFIX/drive_c/windows/system32" ] || wineboot -i >/dev/null 2>&1 || true
  objdump=i686-w64-mingw32-objdump
  for exe in "$unpacked"/*.exe; do
    for dll in $("$objdump" -p "$exe" | sed -n 's/^\s*DLL Name: //p'); do
      [ -z "$(find /usr/i686-w64-mingw32 /usr/lib/gcc/i686-w64-mingw32 -iname "$dll" -print -quit)" ] ||
        fail "$(basename "$exe") needs the MinGW runtime $dll"
      [ -n "$(find "$WINEPREFIX/drive_c/windows/system32" -maxdepth 1 -iname "$dll" -print -quit)" ] ||
        fail "$(basename "$exe") needs $dll, which Windows does not have"
    done
  done

  (
    cd "$scratch"
    expect_output "brush-alpha $version" wine "$unpacked/brush-alpha.exe" --version
    wine "$unpacked/brush-alpha.exe" "$picture" out.png >/dev/null ||
      fail "brush-alpha.exe IN OUT failed"
    is_png out.png && [ "$(png_size out.png)" = 3x2 ] || fail "brush-alpha.exe wrote no 3x2 PNG"
  ) || exit 1
  wineserver -w
  echo "check-packages: $(basename "$zip") is good"
}

case "${1:-}" in
  linux) check_linux ;;
  windows) check_windows ;;
  *) fail "usage: check-packages.sh linux|windows" ;;
esac
