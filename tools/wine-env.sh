# shellcheck shell=bash
# Sourced by the scripts that run Windows programs: one 32-bit Wine prefix under the Windows
# build folder, quiet, with no Mono or Gecko install prompts (nothing here needs them).
export WINEPREFIX=${WINEPREFIX:-$PWD/build/windows-i686/wineprefix}
export WINEARCH=win32
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES="mscoree,mshtml="
