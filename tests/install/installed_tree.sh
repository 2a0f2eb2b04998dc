#!/usr/bin/env bash
# Installs the build tree $1 into a temporary prefix and checks that what a user gets works from
# there: the programs start and find their data files, the desktop entry, AppStream metadata and
# autostart entry validate, the icons have their sizes, the manual pages render without warnings
# and the bash completion completes.
set -euo pipefail
build=$1
fail=0
bad() { echo "FAIL: $*"; fail=1; }
for tool in desktop-file-validate appstreamcli; do
  command -v $tool >/dev/null || { echo "SKIP: $tool is missing (scripts/setup installs it)"; exit 77; }
done

root=$(mktemp -d /tmp/qkal-install.XXXXXX)
trap 'rm -rf "$root"' EXIT
prefix=$root/usr
cmake --install "$build" --prefix "$prefix" >/dev/null

id=io.github.qkalconfig.QkalConfig
for f in bin/qkalctl bin/qkal-config lib/udev/rules.d/70-qkal.rules lib/qkal-config/qkal-capture-x11.so \
         share/qkal-config/language.ini share/qkal-config/keyboard.ini share/qkal-config/keyboard_us.ini \
         share/qkal-config/bulitin.ini share/qkal-config/firmware.ini share/qkal-config/library/everyday.ini \
         share/applications/$id.desktop share/metainfo/$id.metainfo.xml \
         share/icons/hicolor/scalable/apps/$id.svg share/man/man1/qkalctl.1.gz share/man/man1/qkal-config.1.gz \
         share/bash-completion/completions/qkalctl; do
  [ -f "$prefix/$f" ] || bad "not installed: $f"
done

# The programs run from the prefix, away from the build tree, and read the installed data files:
# the Japanese button names of the dump come from share/qkal-config/language.ini.
export HOME=$root/home QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME= XDG_RUNTIME_DIR=$root/run
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
cd "$root"
out=$("$prefix/bin/qkalctl" --simulate=long64 dump) || bad "qkalctl dump failed"
grep -q '^Profile 1: ' <<<"$out" || bad "qkalctl dump printed no profile: $out"
out=$("$prefix/bin/qkalctl" --simulate=long64 --lang 1041 dump) || bad "qkalctl --lang 1041 dump failed"
grep -q '左クリック' <<<"$out" || bad "installed qkalctl did not read share/qkal-config/language.ini"
"$prefix/bin/qkalctl" --version | grep -q '^qkalctl [0-9]' || bad "qkalctl --version"
# macro record finds the installed X11 capture module: the X server is what it then misses
# (unless this user may read the kernel's input devices, which it then records from).
if ! out=$(DISPLAY=:97531 WAYLAND_DISPLAY= XDG_SESSION_TYPE= "$prefix/bin/qkalctl" macro record "$root/r.mf" --duration 1 2>&1); then
  grep -q "X11: cannot open the X display ':97531'" <<<"$out" || bad "qkalctl macro record: $out"
fi
"$prefix/bin/qkal-config" --version | grep -qi 'qkal-config' || bad "qkal-config --version"

desktop-file-validate "$prefix/share/applications/$id.desktop" || bad "desktop entry does not validate"
grep -qx "Icon=$id" "$prefix/share/applications/$id.desktop" || bad "desktop entry names another icon"
appstreamcli validate --no-net --pedantic "$prefix/share/metainfo/$id.metainfo.xml" >"$root/as.txt" 2>&1 \
  || { cat "$root/as.txt"; bad "AppStream metadata does not validate"; }
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$prefix/share/metainfo/$id.metainfo.xml" \
  || bad "AppStream metadata launches another desktop entry"

# The autostart entry of the installed qkalctl: valid, named like the menu entry, starting the
# installed window program hidden; off removes it.
"$prefix/bin/qkalctl" autostart on >/dev/null || bad "qkalctl autostart on"
entry=$HOME/.config/autostart/$id.desktop
if [ -f "$entry" ]; then
  desktop-file-validate "$entry" || bad "autostart entry does not validate"
  grep -qx "Exec=$prefix/bin/qkal-config --hide" "$entry" || bad "autostart Exec: $(grep ^Exec= "$entry")"
else
  bad "qkalctl autostart on wrote no $entry"
fi
"$prefix/bin/qkalctl" autostart off >/dev/null && [ ! -e "$entry" ] || bad "qkalctl autostart off left $entry"

# Each hicolor PNG has the size of its folder (width and height from the PNG header).
for dir in "$prefix"/share/icons/hicolor/*x*/apps; do
  size=${dir%/apps}; size=${size##*/}
  png=$dir/$id.png
  w=$(od -An -tu1 -j16 -N4 "$png" | awk '{print $1*16777216+$2*65536+$3*256+$4}')
  h=$(od -An -tu1 -j20 -N4 "$png" | awk '{print $1*16777216+$2*65536+$3*256+$4}')
  [ "${w}x${h}" = "$size" ] || bad "icon in $size is ${w}x${h}"
done
[ "$(ls -d "$prefix"/share/icons/hicolor/*x*/apps | wc -l)" -ge 4 ] || bad "too few icon sizes"

for page in qkalctl qkal-config; do
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$prefix/share/man/man1/$page.1.gz" 2>&1 >/dev/null)
  [ -z "$warnings" ] || bad "man $page: $warnings"
done

# The completion asks the installed program for its commands.
comp=$(bash -c '
  source "$1"
  c() { COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); COMPREPLY=(); _qkalctl; echo "${COMPREPLY[*]}"; }
  c "$2" d; c "$2" set report-; c "$2" autostart ""; c "$2" macro record x.mf --mode ""' _ \
  "$prefix/share/bash-completion/completions/qkalctl" "$prefix/bin/qkalctl")
[ "$comp" = $'describe-button dump\nreport-rate\non off\nonce loop fire' ] || bad "bash completion gave: $comp"

[ $fail -eq 0 ] && echo "installed tree OK: $prefix"
exit $fail
