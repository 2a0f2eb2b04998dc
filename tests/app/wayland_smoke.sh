#!/usr/bin/env bash
# Smoke test on Wayland: starts qkal-config natively on Wayland (Qt's wayland platform, no X
# server reachable) under weston's headless backend with a simulated Q-KAL20, waits until the
# window shows the loaded mouse, checks that a second start hands over to the running instance
# and ends, and ends the program with /close. Skips (exit 77) when weston or Qt's wayland
# platform plugin is not installed.
set -uo pipefail
exe=${1:?usage: wayland_smoke.sh path/to/qkal-config}
command -v weston >/dev/null || { echo "SKIP: weston is not installed"; exit 77; }
plugin=$(find /usr/lib/*/qt6/plugins/platforms -name 'libqwayland-generic.so' 2>/dev/null | head -n1)
[ -n "$plugin" ] || { echo "SKIP: Qt's wayland platform plugin (qt6-wayland) is not installed"; exit 77; }

work=$(mktemp -d)
weston_pid=
app_pid=
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
  [ -n "$weston_pid" ] && kill "$weston_pid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; echo "-- program log:"; cat "$work/app.log" 2>/dev/null; exit 1; }

mkdir -p "$work/run" "$work/home" && chmod 700 "$work/run"
export XDG_RUNTIME_DIR="$work/run" HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config"
export QT_QPA_PLATFORM=wayland WAYLAND_DISPLAY=qkal-smoke
unset DISPLAY QKAL_SIMULATE QKAL_TRACE
export LSAN_OPTIONS="suppressions=$(dirname "$0")/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
# The system's graphics libraries have no frame pointers: leaks inside them are only recognised
# (and suppressed) with the full stack of their allocation.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}fast_unwind_on_malloc=0"

weston --backend=headless-backend.so --socket="$WAYLAND_DISPLAY" --width=1280 --height=1024 --idle-time=0 \
  >"$work/weston.log" 2>&1 &
weston_pid=$!
for _ in $(seq 200); do
  [ -S "$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY" ] && break
  kill -0 "$weston_pid" 2>/dev/null || { echo "SKIP: weston's headless backend did not start: $(tail -3 "$work/weston.log")"; exit 77; }
  sleep 0.05
done
[ -S "$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY" ] || fail "no Wayland socket"

"$exe" --simulate=long64 >"$work/app.log" 2>&1 &
app_pid=$!
status=
for _ in $(seq 300); do
  kill -0 "$app_pid" 2>/dev/null || fail "the program ended on its own"
  status=$("$exe" --status 2>/dev/null) && [[ $status == *"visible=1"* && $status == *"device=\\\\?\\hid"* && $status == *"loading=0"* ]] && break
  status=
  sleep 0.05
done
[ -n "$status" ] || fail "the window did not show the loaded mouse"
echo "running: $status"

# A second start finds the first instance, asks it to show its window and ends at once. On
# Wayland the first instance maps its window anew (a client cannot restore a minimised window),
# with the activation token the launcher gave the second start.
XDG_ACTIVATION_TOKEN=smoke-token-1 timeout 20 "$exe" >"$work/second.log" 2>&1 ||
  fail "the second start failed: $(cat "$work/second.log")"
kill -0 "$app_pid" 2>/dev/null || fail "the first instance ended after the second start"
s=$("$exe" --status 2>/dev/null) && [[ $s == *"visible=1"* ]] || fail "status after the second start: $s"
for _ in $(seq 100); do
  grep -q "window: shown again by mapping it anew" "$work/app.log" && break
  sleep 0.05
done
grep -q "window: shown again by mapping it anew" "$work/app.log" || fail "the second start did not map the window anew"
grep -q "window: activated with the second start's activation token" "$work/app.log" ||
  fail "the second start's activation token did not reach the running instance"

"$exe" /close >/dev/null 2>&1 || fail "/close was not delivered"
for _ in $(seq 200); do
  kill -0 "$app_pid" 2>/dev/null || break
  sleep 0.05
done
kill -0 "$app_pid" 2>/dev/null && fail "the program did not end after /close"
wait "$app_pid"
rc=$?
app_pid=
[ "$rc" = 0 ] || fail "the program ended with status $rc"
echo "PASS: started on Wayland, answered a second start and /close"

# The pop-up forms open as pop-up surfaces of the window that opened them, centred over it, and
# take the keys that weston sends to that window while they are open; the larger windows are
# toplevels whose parent is their owner (the window suite's placement cases, run on this
# compositor).
forms=$(cd "$(dirname "$exe")" && pwd)/test_ui_windows
if [ -x "$forms" ]; then
  # Without an input method: under weston's headless backend Qt's Wayland input context
  # crashes (in QWaylandInputDevice::textInput) when a focused edit is destroyed, which the entry
  # dialog's cases do; the keys themselves are sent to the windows directly.
  (cd "$(dirname "$forms")" && QT_IM_MODULE=none timeout 60 "$forms" --gtest_filter='*FormPlacement*') \
    >"$work/forms.log" 2>&1 ||
    { cat "$work/forms.log"; echo "FAIL: the forms' placement on Wayland"; exit 1; }
  grep -q "PASSED.* 11 tests" "$work/forms.log" || { cat "$work/forms.log"; echo "FAIL: the forms' placement cases did not run"; exit 1; }
  echo "PASS: the pop-up forms are pop-ups of their owner, centred over it, and take the keys; the larger windows are its children"
else
  echo "note: $forms not built, the forms' placement was not checked"
fi
