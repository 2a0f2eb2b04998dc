#!/usr/bin/env bash
# End to end on a virtual X server: starts qkal-config with a simulated Q-KAL20 whose memory
# lives in a state file, clicks the "Lv.2" plate and assigns a function to a button through the
# button list and its button settings dialog, ends the program with /close, and checks the bytes of the state
# file. Skips (exit 77) when Xvfb or xdotool is not installed.
set -uo pipefail
exe=${1:?usage: e2e_xvfb.sh path/to/qkal-config}
source "$(dirname "$0")/xvfb_rig.sh"

state="$work/mouse.bin"

"$exe" "--simulate=long64:state=$state" >"$work/app.log" 2>&1 &
app_pid=$!

wait_loaded
[ -f "$state" ] || fail "no state file"
cp "$state" "$work/before.bin"

win=$(xdotool search --sync --onlyvisible --name '^KORVEN Q-KAL10 20 Config$' | head -1)
[ -n "$win" ] || fail "main window not found"

# A level plate other than the current one (plates at x 298, y 162 + 82 per level, 67 high; the
# "Lv.n" label on their left).
current=$(python3 -c "import sys; print(open(sys.argv[1],'rb').read()[2])" "$state")
target=$(( current == 2 ? 1 : 2 ))
xdotool mousemove --window "$win" 338 $(( 162 + 82 * target + 33 )) click 1
sleep 0.3
# Row 4 of the button list (rows of 34 pixels from y 160) opens the button settings dialog of UI
# button 3.
xdotool mousemove --window "$win" 720 279 click 1
# Found by its title: the level pop-up of the click before is a window of the program too.
chooser=
for _ in $(seq 100); do
  for w in $(xdotool search --onlyvisible --class qkal-config 2>/dev/null); do
    [ "$w" != "$win" ] && [ "$(xdotool getwindowname "$w")" = "Button Settings" ] && chooser=$w
  done
  [ -n "$chooser" ] && break
  sleep 0.05
done
[ -n "$chooser" ] || fail "the button settings dialog did not open"
sleep 0.3
# The arrow keys walk to another function tile; Enter selects it.
xdotool windowactivate --sync "$chooser" 2>/dev/null || xdotool windowfocus --sync "$chooser"
xdotool key Down Down Return
sleep 0.5

"$exe" /close || fail "/close failed"
for _ in $(seq 200); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.05; done
kill -0 "$app_pid" 2>/dev/null && fail "qkal-config did not end after /close"
wait "$app_pid"; rc=$?
app_pid=
# Qt takes the first thread that uses it for its main thread: the start's file reader must not.
grep -q "not created in the main() thread" "$work/app.log" && fail "Qt was used before the application object on another thread: $(cat "$work/app.log")"
[ "$rc" = 0 ] || fail "qkal-config ended with $rc: $(cat "$work/app.log")"

python3 - "$work/before.bin" "$state" "$target" <<'PY' || exit 1
import sys
before, after = open(sys.argv[1], 'rb').read(), open(sys.argv[2], 'rb').read()
changed = {a: after[a] for a in range(len(before)) if before[a] != after[a]}
print("changed bytes:", {hex(a): v for a, v in changed.items()})
# Long64 layout: the current level at 0x02; profile 1's button planes from 0x40 + button, 0x18
# apart; UI button 3 is device button 22. Its factory function is tilt left (08 00 00 FF): Down
# walks to tilt right, Down again to "Adjust DPI" (21 00 00 00), Enter selects it.
target = int(sys.argv[3])
expected = {0x02: target}
for plane, value in enumerate([21, 0, 0, 0]):
    expected[0x40 + 22 + 0x18 * plane] = value
wanted = {a: v for a, v in expected.items() if before[a] != v}
if changed != wanted:
    print("FAIL: expected the changes", {hex(a): v for a, v in wanted.items()})
    sys.exit(1)
PY
echo "PASS"
