# The start the end-to-end scripts share; sourced, not run. It skips the test (exit 77) when a
# tool is missing, makes a private work folder ($work) that is removed on exit together with the
# program ($app_pid, set by the script) and the X server, and starts a private Xvfb of
# ${xvfb_screen:-1280x1024x24} with DISPLAY set. fail MESSAGE ends the test as failed.
for tool in Xvfb xdotool python3; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is not installed"
    exit 77
  fi
done

work=$(mktemp -d)
xvfb_pid=
app_pid=
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*"
  exit 1
}

# Xvfb picks a free display itself and writes its number to descriptor 3 once it accepts
# connections (-displayfd), so no two runs can race for one number.
Xvfb -displayfd 3 -screen 0 "${xvfb_screen:-1280x1024x24}" -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
display=
for _ in $(seq 200); do
  kill -0 "$xvfb_pid" 2>/dev/null || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
  if [ "$(wc -l <"$work/display")" -ge 1 ]; then display=$(head -n1 "$work/display"); break; fi
  sleep 0.05
done
[[ $display =~ ^[0-9]+$ ]] || fail "Xvfb gave no display number: $(cat "$work/xvfb.log")"
export DISPLAY=":$display"
xdotool getmouselocation >/dev/null 2>&1 || fail "cannot reach the X server on $DISPLAY"

# The program's own folders are private to the run; leaks of the desktop's own libraries are not
# ours (under AddressSanitizer).
mkdir -p "$work/run" "$work/home" && chmod 700 "$work/run"
export XDG_RUNTIME_DIR="$work/run" HOME="$work/home" QT_QPA_PLATFORM=xcb
unset QKAL_SIMULATE QKAL_TRACE
export LSAN_OPTIONS="suppressions=$(dirname "${BASH_SOURCE[0]}")/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

# wait_loaded: waits until the running program ($exe) reports a loaded mouse, else fails.
wait_loaded() {
  local s
  for _ in $(seq 200); do
    s=$("$exe" --status 2>/dev/null) && [[ $s == *"device=\\\\?\\hid"* && $s == *"loading=0"* ]] && return 0
    sleep 0.05
  done
  fail "the mouse was not loaded: $(cat "$work/app.log")"
}
