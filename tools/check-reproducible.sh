#!/usr/bin/env bash
# Builds the packages twice from this repository's HEAD, in two clones at different paths (of
# different lengths), and checks that the two builds give the same bytes: the .debs, the
# .tar.gz and the Windows .zip. The second build also runs under another umask (0002, where
# the first has 0022), another time zone (Pacific/Kiritimati, UTC+14, where the first has
# UTC) and another locale (German, de_DE.UTF-8, made here with localedef; the first has
# C.UTF-8).
#
#   bash tools/check-reproducible.sh            Linux and Windows
#   BT_NO_WINDOWS=1 bash tools/check-reproducible.sh   Linux only
#
# Only the packages are built (the workflow presets linux-packages and windows-packages), no
# tests. Both builds take SOURCE_DATE_EPOCH from the commit, unless it is set. On a difference
# it names the files that differ (and shows them with diffoscope when it is installed).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh locales

export CMAKE_BUILD_PARALLEL_LEVEL=${BT_JOBS:-$(nproc)}
workflows=(linux-packages)
[ "${BT_NO_WINDOWS:-0}" = 1 ] || workflows+=(windows-packages)

work=$(mktemp -d /tmp/reproducible.XXXXXX)
keep() {
  echo "reproducible: both builds are kept in $work" >&2
  exit 1
}
sources=("$work/a" "$work/second/build-from-here")
# The environment of each build, as shell commands.
mkdir "$work/locales"
localedef -i de_DE -f UTF-8 "$work/locales/de_DE.UTF-8" 2>/dev/null || true  # 1 on warnings
[ "$(LOCPATH=$work/locales LC_ALL=de_DE.UTF-8 locale decimal_point 2>&1)" = , ] || {
  echo "reproducible: the German locale made with localedef does not load" >&2
  keep
}
environments=("umask 0022; export TZ=UTC LC_ALL=C.UTF-8"
              "umask 0002; export TZ=Pacific/Kiritimati LOCPATH=$work/locales LC_ALL=de_DE.UTF-8")
# Both clones first, so that both hold the same commit.
for source in "${sources[@]}"; do
  git clone -q . "$source"
done
for i in 0 1; do
  source=${sources[i]}
  for workflow in "${workflows[@]}"; do
    echo "reproducible: $workflow in $source (${environments[i]})"
    (cd "$source" && eval "${environments[i]}" && cmake --workflow --preset "$workflow") \
      >"$work/$workflow.log" 2>&1 || {
      tail -30 "$work/$workflow.log" >&2
      echo "reproducible: $workflow failed in $source" >&2
      keep
    }
  done
done

# packages SOURCE: the packages its builds made, as paths under SOURCE/build.
packages() {
  (cd "$1/build" && find . -path '*/packages/*' -type f ! -path '*/_CPack_Packages/*' | sort)
}
first=$(packages "${sources[0]}")
[ -n "$first" ] || { echo "reproducible: no packages made" >&2; exit 1; }
[ "$first" = "$(packages "${sources[1]}")" ] || {
  echo "reproducible: the two builds made different packages:" >&2
  diff <(echo "$first") <(packages "${sources[1]}") >&2
  keep
}
differ=()
while IFS= read -r package; do
  if ! cmp -s "${sources[0]}/build/$package" "${sources[1]}/build/$package"; then
    differ+=("$package")
    if command -v diffoscope >/dev/null; then
      diffoscope "${sources[0]}/build/$package" "${sources[1]}/build/$package" >&2 || true
    fi
  fi
done <<<"$first"
if [ ${#differ[@]} -ne 0 ]; then
  echo "reproducible: these differ between the two builds: ${differ[*]}" >&2
  keep
fi
rm -rf "$work"
echo "reproducible: the same bytes twice:" $(basename -a $first)
