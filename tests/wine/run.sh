#!/usr/bin/env bash
# Tests of the cross-built Windows program: its resources read back with icoutils, and, under Wine in a
# virtual display, the default-icon loader, the hand-off to the system's handlers, the missing-runtime
# path (Wine has no WebView2 runtime) and a start-up thread that cannot be made. The small programs of
# tests/wine/CMakeLists.txt drive the pieces that the program alone cannot show. It is one of the Wine
# suites that `ctest --preset wine` runs, beside the unit tables and the stand-in engine's cases. Each run makes its own
# WINEPREFIX with Wine's crash dialog off, so that a crash fails a test instead of hanging it.
# Usage: tests/wine/run.sh <windows build folder>
set -uo pipefail
build=$(cd "${1:?usage: $0 <windows build folder>}" && pwd)
exe="$build/app/src/kavri.exe"
probes="$build/tests/wine"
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
# Nothing here may hold the run up: a Windows program that has not ended within three minutes is ended
# (its case fails on what it printed), and the wait for the prefix's last processes gives up after one
# minute and ends them.
wine() { timeout -k 10 180 wine "$@"; }
settle() { timeout 60 wineserver -w || wineserver -k; }
# A Windows program's output, carriage returns dropped. Through a file, not a pipe: Wine's own processes,
# which may outlive the program, inherit a pipe and would hold it open. Its status is the program's.
output() {
  wine "$@" >"$work/output" 2>&1
  local status=$?
  tr -d '\r' <"$work/output"
  return "$status"
}
# The Windows path of a file of this machine: a new prefix maps drive Z: to the root, as the stand-in's
# suite takes it too, so no Wine program need be asked (and none can fail to start and give nothing).
windows_path() { printf 'Z:%s' "${1//\//\\}"; }
wine wineboot -i >/dev/null 2>&1
wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
# Wine's handler of http, https and mailto (winebrowser) starts the first program of these lists: here a
# script that records what it was given.
cat >"$work/record" <<EOF
#!/bin/sh
printf '%s\n' "\$@" >>"$work/handed-off"
EOF
chmod +x "$work/record"
for list in Browsers Mailers; do
  wine reg add 'HKCU\Software\Wine\WineBrowser' /v "$list" /t REG_SZ /d "$work/record" /f >/dev/null 2>&1
done
settle

# Waits up to 20 s for a window of the given title; prints its id.
await_window() {
  local id
  for _ in $(seq 40); do
    id=$(xdotool search --name "$1" 2>/dev/null | head -1)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.5
  done
  return 1
}

# --- The default-icon loader, linked into a probe of each icon group: it must give the program's icon
# exactly as drawn at the system's size, take transparency from the mask of an image without alpha, and
# give nothing for a monochrome icon or none at all.
icon_case() {  # probe, what to expect: "absent" or a pixel file; name
  local out status
  out=$(output "$probes/icon_probe_$1.exe" "$pixels")
  status=$?
  if [ "$2" = absent ]; then
    if [ "$out" = absent ]; then pass "$3"; else fail "$3" "the loader gave '$out' (status $status)"; fi
  elif [ "$out" != 32x32 ]; then
    fail "$3" "the loader gave '$out' (status $status), expected a 32x32 image"
  elif ! cmp -s "$work/pixels" "$2"; then
    fail "$3" "$(cmp -l "$work/pixels" "$2" | wc -l) of 4096 bytes differ"
  else
    pass "$3"
  fi
  rm -f "$work/pixels"
}
pixels=$(windows_path "$work/pixels")
# The system's icon size under Wine is SM_CXICON's 32.
python3 "$here/icon_reference.py" "$icons/icon.ico" 32 "$work/icon-32.rgba"
icon_case app "$work/icon-32.rgba" "default icon: the program's 32 px image, pixel for pixel"
icon_case no_alpha_32 "$probes/fixtures/no_alpha.rgba" "default icon: a 32-bit image with no alpha takes the mask"
icon_case no_alpha_24 "$probes/fixtures/no_alpha.rgba" "default icon: a 24-bit image takes the mask"
icon_case mono absent "default icon: none from a monochrome icon"
icon_case none absent "default icon: none without icon group 32512"

# --- The hand-off: a refused navigation reaches the system's handler as the URL's serialisation.
hand_off_case() {  # URL as written, its serialisation; name
  rm -f "$work/handed-off"
  local out
  out=$(output "$probes/hand_off_probe.exe" navigate "$1")
  for _ in $(seq 20); do [ -s "$work/handed-off" ] && break; sleep 0.5; done
  sleep 0.5  # anything more that the handler would record
  local got
  got=$(cat "$work/handed-off" 2>/dev/null)
  if [ "$out" != refused ]; then
    fail "$3" "the allow-list answered '$out'"
  elif [ "$got" != "$2" ]; then
    fail "$3" "the handler got '$got', expected '$2'"
  else
    pass "$3"
  fi
}
hand_off_case 'HTTPS://Example.COM:443/a/../b?q=1#part' 'https://example.com/b?q=1#part' \
  "hand-off: a refused https URL reaches the browser as its serialisation"
hand_off_case 'mailto:Someone@Example.com?subject=Hi there' 'mailto:Someone@Example.com?subject=Hi%20there' \
  "hand-off: a mailto URL reaches the mail program as its serialisation"

# --- The handed-off text on a handler's command line: Windows puts the text into the command that the
# scheme's application is registered with, here a recorder of its arguments for tel:. Whatever the URL
# holds, the application gets exactly one argument, the address with its quotes, spaces and backslashes
# percent-encoded. The local asset origin is allowed only as WebView2 serves it, without a port.
recorder_command="\"$(windows_path "$probes/argument_recorder.exe")\" \"$(windows_path "$work/arguments")\" \"%1\""
wine reg add 'HKCR\tel' /ve /d 'URL:tel' /f >/dev/null 2>&1
wine reg add 'HKCR\tel' /v 'URL Protocol' /d '' /f >/dev/null 2>&1
wine reg add 'HKCR\tel\shell\open\command' /ve /d "$recorder_command" /f >/dev/null 2>&1
settle
arguments_case() {  # URL as written, the one argument expected; name
  rm -f "$work/arguments"
  local out got
  out=$(output "$probes/hand_off_probe.exe" navigate "$1")
  for _ in $(seq 20); do [ -s "$work/arguments" ] && break; sleep 0.5; done
  sleep 0.5
  got=$(tr -d '\r' <"$work/arguments" 2>/dev/null)
  if [ "$out" != refused ]; then
    fail "$3" "the allow-list answered '$out'"
  elif [ "$got" != "$2" ]; then
    fail "$3" "the handler got the arguments [$(paste -sd '|' <<<"$got")], expected [$2]"
  else
    pass "$3"
  fi
}
arguments_case 'tel:+1" /switch "y' 'tel:+1%22%20/switch%20%22y' \
  "hand-off text: quotes and spaces stay inside the handler's one argument"
arguments_case 'tel:1\" x\\" ^&|<>' 'tel:1%5C%22%20x%5C%5C%22%20%5E&%7C%3C%3E' \
  "hand-off text: backslashes before quotes and the shell's characters stay inside the one argument"
hand_off_case 'mailto:x" /switch "y' 'mailto:x%22%20/switch%20%22y' \
  "hand-off text: a mailto URL with a quoted switch reaches the mail program as one encoded address"
out=$(output "$probes/hand_off_probe.exe" navigate 'http://kavri.localhost/index.html')
if [ "$out" = allowed ]; then
  pass "local asset origin: http://kavri.localhost is allowed"
else
  fail "local asset origin" "the allow-list answered '$out' for http://kavri.localhost/index.html"
fi
hand_off_case 'http://kavri.localhost:8080/' 'http://kavri.localhost:8080/' \
  "local asset origin: another port on the asset host is refused and handed off"
hand_off_case 'https://kavri.localhost/' 'https://kavri.localhost/' \
  "local asset origin: https on the asset host is refused and handed off"

# A scheme with no handler: the system says so in a message box of its own (the record asks for no
# quiet failure), which Escape closes; the failure comes back as a value and the caller goes on.
rm -f "$work/handed-off" "$work/hand-off-status"
( wine "$probes/hand_off_probe.exe" hand-off 'kavri-nothing:x' >"$work/hand-off-out" 2>&1; echo $? >"$work/hand-off-status" ) &
if await_window '^Error$' >/dev/null; then
  sleep 0.5
  xdotool key Escape
fi
for _ in $(seq 20); do [ -s "$work/hand-off-status" ] && break; sleep 0.5; done
out=$(tr -d '\r' <"$work/hand-off-out")
if [ "$(cat "$work/hand-off-status" 2>/dev/null)" != 0 ]; then
  fail "failing hand-off" "the caller did not return normally (status '$(cat "$work/hand-off-status" 2>/dev/null)'): $out"
elif ! grep -qxE 'failed: .+ \(os error [0-9]+\)' <<<"$out"; then
  fail "failing hand-off" "expected the failure with the system's error, got '$out'"
elif [ -e "$work/handed-off" ]; then
  fail "failing hand-off" "a handler was started"
else
  pass "failing hand-off: absorbed, with the system's last error ($out)"
fi
settle

# The missing runtime: the dialog, dismissed with Escape, then the fatal report and the fail-fast end
# (0xC0000409, of which Wine's exit status keeps the low byte), and never a main window.
( wine "$exe" 2>"$work/stderr"; echo $? >"$work/status" ) &
if ! dialog=$(await_window '^Error$'); then
  fail "missing-runtime dialog" "no window titled Error appeared"
else
  sleep 1
  import -window root "$build/missing-runtime-dialog.png" 2>/dev/null
  main_window=$(xdotool search --onlyvisible --name '^Kavri$' 2>/dev/null)
  # Dismissed with its OK button, bottom right. Keys do reach it (Enter closes it), but Wine 8's task
  # dialog takes Escape only when it has a Cancel button, whatever TDF_ALLOW_DIALOG_CANCELLATION says.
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
  elif ! grep -qxF "$expected" <<<"$report" || ! grep -q "^fatal error in thread 'main' at app/shell/app.cpp:[0-9]*:$" <<<"$report"; then
    fail "missing-runtime report" "stderr was: $report"
  else
    pass "missing runtime: dialog (screenshot in $build/missing-runtime-dialog.png), dismissed, fatal report, fail-fast"
  fi
fi

settle

# A start-up thread that cannot be made (the program built with every thread creation refused for want
# of memory): the report with the system's reason, the fail-fast end, and no window on the display.
xev -root -event substructure >"$work/xev" 2>&1 &
xev=$!
sleep 0.5
wine "$probes/kavri_thread_failure.exe" 2>"$work/stderr"
status=$?
settle
kill "$xev"
wait "$xev" 2>/dev/null
report=$(tr -d '\r' <"$work/stderr")
# Wine's text for ERROR_NOT_ENOUGH_MEMORY.
expected="unable to create thread with 8MiB stack: Not enough memory (os error 8)"
if [ "$status" != 9 ]; then
  fail "thread failure" "status '$status', expected the fail-fast status; stderr: $report"
elif [ "$(tail -n 1 <<<"$report")" != "$expected" ] ||
     ! grep -q "^fatal error in thread 'main' at app/src/startup_win32.cpp:[0-9]*:$" <<<"$report"; then
  fail "thread failure" "stderr was: $report"
elif grep -q MapNotify "$work/xev"; then
  fail "thread failure" "a window was shown"
else
  pass "thread failure: the system's reason on stderr, fail-fast, no window"
fi

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
