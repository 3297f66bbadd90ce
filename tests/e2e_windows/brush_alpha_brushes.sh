#!/usr/bin/env bash
# brush-alpha.exe on GIMP brush files under Wine: each output must be byte for byte the file
# the Linux build writes from the same input and settings (tests/data/brushes/expected, which
# the Linux suite checks against its own build).
#
#   brush_alpha_brushes.sh BRUSH_ALPHA_EXE DATA_DIR
set -euo pipefail
exe=$1
data=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
wine "$exe" --softness 1 --edge-level 40 "Z:$data/block.gbr" "Z:$data/colour.gbr" \
  "Z:$data/old.gbr" "Z:$data/pipe.gih" "Z:$work/" >"$work/out.txt" 2>&1 || {
  cat "$work/out.txt"
  exit 1
}
status=0
for f in block.gbr colour.gbr old.gbr pipe.gih; do
  cmp "$data/expected/$f" "$work/$f" || { echo "FAIL: $f differs from the Linux build's"; status=1; }
done
exit $status
