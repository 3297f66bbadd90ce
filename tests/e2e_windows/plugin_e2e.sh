#!/usr/bin/env bash
# The plug-in end to end under Wine: BrushTransparency.exe against StandinHost.exe holding a
# brush file. Checks the exact start-up sequence in the stand-in's call log, takes a
# screenshot of the window, clicks "Apply to brush" and "Restore brush" with real X events and
# compares what the stand-in saved with the engine's result (brush-alpha.exe on the same
# file) and with the brush as it was. Then, without a brush: "No brush" and no window; and
# with a brush that goes while the window is open: "No brush" for every command.
# Runs inside the Wine session and X display that tools/test-windows.sh sets up.
#
#   plugin_e2e.sh APPS_DIR SCREENSHOT.png
set -euo pipefail
apps=$1
screenshot=$2
work=$(mktemp -d)
desktop='HKCU\Control Panel\Desktop'
# The display's DPI goes back to the prefix's default whatever happens.
trap 'wine reg delete "$desktop" /v LogPixels /f >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
export BT_ERROR_REPORT=stderr
fail() { echo "FAIL: $*"; echo "--- stand-in log:"; cat "$work/log.txt" 2>/dev/null || true; exit 1; }

# The window's client size; the buttons' client positions are the window's own design.
clientW=440 clientH=189
wait_for() {  # wait_for SECONDS COMMAND...: polls until the command succeeds
  local until=$((SECONDS + $1)); shift
  until "$@" >/dev/null 2>&1; do [ $SECONDS -lt $until ] || return 1; sleep 0.2; done
}
logged() { grep -qxF "$1" "$work/log.txt"; }
locate() {  # the window and its client area at 1x: wid, X, Y, WIDTH, HEIGHT, clientX, clientY
  wid=$(xdotool search --name '^Brush transparency$' | head -n 1)
  # The frame is as thick at the sides as at the bottom; the caption adds to the top.
  eval "$(xdotool getwindowgeometry --shell "$wid")"
  border=$(( (WIDTH - clientW) / 2 ))
  clientX=$((X + border)) clientY=$((Y + HEIGHT - clientH - border))
}
log_lines() { tr -d '\r' <"$work/log.txt"; }
rgba() { convert "$1" -depth 8 rgba:-; }
click() {  # click at the centre of a control given by its client rectangle
  xdotool mousemove $((clientX + $1 + $3 / 2)) $((clientY + $2 + $4 / 2))
  sleep 0.3
  xdotool click 1
}
said() { [ "$(grep -c '^message: No brush$' "$work/log.txt")" -ge "$1" ]; }
same() { cmp -s <(rgba "$1") <(rgba "$2"); }  # the same pixels (false while one is not there)
shown() { xdotool search --onlyvisible --name '^Brush transparency$'; }
# The client area, captured to FILE: true once it is drawn (more than one colour) and
# unchanged since the previous capture, a poll before.
drawn() {
  import -window root -crop "${clientW}x${clientH}+${clientX}+${clientY}" +repage "$1"
  [ "$(convert "$1" -format %k info:)" -gt 1 ] && same "$1" "$1.previous"
  local settled=$?
  cp "$1" "$1.previous"
  return $settled
}

convert -size 64x64 xc:none -fill 'rgba(220,120,40,1)' -draw 'circle 32,32 32,6' \
  -fill 'rgba(40,90,200,0.6)' -draw 'circle 40,26 40,14' "PNG32:$work/brush.png"
wine "$apps/brush-alpha.exe" "Z:$work/brush.png" "Z:$work/expected.png" >/dev/null

# --- with a brush ----------------------------------------------------------------------
wine "$apps/StandinHost.exe" /regserver /allusers /quiet /idle 60 /brush "Z:$work/brush.png" \
  /save "Z:$work/saved.png" /log "Z:$work/log.txt"
wine "$apps/BrushTransparency.exe" & plugin=$!

wait_for 60 logged Pel_WallpaperFilename || fail "the window did not load"
wait_for 30 shown || fail "no window"
locate
startup='CreateObject
Pel_GetBrushWidth
Pel_GetBrushHeight
Pel_GetBrushWidth
Pel_GetBrushHeight
Pel_GetBrushrBuffer
Pel_GetBrushgBuffer
Pel_GetBrushbBuffer
Pel_GetBrushABuffer
Pel_GetBrushrBuffer
Pel_GetBrushgBuffer
Pel_GetBrushbBuffer
Pel_GetBrushABuffer
Pel_SendFormObject(BYREF DISPATCH object, BYREF I2 0)
Pel_WallpaperFilename'
[ "$(log_lines)" = "$startup" ] || fail "start-up sequence differs"

wait_for 10 drawn "$work/client-1x.png" || fail "the window was not drawn"
import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$screenshot"

click 2 168 111 19   # kv_button1, "Apply to brush"
wait_for 20 logged 'pel_SetBrushABuffer(BYREF ARRAY UI1 (0..63, 0..63))' || fail "Apply to brush made no call"
wait_for 10 test -f "$work/saved.png" || fail "nothing saved"
wait_for 10 same "$work/saved.png" "$work/expected.png" || fail "the saved alpha is not the engine's"
same "$work/saved.png" "$work/brush.png" && fail "Apply to brush changed nothing"

click 326 168 111 19  # kv_button2, "Restore brush"
wait_for 20 bash -c "[ \$(grep -c '^pel_SetBrushABuffer' '$work/log.txt') -ge 2 ]" || fail "Restore brush made no call"
wait_for 10 same "$work/saved.png" "$work/brush.png" || fail "the brush was not restored"

after='Pel_GetBrushWidth
Pel_GetBrushHeight
pel_SetBrushABuffer(BYREF ARRAY UI1 (0..63, 0..63))
Pel_GetBrushWidth
Pel_GetBrushHeight
pel_SetBrushRBuffer(BYREF ARRAY UI1 (0..63, 0..63))
pel_SetBrushGBuffer(BYREF ARRAY UI1 (0..63, 0..63))
pel_SetBrushBBuffer(BYREF ARRAY UI1 (0..63, 0..63))
pel_SetBrushABuffer(BYREF ARRAY UI1 (0..63, 0..63))'
[ "$(log_lines)" = "$startup
$after" ] || fail "the commands' calls differ"

# Closing the window ends the plug-in, and with its last client the stand-in.
xdotool key --window "$wid" alt+F4 2>/dev/null
wait_for 30 bash -c "! kill -0 $plugin" || { kill "$plugin" 2>/dev/null; fail "the plug-in did not end"; }
wait "$plugin" || fail "the plug-in ended with $?"
wait_for 30 logged end || fail "the stand-in did not end"

# --- without a brush -------------------------------------------------------------------
rm -f "$work/log.txt"
wine "$apps/StandinHost.exe" /regserver /allusers /quiet /idle 60 /log "Z:$work/log.txt"
timeout 60 wine "$apps/BrushTransparency.exe" || fail "the plug-in without a brush ended with $?"
xdotool search --name '^Brush transparency$' >/dev/null 2>&1 && fail "a window without a brush"
wait_for 30 logged end || fail "the stand-in did not end"
[ "$(log_lines)" = 'CreateObject
Pel_GetBrushWidth
Pel_GetBrushHeight
pel_messagebox(BSTR "No brush")
message: No brush
end' ] || fail "the no-brush sequence differs"

# --- a brush lost while the window is open ----------------------------------------------
# "Get current brush" finds none and says so through the host; Apply and Restore then say
# the same and send nothing, and the plug-in goes on running.
rm -f "$work/log.txt" "$work/saved.png"
wine "$apps/StandinHost.exe" /regserver /allusers /quiet /idle 60 /brush "Z:$work/brush.png" \
  /save "Z:$work/saved.png" /log "Z:$work/log.txt" /losebrush
wine "$apps/BrushTransparency.exe" & plugin=$!
wait_for 60 logged Pel_WallpaperFilename || fail "the window did not load before the brush went"
wait_for 30 shown || fail "no window before the brush went"
locate
click 166 168 111 19  # kv_button3, "Get current brush"
wait_for 20 said 1 || fail "Get current brush did not say No brush"
click 2 168 111 19    # kv_button1, "Apply to brush"
wait_for 20 said 2 || fail "Apply to brush without a brush did not say No brush"
click 326 168 111 19  # kv_button2, "Restore brush"
wait_for 20 said 3 || fail "Restore brush without a brush did not say No brush"
sleep 1
kill -0 "$plugin" 2>/dev/null || fail "the plug-in ended after the commands without a brush"
xdotool search --name '^Brush transparency$' >/dev/null 2>&1 || fail "the window went"
lost='Pel_GetBrushWidth
Pel_GetBrushHeight
pel_messagebox(BSTR "No brush")
message: No brush
pel_messagebox(BSTR "No brush")
message: No brush
pel_messagebox(BSTR "No brush")
message: No brush'
[ "$(log_lines)" = "$startup
$lost" ] || fail "the calls without a brush differ"
[ -e "$work/saved.png" ] && fail "a brush was saved without one"
xdotool key --window "$wid" alt+F4 2>/dev/null
wait_for 30 bash -c "! kill -0 $plugin" || { kill "$plugin" 2>/dev/null; fail "the plug-in did not end after the brush went"; }
wait "$plugin" || fail "the plug-in ended with $? after the brush went"
wait_for 30 logged end || fail "the stand-in did not end after the brush went"

# --- an error no part of the program guards ------------------------------------------
# A theme value that is no number stops the window's load inside the host's Show; the
# plug-in reports it, naming Show as the Linux program does, and ends inside that call. The
# stand-in's call fails with it, and its ping finds the plug-in gone.
rm -f "$work/log.txt"
settings='HKCU\Software\VB and VBA Program Settings\pelmora\Startup'
wine reg add "$settings" /v Shine_Color /t REG_SZ /d abc /f >/dev/null 2>&1
wine "$apps/StandinHost.exe" /regserver /allusers /quiet /idle 60 /ping 1 /brush "Z:$work/brush.png" /log "Z:$work/log.txt"
status=0
timeout 60 wine "$apps/BrushTransparency.exe" 2>"$work/report.txt" || status=$?
wine reg delete "$settings" /v Shine_Color /f >/dev/null 2>&1
[ $status = 1 ] || fail "the plug-in ended with $status after an error"
grep -q "^Run-time error '13': .* (in Show)" "$work/report.txt" || { cat "$work/report.txt"; fail "no error report naming Show"; }
wait_for 30 logged end || fail "the stand-in did not end"

# --- at 192 dots per inch: the window at 2x -------------------------------------------
# Every design pixel shows as 2 x 2: the client area is the 1x one enlarged, and clicks and
# a drag at 2x positions give the brush that 1x gives.
wine "$apps/brush-alpha.exe" --center 0,1 "Z:$work/brush.png" "Z:$work/expected-corner.png" >/dev/null
wine reg add "$desktop" /v LogPixels /t REG_DWORD /d 192 /f >/dev/null 2>&1
rm -f "$work/log.txt" "$work/saved.png"
wine "$apps/StandinHost.exe" /regserver /allusers /quiet /idle 60 /brush "Z:$work/brush.png" \
  /save "Z:$work/saved.png" /log "Z:$work/log.txt"
wine "$apps/BrushTransparency.exe" & plugin=$!
wait_for 60 logged Pel_WallpaperFilename || fail "the window did not load at 2x"
wait_for 30 shown || fail "no window at 2x"
wid=$(xdotool search --name '^Brush transparency$' | head -n 1)
eval "$(xdotool getwindowgeometry --shell "$wid")"
clientW=880 clientH=378
border=$(( (WIDTH - clientW) / 2 ))
[ $border -ge 0 ] && [ $((HEIGHT - clientH - border)) -gt 0 ] || fail "the window is ${WIDTH}x${HEIGHT} at 2x"
clientX=$((X + border)) clientY=$((Y + HEIGHT - clientH - border))
xdotool mousemove 0 0  # no button under the pointer
wait_for 10 drawn "$work/client-2x.png" || fail "the window was not drawn at 2x"
import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "${screenshot%.png}-2x.png"
convert "$work/client-1x.png" -sample 200% "$work/client-1x-enlarged.png"
same "$work/client-2x.png" "$work/client-1x-enlarged.png" ||
  fail "the 2x window is not the 1x window enlarged"

at2x() {  # the screen position of a client design pixel at 2x, the last of its 2 x 2 block
  echo $((clientX + 2 * $1 + 1)) $((clientY + 2 * $2 + 1))
}
xdotool mousemove $(at2x 57 177)  # kv_button1, "Apply to brush"
sleep 0.3
xdotool click 1
wait_for 20 test -f "$work/saved.png" || fail "Apply to brush at 2x saved nothing"
wait_for 10 same "$work/saved.png" "$work/expected.png" || fail "Apply at 2x differs from 1x"

# Press on the picker and drag out past its bottom-left corner: the centre goes to (0, 1).
xdotool mousemove $(at2x 137 67) mousedown 1
sleep 0.2
xdotool mousemove $(at2x 120 100) mousemove $(at2x 40 150)
sleep 0.2
xdotool mouseup 1
sleep 0.3
xdotool mousemove $(at2x 57 177) click 1
wait_for 20 bash -c "[ \$(grep -c '^pel_SetBrushABuffer' '$work/log.txt') -ge 2 ]" || fail "the second Apply at 2x made no call"
wait_for 10 same "$work/saved.png" "$work/expected-corner.png" ||
  fail "a drag at 2x gives another brush than at 1x"

xdotool key --window "$wid" alt+F4 2>/dev/null
wait_for 30 bash -c "! kill -0 $plugin" || { kill "$plugin" 2>/dev/null; fail "the plug-in at 2x did not end"; }
wait "$plugin" || fail "the plug-in at 2x ended with $?"
wait_for 30 logged end || fail "the stand-in did not end after 2x"
wine reg delete "$desktop" /v LogPixels /f >/dev/null 2>&1

wine "$apps/StandinHost.exe" /unregserver /allusers
echo "5 passed, 0 failed"
