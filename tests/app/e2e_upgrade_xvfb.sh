#!/usr/bin/env bash
# The firmware upgrade end to end on a virtual X server: a simulated Q-KAL10 with old firmware
# (its state in a file) and a synthetic image of its model in the user's firmware folder. The
# notice is confirmed with a click, the upgrade dialog runs to "Upgrade finish." and is closed
# with its OK, the mouse loads again, and after /close qkalctl reads the new firmware version
# from the same state. Skips (exit 77) when Xvfb or xdotool is not installed.
set -uo pipefail
exe=${1:?usage: e2e_upgrade_xvfb.sh path/to/qkal-config path/to/qkalctl}
ctl=${2:?usage: e2e_upgrade_xvfb.sh path/to/qkal-config path/to/qkalctl}
source "$(dirname "$0")/xvfb_rig.sh"

mkdir -p "$work/data/qkal-config/firmware"
export XDG_DATA_HOME="$work/data"
python3 "$(dirname "$0")/../../resources/firmware/make_test_image.py" SN8F2288 \
  "$work/data/qkal-config/firmware/q-kal10wh.bin" --version 1.41:0001 >/dev/null || fail "no test image"
state="$work/mouse.bin"
device="short9:firmware=30,latency=1,state=$state"

"$exe" "--simulate=$device" >"$work/app.log" 2>&1 &
app_pid=$!
win=$(xdotool search --sync --onlyvisible --name '^KORVEN Q-KAL10 20 Config$' | head -1)
[ -n "$win" ] || fail "main window not found"

# A pop-up of the program other than the main window, by its height (the notice: two lines of
# text and a button row; the upgrade dialog's result: its line, its bar and a button row).
popup_of_height() {
  for w in $(xdotool search --onlyvisible --class qkal-config 2>/dev/null); do
    [ "$w" = "$win" ] && continue
    h=$(xdotool getwindowgeometry "$w" 2>/dev/null | sed -n 's/.*Geometry: [0-9]*x\([0-9]*\).*/\1/p')
    [ -n "$h" ] && [ "$h" -ge "$1" ] && [ "$h" -le "$2" ] && { echo "$w $h"; return 0; }
  done
  return 1
}
wait_popup() {
  for _ in $(seq 200); do
    popup_of_height "$1" "$2" && return 0
    sleep 0.05
  done
  return 1
}

# The notice: its OK button spans the width, its middle 40 pixels above the bottom edge.
read -r notice h < <(wait_popup 160 200) || fail "no notice: $(cat "$work/app.log")"
xdotool mousemove --window "$notice" 280 $((h - 40)) click 1
# The dialog's result: "Upgrade finish." and OK (a dialog of 198 pixels; 153 while it works).
read -r result h < <(wait_popup 190 205) || fail "the upgrade did not end: $(cat "$work/app.log")"
xdotool mousemove --window "$result" 280 $((h - 37)) click 1

loaded=
for _ in $(seq 200); do
  s=$("$exe" --status 2>/dev/null) && [[ $s == *"device=\\\\?\\hid"* && $s == *"loading=0"* ]] && { loaded=1; break; }
  sleep 0.05
done
[ -n "$loaded" ] || fail "the upgraded mouse was not loaded: $(cat "$work/app.log")"

"$exe" /close || fail "/close failed"
for _ in $(seq 200); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.05; done
kill -0 "$app_pid" 2>/dev/null && fail "qkal-config did not end after /close"
wait "$app_pid"; rc=$?
app_pid=
[ "$rc" = 0 ] || fail "qkal-config ended with $rc: $(cat "$work/app.log")"

listed=$("$ctl" "--simulate=$device" list 2>&1)
[[ $listed == *"firmware 41"* ]] || fail "the mouse does not report the image's version: $listed"
echo "PASS"
