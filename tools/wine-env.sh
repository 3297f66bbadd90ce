# shellcheck shell=bash
# Sourced by the scripts that run Windows programs: one 32-bit Wine prefix under the Windows
# build folder, quiet, with no Mono or Gecko install prompts (nothing here needs them), and
# without winemenubuilder, which would write desktop entries and menus into the user's home.
export WINEPREFIX=${WINEPREFIX:-$PWD/build/windows-i686/wineprefix}
export WINEARCH=win32
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
