#!/usr/bin/env bash
# A script client (Wine's cscript) against StandinHost.exe: registers the stand-in with a 7 x 5
# brush, runs standin_probe.vbs and checks its verdict and the stand-in's call log.
# Runs inside the Wine session that tools/test-windows.sh sets up.
set -euo pipefail
exe=$1
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

convert -size 7x5 xc:'rgba(200,100,50,0.5)' "PNG32:$work/brush.png"
wine "$exe" /regserver /allusers /brush "Z:$work/brush.png" /log "Z:$work/log.txt" /quiet /idle 30
out=$(wine cscript //nologo "Z:$here/standin_probe.vbs" 6 4 | tr -d '\r') || { echo "$out"; exit 1; }
echo "$out"
[ "$(tail -n 1 <<<"$out")" = OK ] || exit 1

# The server ends once the script has let go of the object.
for _ in $(seq 100); do grep -qx end "$work/log.txt" 2>/dev/null && break; sleep 0.1; done
expected='CreateObject
Pel_GetBrushWidth
Pel_GetBrushHeight
Pel_GetBrushrBuffer
Pel_GetBrushgBuffer
Pel_GetBrushbBuffer
Pel_GetBrushABuffer
pel_createEmptybrush(BYREF I4 3, BYREF I4 2)
Pel_GetBrushWidth
Pel_GetBrushHeight
pel_messagebox(BSTR "from script")
message: from script
end'
actual=$(tr -d '\r' <"$work/log.txt")
if [ "$actual" != "$expected" ]; then
  echo "call log differs:"; diff <(echo "$expected") <(echo "$actual") || true
  exit 1
fi
wine "$exe" /unregserver /allusers
echo "1 passed, 0 failed"
