#!/usr/bin/env bash
# Checks a built Debian package of qkal-config: the files a user needs are in it at their
# places and nothing of the build (tests, benchmarks, fuzz drivers) is; the dependencies name the
# libraries the programs link and the Qt platform plugins; the maintainer scripts are executable
# shell scripts that reload udev; and, where dpkg may be used on a scratch root, it installs and
# removes without leaving files behind.
set -euo pipefail
deb=$1
fail=0
bad() { echo "FAIL: $*"; fail=1; }
id=io.github.qkalconfig.QkalConfig

files=$(dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|')
for f in /usr/bin/qkalctl /usr/bin/qkal-config /usr/lib/udev/rules.d/70-qkal.rules \
         /usr/share/qkal-config/language.ini /usr/share/qkal-config/bulitin.ini /usr/share/qkal-config/firmware.ini \
         /usr/share/qkal-config/keyboard.ini /usr/share/qkal-config/keyboard_us.ini /usr/share/qkal-config/library/everyday.ini \
         /usr/share/applications/$id.desktop /usr/share/metainfo/$id.metainfo.xml \
         /usr/share/icons/hicolor/48x48/apps/$id.png /usr/share/icons/hicolor/scalable/apps/$id.svg \
         /usr/share/man/man1/qkalctl.1.gz /usr/share/man/man1/qkal-config.1.gz \
         /usr/share/bash-completion/completions/qkalctl; do
  grep -qxF "$f" <<<"$files" || bad "missing from the package: $f"
done
if grep -E '/(test_|bench_|fuzz_)[^/]*$|/include/|\.a$|/usr/local/' <<<"$files"; then bad "build files in the package"; fi

depends=$(dpkg-deb -f "$deb" Depends)
names=$(tr ',' '\n' <<<"$depends" | awk '{print $1}')
for d in libqt6widgets6 libqt6gui6 libqt6core6 libudev1 libusb-1.0-0 libx11-6 libc6 libstdc++6 qt6-qpa-plugins udev; do
  grep -qxF "$d" <<<"$names" || bad "Depends lacks $d: $depends"
done
[ "$(dpkg-deb -f "$deb" Package)" = qkal-config ] || bad "package name"
[ "$(dpkg-deb -f "$deb" Architecture)" = "$(dpkg --print-architecture)" ] || bad "architecture"

ctl=$(mktemp -d /tmp/qkal-deb.XXXXXX)
trap 'rm -rf "$ctl"' EXIT
dpkg-deb -e "$deb" "$ctl/DEBIAN"
for s in postinst postrm; do
  [ -x "$ctl/DEBIAN/$s" ] || bad "$s is not executable"
  sh -n "$ctl/DEBIAN/$s" || bad "$s has a syntax error"
  grep -q 'udevadm control --reload-rules' "$ctl/DEBIAN/$s" || bad "$s does not reload udev"
done

# Install and remove on a scratch dpkg root (the maintainer scripts run outside it, so they find
# no /run/udev there unless the host has one; dependencies are not installed there).
if [ "$(id -u)" -eq 0 ]; then
  r=$ctl/root
  mkdir -p "$r/var/lib/dpkg/info" "$r/var/lib/dpkg/updates" && touch "$r/var/lib/dpkg/status"
  dpkg --root="$r" --force-depends --force-script-chrootless --force-not-root -i "$deb" >"$ctl/dpkg.log" 2>&1 \
    || bad "dpkg -i failed"
  [ -x "$r/usr/bin/qkalctl" ] || bad "dpkg -i did not unpack qkalctl"
  # The packaged program reads the packaged data (the Japanese texts of language.ini).
  HOME=$ctl "$r/usr/bin/qkalctl" --simulate=long64 --lang 1041 dump 2>&1 | grep -q '左クリック' \
    || bad "the packaged qkalctl does not find /usr/share/qkal-config"
  dpkg --root="$r" --force-depends --force-script-chrootless --purge qkal-config >>"$ctl/dpkg.log" 2>&1 || bad "dpkg --purge failed"
  left=$(find "$r" -path "$r/var" -prune -o -type f -print)
  [ -z "$left" ] || bad "files left after purge: $left"
else
  echo "check_package: not root, install and removal on a scratch root skipped"
fi

[ $fail -eq 0 ] && echo "package OK: $deb"
exit $fail
