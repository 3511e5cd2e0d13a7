#!/bin/sh
# CTest's emulator for the Windows build's unit tables: runs one under Wine, in a prefix of the build's
# own. Wine carries no icu.dll, which the URL parser's IDNA loads on Windows: the tables that need it are
# told why they skip.
set -eu
export WINEPREFIX="${KAVRI_UNIT_PREFIX:?}" WINEDEBUG=-all WINEARCH=win64 WINEDLLOVERRIDES="mscoree,mshtml="
if [ ! -e "$WINEPREFIX/drive_c/windows/system32/icu.dll" ]; then
  export KAVRI_SKIP_IDNA="Wine has no icu.dll, which the system's IDNA needs"
fi
exec wine "$@"
