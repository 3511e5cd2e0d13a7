#!/usr/bin/env bash
# Runs the Windows installer of a Windows build under Wine, in a private prefix and a virtual display:
#  1. with a WebView2 runtime present: /S installs the program's files, the Start-menu shortcut and the
#     uninstall entry, and the uninstaller removes them all but leaves the user's browsing profile;
#  2. without one: the installer fetches the bootstrapper (from a local server here) and runs it with
#     /silent /install;
#  3. without one and with the download failing: it installs all the same and says why in install.log.
# Skipped (exit 77) when the Windows build has not been made or the machine is not x86-64.
# Usage: installer_wine.sh <windows-build-dir>
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

if [ "${1:-}" != --in-display ]; then
  if [ "$(uname -m)" != x86_64 ]; then
    echo "skipped: the Windows installer runs under Wine on x86-64 machines only"
    exit 77
  fi
  installer=$(ls "$1"/Kavri-*-setup.exe 2>/dev/null | head -n1 || true)
  if [ ! -f "$1/app/src/kavri.exe" ] || [ -z "$installer" ]; then
    echo "skipped: the Windows build in $1 has not been built (no kavri.exe or no installer)"
    exit 77
  fi
  exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" --in-display "$(cd "$1" && pwd)"
fi
build=$2
installer=$(ls "$build"/Kavri-*-setup.exe | head -n1)

work=$(mktemp -d)
server_pid=
cleanup() {
  [ -z "$server_pid" ] || kill "$server_pid" 2>/dev/null || true
  wineserver -k 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEARCH=win64
# No Mono or Gecko download prompts: the installer needs neither.
export WINEDLLOVERRIDES="mscoree,mshtml="
# Nothing here may hold the run up: a Windows program that has not ended within five minutes is ended,
# and the wait for the prefix's last processes gives up after two and ends them.
wine() { timeout -k 10 300 wine "$@"; }
settle() { timeout 120 wineserver -w || wineserver -k; }
wine wineboot --init >/dev/null 2>&1
wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
settle

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
# Through a file, not a pipe: Wine's own processes, which may outlive cmd, would hold a pipe open.
winenv() { wine cmd /c "echo %$1%" >"$work/env" 2>/dev/null; tr -d '\r' <"$work/env"; }
# The folder of this machine for a folder of the user's, asked of Wine up to three times: Wine's programs
# can fail to start while the prefix's server comes up again, and an empty answer would turn every check
# of a removed file below into one that cannot fail.
user_folder() {  # variable, path under it
  local value folder
  for _ in 1 2 3; do
    value=$(winenv "$1")
    [ -n "$value" ] && folder=$(winepath -u "$value$2" 2>/dev/null) && [ -n "$folder" ] && {
      echo "$folder"
      return 0
    }
    settle
  done
  echo "FAIL: Wine gave no folder for %$1%$2" >&2
  return 1
}
local_appdata=$(user_folder LOCALAPPDATA '') || exit 1
start_menu=$(user_folder APPDATA '\Microsoft\Windows\Start Menu\Programs') || exit 1
instdir=$local_appdata/Programs/Kavri
shortcut=$start_menu/Kavri.lnk
uninstall_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\com.pellora.kavri'
runtime_key='HKCU\Software\Microsoft\EdgeUpdate\Clients\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}'

install() {  # installer; sets install_status
  install_status=0
  wine "$1" /S || install_status=$?
  settle
}
uninstall() {
  # The uninstaller copies itself away and returns at once; settle waits for that copy.
  wine "$instdir/uninstall.exe" /S
  settle
}
expect_removed() {  # scenario
  [ ! -e "$instdir" ] || fail "$1: the uninstaller left $(find "$instdir" | sed "s|$local_appdata/||" | tr '\n' ' ')"
  [ ! -e "$shortcut" ] || fail "$1: the uninstaller left the Start-menu shortcut"
  ! wine reg query "$uninstall_key" >/dev/null 2>&1 || fail "$1: the uninstaller left the uninstall entry"
}

# --- 1. the build's installer, with a runtime present --------------------------------------------------
wine reg add "$runtime_key" /v pv /t REG_SZ /d 120.0.2210.91 /f >/dev/null 2>&1
mkdir -p "$local_appdata/com.pellora.kavri/EBWebView"
echo cookies >"$local_appdata/com.pellora.kavri/EBWebView/Cookies"

install "$installer"
[ "$install_status" -eq 0 ] || fail "the installer ended with status $install_status"
expected=$( (cd "$build/installer/stage" && find . -type f; echo ./uninstall.exe) | sort)
actual=$( (cd "$instdir" 2>/dev/null && find . -type f) | sort)
[ "$expected" = "$actual" ] || fail "installed files differ from the build's: $(diff <(echo "$expected") <(echo "$actual") | grep '^[<>]' | tr '\n' ' ')"
cmp -s "$build/app/src/kavri.exe" "$instdir/kavri.exe" || fail "the installed kavri.exe is not the build's"
if [ -f "$shortcut" ]; then
  strings -el "$shortcut" | grep -qi 'Programs\\Kavri\\kavri.exe' ||
    strings "$shortcut" | grep -qi 'Programs\\Kavri\\kavri.exe' || fail "the shortcut does not start kavri.exe"
else
  fail "no Start-menu shortcut at $shortcut"
fi
wine reg query "$uninstall_key" >"$work/entry" 2>/dev/null
entry=$(tr -d '\r' <"$work/entry")
for value in "DisplayName +REG_SZ +Kavri$" "DisplayVersion +REG_SZ +1.0.0$" "Publisher +REG_SZ +Pellora Tech$" \
             "UninstallString +REG_SZ +\".*\\\\uninstall.exe\"$"; do
  grep -q -E "^ +$value" <<<"$entry" || fail "the uninstall entry lacks $value"
done
[ ! -e "$instdir/install.log" ] || fail "install.log written although the runtime is present: $(cat "$instdir/install.log")"
# The installer's own version record.
record=$(wrestool -x --raw --type=16 "$installer" | strings -el)
for pair in "CompanyName=Pellora Tech" "ProductName=Kavri" "ProductVersion=1.0.0" "FileVersion=1.0.0"; do
  [ "$(grep -x -A1 "${pair%%=*}" <<<"$record" | sed -n 2p)" = "${pair#*=}" ] ||
    fail "the installer's version record lacks ${pair%%=*} \"${pair#*=}\""
done

uninstall
expect_removed "with the runtime present"
[ -f "$local_appdata/com.pellora.kavri/EBWebView/Cookies" ] || fail "the uninstaller removed the browsing profile"
wine reg delete "$runtime_key" /f >/dev/null 2>&1

# --- the same installer, fetching its bootstrapper from a local server ---------------------------------
x86_64-w64-mingw32-gcc -O2 -o "$work/bootstrapper.exe" "$here/fake_bootstrapper.c"
python3 - "$work" >"$work/server.log" 2>&1 <<'EOF' &
import http.server, sys
work = sys.argv[1]
class Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        with open(work + "/requests", "a") as f:
            f.write(self.path + "\n")
        body = open(work + "/bootstrapper.exe", "rb").read()
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)
server = http.server.HTTPServer(("127.0.0.1", 0), Handler)
with open(work + "/port.tmp", "w") as f:
    f.write(str(server.server_address[1]))
import os; os.rename(work + "/port.tmp", work + "/port")
server.serve_forever()
EOF
server_pid=$!
for _ in $(seq 100); do [ -f "$work/port" ] && break; sleep 0.1; done
url=http://127.0.0.1:$(cat "$work/port")/MicrosoftEdgeWebview2Setup.exe
sed -e "s|^!define OUTFILE .*|!define OUTFILE \"$work/local-setup.exe\"|" \
    -e "s|^!define WEBVIEW2_BOOTSTRAPPER_URL .*|!define WEBVIEW2_BOOTSTRAPPER_URL \"$url\"|" \
    "$build/installer/settings.nsh" >"$work/settings.nsh"
makensis -V1 -DSETTINGS="$work/settings.nsh" "$here/../../packaging/windows/kavri.nsi"
record_file=$WINEPREFIX/drive_c/bootstrapper-args.txt

# --- 2. no runtime: the bootstrapper is fetched and run silently ---------------------------------------
install "$work/local-setup.exe"
[ "$install_status" -eq 0 ] || fail "without a runtime, the installer ended with status $install_status"
[ "$(cat "$work/requests" 2>/dev/null)" = /MicrosoftEdgeWebview2Setup.exe ] ||
  fail "the installer did not fetch the bootstrapper once (requests: $(cat "$work/requests" 2>/dev/null))"
if [ -f "$record_file" ]; then
  grep -q -E ' /silent /install$' "$record_file" || fail "the bootstrapper ran as: $(cat "$record_file")"
else
  fail "the fetched bootstrapper did not run"
fi
[ -f "$instdir/kavri.exe" ] || fail "without a runtime, kavri.exe was not installed"
[ ! -e "$instdir/install.log" ] || fail "install.log written although the bootstrapper succeeded: $(cat "$instdir/install.log")"
uninstall
expect_removed "after the bootstrapper ran"

# --- 3. no runtime and no download: installed all the same, the reason in install.log ------------------
kill "$server_pid"
wait "$server_pid" 2>/dev/null || true
server_pid=
rm -f "$record_file"
install "$work/local-setup.exe"
[ "$install_status" -eq 0 ] || fail "with the download failing, the installer ended with status $install_status"
[ -f "$instdir/kavri.exe" ] && [ -f "$shortcut" ] || fail "with the download failing, Kavri was not installed"
grep -q "could not be downloaded" "$instdir/install.log" 2>/dev/null ||
  fail "install.log does not say that the runtime could not be downloaded"
[ ! -e "$record_file" ] || fail "a bootstrapper ran although none was downloaded"
uninstall
expect_removed "after the failed download"

[ "$failures" -eq 0 ] || exit 1
echo "the Windows installer installs silently, fetches WebView2 when missing, and uninstalls cleanly"
