#!/usr/bin/env bash
# brush-alpha.exe on GIMP brush files under Wine: each output must be byte for byte the file
# the Linux build writes from the same input and settings (tests/data/brushes/expected, which
# the Linux suite checks against its own build). The output folder and one input have
# non-ASCII names, which must come through as they are.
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
exit $status
