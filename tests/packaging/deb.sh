#!/usr/bin/env bash
# Builds the Debian package of a build, lints it, installs it as a user would, starts the installed
# program in a virtual display, closes its window and expects exit status 0, then removes the package.
# Installing needs root; elsewhere the test is skipped (exit 77).
# Usage: deb.sh <build-dir>
set -euo pipefail
build=$(cd "$1" && pwd)
id=com.pellora.kavri

if [ "$(id -u)" -ne 0 ]; then
  echo "skipped: installing the package needs root"
  exit 77
fi
if dpkg-query -W -f='${Status}' kavri 2>/dev/null | grep -q 'install ok installed'; then
  echo "skipped: a kavri package is already installed here, and this test would remove it"
  exit 77
fi

work=$(mktemp -d)
installed=no
cleanup() {
  [ "$installed" = no ] || apt-get purge -y -qq kavri >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; exit 1; }
deb=$(ls "$work"/out/kavri_*.deb)

# dpkg-shlibdeps names the packages of the libraries that the program links, the web engine among them.
depends=$(dpkg-deb -f "$deb" Depends)
for package in libc6 libgtk-4-1 libwebkitgtk-6.0-4; do
  grep -q -E "(^|, )$package( |,|$)" <<<"$depends" || fail "Depends lacks $package: $depends"
done

lintian --fail-on error --tag-display-limit 0 "$deb" >"$work/lintian.log" 2>&1 ||
  fail "lintian reports errors:$(printf '\n%s' "$(grep '^E:' "$work/lintian.log")")"

installed=yes
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "$deb" >"$work/apt.log" 2>&1 ||
  { cat "$work/apt.log"; exit 1; }
program=$(command -v kavri) || { echo "FAIL: the package installs no kavri on PATH"; exit 1; }

# The installed program, in a home of its own, under a virtual display: find its window by the desktop
# entry's StartupWMClass, as an X11 desktop does, and close it as a window manager's close button does.
wmclass=$(sed -n 's/^StartupWMClass=//p' /usr/share/applications/$id.desktop)
export HOME=$work/home
unset XDG_DATA_HOME XDG_CACHE_HOME XDG_CONFIG_HOME
mkdir -p "$HOME"
status=0
xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
  "$1" 2>"$3/stderr" &
  pid=$!
  window=$(timeout 60 xdotool search --sync --onlyvisible --class "$2" | head -n1) || {
    echo "FAIL: no window of class $2 appeared"; kill $pid; wait $pid; exit 1; }
  sleep 2
  python3 "$4" "$window"
  timeout 30 tail --pid=$pid -f /dev/null || { echo "FAIL: the program did not end after its window closed"; kill $pid; }
  wait $pid
' run "$program" "$wmclass" "$work" "$(cd "$(dirname "$0")" && pwd)/close_window.py" || status=$?
if [ "$status" -ne 0 ]; then
  fail "the installed program ended with status $status; its standard error:"
  cat "$work/stderr"
fi
# What it left in the home: its browsing profile, besides what the web engine's sandbox, the desktop's
# settings cache and the spell checker's personal word lists keep for every program that uses them.
left=$(cd "$HOME" && find . -type f | grep -v -E '^\./(\.local/share|\.cache)/com\.pellora\.kavri/|^\./\.cache/\.flatpak/webkit-[0-9-]+/bwrapinfo\.json$|^\./\.cache/dconf/user$|^\./\.config/enchant/[^/]+\.(dic|exc)$' || true)
[ -z "$left" ] || fail "the program left files outside its browsing profile: $left"
[ -d "$HOME/.local/share/$id" ] || fail "no browsing profile in ~/.local/share/$id"

apt-get purge -y -qq kavri >"$work/apt.log" 2>&1 || { cat "$work/apt.log"; exit 1; }
installed=no
for path in /usr/bin/kavri /usr/share/applications/$id.desktop /usr/share/metainfo/$id.metainfo.xml; do
  [ ! -e "$path" ] || fail "$path is still there after the package was removed"
done

[ "$failures" -eq 0 ] || exit 1
echo "the Debian package lints clean, installs, runs, closes with status 0 and removes cleanly"
