#!/usr/bin/env bash
# Makes a build's packages with cpack and checks them as a user would get them:
#
#   bash tools/check-packages.sh linux     build/linux-release: the .debs and the .tar.gz
#   bash tools/check-packages.sh windows   build/windows-i686: the .zip, programs under Wine
#
# Linux: the install tree and the .tar.gz hold exactly the programs, their man pages and the
# desktop files, and each .deb one program's files, its copyright and changelog; every library the
# packaged programs load (NEEDED) belongs to a package the .deb depends on, and brush-alpha's
# none of a window system; lintian finds no error or warning; the desktop entry validates, opens
# the files it names by MIME types that shared-mime-info knows, and its icons have their sizes;
# every package's AppStream metainfo validates and names this version; the programs run from an
# install into a temporary prefix; bash completion offers every option of brush-alpha --help
# and nothing for their values; the man pages render without warnings at 60 and 80 columns and
# say what --help says. Windows: the
# .zip holds the three programs, the README, the licence and the changelog (CR LF and a
# byte-order mark), the programs load only system DLLs, answer /? and --version, and
# brush-alpha.exe runs from the unpacked .zip; the installer installs for the user alone in a
# new Wine prefix, once through its pages with brush-alpha put on the PATH and once silently
# with a PATH too long to change, the programs run from where it put them, the plug-in from
# its Start-menu entry, and its silent uninstall leaves the prefix's files and
# HKEY_CURRENT_USER as they were before the install.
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

# deb_files DEB: the files a .deb holds, as paths under /.
deb_files() {
  dpkg-deb --fsys-tarfile "$1" | tar -t | grep -v '/$' | sed 's|^\./||'
}

# depends_of DEB: the package names of its Depends, one a line.
depends_of() {
  dpkg-deb -f "$1" Depends | tr ',|' '\n\n' | sed 's/(.*)//; s/:.*//; s/ //g' | sed '/^$/d'
}

# check_libraries DEB: every library its programs load (NEEDED) comes with a package it depends
# on. Prints the libraries.
check_libraries() {
  local deb=$1 depends multiarch lib owners owner missing=() unpacked
  depends=$(depends_of "$deb")
  multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
  unpacked=$scratch/unpacked/$(basename "$deb")
  mkdir -p "$unpacked" && dpkg-deb -x "$deb" "$unpacked"
  for lib in $(find "$unpacked" -type f -exec sh -c 'file -b "$1" | grep -q "^ELF"' _ {} \; \
                 -exec readelf -d {} \; | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | sort -u); do
    owners=$(dpkg -S "*/$multiarch/$lib" 2>/dev/null | sed 's/: .*//' | tr ',' '\n' |
             sed 's/:.*//; s/ //g' | sort -u) || true
    [ -n "$owners" ] || fail "no installed package holds $lib"
    for owner in $owners; do
      grep -qx "$owner" <<<"$depends" || missing+=("$lib ($owner)")
    done
    echo "$lib"
  done
  [ ${#missing[@]} -eq 0 ] || fail "$deb does not depend on the packages of: ${missing[*]}"
}

# check_docs DEB PACKAGE VERSION: /usr/share/doc/PACKAGE holds the licence in Debian's
# machine-readable form and a changelog whose newest entry is VERSION, lines of 80 at most.
check_docs() {
  local deb=$1 package=$2 version=$3 doc
  doc=$scratch/unpacked/$(basename "$deb")/usr/share/doc/$package
  grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' \
    "$doc/copyright" || fail "$deb: copyright is not in the machine-readable format"
  grep -qx 'License: Expat' "$doc/copyright" || fail "$deb: copyright does not say License: Expat"
  zcat "$doc/changelog.gz" >"$scratch/changelog"
  [ "$(dpkg-parsechangelog -l "$scratch/changelog" -S Source)" = "$package" ] &&
    [ "$(dpkg-parsechangelog -l "$scratch/changelog" -S Version)" = "$version" ] ||
    fail "$deb: the changelog's newest entry is not $package $version"
  awk 'length > 80 { print; bad = 1 } END { exit bad }' "$scratch/changelog" >&2 ||
    fail "$deb: changelog lines over 80 columns"
}

# words FILE: its text with every run of blanks one space.
words() {
  tr -s ' \t\n' '   ' <"$1"
}

check_linux() {
  local build=build/linux-release
  local version arch tgz prefix deb package lintian_out
  version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
  [ -n "$version" ] || fail "no configured build in $build"
  arch=$(dpkg --print-architecture)
  make_packages "$build" "DEB;TGZ"
  tgz=$build/packages/brush-transparency-$version-linux-$(uname -m).tar.gz
  [ -f "$tgz" ] || fail "no $tgz; made: $(ls "$build/packages")"

  # One package for each program; the GIMP plug-in's once the build has it.
  local -A files
  files[brush-alpha]="usr/bin/brush-alpha
usr/share/bash-completion/completions/brush-alpha
usr/share/man/man1/brush-alpha.1.gz"
  local metainfo=usr/share/metainfo/io.github.brushtransparency.brush_transparency.metainfo.xml
  files[brush-transparency]="usr/bin/brush-transparency
usr/share/applications/brush-transparency.desktop
$metainfo
usr/share/man/man1/brush-transparency.1.gz"
  local size
  for size in 16 32 48 64 128 256; do
    files[brush-transparency]+=$'\n'"usr/share/icons/hicolor/${size}x$size/apps/brush-transparency.png"
  done
  local packages=(brush-alpha brush-transparency)
  if grep -q 'CPACK_COMPONENTS_ALL ".*gimp-brush-transparency' "$build/CPackConfig.cmake"; then
    packages+=(gimp-brush-transparency)
  fi
  local all=""
  for package in "${packages[@]}"; do
    deb=$build/packages/${package}_${version}_$arch.deb
    [ -f "$deb" ] || fail "no $deb; made: $(ls "$build/packages")"
    [ "$(dpkg-deb -f "$deb" Package)" = "$package" ] || fail "$deb: Package is not $package"
    [ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "$deb: Version is not $version"
    if [ -z "${files[$package]:-}" ]; then
      # The plug-in's files are its own developer's to list; its docs and Depends are checked.
      files[$package]=$(deb_files "$deb" | grep -v "^usr/share/doc/$package/")
      [ -n "${files[$package]}" ] || fail "$deb holds nothing but its docs"
    fi
    files[$package]+=$'\n'"usr/share/doc/$package/changelog.gz"$'\n'"usr/share/doc/$package/copyright"
    same_list "$deb" "${files[$package]}" "$(deb_files "$deb")"
    # The GIMP plug-in is its package's alone: a plain install or the .tar.gz leaves it out,
    # as GIMP looks for plug-ins only in its own folders.
    [ "$package" = gimp-brush-transparency ] || all+=${files[$package]}$'\n'
    check_libraries "$deb" >"$scratch/$package.libraries"
    check_docs "$deb" "$package" "$version"
  done
  all=$(sed '/^$/d; s|^usr/||' <<<"$all")

  # Depends beyond the libraries: the window's font, GIMP for its plug-in; and the command-line
  # tool loads nothing of a window system.
  depends_of "$build/packages/brush-transparency_${version}_$arch.deb" | grep -qx fonts-liberation ||
    fail "brush-transparency does not depend on fonts-liberation"
  ! depends_of "$build/packages/brush-alpha_${version}_$arch.deb" | grep -qx fonts-liberation ||
    fail "brush-alpha depends on fonts-liberation, which only the window needs"
  if [[ " ${packages[*]} " == *" gimp-brush-transparency "* ]]; then
    depends_of "$build/packages/gimp-brush-transparency_${version}_$arch.deb" | grep -qx gimp ||
      fail "gimp-brush-transparency does not depend on gimp"
  fi
  if grep -E '^lib(X|x11|xcb|wayland|fontconfig|freetype|SDL2|GL)' \
      "$scratch/brush-alpha.libraries" >"$scratch/window-libraries"; then
    fail "brush-alpha loads window libraries: $(tr '\n' ' ' <"$scratch/window-libraries")"
  fi

  # lintian as Debian's archive would run it: no error, no warning.
  lintian_out=$(lintian --fail-on error,warning "$build"/packages/*.deb 2>&1) ||
    fail "lintian: $lintian_out"

  prefix=$scratch/prefix
  cmake --install "$build" --prefix "$prefix" >/dev/null
  same_list "the install tree" "$all" "$(cd "$prefix" && find . -type f | sed 's|^\./||')"
  same_list "$tgz" "$all" \
    "$(tar -tzf "$tgz" | grep -v '/$' | sed "s|^brush-transparency-$version-linux-$(uname -m)/||")"

  # The desktop entry and its icons, at the size each folder says. Open With passes the file
  # after "--", and every type it opens is one that shared-mime-info gives files.
  local desktop=$prefix/share/applications/brush-transparency.desktop type
  desktop-file-validate "$desktop" || fail "brush-transparency.desktop does not validate"
  grep -qx 'Exec=brush-transparency -- %f' "$desktop" || fail "$desktop: Exec does not pass -- %f"
  for type in image/png image/bmp image/gif image/jpeg image/x-gimp-gbr image/x-gimp-gih; do
    grep -q "^MimeType=\(.*;\)\?$type;" "$desktop" || fail "$desktop does not open $type"
  done
  for type in $(sed -n 's/^MimeType=//p' "$desktop" | tr ';' ' '); do
    [ -f "/usr/share/mime/$type.xml" ] || fail "$desktop: shared-mime-info has no type $type"
  done
  for size in 16 32 48 64 128 256; do
    local icon=$prefix/share/icons/hicolor/${size}x$size/apps/brush-transparency.png
    is_png "$icon" && [ "$(png_size "$icon")" = "${size}x$size" ] || fail "$icon is no ${size}x$size PNG"
  done

  # The metainfo of software centres: valid without the network, one file a package named
  # after its ID, its newest release this version; the window's launches the desktop entry,
  # a GIMP plug-in's extends GIMP.
  local xml id
  local -a metainfos=("$prefix/${metainfo#usr/}")
  for package in "${packages[@]}"; do
    [[ $package == gimp* ]] || continue
    xml=$(find "$scratch/unpacked/${package}_${version}_$arch.deb/usr/share/metainfo" -name '*.xml')
    [ "$(wc -l <<<"$xml")" = 1 ] && [ -n "$xml" ] || fail "$package holds no one metainfo file"
    grep -q '<extends>org.gimp.GIMP</extends>' "$xml" || fail "$xml does not extend GIMP"
    metainfos+=("$xml")
  done
  grep -q '<launchable type="desktop-id">brush-transparency.desktop</launchable>' \
    "${metainfos[0]}" || fail "$metainfo does not launch brush-transparency.desktop"
  for xml in "${metainfos[@]}"; do
    appstreamcli validate --no-net "$xml" >"$scratch/appstream.log" 2>&1 ||
      fail "$xml does not validate: $(cat "$scratch/appstream.log")"
    id=$(sed -n 's|^ *<id>\(.*\)</id>$|\1|p' "$xml")
    [ "$(basename "$xml")" = "$id.metainfo.xml" ] || fail "$xml is not named after its ID $id"
    [ "$(grep -m1 -o '<release version="[^"]*"' "$xml")" = "<release version=\"$version\"" ] ||
      fail "$xml: the newest release is not $version"
  done

  # The programs, from the install prefix, without a display.
  (
    export PATH=$prefix/bin:$PATH
    unset DISPLAY WAYLAND_DISPLAY
    cd "$scratch"
    [ "$(command -v brush-alpha)" = "$prefix/bin/brush-alpha" ] || fail "brush-alpha not on PATH"
    for program in brush-alpha brush-transparency; do
      expect_output "$program (Brush Transparency) $version" sh -c "$program --version | head -n 1"
      "$program" --version | grep -qx 'Copyright (c) 2026 The Brush Transparency authors' ||
        fail "$program --version has no copyright line"
    done
    brush-alpha --softness 1 "$picture" out.png >/dev/null || fail "brush-alpha IN OUT failed"
    is_png out.png && [ "$(png_size out.png)" = 3x2 ] || fail "brush-alpha wrote no 3x2 PNG"
    brush-transparency --no-dialogs --screenshot shot.png || fail "brush-transparency --screenshot failed"
    is_png shot.png || fail "brush-transparency --screenshot wrote no PNG"

    # bash completion: every option of --help, each offered for its own name, so that an option
    # added without completion fails here; no file for the value of one that takes a value (the
    # folder holds pictures, which a file completion would offer): nothing, or its own words.
    local completion=$prefix/share/bash-completion/completions/brush-alpha option value word
    complete_words() {
      bash -c 'shopt -s extglob; source "$1"; shift; COMP_WORDS=(brush-alpha "$@")
        COMP_CWORD=$#; _brush_alpha; printf "%s\n" "${COMPREPLY[@]}"' _ "$completion" "$@"
    }
    expect_output "--softness" complete_words --sof
    brush-alpha --help | sed -n 's/^  \(-[^ ,]*\)\(, \(-[^ ]*\)\)\?\( [A-Z][^ ]*\)\?\( .*\)\?$/\1 \3 \4/p' \
      >options
    awk '$1 == "--softness" && $2 == "R" { found = 1 } END { exit !found }' options ||
      fail "no options read from brush-alpha --help: $(cat options)"
    while read -r -a words; do
      value=
      [[ ${words[-1]} =~ ^[A-Z] ]] && value=${words[-1]} && unset 'words[-1]'
      for option in "${words[@]}"; do
        complete_words "$option" | grep -qx -- "$option" ||
          fail "bash completion does not offer $option of brush-alpha --help"
        if [ -n "$value" ]; then
          while read -r word; do
            [ -z "$word" ] || [ ! -e "$word" ] ||
              fail "bash completion offers the file $word for the $value of $option"
          done < <(complete_words "$option" "")
        fi
      done
    done <options
    [ -n "$(complete_words -- "")" ] || fail "bash completion offers no pictures after --"

    # The man pages: no warnings at 60 and 80 columns, and every paragraph of --help in them
    # (filled to the width; the section headings are the page's, the synopsis is its own).
    local program page width
    for program in brush-alpha brush-transparency; do
      page=$prefix/share/man/man1/$program.1.gz
      for width in 60 80; do
        MANWIDTH=$width man --warnings -l "$page" 2>warnings >/dev/null || true
        [ ! -s warnings ] || fail "$page at $width columns: $(cat warnings)"
      done
      zcat "$page" | groff -man -Tascii -P-cbou 2>/dev/null >page.txt
      words page.txt >page.words
      "$program" --help | sed '/^Usage: /,/^[^ ]\|^$/{/^Usage: /d; /^ /d}
                               /^\(Options\|Environment\|Files\|Examples\):$/d
                               s/^Exit status: //' | awk -v RS= '{ print > ("help." NR) }'
      for paragraph in help.*; do
        grep -Fq -- "$(words "$paragraph" | sed 's/^ //; s/ $//')" page.words ||
          fail "$page lacks the --help paragraph: $(cat "$paragraph")"
      done
      rm -f help.*
    done
  ) || exit 1
  echo "check-packages: ${packages[*]} (.deb, lintian-clean) and $(basename "$tgz") are good"
}

check_windows() {
  local build=build/windows-i686
  local version zip installer top dll objdump
  version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
  [ -n "$version" ] || fail "no configured build in $build"
  make_packages "$build" "ZIP;NSIS"
  top=brush-transparency-$version-win32
  zip=$build/packages/$top.zip
  installer=$build/packages/$top.exe
  [ -f "$zip" ] && [ -f "$installer" ] || fail "no $zip and $installer; made: $(ls "$build/packages")"
  same_list "$zip" "BrushTransparency.exe
StandinHost.exe
brush-alpha.exe
README.txt
LICENSE.txt
CHANGELOG.txt" "$(cmake -E tar tf "$zip" | grep -v '/$' | sed "s|^$top/||")"

  (cd "$scratch" && cmake -E tar xf "$OLDPWD/$zip")
  local unpacked=$scratch/$top
  grep -q "/unregserver" "$unpacked/README.txt" || fail "README.txt does not say how to unregister"
  # As every Notepad reads them: UTF-8 with a byte-order mark, every line ended by CR LF.
  local text
  for text in LICENSE.txt CHANGELOG.txt; do
    [ "$(head -c 3 "$unpacked/$text" | od -An -tx1 | tr -d ' \n')" = efbbbf ] ||
      fail "$text does not start with a UTF-8 byte-order mark"
    ! LC_ALL=C grep -qv $'\r$' "$unpacked/$text" || fail "$text has lines without CR LF"
  done
  tail -c +4 "$unpacked/LICENSE.txt" | tr -d '\r' | cmp -s - LICENSE || fail "LICENSE.txt is not LICENSE"
  tail -c +4 "$unpacked/CHANGELOG.txt" | tr -d '\r' | cmp -s - CHANGELOG.md ||
    fail "CHANGELOG.txt is not CHANGELOG.md"
  grep -q "^## \\[$version\\] - " "$unpacked/CHANGELOG.txt" ||
    fail "CHANGELOG.txt has no section for $version"

  # The PE header is dated as everything in the packages: cpack's strip writes the build's
  # date (SOURCE_DATE_EPOCH) where the linker wrote none.
  local epoch stamp
  epoch=${SOURCE_DATE_EPOCH:-$(sed -n 's/.*SOURCE_DATE_EPOCH} \([0-9]*\))$/\1/p' "$build/CPackProjectConfig.cmake")}
  for exe in "$unpacked"/*.exe; do
    stamp=$(TZ=UTC i686-w64-mingw32-objdump -p "$exe" | sed -n 's|^Time/Date\s*||p')
    [ "$stamp" = "$(TZ=UTC date -d "@$epoch" '+%a %b %e %T %Y')" ] ||
      fail "$(basename "$exe"): the PE header's date $stamp is not the build's ($epoch)"
  done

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
    expect_output "brush-alpha (Brush Transparency) $version" \
      sh -c 'wine "$1" --version | head -n 1' _ "$unpacked/brush-alpha.exe"
    # Windows' own way to ask for help, and the stand-in's answers on the console.
    expect_output "Usage: brush-alpha [options] IN OUT" \
      sh -c 'wine "$1" "/?" | head -n 1' _ "$unpacked/brush-alpha.exe"
    local ask
    for ask in /? /help --help; do
      expect_output "Usage: StandinHost /regserver [/allusers] [/force] [options]" \
        sh -c 'wine "$1" "$2" | head -n 1' _ "$unpacked/StandinHost.exe" "$ask"
    done
    for ask in /version --version; do
      expect_output "StandinHost (Brush Transparency) $version" \
        sh -c 'wine "$1" "$2" | head -n 1' _ "$unpacked/StandinHost.exe" "$ask"
    done
    wine "$unpacked/brush-alpha.exe" "$picture" out.png >/dev/null ||
      fail "brush-alpha.exe IN OUT failed"
    is_png out.png && [ "$(png_size out.png)" = 3x2 ] || fail "brush-alpha.exe wrote no 3x2 PNG"
  ) || exit 1
  wineserver -w

  # The installer in a Wine prefix of its own, with one X display for its pages and the
  # plug-in's window.
  xvfb-run -a -s "-screen 0 1024x768x24 -noreset" \
    bash tools/check-packages.sh windows-installer "$installer" "$version" \
    "$build/installer-components.png" || exit 1
  echo "check-packages: $(basename "$zip") and $(basename "$installer") are good"
}

# check_installer INSTALLER VERSION SCREENSHOT: installs, runs and uninstalls in a new prefix
# (under the X display that check_windows starts), leaving the components page's picture in
# SCREENSHOT.
check_installer() {
  local installer=$1 version=$2 screenshot=$3
  export WINEPREFIX=$scratch/prefix WINEARCH=win32 WINEDEBUG=-all
  # A new prefix makes menu folders in the home, and winemenubuilder would turn the
  # Start-menu entries into desktop entries there: a home of its own, and no winemenubuilder.
  export HOME=$scratch/home WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
  mkdir -p "$HOME"
  export BT_ERROR_REPORT=stderr
  trap 'wineserver -k 2>/dev/null || true; rm -rf "$scratch"' EXIT
  wineboot -i >/dev/null 2>&1 || true
  wineserver -w

  wait_for() {  # wait_for SECONDS COMMAND...: polls until the command succeeds
    local until=$((SECONDS + $1))
    shift
    until "$@" >/dev/null 2>&1; do [ $SECONDS -lt $until ] || return 1; sleep 0.2; done
  }
  win() { wine "$@" 2>/dev/null | tr -d '\r'; }
  # reg_value KEY NAME: "TYPE DATA" of a value, nothing when it is absent.
  reg_value() {
    win reg query "$1" /v "$2" | sed -n "s/^ *$2 \{4\}\(REG_[A-Z_]*\) \{4\}/\1 /p"
  }
  # snapshot NAME: every file and folder of drive C:, and HKEY_CURRENT_USER as regedit
  # exports it, less what Wine writes there of its own: scratch values for the display, and
  # the console's settings, which the first console window writes.
  snapshot() {
    (cd "$WINEPREFIX/drive_c" && find . | LC_ALL=C sort) >"$scratch/$1.files"
    wine regedit /E "Z:$scratch/$1.reg" HKEY_CURRENT_USER
    iconv -f UTF-16 -t UTF-8 "$scratch/$1.reg" | tr -d '\r' |
      awk '/^\[/ { skip = index($0, "[HKEY_CURRENT_USER\\Software\\Wine\\Temporary System Parameters") == 1 ||
                          $0 == "[HKEY_CURRENT_USER\\Console]" }
           !skip' >"$scratch/$1.hkcu"
  }
  same_as_before() {  # the prefix as the snapshot "before" had it, after the step $step
    snapshot after
    diff "$scratch/before.files" "$scratch/after.files" >&2 ||
      fail "$step: the uninstaller left files behind or took others (> left, < taken)"
    diff "$scratch/before.hkcu" "$scratch/after.hkcu" >&2 ||
      fail "$step: the uninstaller left HKEY_CURRENT_USER changed (> now, < before)"
  }
  uninstall() {
    win "$dir\Uninstall.exe" /S >/dev/null
    wineserver -w  # the uninstaller runs on from a copy, and removes that copy's folder
  }

  local step dir unix_dir uninstall_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Brush Transparency'
  local environment='HKCU\Environment' start_menu
  dir="$(win cmd /c echo %LOCALAPPDATA%)\Programs\Brush Transparency"
  start_menu="$(win cmd /c echo %APPDATA%)\Microsoft\Windows\Start Menu\Programs\Brush Transparency"
  unix_dir=$(winepath -u "$dir" 2>/dev/null)

  # --- through its pages, with brush-alpha on the PATH --------------------------------
  # The user's own Path beforehand; it must come back as it was. The user's classes key,
  # which every Windows user has (a new Wine prefix not yet), stays when the stand-in's
  # registration goes.
  local user_path='C:\tools;%USERPROFILE%\bin'
  win reg add "$environment" /v Path /t REG_EXPAND_SZ /d "$user_path" /f >/dev/null
  win reg add 'HKCU\Software\Classes\CLSID' /f >/dev/null
  snapshot before
  step="installed through its pages"
  wine "$installer" 2>/dev/null &
  local setup=$! page
  wait_for 60 xdotool search --name '^Brush Transparency Setup$' || fail "no installer window"
  page=$(xdotool search --name '^Brush Transparency Setup$' | head -n 1)
  # Welcome, then the components: the PATH entry is off until the user ticks it.
  xdotool key --window "$page" Return 2>/dev/null
  sleep 1
  xdotool key --window "$page" Down space 2>/dev/null
  sleep 0.5
  import -window root "$screenshot"
  xdotool key --window "$page" alt+n 2>/dev/null  # the folder page's default is the user's own folder
  sleep 0.5
  xdotool key --window "$page" alt+i 2>/dev/null  # Install
  wait_for 60 test -f "$unix_dir/Uninstall.exe" || fail "$step: nothing installed"
  # Finish, once the last page is there.
  wait_for 30 bash -c "xdotool key --window $page alt+f 2>/dev/null; sleep 0.5; ! kill -0 $setup" ||
    fail "$step: the installer did not end"
  wait "$setup" || fail "$step: the installer ended with $?"

  same_list "$dir" "BrushTransparency.exe
StandinHost.exe
brush-alpha.exe
README.txt
LICENSE.txt
CHANGELOG.txt
Uninstall.exe" "$(cd "$unix_dir" && find . -type f | sed 's|^\./||')"
  [ "$(reg_value "$uninstall_key" DisplayName)" = "REG_SZ Brush Transparency" ] &&
    [ "$(reg_value "$uninstall_key" DisplayVersion)" = "REG_SZ $version" ] &&
    [ "$(reg_value "$uninstall_key" UninstallString)" = "REG_SZ \"$dir\\Uninstall.exe\"" ] ||
    fail "$step: no uninstall entry of version $version under $uninstall_key"
  [ "$(reg_value "$environment" Path)" = "REG_EXPAND_SZ $user_path;$dir" ] ||
    fail "$step: the user's Path is '$(reg_value "$environment" Path)'"
  expect_output "brush-alpha (Brush Transparency) $version" \
    sh -c 'wine cmd /c brush-alpha --version 2>/dev/null | head -n 1'

  # The programs where it put them: the plug-in from its Start-menu entry, against the
  # stand-in (registered for the machine, where Wine's COM looks).
  expect_output "StandinHost (Brush Transparency) $version" \
    sh -c 'wine "$1" /version 2>/dev/null | head -n 1' _ "$dir\StandinHost.exe"
  win "$dir\brush-alpha.exe" "Z:$picture" "Z:$scratch/out.png" >/dev/null ||
    fail "$step: brush-alpha.exe IN OUT failed"
  is_png "$scratch/out.png" || fail "$step: brush-alpha.exe wrote no PNG"
  win "$dir\StandinHost.exe" /regserver /allusers /quiet /idle 60 /brush "Z:$picture" \
    /log "Z:$scratch/log.txt"
  win start "$start_menu\Brush Transparency.lnk"
  wait_for 60 grep -qx Pel_WallpaperFilename "$scratch/log.txt" ||
    fail "$step: the plug-in from the Start menu did not load"
  wait_for 30 xdotool search --onlyvisible --name '^Brush transparency$' ||
    fail "$step: the plug-in from the Start menu shows no window"
  xdotool key --window "$(xdotool search --name '^Brush transparency$' | head -n 1)" alt+F4 2>/dev/null
  wait_for 30 grep -qx end "$scratch/log.txt" || fail "$step: the plug-in did not end"
  win "$dir\StandinHost.exe" /unregserver /allusers
  # A stand-in registered for the user from the installed folder goes with the uninstall.
  win "$dir\StandinHost.exe" /regserver /brush "Z:$picture"
  wine reg query 'HKCU\Software\Classes\Pelmora.Pelmora_Class\CLSID' >/dev/null 2>&1 ||
    fail "$step: the stand-in did not register for the user"
  uninstall
  same_as_before

  # --- silently, asked for the PATH, with a Path too long to change ---------------------
  # It must stay as it is, type and all: NSIS's strings hold 1024 characters.
  local long_path
  long_path=$(printf 'C:\\tools\\folder%04d;' $(seq 60))
  long_path=${long_path%;}
  win reg add "$environment" /v Path /t REG_SZ /d "$long_path" /f >/dev/null
  snapshot before
  step="installed silently"
  win "$installer" /S /PATH
  wineserver -w
  [ "$(reg_value "$uninstall_key" DisplayVersion)" = "REG_SZ $version" ] ||
    fail "$step: no uninstall entry"
  [ "$(reg_value "$environment" Path)" = "REG_SZ $long_path" ] ||
    fail "$step: a Path of ${#long_path} characters was changed"
  expect_output "brush-alpha (Brush Transparency) $version" \
    sh -c 'wine "$1" --version 2>/dev/null | head -n 1' _ "$dir\brush-alpha.exe"
  uninstall
  same_as_before
  echo "check-packages: the installer installs for the user, runs and uninstalls cleanly"
}

case "${1:-}" in
  linux) check_linux ;;
  windows) check_windows ;;
  windows-installer) shift; check_installer "$@" ;;  # check_windows' own step
  *) fail "usage: check-packages.sh linux|windows" ;;
esac
