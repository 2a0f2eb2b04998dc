#!/usr/bin/env bash
# End to end of the macro workflow on a virtual X server: starts qkal-config with a simulated
# Q-KAL20 whose memory lives in a state file, opens the macro editor, records the keys a and b
# typed through XTest between two presses of the hotkey F10, writes the macro into a slot of the
# mouse, opens the macro list and drags the stored macro onto a button (the button list's row of
# UI button 3), ends the program with /close, and checks the state file: the button runs the
# stored macro and the macro's code holds the typed keys. Skips (exit 77) without Xvfb or xdotool.
set -uo pipefail
exe=${1:?usage: e2e_macro_xvfb.sh path/to/qkal-config}
xvfb_screen=1600x1024x24
source "$(dirname "$0")/xvfb_rig.sh"

state="$work/mouse.bin"

"$exe" "--simulate=long64:state=$state" >"$work/app.log" 2>&1 &
app_pid=$!
wait_loaded
cp "$state" "$work/before.bin"

win=$(xdotool search --sync --onlyvisible --name '^KORVEN Q-KAL10 20 Config$' | head -1)
[ -n "$win" ] || fail "main window not found"
# The window of the program that appears next (not one of those in $1).
new_window() {
  for _ in $(seq 100); do
    for w in $(xdotool search --onlyvisible --class qkal-config 2>/dev/null); do
      [[ " $1 " == *" $w "* ]] || { echo "$w"; return; }
    done
    sleep 0.05
  done
}

# "Macro edit" (154 x 49 at 812, 579) opens the editor.
xdotool mousemove --window "$win" 889 603 click 1
editor=$(new_window "$win")
[ -n "$editor" ] || fail "the macro editor did not open"
sleep 0.5
# Record arms the recorder (its button: 130 x 30 at 716, 126); F10 starts it, the keys a and b
# are recorded, F10 again ends it (the capture sees the whole desktop).
xdotool mousemove --window "$editor" 781 141 click 1
sleep 0.3
xdotool key F10
sleep 0.3
xdotool key a b
sleep 0.3
xdotool key F10
sleep 0.5
# Stop (beside Record) leaves the armed recorder.
xdotool mousemove --window "$editor" 920 141 click 1
sleep 0.3
# "Write to mouse memory" (288 x 32 at 36, 638): the first free slot.
xdotool mousemove --window "$editor" 180 654 click 1
sleep 1.5

# "Macro list" (154 x 49 at 812, 673) opens the list; its third row (40 pixels each from y 64)
# is the stored macro under "Mouse memory".
# The editor lies over the main window: the main window comes to the front first.
xdotool windowraise "$win"
sleep 0.3
xdotool mousemove --window "$win" 889 697 click 1
list=$(new_window "$win $editor")
[ -n "$list" ] || fail "the macro list did not open"
sleep 0.5
eval "$(xdotool getwindowgeometry --shell "$list")"; lx=$X; ly=$Y
eval "$(xdotool getwindowgeometry --shell "$win")"; wx=$X; wy=$Y
# Drag the row onto the button list's row 4 (UI button 3) of the main window.
xdotool mousemove $((lx + 200)) $((ly + 164)) mousedown 1
for step in 1 2 3 4 5 6 7 8 9 10; do
  xdotool mousemove $((lx + 200 + (wx + 720 - lx - 200) * step / 10)) $((ly + 164 + (wy + 279 - ly - 164) * step / 10))
  sleep 0.05
done
sleep 0.3
xdotool mouseup 1
sleep 1.5

"$exe" /close || fail "/close failed"
for _ in $(seq 200); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.05; done
kill -0 "$app_pid" 2>/dev/null && fail "qkal-config did not end after /close"
wait "$app_pid"; rc=$?
app_pid=
[ "$rc" = 0 ] || fail "qkal-config ended with $rc: $(cat "$work/app.log")"

python3 - "$work/before.bin" "$state" <<'PY' || { cat "$work/app.log"; exit 1; }
import sys
before, after = open(sys.argv[1], 'rb').read(), open(sys.argv[2], 'rb').read()
# Long64: profile 1's button planes from 0x40 + button, 0x18 apart; UI button 3 is device
# button 22. It must run a stored macro once: function 8, the macro's address, 0.
record = [after[0x40 + 22 + 0x18 * plane] for plane in range(4)]
print("button record:", record)
if record[0] != 8 or record[3] != 0 or (record[1] | record[2] << 8) == 0:
    print("FAIL: the button does not run a stored macro"); sys.exit(1)
# The stored macro: a (usage 4) pressed and released, then b (usage 5), with the recorded waits
# between them, in bytes of the image that the write changed.
changed = [a for a in range(len(before)) if before[a] != after[a]]
if not changed:
    print("FAIL: nothing was written"); sys.exit(1)
code = after[min(changed):max(changed) + 1]
need = [bytes([0x83, 4]), bytes([0x84, 4]), bytes([0x83, 5]), bytes([0x84, 5])]
at = 0
for n in need:
    i = code.find(n, at)
    if i < 0:
        print("FAIL: the stored macro lacks", n.hex(), "in", code.hex()); sys.exit(1)
    at = i + 2
PY
echo "PASS"
