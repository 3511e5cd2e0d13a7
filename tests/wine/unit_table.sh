#!/bin/sh
# CTest's emulator for the Windows build's unit tables: runs one under Wine, in a prefix of the build's
# own, made once (tables run side by side, and two Wines must not make one prefix at the same time).
# Wine carries no icu.dll, which the URL parser's IDNA loads on Windows: the tables that need it are told
# why they leave cases out.
set -eu
export WINEPREFIX="${KAVRI_UNIT_PREFIX:?}" WINEDEBUG=-all WINEARCH=win64 WINEDLLOVERRIDES="mscoree,mshtml="
if [ ! -e "$WINEPREFIX/system.reg" ]; then
  mkdir -p "$(dirname "$WINEPREFIX")"
  flock "$WINEPREFIX.lock" sh -c '[ -e "$WINEPREFIX/system.reg" ] || wineboot -i >/dev/null 2>&1'
fi
if [ ! -e "$WINEPREFIX/drive_c/windows/system32/icu.dll" ]; then
  export KAVRI_SKIP_IDNA="Wine has no icu.dll, which the system's IDNA needs"
fi
exec wine "$@"
