#!/usr/bin/env bash
# brush-alpha.exe on GIMP brush files under Wine: each output must be byte for byte the file
# the Linux build writes from the same input and settings (tests/data/brushes/expected, which
# the Linux suite checks against its own build). The output folder and one input have
# non-ASCII names, which must come through as they are. Two inputs whose names differ only in
# the case of a non-ASCII letter are refused as one output.
#
#   brush_alpha_brushes.sh BRUSH_ALPHA_EXE DATA_DIR
set -euo pipefail
exe=$1
data=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
out="$work/Pinsel ü"
mkdir "$out" "$work/in"
cp "$data/block.gbr" "$work/in/blöck_é.gbr"
wine "$exe" --softness 1 --edge-level 40 "Z:$work/in/blöck_é.gbr" "Z:$data/colour.gbr" \
  "Z:$data/old.gbr" "Z:$data/pipe.gih" "Z:$out" >"$work/out.txt" 2>&1 || {
  cat "$work/out.txt"
  exit 1
}
status=0
for pair in block.gbr:blöck_é.gbr colour.gbr:colour.gbr old.gbr:old.gbr pipe.gih:pipe.gih; do
  expected=${pair%%:*}
  written=${pair#*:}
  cmp "$data/expected/$expected" "$out/$written" ||
    { echo "FAIL: $written differs from the Linux build's"; status=1; }
done
if [ "$(ls "$out" | wc -l)" -ne 4 ]; then
  echo "FAIL: the output folder holds other files:"; ls "$out"; status=1
fi

# Names that differ only in the case of a non-ASCII letter are one file on Windows: the run
# refuses with one line naming both inputs and writes nothing.
mkdir "$work/a" "$work/b" "$work/one"
convert -size 5x4 xc:'rgba(200,100,50,0.5)' "PNG32:$work/a/Ä.png"
convert -size 5x4 xc:'rgb(20,100,50)' "$work/b/ä.gif"
run=0
wine "$exe" "Z:$work/a/Ä.png" "Z:$work/b/ä.gif" "Z:$work/one/" >"$work/fold.txt" 2>&1 || run=$?
line=$(tr -d '\r' <"$work/fold.txt")
if [ $run -ne 2 ] || [ "$(wc -l <"$work/fold.txt")" -ne 1 ] ||
  ! grep -qF "a/Ä.png\" and \"Z:$work/b/ä.gif\" would both be written to " <<<"$line"; then
  echo "FAIL: Ä.png and ä.gif into one folder gave status $run and:"; echo "$line"; status=1
fi
if [ -n "$(ls -A "$work/one")" ]; then
  echo "FAIL: the refused run wrote:"; ls -A "$work/one"; status=1
fi
exit $status
