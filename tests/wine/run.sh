#!/usr/bin/env bash
# Tests of the cross-built Windows program: its resources read back with icoutils, and, under Wine in a
# virtual display, the missing-runtime path (Wine has no WebView2 runtime). Each run makes its own
# WINEPREFIX with Wine's crash dialog off, so that a crash fails a test instead of hanging it.
# Usage: tests/wine/run.sh <windows build folder>
set -uo pipefail
build=$(cd "${1:?usage: $0 <windows build folder>}" && pwd)
exe="$build/app/src/kavri.exe"
here=$(cd "$(dirname "$0")" && pwd)
icons="$here/../../app/icons"
passed=0 failed=0
pass() { echo "PASS $1"; passed=$((passed + 1)); }
fail() { echo "FAIL $1: $2"; failed=$((failed + 1)); }
work=$(mktemp -d)
trap 'cleanup' EXIT
cleanup() {
  [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null
  [ -n "${WINEPREFIX:-}" ] && wineserver -k 2>/dev/null
  rm -rf "$work"
}

# --- Resources, read back from the executable (no Wine needed).
wrestool -x -t14 -n32512 "$exe" -o "$work/icon.ico" 2>/dev/null
if [ ! -s "$work/icon.ico" ]; then
  fail "icon group 32512" "not in the executable"
else
  count=$(icotool -l "$work/icon.ico" | wc -l)
  sizes=$(icotool -l "$work/icon.ico" | sed -E 's/.*--width=([0-9]+).*--bit-depth=([0-9]+).*/\1@\2/' | tr '\n' ' ')
  pngs=$(python3 - "$work/icon.ico" <<'PY'
import struct, sys
d = open(sys.argv[1], "rb").read()
n = struct.unpack("<HHH", d[:6])[2]
print(sum(d[off:off + 8] == b"\x89PNG\r\n\x1a\n"
          for off in (struct.unpack("<I", d[6 + 16 * i + 12:6 + 16 * i + 16])[0] for i in range(n))))
PY
)
  if [ "$count" = 6 ] && [ "$sizes" = "16@32 24@32 32@32 48@32 64@32 256@32 " ] && [ "$pngs" = 6 ]; then
    pass "icon group 32512 holds six 32-bit PNG images, 16 to 256 px"
  else
    fail "icon group 32512" "$count images ($sizes), $pngs PNG"
  fi
fi

# The record's texts, one a line: the runs of printable UTF-16 between its binary fields.
version=$(wrestool -x --raw -t16 "$exe" | python3 -c '
import re, sys
data = sys.stdin.buffer.read()
for run in re.findall(rb"(?:[\x20-\x7e]\x00){2,}", data):
    print(run.decode("utf-16-le"))')
expect_version=("000004b0" "CompanyName" "Pellora Tech" "FileDescription" "Kavri" "FileVersion" "1.0.0"
                "LegalCopyright" "ProductName" "ProductVersion" "Translation")
missing=""
for text in "${expect_version[@]}"; do
  grep -qxF -- "$text" <<<"$version" || missing+=" $text"
done
extra=$(grep -xE 'Comments|InternalName|OriginalFilename|LegalTrademarks|PrivateBuild|SpecialBuild' <<<"$version")
if [ -z "$missing" ] && [ -z "$extra" ]; then
  pass "version record with the one string table 000004b0"
else
  fail "version record" "missing:$missing extra: $extra"
fi

if cmp -s <(wrestool -x --raw -t24 -n1 "$exe") "$icons/kavri.manifest"; then
  pass "manifest"
else
  fail "manifest" "differs from app/icons/kavri.manifest"
fi

# --- Under Wine.
if [ "$(uname -m)" != "x86_64" ]; then
  echo "SKIP Wine tests: Wine runs x86-64 Windows programs only on an x86-64 machine"
  echo "$passed passed, $failed failed"
  [ "$failed" -eq 0 ]
  exit
fi

export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64
display=":$((100 + RANDOM % 800))"
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
export DISPLAY="$display"
wine wineboot -i >/dev/null 2>&1
wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
wineserver -w

# The missing runtime: the dialog, dismissed with Escape, then the fatal report and the fail-fast end
# (0xC0000409, of which Wine's exit status keeps the low byte), and never a main window.
( wine "$exe" 2>"$work/stderr"; echo $? >"$work/status" ) &
dialog=""
for _ in $(seq 60); do
  dialog=$(xdotool search --name '^Error$' 2>/dev/null | head -1)
  [ -n "$dialog" ] && break
  sleep 0.5
done
if [ -z "$dialog" ]; then
  fail "missing-runtime dialog" "no window titled Error appeared"
else
  sleep 1
  import -window root "$build/missing-runtime-dialog.png" 2>/dev/null
  main_window=$(xdotool search --onlyvisible --name '^Kavri$' 2>/dev/null)
  # Dismissed with its OK button, bottom right. (Escape dismisses it too by hand, but without a window
  # manager xdotool's key events do not reliably reach a Wine dialog.)
  eval "$(xdotool getwindowgeometry --shell "$dialog")"
  xdotool mousemove --window "$dialog" $((WIDTH - 45)) $((HEIGHT - 17)) click 1
  for _ in $(seq 40); do [ -s "$work/status" ] && break; sleep 0.5; done
  report=$(cat "$work/stderr")
  status=$(cat "$work/status" 2>/dev/null)
  expected="Failed to setup app: error encountered during setup hook: no WebView2 Runtime is available to this user"
  if [ -n "$main_window" ]; then
    fail "missing-runtime dialog" "a main window was shown"
  elif [ "$status" != 9 ]; then
    fail "missing-runtime end" "status '$status', expected the fail-fast status"
  elif ! grep -qxF "$expected" <<<"$report" || ! grep -q "^fatal error in thread '.*' at .*app_win32.cpp:[0-9]*:[0-9]*:$" <<<"$report"; then
    fail "missing-runtime report" "stderr was: $report"
  else
    pass "missing runtime: dialog (screenshot in $build/missing-runtime-dialog.png), dismissed, fatal report, fail-fast"
  fi
fi

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
