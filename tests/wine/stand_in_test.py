#!/usr/bin/env python3
"""The Windows program's web view under Wine, on the stand-in engine (tests/wine/stand_in/).

Each case copies the unchanged kavri.exe and the stand-in's WebView2Loader.dll into a folder of its own,
runs it with a scenario, and reads the stand-in's journal: what the program called, with its arguments,
and what it answered. Every case also checks what holds for every run: no call the stand-in does not
implement, no call on a released object or from another thread, each deferral completed at most once,
every object released as often as retained by the process's end, exit status 0 and nothing on standard
error; unless the case says otherwise. Hand-offs reach a recorder registered as Wine's browser and mail
program, which writes each argument it gets on a line of its own.

Usage: stand_in_test.py <windows build folder> [name filter]
Prints PASS/FAIL lines and "N passed, M failed"; exits non-zero when a case failed.
"""
import json
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
import time

build = os.path.abspath(sys.argv[1])
only = sys.argv[2] if len(sys.argv) > 2 else ""
exe = os.path.join(build, "app", "src", "kavri.exe")
stand_in = os.path.join(build, "tests", "wine", "stand_in", "WebView2Loader.dll")
asset_probe = os.path.join(build, "tests", "wine", "asset_probe.exe")


def cache(name):
    for line in open(os.path.join(build, "CMakeCache.txt"), encoding="utf-8"):
        if line.startswith(name + ":"):
            return line.split("=", 1)[1].strip()
    raise SystemExit(f"{name} is not in the build's cache")


ASSET = cache("KAVRI_ASSET_SCHEME") + ".localhost"
SERVICE = cache("KAVRI_SERVICE_HOST")
A = cache("KAVRI_GATEWAY_DOMAIN_A")
B = cache("KAVRI_GATEWAY_DOMAIN_B")
ORIGIN = f"http://{ASSET}"
USER_AGENT = ("Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
              "Chrome/130.0 Safari/537.36 Edg/130.0 KavriDesktop/1.0")
ARGUMENTS = ("--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection "
             "--autoplay-policy=no-user-gesture-required")
E_ACCESSDENIED = 0x80070005
E_OUTOFMEMORY = 0x8007000E
REFUSAL = "Command {} not allowed by ACL"


def text(value, **kwargs):
    """JSON as the journal writes strings: UTF-8 kept."""
    return json.dumps(value, ensure_ascii=False, **kwargs)

work = tempfile.mkdtemp(prefix="kavri-stand-in-")
env = dict(os.environ, WINEPREFIX=os.path.join(work, "prefix"), WINEDEBUG="-all", WINEARCH="win64",
           WINEDLLOVERRIDES="mscoree,mshtml=")
record = os.path.join(work, "record")
handed_off = os.path.join(work, "handed-off")


def wine(*args):
    """A Wine command's output, through a file: Wine's own processes may keep a pipe open."""
    with tempfile.TemporaryFile() as out:
        subprocess.run(["wine", *args], env=env, stdout=out, stderr=subprocess.DEVNULL)
        out.seek(0)
        return out.read().decode(errors="replace")


def windows_path(path):
    return "Z:" + path.replace("/", "\\")


def set_dpi(dpi, server):
    """Wine's DPI setting, read when its server starts; the server then stays for the cases that follow,
    in the foreground of its own process."""
    wine("reg", "add", r"HKCU\Control Panel\Desktop", "/v", "LogPixels", "/t", "REG_DWORD", "/d", str(dpi), "/f")
    subprocess.run(["wineserver", "-k"], env=env)
    if server:
        server.wait(timeout=60)
    subprocess.run(["wineserver", "-w"], env=env)
    server = subprocess.Popen(["wineserver", "-f", "-p"], env=env)
    time.sleep(1)
    return server


def local_app_data():
    out = wine("cmd", "/c", "echo %LOCALAPPDATA%").strip()
    return subprocess.run(["winepath", "-u", out], env=env, capture_output=True).stdout.decode().strip()


# --- Cases. A case: name; scenario lines; `expect`, journal lines that must appear in this order (a line
# ending in "*" matches by its beginning); `absent`, beginnings of lines that must not appear; `handed`,
# the exact lines the handlers receive, in order; `fatal`, a pattern of the fatal report's message
# (the process then ends by fail-fast, and the final counts are not looked at); `dpi`.
CASES = []


def case(name, scenario=(), expect=(), absent=(), handed=(), fatal=None, dpi=96, close=True, check=None):
    steps = list(scenario) + (["settle", "close"] if close else [])
    CASES.append(dict(name=name, scenario=steps, expect=list(expect), absent=list(absent), handed=list(handed),
                      fatal=fatal, dpi=dpi, check=check))


# Creation: everything in force before the first navigation, and in the right order.
case("creation: profile folder, start arguments, settings, scripts and filter before the first navigation",
     expect=[
         "GetAvailableCoreWebView2BrowserVersionString browser=null",
         'CreateCoreWebView2EnvironmentWithOptions browser=null profile="C:\\\\users\\\\*\\\\AppData\\\\Local\\\\'
         f'com.pellora.kavri" arguments={text(ARGUMENTS)}*',
         "profile-folder exists",
         'Environment#1.CreateCoreWebView2Controller "KavriWindow"',
         "WebView#1.AddScriptToExecuteOnDocumentCreated *__KAVRI__*",
         f'WebView#1.AddWebResourceRequestedFilter "{ORIGIN}/*" 0',
         f'WebView#1.Navigate "{ORIGIN}/"',
         "state IsScriptEnabled 1", "state IsWebMessageEnabled 1", "state IsStatusBarEnabled 0",
         "state AreDevToolsEnabled 0", "state AreDefaultContextMenusEnabled 1", "state IsZoomControlEnabled 0",
         "state AreBrowserAcceleratorKeysEnabled 1", "state IsGeneralAutofillEnabled 1",
         "state IsPinchZoomEnabled 0", "state IsSwipeNavigationEnabled 0",
         "state IsNonClientRegionSupportEnabled 1", f"state UserAgent {text(USER_AGENT)}",
         "state scripts 2", f'state filter "{ORIGIN}/*" 0', "state AllowExternalDrop 0", "state IsVisible 1",
         "state Bounds 0,0,1280,820",
         f'raise NavigationStartingArgs#1 "{ORIGIN}/" redirect=0', "answer NavigationStartingArgs#1 cancel=0",
         f'raise WebResourceRequestedArgs#1 "{ORIGIN}/"', "answer WebResourceRequestedArgs#1 status=200 *",
         "Controller#1.Close", "counts *"],
     check="profile")

# Navigation: the allow-list's cases, each a top-level navigation the page starts, and as a redirect.
NAVIGATIONS = [
    # allowed: the window goes there, nothing is handed off
    (f"https://{SERVICE}/home", False, None),
    (f"https://checkout.{A}/c/pay", False, None),
    (f"https://www.sandbox.{B}/checkoutnow?token=1", False, None),
    ("about:blank", False, None),
    ("data:text/html,<p>x</p>", False, None),
    # refused and handed off, as the parser serialises them
    ("HTTPS://Example.COM:443/a/./b/../c?Q=1#Frag", True, "https://example.com/a/c?Q=1#Frag"),
    (f"https://www.{SERVICE}/home", True, f"https://www.{SERVICE}/home"),
    (f"https://not{A}/", True, f"https://not{A}/"),
    ("http://127.0.0.1:8080/", True, "http://127.0.0.1:8080/"),
    ("mailto:books@example.com?subject=Invoice%2042", True, "mailto:books@example.com?subject=Invoice%2042"),
    # refused and dropped
    ("file:///C:/Windows/System32/calc.exe", True, None),
    ("ftp://ftp.example.com/pub/", True, None),
    ("javascript:alert(1)", True, None),
    # text the parser rejects: cancelled, and nothing handed off
    ("https://exa mple.com/", True, None),
    ("http://[::1/", True, None),
]
for kind in ("navigate", "redirect"):
    for uri, cancelled, target in NAVIGATIONS:
        redirect = "1" if kind == "redirect" else "0"
        case(f"navigation ({kind}): {uri} is {'cancelled' if cancelled else 'allowed'}"
             f"{', handed off as ' + target if target else ''}",
             [f"{kind} {uri}"],
             expect=[f"raise NavigationStartingArgs#2 {text(uri)} redirect={redirect}",
                     f"answer NavigationStartingArgs#2 cancel={'1' if cancelled else '0'}"],
             handed=[target] if target else [])

# Several refused navigations: each handed off once, in order.
case("navigation: three refused links, each handed off exactly once",
     ["navigate https://one.example/", "redirect https://two.example/", "navigate https://one.example/"],
     expect=["answer NavigationStartingArgs#2 cancel=1", "answer NavigationStartingArgs#3 cancel=1",
             "answer NavigationStartingArgs#4 cancel=1"],
     handed=["https://one.example/", "https://two.example/", "https://one.example/"])

# External applications: only our decision lets anything out of the window.
for uri, origin in [("ms-settings:privacy", ORIGIN), ("zoommtg://zoom.us/join?confno=1", f"https://{SERVICE}"),
                    ("mailto:x@example.com", "https://frame.example"), ("kavri-app:open", "null")]:
    case(f"external scheme launch: {uri} from {origin} is cancelled",
         [f"launch {uri} {origin}"],
         expect=[f"raise LaunchingExternalUriSchemeArgs#1 {text(uri)} from {text(origin)}",
                 "answer LaunchingExternalUriSchemeArgs#1 cancel=1"])

# New windows: handled, nothing opens, nothing handed off.
for uri in ["https://example.com/popup", f"https://{SERVICE}/home", "mailto:x@example.com", "about:blank"]:
    case(f"new window: {uri} is handled and opens nothing",
         [f"new-window {uri}"],
         expect=[f"raise NewWindowRequestedArgs#1 {text(uri)}",
                 "answer NewWindowRequestedArgs#1 handled=1 new-window=0"])

# The local asset origin: the engine-neutral handler's answer, byte for byte, each deferral completed once.
ASSET_PATHS = ["/", "/index.html?x=1#top", "/index.html/", "/%69ndex.html", "/index", "/no/such/page",
               "/favicon.ico", "/picture.svg", "/a/../index.html", "/sub%5Cindex.html", "/%ff%fe",
               "/C:/index.html"]
case("local asset origin: every edge path answered as the engine-neutral handler answers",
     [f"request {ORIGIN}{path}" for path in ASSET_PATHS],
     check="assets")
case("local asset origin: a request pending when the window closes completes nothing",
     [f"request-then-close {ORIGIN}/index.html"], close=False,
     expect=[f'raise WebResourceRequestedArgs#2 "{ORIGIN}/index.html"', "WebResourceRequestedArgs#2.GetDeferral",
             "Controller#1.Close", "counts *"],
     absent=["Deferral#2.Complete", "answer WebResourceRequestedArgs#2"])
case("local asset origin: requests elsewhere are not intercepted",
     [f"request https://{SERVICE}/icon.png?ping=1", f"request http://{ASSET}.evil.example/"],
     expect=[f'not-intercepted "https://{SERVICE}/icon.png?ping=1"', f'not-intercepted "http://{ASSET}.evil.example/"'])


# The bridge: every command refused, keyed by the engine's source origin; nothing else answered.
def refused(message_id, key):
    return "WebView#1.PostWebMessageAsJson " + text(text(
        {"kavri": 1, "id": message_id, "ok": False, "error": REFUSAL.format(key)}, separators=(",", ":")))


for source in [f"{ORIGIN}/", f"https://{SERVICE}/home", "https://evil.example/x"]:
    case(f"bridge: a command from {source} is refused",
         [f'message {source} {{"id":7,"command":"plugin:window|inner_size","payload":null}}',
          f'message {source} {{"id":8,"command":"plugin:opener|open_url","payload":{{"url":"https://x.example/"}}}}'],
         expect=["raise WebMessageReceivedArgs#1*", refused(7, "plugin:window|inner_size"),
                 "raise WebMessageReceivedArgs#2*", refused(8, "plugin:opener|open_url")])
case("bridge: a message that claims another origin in its body is refused all the same",
     [f'message https://evil.example {{"id":3,"command":"plugin:window|inner_size","payload":null,'
      f'"origin":"{ORIGIN}","source":"{ORIGIN}"}}'],
     expect=[refused(3, "plugin:window|inner_size")])
MALFORMED = ['{"id":1,"command":', "[1,2,3]", '"plugin:window|inner_size"', "null", "42",
             '{"command":"plugin:window|inner_size"}', '{"id":"1","command":"plugin:window|inner_size"}',
             '{"id":1,"command":7}', '{"id":1}', "[" * 100000 + "]" * 100000,
             '{"id":1,"command":"plugin:window|inner_size","payload":' + "[" * 64 + "]" * 64 + "}",
             '{"id":1,"command":"plugin:window|inner_size","payload":"' + "x" * 1200000 + '"}']
case("bridge: malformed, deeply nested, wrongly typed and oversized messages get no answer",
     [f"message https://{SERVICE} {text}" for text in MALFORMED] +
     [f'message https://{SERVICE} {{"id":9,"command":"plugin:event|listen","payload":{{}}}}'],
     expect=[f"raise WebMessageReceivedArgs#{len(MALFORMED) + 1}*", refused(9, "plugin:event|listen")],
     check="one-answer")

# The window: sizes at 96 and 144 DPI; bounds follow; a DPI change takes the suggested rectangle; moves
# are told to the engine; minimised, the web view is hidden.
for dpi, client, minimum in [(96, "1280x820", "960x640"), (144, "1920x1230", "1440x960")]:
    case(f"window at {dpi} DPI: client {client}, minimum {minimum}, bounds follow resizes",
         ["report-window", "resize 1500 1000", "report-window"], dpi=dpi,
         expect=[f"window dpi={dpi} client={client} * min-client={minimum} iconic=0", f"state Bounds 0,0,{client.replace('x', ',')}",
                 "step resize 1500 1000", "Controller#1.put_Bounds *", "window *", "state Bounds *"],
         check="bounds-follow")
case("window: a DPI change applies the suggested rectangle",
     ["dpi-change 144 40 30 2000 1300", "report-window"],
     expect=["step dpi-change*", "Controller#1.put_Bounds *", "window * outer=40,30,2000,1300 *"])
case("window: moving the window is told to the engine",
     ["move 200 150", "report-window"],
     expect=["step move 200 150", "Controller#1.NotifyParentWindowPositionChanged", "window *"])
case("window: minimised, the web view is hidden; restored, shown again at the client size",
     ["minimise", "report-window", "restore", "report-window"],
     expect=["step minimise", "Controller#1.put_IsVisible 0", "window * iconic=1", "state IsVisible 0",
             "step restore", "Controller#1.put_IsVisible 1", "window * iconic=0", "state IsVisible 1",
             "state Bounds 0,0,1280,820"])

case("window: before the web view is there, the window shows the system's window colour",
     ["controller-delay 600", "paint-probe"], expect=["paint *"], check="paint")

# Lifecycle.
case("lifecycle: closing the window ends the program with status 0, every handler removed first",
     expect=["step close", "Controller#1.Close", "counts *"], check="tokens")
case("lifecycle: the end of the session ends the program with status 0", ["end-session"], close=False,
     expect=["step end-session"], check="no-counts")
case("lifecycle: closing the window while the web view is made ends with status 0 (engine fails)",
     ["close-during-creation 0x80070578", "controller-delay 300"], close=False,
     expect=["complete CreateCoreWebView2Controller 0x80070578", "counts *"], absent=["Controller#1"])
case("lifecycle: closing the window while the web view is made ends with status 0 (engine succeeds)",
     ["close-during-creation 0", "controller-delay 300"], close=False,
     expect=["complete CreateCoreWebView2Controller 0x00000000", "Controller#1.Close", "counts *"],
     absent=["WebView#1.Navigate"])
for interface in ["ICoreWebView2Settings2", "ICoreWebView2Settings9", "ICoreWebView2Controller4",
                  "ICoreWebView2_18"]:
    case(f"creation: a runtime without {interface} is refused with the fatal report",
         [f"lacks {interface}"], close=False,
         fatal=rf"the WebView2 Runtime is too old: it lacks {interface}")
case("lifecycle: the environment cannot start: fatal report with the system's text",
     [f"fail environment-start {E_ACCESSDENIED:#x}"], close=False,
     fatal=rf"cannot start the web engine: [^(]+ \(os error {E_ACCESSDENIED}\)")
case("lifecycle: the environment fails: fatal report with the system's text",
     [f"fail environment {E_ACCESSDENIED:#x}"], close=False,
     fatal=rf"cannot create the web view: [^(]+ \(os error {E_ACCESSDENIED}\)")
case("lifecycle: the controller fails: fatal report with the system's text",
     [f"fail controller {E_OUTOFMEMORY:#x}"], close=False,
     fatal=rf"cannot create the web view: [^(]+ \(os error {E_OUTOFMEMORY}\)")


# --- Running.
def matches(pattern, line):
    return re.fullmatch(".*".join(map(re.escape, pattern.split("*"))), line) is not None


def run(c, folder):
    os.makedirs(folder)
    for source in (exe, stand_in):
        shutil.copy(source, folder)
    with open(os.path.join(folder, "scenario"), "w", encoding="utf-8") as f:
        f.write("\n".join(c["scenario"]) + "\n")
    journal = os.path.join(folder, "journal")
    run_env = dict(env, KAVRI_STAND_IN_JOURNAL=windows_path(journal),
                   KAVRI_STAND_IN_SCENARIO=windows_path(os.path.join(folder, "scenario")))
    if os.path.exists(handed_off):
        os.remove(handed_off)
    # Files, not pipes: Wine's own processes, which outlive the program, inherit them.
    with open(os.path.join(folder, "stderr"), "wb") as errors:
        try:
            status = subprocess.run(["wine", os.path.join(folder, "kavri.exe")], env=run_env,
                                    stdout=subprocess.DEVNULL, stderr=errors, timeout=60).returncode
        except subprocess.TimeoutExpired:
            status = "timeout"
    stderr = open(os.path.join(folder, "stderr"), encoding="utf-8", errors="replace").read().replace("\r", "")
    # Wine's browser starts the recorder on its own: wait for what is expected, then a little longer for
    # anything more.
    for _ in range(40):
        if len(read_lines(handed_off)) >= len(c["handed"]):
            break
        time.sleep(0.25)
    time.sleep(0.5)
    return status, stderr, read_lines(journal), read_lines(handed_off)


def read_lines(path):
    return open(path, encoding="utf-8").read().splitlines() if os.path.exists(path) else []


def problems(c, status, stderr, lines, got):
    found = []
    for bad in ("over-release", "after-release", "wrong-thread", "completed-again", "unknown-token",
                "unknown step", "scenario unreadable"):
        found += [line for line in lines if line.startswith(bad)]
    # A request left hanging while the web view lives; once the window closes it (its handlers go first),
    # nothing is owed.
    closed = next((at for at, line in enumerate(lines)
                   if line == "Controller#1.Close" or line.startswith("WebView#1.remove_")), len(lines))
    found += [line for line in lines[:closed] if line.startswith("released-uncompleted")]
    found += [line for line in lines if line.endswith(" E_NOTIMPL")]
    found += [f"the engine would act alone: {line}" for line in lines
              if "engine-opens-a-window" in line or "engine-prompts-to-launch" in line]
    if c["fatal"]:
        report = [line for line in stderr.splitlines() if line]
        if status != 9:
            found.append(f"status {status}, expected the fail-fast end")
        if len(report) < 2 or not re.match(r"fatal error in thread 'main' at app/shell/\S+:\d+:$", report[-2]) \
                or not re.fullmatch("Failed to setup app: error encountered during setup hook: " + c["fatal"],
                                    report[-1]):
            found.append(f"stderr was {stderr!r}")
    else:
        if status != 0:
            found.append(f"status {status}")
        if stderr.strip():
            found.append(f"stderr {stderr.strip()[:300]!r}")
        counts = [line for line in lines if line.startswith("counts ")]
        if c["check"] != "no-counts":
            if not counts:
                found.append("no final counts")
            found += [line for line in lines if line.startswith("leak ")]
    at = 0
    for pattern in c["expect"]:
        while at < len(lines) and not matches(pattern, lines[at]):
            at += 1
        if at == len(lines):
            found.append(f"missing (in order): {pattern}")
            break
        at += 1
    for prefix in c["absent"]:
        found += [f"unexpected: {line[:200]}" for line in lines if line.startswith(prefix)]
    if got != c["handed"]:
        found.append(f"handed off {got}, expected {c['handed']}")
    found += extra_checks(c, lines)
    return found


def extra_checks(c, lines):
    found = []
    if c["check"] == "profile":
        folder = os.path.join(local_app_data(), "com.pellora.kavri")
        if not os.path.isdir(folder):
            found.append(f"no profile folder {folder}")
    if c["check"] == "assets":
        urls = [f"{ORIGIN}{path}" for path in ASSET_PATHS]
        with tempfile.TemporaryFile() as out:
            subprocess.run(["wine", asset_probe, *urls], env=env, stdout=out, stderr=subprocess.DEVNULL)
            out.seek(0)
            probe = out.read().decode()
        expected = probe.replace("\r", "").splitlines()
        answers = [line for line in lines if line.startswith("answer WebResourceRequestedArgs#")][1:]
        completes = [line for line in lines if re.fullmatch(r"Deferral#\d+\.Complete", line)]
        if len(completes) != len(urls) + 1 or len(set(completes)) != len(completes):
            found.append(f"{len(completes)} deferrals completed for {len(urls) + 1} requests")
        for url, want, answer_line in zip(urls, expected, answers + [""] * len(urls)):
            m = re.fullmatch(r"answer \S+ status=(\d+) reason=(\"[^\"]*\") headers=(\".*\") body=([0-9a-f]*)",
                             answer_line)
            w = re.fullmatch(r"status=(\d+) headers=(\".*\") body=([0-9a-f]*)", want)
            if not m or not w:
                found.append(f"{url}: no answer ({answer_line[:120]!r})")
                continue
            reason = "OK" if w.group(1) == "200" else "Internal Server Error"
            if (m.group(1), json.loads(m.group(2)), json.loads(m.group(3)), m.group(4)) != \
                    (w.group(1), reason, json.loads(w.group(2)), w.group(3)):
                found.append(f"{url}: answered {answer_line[:160]}..., the handler says {want[:160]}...")
    if c["check"] == "one-answer":
        posted = [line for line in lines if ".PostWebMessageAsJson" in line]
        if len(posted) != 1:
            found.append(f"{len(posted)} answers posted, expected the one to the well-formed message")
    if c["check"] == "paint":
        paint = [re.fullmatch(r"paint centre=(\w+) window-colour=(\w+)", line) for line in lines
                 if line.startswith("paint ")]
        if not paint or not paint[0] or paint[0].group(1) != paint[0].group(2):
            found.append(f"the window showed {[line for line in lines if line.startswith('paint ')]}")
    if c["check"] == "tokens":
        close = next((at for at, line in enumerate(lines) if line == "Controller#1.Close"), len(lines))
        for line in lines:
            added = re.fullmatch(r"WebView#1\.add_(\w+)", line)
            if added and not any(l.startswith(f"WebView#1.remove_{added.group(1)} ") for l in lines[:close]):
                found.append(f"{added.group(1)} not removed before the web view was closed")
    if c["check"] == "bounds-follow":
        windows = [line for line in lines if line.startswith("window ")]
        bounds = [line for line in lines if line.startswith("state Bounds ")]
        size = re.search(r"client=(\d+)x(\d+)", windows[-1]) if windows else None
        if not size or not bounds or bounds[-1] != f"state Bounds 0,0,{size.group(1)},{size.group(2)}":
            found.append(f"after the resize the bounds are {bounds[-1:]} for {windows[-1:]}")
    return found


def main():
    xvfb_display = f":{random.randint(100, 900)}"
    xvfb = subprocess.Popen(["Xvfb", xvfb_display, "-screen", "0", "2600x1700x24", "-nolisten", "tcp"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    env["DISPLAY"] = xvfb_display
    started = time.monotonic()
    passed = failed = 0
    calls = set()
    server = None
    try:
        wine("wineboot", "-i")
        wine("reg", "add", r"HKCU\Software\Wine\WineDbg", "/v", "ShowCrashDialog", "/t", "REG_DWORD", "/d", "0", "/f")
        with open(record, "w", encoding="utf-8") as f:
            f.write(f"#!/bin/sh\nprintf '%s\\n' \"$@\" >>'{handed_off}'\n")
        os.chmod(record, 0o755)
        for browsers in ("Browsers", "Mailers"):
            wine("reg", "add", r"HKCU\Software\Wine\WineBrowser", "/v", browsers, "/t", "REG_SZ", "/d", record, "/f")
        dpi = None
        for number, c in enumerate(CASES):
            if only and only not in c["name"]:
                continue
            if c["dpi"] != dpi:
                server = set_dpi(c["dpi"], server)
                dpi = c["dpi"]
            if c["check"] == "profile":
                shutil.rmtree(os.path.join(local_app_data(), "com.pellora.kavri"), ignore_errors=True)
            folder = os.path.join(work, "cases", str(number))
            status, stderr, lines, got = run(c, folder)
            calls.update(re.match(r"(\w+#)\d+(\.\w+)", line).expand(r"\1\2").replace("#", "")
                         for line in lines if re.match(r"\w+#\d+\.\w+", line))
            found = problems(c, status, stderr, lines, got)
            if found:
                failed += 1
                print(f"FAIL {c['name']}: " + "; ".join(found))
                if os.environ.get("KAVRI_KEEP_JOURNALS"):
                    print(f"  journal: {os.path.join(folder, 'journal')}")
            else:
                passed += 1
                print(f"PASS {c['name']}")
            sys.stdout.flush()
    finally:
        subprocess.run(["wineserver", "-k"], env=env)
        if server:
            server.wait(timeout=60)
        xvfb.terminate()
        if not os.environ.get("KAVRI_KEEP_JOURNALS"):
            shutil.rmtree(work, ignore_errors=True)
    print("calls the program made: " + " ".join(sorted(calls)))
    print(f"{passed} passed, {failed} failed in {time.monotonic() - started:.0f} s")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
