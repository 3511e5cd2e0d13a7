#!/usr/bin/env bash
# Installs a build into a scratch root and checks that a Linux desktop would find Kavri there: the
# desktop entry starts the installed program and names an installed icon (the window's own icon name), the icons have the sizes of
# their theme folders, and the AppStream metadata is valid and launches that desktop entry.
# Usage: check_install.sh <build-dir>
set -euo pipefail
build=$1
id=com.pellora.kavri

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
DESTDIR=$root cmake --install "$build" --prefix /usr >/dev/null
usr=$root/usr

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

desktop=$usr/share/applications/$id.desktop
metainfo=$usr/share/metainfo/$id.metainfo.xml
[ -f "$desktop" ] || { echo "FAIL: no desktop entry at share/applications/$id.desktop"; exit 1; }

desktop-file-validate "$desktop" || fail "desktop-file-validate rejects the desktop entry"
key() { sed -n "s/^$1=//p" "$desktop"; }
[ "$(key Name)" = "Kavri" ] || fail "Name is '$(key Name)'"
for category in Office Finance; do
  case ";$(key Categories)" in *";$category;"*) ;; *) fail "Categories '$(key Categories)' lack $category" ;; esac
done
exec_program=$(key Exec | cut -d' ' -f1)
[ -x "$usr/bin/$exec_program" ] || fail "Exec runs '$exec_program', which is not installed in bin"
[ "$(key Icon)" = "$id" ] || fail "Icon is '$(key Icon)', the window's icon name is $id"

# Every size the packaging icons give, each a square PNG of its folder's size.
for size in 32 128 256; do
  icon=$usr/share/icons/hicolor/${size}x${size}/apps/$(key Icon).png
  if [ ! -f "$icon" ]; then
    fail "no ${size}x${size} icon named after the desktop entry's Icon"
  elif ! file -b "$icon" | grep -q "^PNG image data, $size x $size,"; then
    fail "the ${size}x${size} icon is $(file -b "$icon")"
  fi
done
extra=$(find "$usr/share/icons" -name '*.png' | grep -v -E "/(32x32|128x128|256x256)/apps/$id\.png$" || true)
[ -z "$extra" ] || fail "icons installed beyond the three sizes: $extra"

if [ -f "$metainfo" ]; then
  appstreamcli validate --no-net --pedantic "$metainfo" >/dev/null ||
    fail "appstreamcli validate rejects the metainfo: $(appstreamcli validate --no-net --pedantic "$metainfo")"
  grep -q "<id>$id</id>" "$metainfo" || fail "the metainfo's id is not $id"
  grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" ||
    fail "the metainfo does not launch $id.desktop"
  grep -q "<binary>$exec_program</binary>" "$metainfo" || fail "the metainfo does not provide '$exec_program'"
else
  fail "no AppStream metadata at share/metainfo/$id.metainfo.xml"
fi

[ "$failures" -eq 0 ] || exit 1
echo "installed tree is complete: program, desktop entry, icons at 32, 128 and 256 px, AppStream metadata"
