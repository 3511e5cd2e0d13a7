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
import functools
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
HERE = os.path.dirname(os.path.abspath(__file__))
ICON = os.path.join(HERE, "..", "..", "app", "icons", "icon.ico")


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
        try:
            subprocess.run(["wine", *args], env=env, stdout=out, stderr=subprocess.DEVNULL, timeout=180)
        except subprocess.TimeoutExpired:
            pass  # what it printed so far; the case that needed more fails on it
        out.seek(0)
        return out.read().decode(errors="replace")


def settle():
    """Waits for the prefix's last processes to end; after a minute, ends them."""
    try:
        subprocess.run(["wineserver", "-w"], env=env, timeout=60)
    except subprocess.TimeoutExpired:
        subprocess.run(["wineserver", "-k"], env=env)


def windows_path(path):
    return "Z:" + path.replace("/", "\\")


def set_dpi(dpi, server):
    """Wine's DPI setting, read when its server starts; the server then stays for the cases that follow,
    in the foreground of its own process."""
    wine("reg", "add", r"HKCU\Control Panel\Desktop", "/v", "LogPixels", "/t", "REG_DWORD", "/d", str(dpi), "/f")
    subprocess.run(["wineserver", "-k"], env=env)
    if server:
        server.wait(timeout=60)
    settle()
    server = subprocess.Popen(["wineserver", "-f", "-p"], env=env)
    time.sleep(1)
    return server


def local_app_data():
    out = wine("cmd", "/c", "echo %LOCALAPPDATA%").strip()
    folder = subprocess.run(["winepath", "-u", out], env=env, capture_output=True,
                            timeout=60).stdout.decode().strip()
    # An empty answer would point the profile's removal and check at the working folder.
    if not out or not folder:
        raise RuntimeError(f"Wine gave no folder for %LOCALAPPDATA% ({out!r})")
    return folder


# --- Cases. A case: name; scenario lines; `expect`, journal lines that must appear in this order (a line
# ending in "*" matches by its beginning); `absent`, beginnings of lines that must not appear; `handed`,
# the exact lines the handlers receive, in order (or in any order, with `unordered`); `fatal`, a pattern
# of the setup hook's failure in the fatal report, `fatal_message` of a report's whole message (the
# process then ends by fail-fast, and the final counts are not looked at); `dpi`; `rows`, see `table`.
CASES = []


def case(name, scenario=(), expect=(), absent=(), handed=(), fatal=None, dpi=96, close=True, check=None,
         unordered=False, fatal_message=None, rows=(), bounded=True):
    steps = list(scenario) + (["settle", "close"] if close else [])
    CASES.append(dict(name=name, scenario=steps, expect=list(expect), absent=list(absent), handed=list(handed),
                      fatal=fatal, fatal_message=fatal_message, dpi=dpi, check=check, unordered=unordered,
                      rows=list(rows), bounded=bounded))


def row(label, steps, expect, handed=()):
    return dict(label=label, steps=list(steps), expect=list(expect), handed=list(handed))


def table(name, rows, bounded=True, directives=(), **kwargs):
    """One case whose rows run one after another in one program, after the scenario's `directives`. Each
    row's `expect` is matched in order from the journal line of its first step on, up to the next row's
    first step when `bounded` (the engine answers each of its steps before the next one starts), and a
    row that fails is reported by its label. What the rows hand off is compared as a multiset: the
    handlers are separate processes."""
    case(name, list(directives) + [step for r in rows for step in r["steps"]],
         handed=[h for r in rows for h in r["handed"]],
         unordered=True, rows=rows, bounded=bounded, **kwargs)


# Creation: everything in force before the first navigation, and in the right order.
case("creation: profile folder, start arguments, settings, scripts and filter before the first navigation",
     expect=[
         "GetAvailableCoreWebView2BrowserVersionString browser=null",
         'CreateCoreWebView2EnvironmentWithOptions browser=null profile="C:\\\\users\\\\*\\\\AppData\\\\Local\\\\'
         f'com.pellora.kavri" arguments={text(ARGUMENTS)}*',
         "profile-folder exists",
         "ControllerOptions#1.put_DefaultBackgroundColor f6f7f5/ff",
         'Environment#1.CreateCoreWebView2ControllerWithOptions "KavriWindow"',
         f'WebView#1.AddWebResourceRequestedFilterWithRequestSourceKinds "{ORIGIN}/*" 0 0xffffffff',
         "WebView#1.AddScriptToExecuteOnDocumentCreated *__KAVRI__*",
         "complete AddScriptToExecuteOnDocumentCreated script1 *",
         "complete AddScriptToExecuteOnDocumentCreated script2 *",
         f'WebView#1.Navigate "{ORIGIN}/"',
         "state IsScriptEnabled 1", "state IsWebMessageEnabled 1", "state IsStatusBarEnabled 0",
         "state AreDevToolsEnabled 0", "state AreDefaultContextMenusEnabled 1", "state IsZoomControlEnabled 0",
         "state AreBrowserAcceleratorKeysEnabled 1", "state IsGeneralAutofillEnabled 1",
         "state IsPinchZoomEnabled 0", "state IsSwipeNavigationEnabled 0",
         "state IsNonClientRegionSupportEnabled 1", f"state UserAgent {text(USER_AGENT)}",
         "state scripts 2", f'state filter "{ORIGIN}/*" 0 kinds=0xffffffff', "state AllowExternalDrop 0",
         "state IsVisible 1", "state Bounds 0,0,1280,820", "state DefaultBackgroundColor f6f7f5/ff",
         f'raise NavigationStartingArgs#1 "{ORIGIN}/" redirect=0 id=1', "answer NavigationStartingArgs#1 cancel=0",
         f'document "{ORIGIN}/" scripts-ready=2 of 2',
         f'raise WebResourceRequestedArgs#1 "{ORIGIN}/"', "answer WebResourceRequestedArgs#1 status=200 *",
         "raise NavigationCompletedArgs#1 id=1 success=1 *",
         "Controller#1.Close", "counts *"],
     # What the engine gives by default stays: its own download UI (no DownloadStarting handler, nothing
     # of the download dialog) and pages' colour scheme following the system's (nothing set on the
     # profile, no start argument about it).
     absent=["WebView#1.add_DownloadStarting", "WebView#1.put_DefaultDownloadDialog", "WebView#1.get_Profile",
             "WebView#1.CloseDefaultDownloadDialog", "Profile#"],
     check="profile")

# The page scripts: the engine adds them later; the first document waits for both, and a failure to add
# them is the fatal report.
case("creation: the first document starts only once the engine has added both page scripts",
     expect=["complete AddScriptToExecuteOnDocumentCreated script1 0x00000000",
             "complete AddScriptToExecuteOnDocumentCreated script2 0x00000000", f'WebView#1.Navigate "{ORIGIN}/"',
             f'document "{ORIGIN}/" scripts-ready=2 of 2'])
case("creation: page scripts the engine cannot add are refused with the fatal report",
     [f"fail scripts {E_OUTOFMEMORY:#x}"], close=False,
     fatal=rf"cannot add the page scripts: [^(]+ \(os error {E_OUTOFMEMORY}\)", absent=["WebView#1.Navigate"])

# Navigation: the allow-list's cases, each a top-level navigation the page starts.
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


def navigation_row(uri, cancelled, target, redirected=False):
    """A cancelled navigation completes as cancelled. A redirect starts on the service and raises a second
    NavigationStarting of the same navigation, which the gate answers as any other: the program never
    reads which of the two it is, so a few redirects stand for all."""
    steps = [f"redirect https://{SERVICE}/go {uri}"] if redirected else [f"navigate {uri}"]
    start = [f'raise NavigationStartingArgs#* "https://{SERVICE}/go" redirect=0 *',
             "answer NavigationStartingArgs#* cancel=0"] if redirected else []
    end = ["raise NavigationCompletedArgs#* success=0 status=OPERATION_CANCELED"] if cancelled \
        else [f"document {text(uri)} scripts-ready=2 of 2"]
    return row(f"{'redirect to' if redirected else 'navigate'} {uri}: {'cancelled' if cancelled else 'allowed'}"
               f"{', handed off as ' + target if target else ''}", steps,
               start + [f"raise NavigationStartingArgs#* {text(uri)} redirect={int(redirected)} *",
                        f"answer NavigationStartingArgs#* cancel={int(cancelled)}"] + end,
               [target] if target else [])


table("navigation: each case of the allow-list, navigated to and redirected to",
      [navigation_row(*n) for n in NAVIGATIONS] +
      [navigation_row(*NAVIGATIONS[i], redirected=True) for i in (0, 6, 10)])

# A redirect chain: every hop is a NavigationStarting of the one navigation, each decided; a refused hop
# ends the chain.
case("navigation: every hop of a redirect chain is decided under the navigation's one id",
     [f"redirect https://{SERVICE}/go https://checkout.{A}/c https://one.example/ https://{SERVICE}/home"],
     expect=[f'raise NavigationStartingArgs#2 "https://{SERVICE}/go" redirect=0 id=2', "answer NavigationStartingArgs#2 cancel=0",
             f'raise NavigationStartingArgs#3 "https://checkout.{A}/c" redirect=1 id=2', "answer NavigationStartingArgs#3 cancel=0",
             'raise NavigationStartingArgs#4 "https://one.example/" redirect=1 id=2', "answer NavigationStartingArgs#4 cancel=1",
             "raise NavigationCompletedArgs#* id=2 success=0 status=OPERATION_CANCELED"],
     absent=[f'raise NavigationStartingArgs#5 "https://{SERVICE}/home"', f'document "https://{SERVICE}/home"'],
     handed=["https://one.example/"])

# Several refused navigations: each handed off once. The engine's journal orders the refusals; the
# handlers, separate processes, may record theirs in any order.
case("navigation: three refused links, each handed off exactly once",
     ["navigate https://one.example/", f"redirect https://{SERVICE}/go https://two.example/",
      "navigate https://one.example/"],
     expect=['raise NavigationStartingArgs#2 "https://one.example/"*', "answer NavigationStartingArgs#2 cancel=1",
             'raise NavigationStartingArgs#4 "https://two.example/" redirect=1*', "answer NavigationStartingArgs#4 cancel=1",
             'raise NavigationStartingArgs#5 "https://one.example/"*', "answer NavigationStartingArgs#5 cancel=1"],
     handed=["https://one.example/", "https://two.example/", "https://one.example/"], unordered=True)

# The hand-off runs once the engine has its answer: a scheme without a handler brings up the system's
# error box, which must not come up inside the engine's event.
# One hand-off at a time: the second link's box waits until the first is gone.
case("hand-off: two links with no handler show one box at a time",
     ["navigate tel:+15550100", "navigate tel:+15550101", "wait 1500", "dismiss-dialog", "wait 1500", "dismiss-dialog"],
     expect=['answer NavigationStartingArgs#2 cancel=1', 'answer NavigationStartingArgs#3 cancel=1',
             "step dismiss-dialog", 'dialog "Error"', "step wait 1500", "step dismiss-dialog", 'dialog "Error"'],
     check="one-box-at-a-time")
case("hand-off: the system's error box for a scheme without a handler comes up after the engine's answer",
     ["navigate tel:+15550100", "dismiss-dialog"],
     expect=['raise NavigationStartingArgs#2 "tel:+15550100"*', "answer NavigationStartingArgs#2 cancel=1",
             "step dismiss-dialog", 'dialog "Error"'])

# External applications: only our decision lets anything out of the window.
table("external scheme launch: every frame's launch is cancelled",
      [row(f"{uri} from a frame of {origin}", [f"frame-launch {uri} {origin}"],
           [f"raise LaunchingExternalUriSchemeArgs#* {text(uri)} from {text(origin)}",
            "answer LaunchingExternalUriSchemeArgs#* cancel=1"])
       for uri, origin in [("ms-settings:privacy", ORIGIN), ("zoommtg://zoom.us/join?confno=1", f"https://{SERVICE}"),
                           ("mailto:x@example.com", "https://frame.example"), ("kavri-app:open", "null")]])
case("external scheme launch: the top-level document's is refused at its NavigationStarting",
     [f"launch zoommtg://zoom.us/join?confno=1 https://{SERVICE}"],
     expect=['raise NavigationStartingArgs#2 "zoommtg://zoom.us/join?confno=1"*',
             "answer NavigationStartingArgs#2 cancel=1", "raise NavigationCompletedArgs#2 * status=OPERATION_CANCELED"],
     absent=["raise LaunchingExternalUriSchemeArgs"])

# New windows: handled, nothing opens, nothing handed off.
table("new window: every request is handled and opens nothing",
      [row(uri, [f"new-window {uri}"],
           [f"raise NewWindowRequestedArgs#* {text(uri)}", "answer NewWindowRequestedArgs#* handled=1 new-window=0"])
       for uri in ["https://example.com/popup", f"https://{SERVICE}/home", "mailto:x@example.com", "about:blank"]])

# The local asset origin: the engine-neutral handler's answer, byte for byte, each deferral completed once.
ASSET_PATHS = ["/", "/index.html?x=1#top", "/index.html/", "/%69ndex.html", "/index", "/no/such/page",
               "/favicon.ico", "/picture.svg", "/a/../index.html", "/sub%5Cindex.html", "/%ff%fe",
               "/C:/index.html"]
case("local asset origin: every edge path answered as the engine-neutral handler answers",
     [f"request {ORIGIN}{path}" for path in ASSET_PATHS],
     check="assets")
# Every path of the handler answers: where it cannot serve, with an error; never does a request go on to
# the network (the stand-in journals one that would).
for failure, what in [("request", "the request cannot be read"), ("deferral", "no deferral can be taken"),
                      ("content-response", "the answer with content cannot be made")]:
    case(f"local asset origin: {what}: an error answer, never the network",
         [f"fail {failure} {E_OUTOFMEMORY:#x}", f"request {ORIGIN}/index.html"],
         expect=[f'raise WebResourceRequestedArgs#1 "{ORIGIN}/"', "answer WebResourceRequestedArgs#1 status=500 *",
                 f'raise WebResourceRequestedArgs#2 "{ORIGIN}/index.html"', "answer WebResourceRequestedArgs#2 status=500 *"])
case("local asset origin: a request pending when the window closes completes nothing",
     [f"request-then-close {ORIGIN}/index.html"], close=False,
     expect=[f'raise WebResourceRequestedArgs#2 "{ORIGIN}/index.html"', "WebResourceRequestedArgs#2.GetDeferral",
             "Controller#1.Close", "counts *"],
     absent=["Deferral#2.Complete", "answer WebResourceRequestedArgs#2"])
case("local asset origin: requests elsewhere are not intercepted",
     [f"request https://{SERVICE}/icon.png?ping=1", f"request http://{ASSET}.evil.example/",
      f"request https://{ASSET}/index.html", f"request http://{ASSET}:8080/index.html"],
     expect=[f'not-intercepted "https://{SERVICE}/icon.png?ping=1"', f'not-intercepted "http://{ASSET}.evil.example/"',
             f'not-intercepted "https://{ASSET}/index.html"', f'not-intercepted "http://{ASSET}:8080/index.html"'])
case("local asset origin: the filter sees the URI as the engine normalises it",
     [f"request HTTP://{ASSET.upper()}:80/index.html#top", f"request http://{ASSET}"],
     expect=[f'raise WebResourceRequestedArgs#2 "{ORIGIN}/index.html"', "answer WebResourceRequestedArgs#2 status=200 *",
             f'raise WebResourceRequestedArgs#3 "{ORIGIN}/"', "answer WebResourceRequestedArgs#3 status=200 *"])
SOURCES = ["main-frame", "same-origin-frame", "cross-origin-frame", "shared-worker", "service-worker"]
# The engine compares the host as the URL parser gives it: in ASCII, so the asset host written in
# full-width letters is the asset host, and is answered.
case("local asset origin: the filter sees the host as the engine normalises it to ASCII",
     [f"request http://{''.join(chr(ord(c) + 0xFEE0) for c in ASSET.split('.')[0].upper())}.localhost/index.html",
      "request http://b\u00fccher.example/"],
     expect=[f'raise WebResourceRequestedArgs#2 "{ORIGIN}/index.html"', "answer WebResourceRequestedArgs#2 status=200 *",
             'not-intercepted "http://b\u00fccher.example/"'])
case("local asset origin: answered to frames of every origin and to workers",
     [f"request-from {source} {ORIGIN}/index.html" for source in SOURCES],
     expect=[line for at in range(2, 7) for line in
             (f'raise WebResourceRequestedArgs#{at} "{ORIGIN}/index.html"', f"answer WebResourceRequestedArgs#{at} status=200 *")],
     absent=["not-intercepted"])
case("local asset origin: a runtime without ICoreWebView2_22 gets the older filter, which sees its own frames only",
     ["lacks ICoreWebView2_22"] + [f"request-from {source} {ORIGIN}/index.html" for source in SOURCES],
     expect=[f'WebView#1.AddWebResourceRequestedFilter "{ORIGIN}/*" 0',
             "answer WebResourceRequestedArgs#2 status=200 *", "answer WebResourceRequestedArgs#3 status=200 *",
             f'not-intercepted "{ORIGIN}/index.html"', f'not-intercepted "{ORIGIN}/index.html"',
             f'not-intercepted "{ORIGIN}/index.html"'],
     absent=["WebView#1.AddWebResourceRequestedFilterWithRequestSourceKinds"])


# The bridge: every command refused, keyed by the engine's source origin; nothing else answered. The page
# posts each message as text, so the engine's JSON of it is one string literal; answers go back as text.
def posted(message):
    return text(message if isinstance(message, str) else text(message, separators=(",", ":")))


def refused(message_id, key):
    return "WebView#1.PostWebMessageAsString " + text(text(
        {"kavri": 1, "id": message_id, "ok": False, "error": REFUSAL.format(key)}, separators=(",", ":")))


def command(message_id, key, payload=None, **more):
    return dict(id=message_id, command=key, payload=payload, **more)


# The answers come from the workers, later than the next row may start: each row is matched to the end,
# by its own ids.
table("bridge: a command is refused, keyed by the sender's origin as the engine reports it",
      [row(f"from {source}",
           [f"message {source} {posted(command(at, 'plugin:window|inner_size'))}",
            f"message {source} {posted(command(at + 1, 'plugin:opener|open_url', {'url': 'https://x.example/'}))}"],
           [refused(at, "plugin:window|inner_size"), refused(at + 1, "plugin:opener|open_url")])
       for at, source in [(10, f"{ORIGIN}/"), (20, f"https://{SERVICE}/home"), (30, "https://evil.example/x")]] +
      [row("claiming another origin in its body",
           [f"message https://evil.example {posted(command(3, 'plugin:window|inner_size', origin=ORIGIN, source=ORIGIN))}"],
           [refused(3, "plugin:window|inner_size")])],
      bounded=False, absent=["WebView#1.PostWebMessageAsJson"])
case("bridge: a frame's message does not reach the web view's handler",
     [f"frame-message https://{SERVICE} {posted(command(7, 'plugin:window|inner_size'))}",
      f"message https://{SERVICE} {posted(command(8, 'plugin:window|inner_size'))}"],
     expect=["not-delivered a frame's message*", "raise WebMessageReceivedArgs#1*", refused(8, "plugin:window|inner_size")],
     check="one-answer")
# Text the reader refuses (one level and one byte past its limits among them: fewer UTF-16 units than the
# byte limit, but more bytes), and messages that are not text at all (the engine's JSON of the posted
# value), each with no answer; then one good message as deep as the limit allows, answered.
MALFORMED = ['{"id":1,"command":', "[1,2,3]", '"plugin:window|inner_size"', "null", "42",
             '{"command":"plugin:window|inner_size"}', '{"id":"1","command":"plugin:window|inner_size"}',
             '{"id":1,"command":7}', '{"id":1}', "[" * 100000 + "]" * 100000,
             '{"id":1,"command":"plugin:window|inner_size","payload":' + "[" * 32 + "]" * 32 + "}",
             '{"id":1,"command":"plugin:window|inner_size","payload":"' + "x" * 1200000 + '"}',
             '{"id":1,"command":"plugin:window|inner_size","payload":"' + "\u00e9" * 600000 + '"}']
NOT_TEXT = ['{"id":1,"command":"plugin:window|inner_size","payload":null}', "42", "null", '["x"]']
DEEPEST = []
for _ in range(30):
    DEEPEST = [DEEPEST]
case("bridge: malformed, too deep, wrongly typed, oversized and non-text messages get no answer",
     [f"message https://{SERVICE} {posted(message)}" for message in MALFORMED] +
     [f"message https://{SERVICE} {message}" for message in NOT_TEXT] +
     [f"message https://{SERVICE} {posted(command(9, 'plugin:event|listen', DEEPEST))}"],
     expect=[f"raise WebMessageReceivedArgs#{len(MALFORMED) + len(NOT_TEXT) + 1}*", refused(9, "plugin:event|listen")],
     check="one-answer")

# The window: sizes and icons at 96 and 144 DPI; bounds follow; a DPI change takes the suggested
# rectangle and the icons of the new DPI; moves are told to the engine; minimised, the web view is hidden.
for dpi, client, minimum, icons in [(96, "1280x820", "960x640", "32x32,16x16"),
                                    (144, "1920x1230", "1440x960", "48x48,24x24")]:
    case(f"window at {dpi} DPI: client {client}, minimum {minimum}, icons {icons}, bounds follow resizes",
         ["report-window", "resize 1500 1000", "report-window"], dpi=dpi,
         expect=[f"window dpi={dpi} client={client} * min-client={minimum} iconic=0 icons="
                 + ",".join(size + "#*" for size in icons.split(",")),
                 f"state Bounds 0,0,{client.replace('x', ',')}",
                 "step resize 1500 1000", "Controller#1.put_Bounds *", "window *", "state Bounds *"],
         check="bounds-follow+icon-pixels")
case("window: a DPI change applies the suggested rectangle and the icons of the new DPI",
     ["report-window", "dpi-change 144 40 30 2000 1300", "report-window"],
     expect=["window * icons=32x32#*,16x16#*", "step dpi-change*", "Controller#1.put_Bounds *",
             "window * outer=40,30,2000,1300 * icons=48x48#*,24x24#*"],
     check="icon-pixels")
case("window: moving the window is told to the engine",
     ["move 200 150", "report-window"],
     expect=["step move 200 150", "Controller#1.NotifyParentWindowPositionChanged", "window *"])
case("window: minimised, the web view is hidden; restored, shown again at the client size",
     ["minimise", "report-window", "restore", "report-window"],
     expect=["step minimise", "Controller#1.put_IsVisible 0", "window * iconic=1 *", "state IsVisible 0",
             "step restore", "Controller#1.put_IsVisible 1", "window * iconic=0 *", "state IsVisible 1",
             "state Bounds 0,0,1280,820"])

case("window: before the web view is there, the window shows the system's window colour",
     ["controller-delay 600", "paint-probe"], expect=["paint *"], check="paint")

# Engine failures. The browser process gone, the window makes its web view again, from the
# environment on, with every setting, handler and script, on the start page.
case("engine failure: after the browser process fails, a new environment and web view on the start page",
     ["browser-process-fails", "settle", "navigate https://one.example/", "report-window"],
     expect=["raise ProcessFailedArgs#1 kind=0", "WebView#1.remove_NavigationStarting *",
             'CreateCoreWebView2EnvironmentWithOptions browser=null profile=*', "complete CreateCoreWebView2EnvironmentWithOptions 0x00000000",
             'Environment#2.CreateCoreWebView2ControllerWithOptions "KavriWindow"', "WebView#2.add_NavigationStarting",
             "WebView#2.add_ProcessFailed", f'WebView#2.AddWebResourceRequestedFilterWithRequestSourceKinds "{ORIGIN}/*" 0 0xffffffff',
             "complete AddScriptToExecuteOnDocumentCreated script2 *", f'WebView#2.Navigate "{ORIGIN}/"',
             "state IsStatusBarEnabled 0", f"state UserAgent {text(USER_AGENT)}", "state scripts 2",
             "state AllowExternalDrop 0", f'document "{ORIGIN}/" scripts-ready=2 of 2',
             "answer WebResourceRequestedArgs#2 status=200 *",
             'raise NavigationStartingArgs#3 "https://one.example/"*', "answer NavigationStartingArgs#3 cancel=1",
             "window * iconic=0 *", "state Bounds 0,0,1280,820", "Controller#2.Close", "counts *"],
     handed=["https://one.example/"])
case("engine failure: the render process fails: the engine's error page stays and the user's reload works",
     ["render-process-fails", "settle", "reload"],
     expect=["raise ProcessFailedArgs#1 kind=1", 'error-page "http://*', "step reload",
             f'raise NavigationStartingArgs#2 "{ORIGIN}/"*', "answer NavigationStartingArgs#2 cancel=0",
             "answer WebResourceRequestedArgs#2 status=200 *"],
     absent=["WebView#1.Reload", "Environment#2"], check="one-navigate")
# A recovery that cannot be made tells the user in a dialog of its own, then ends with the fatal report,
# which names the engine's reason for the browser process's end.
case("engine failure: a second browser-process failure soon after the first shows the dialog, then the fatal report",
     ["browser-process-fails", "settle", "browser-process-fails", "dismiss-dialog"], close=False,
     expect=["raise ProcessFailedArgs#1 kind=0", f'WebView#2.Navigate "{ORIGIN}/"', "raise ProcessFailedArgs#2 kind=0",
             "step dismiss-dialog", 'dialog "Error"'],
     fatal_message=r"the web engine's browser process failed again soon after the last recovery \(it crashed, exit code 1\)")
case("engine failure: a web view that cannot be made again shows the dialog, then the fatal report",
     [f"fail recreation {E_ACCESSDENIED:#x}", "browser-process-fails", "dismiss-dialog"], close=False,
     expect=["raise ProcessFailedArgs#1 kind=0", f"complete CreateCoreWebView2EnvironmentWithOptions {E_ACCESSDENIED:#010x}",
             "step dismiss-dialog", 'dialog "Error"'],
     fatal_message=rf"cannot make the web view again after its browser process failed: cannot create the web view: "
                   rf"[^(]+ \(os error {E_ACCESSDENIED}\)")
case("engine failure: minimised, the web view made again stays hidden until the window is restored",
     ["minimise", "browser-process-fails", "settle", "report-window", "restore", "report-window"],
     expect=["step minimise", "Controller#1.put_IsVisible 0", "raise ProcessFailedArgs#1 kind=0",
             f'WebView#2.Navigate "{ORIGIN}/"', "window * iconic=1 *", "state IsVisible 0", "step restore",
             "Controller#2.put_IsVisible 1", "window * iconic=0 *", "state IsVisible 1", "state Bounds 0,0,1280,820"])
case("engine failure: a browser-process failure during a hand-off's box is recovered from once the box is gone",
     ["navigate tel:+15550100", "wait 1500", "browser-process-fails", "wait 1000", "dismiss-dialog", "settle"],
     expect=['answer NavigationStartingArgs#2 cancel=1', "raise ProcessFailedArgs#1 kind=0", "step dismiss-dialog",
             'dialog "Error"', 'CreateCoreWebView2EnvironmentWithOptions browser=null *', f'WebView#2.Navigate "{ORIGIN}/"'])
# The processes the engine makes again by itself, or whose failure leaves the page: nothing is made again,
# nothing reloaded, and the page goes on.
table("engine failure: a frame's render process or the GPU process fails: the page goes on",
      [row("a frame's render process", ["frame-render-process-fails"], ["raise ProcessFailedArgs#* kind=3", "frame-error-page"]),
       row("the GPU process", ["gpu-process-fails"], ["raise ProcessFailedArgs#* kind=6"]),
       row("then the page navigates", [f"navigate https://{SERVICE}/home"],
           [f'document "https://{SERVICE}/home" scripts-ready=2 of 2', "raise NavigationCompletedArgs#* success=1 *"])],
      absent=["WebView#1.Reload", "Environment#2", "CreateCoreWebView2EnvironmentWithOptions browser=null profile=* arguments"])

# A page that stops answering: the engine says so again every few seconds; the window tells the user and
# offers Wait and Reload, stays usable meanwhile, and closes at any time with status 0.
NOTICE = ('notice "Kavri" text="This page is not responding.\\u000a\\u000aYou can wait for it to answer, or reload it."'
          ' buttons="Wait,Reload" owner-enabled=1')
table("page not responding: the notice, Wait, Reload through the gate, and a page that answers again",
      [row("the page hangs: the engine raises the event again and again; one notice",
           ["renderer-hangs", "wait 4500", "notice"],
           ["raise ProcessFailedArgs#* kind=2", "raise ProcessFailedArgs#* kind=2", "step notice", NOTICE]),
       row("Reload: the page that was shown, through the navigation gate; the notice goes",
           ["press Reload", "settle", "notice"],
           ["WebView#1.Reload", f'raise NavigationStartingArgs#* "{ORIGIN}/" *', "answer NavigationStartingArgs#* cancel=0",
            f'document "{ORIGIN}/" scripts-ready=2 of 2', "notice none"]),
       row("the page answers again by itself: the notice goes",
           ["renderer-hangs", "wait 2500", "notice", "renderer-answers", "wait 300", "notice"],
           ["raise ProcessFailedArgs#* kind=2", NOTICE, "step renderer-answers", "complete ExecuteScript", "notice none"]),
       row("Wait: the notice goes, and does not come back at once though the page still hangs",
           ["renderer-hangs", "wait 2500", "press Wait", "wait 2500", "notice"],
           ["raise ProcessFailedArgs#* kind=2", "step press Wait", "raise ProcessFailedArgs#* kind=2", "notice none"])])

# Closing the window while the page holds unsaved changes: the page is left for an empty one first, so
# that the engine asks the page's question in its own dialog. Cancel keeps the window and its page, and a
# later close asks again; Leave closes the window, and the program ends with status 0. The reference does
# not say whether NavigationStarting comes before or after the question: both orders are tried.
LEAVE_DIALOG = 'notice "beforeunload" text="the engine\'s own question" buttons="Leave,Cancel" owner-enabled=1'
STARTED = ['raise NavigationStartingArgs#* "about:blank" *', "answer NavigationStartingArgs#* cancel=0"]
for order, directive, before, after, stayed in [
        ("the question before NavigationStarting", [], [], STARTED, []),
        ("the question after NavigationStarting", ["unload-after-starting"], STARTED, [],
         ["raise NavigationCompletedArgs#* success=0 status=OPERATION_CANCELED"])]:
    table(f"closing with unsaved changes, {order}: Cancel stays, a later close asks again, Leave ends",
          [row("a page of the service, with unsaved changes",
               [f"navigate https://{SERVICE}/home", "settle", "asks-before-leaving"],
               [f'document "https://{SERVICE}/home" *', f'asks-before-leaving "https://{SERVICE}/home"']),
           row("the user closes: the engine asks; Cancel keeps the window and its page",
               ["close", "settle", "notice", "press Cancel", "settle", "report-page"],
               ['WebView#1.Navigate "about:blank"', *before, f'leave-dialog "https://{SERVICE}/home"',
                LEAVE_DIALOG, "leave-dialog answered Cancel", *stayed,
                f'page "https://{SERVICE}/home" asks-before-leaving=1']),
           row("the user closes again: asked again; Leave closes the window",
               ["close", "settle", "press Leave"],
               ['WebView#1.Navigate "about:blank"', *before, f'leave-dialog "https://{SERVICE}/home"',
                "leave-dialog answered Leave", *after, 'document "about:blank" *',
                "raise NavigationCompletedArgs#* success=1 *", "Controller#1.Close"])],
          directives=directive, close=False)

case("closing: a service page that asks nothing is left for the empty page, then the window goes",
     [f"navigate https://{SERVICE}/home", "settle", "close"],
     ['WebView#1.Navigate "about:blank"', 'raise NavigationStartingArgs#* "about:blank" *',
      "answer NavigationStartingArgs#* cancel=0", "raise NavigationCompletedArgs#* success=1 *",
      "Controller#1.Close"], close=False, absent=["leave-dialog"])
case("closing on the launcher: nothing to ask, the window goes at once", [],
     ["Controller#1.Close"], absent=['WebView#1.Navigate "about:blank"'])
case("the end of the session does not wait for the page's question",
     [f"navigate https://{SERVICE}/home", "settle", "asks-before-leaving", "end-session"],
     [f'asks-before-leaving "https://{SERVICE}/home"', "step end-session", "Controller#1.Close"], close=False,
     absent=["leave-dialog", 'WebView#1.Navigate "about:blank"'])
case("a page that does not answer cannot ask: closing does not wait for it",
     [f"navigate https://{SERVICE}/home", "settle", "asks-before-leaving", "renderer-hangs", "wait 2500", "close"],
     ["raise ProcessFailedArgs#* kind=2", "step close", "Controller#1.Close"], close=False,
     absent=["leave-dialog", 'WebView#1.Navigate "about:blank"'])

# Registration: a handler or filter that the engine does not take ends the program before anything
# loads, never a window without its guard.
for event in ["NavigationStarting", "NewWindowRequested", "LaunchingExternalUriScheme", "ProcessFailed",
              "WebMessageReceived", "WebResourceRequested"]:
    case(f"creation: the engine refuses the {event} handler: the fatal report, nothing loads",
         [f"fail add {event} {E_OUTOFMEMORY:#x}"], close=False,
         fatal=rf"cannot add the web view's {event} handler: [^(]+ \(os error {E_OUTOFMEMORY}\)",
         absent=["WebView#1.Navigate"])
case("creation: the engine refuses the asset origin's filter: the fatal report, nothing loads",
     [f"fail filter {E_OUTOFMEMORY:#x}"], close=False,
     fatal=rf"cannot add the asset origin's request filter: [^(]+ \(os error {E_OUTOFMEMORY}\)",
     absent=["WebView#1.Navigate"])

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
                "unknown step", "scenario unreadable", "nested-loop"):
        found += [line for line in lines if line.startswith(bad)]
    # A request left hanging while the web view lives; once the window closes it (its handlers go first),
    # nothing is owed.
    closed = next((at for at, line in enumerate(lines)
                   if line == "Controller#1.Close" or line.startswith("WebView#1.remove_")), len(lines))
    found += [line for line in lines[:closed] if line.startswith("released-uncompleted")]
    found += [line for line in lines if line.endswith(" E_NOTIMPL")]
    found += [f"a request went on to the network: {line}" for line in lines
              if "the-engine-would-go-to-the-network" in line]
    found += [f"the engine would act alone: {line}" for line in lines
              if "engine-opens-a-window" in line or "engine-prompts-to-launch" in line]
    if c["fatal"] or c["fatal_message"]:
        report = [line for line in stderr.splitlines() if line]
        message = c["fatal_message"] or "Failed to setup app: error encountered during setup hook: " + c["fatal"]
        if status != 9:
            found.append(f"status {status}, expected the fail-fast end")
        if len(report) < 2 or not re.match(r"fatal error in thread 'main' at app/shell/\S+:\d+:$", report[-2]) \
                or not re.fullmatch(message, report[-1]):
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
    found += in_order(c["expect"], lines)
    found += row_problems(c, lines)
    for prefix in c["absent"]:
        found += [f"unexpected: {line[:200]}" for line in lines if line.startswith(prefix)]
    if (sorted(got) != sorted(c["handed"])) if c["unordered"] else (got != c["handed"]):
        found.append(f"handed off {got}, expected {c['handed']}")
    found += extra_checks(c, lines)
    return found


def in_order(patterns, lines):
    at = 0
    for pattern in patterns:
        while at < len(lines) and not matches(pattern, lines[at]):
            at += 1
        if at == len(lines):
            return [f"missing (in order): {pattern}"]
        at += 1
    return []


def row_problems(c, lines):
    starts, at = [], 0
    for r in c["rows"]:
        first = "step " + r["steps"][0][:300]
        while at < len(lines) and lines[at] != first:
            at += 1
        starts.append(at)
        at = min(at + 1, len(lines))
    found = []
    for n, (r, start) in enumerate(zip(c["rows"], starts)):
        end = starts[n + 1] if c["bounded"] and n + 1 < len(starts) else len(lines)
        problems = ["its step never ran"] if start == len(lines) else in_order(r["expect"], lines[start:end])
        found += [f"row {r['label']}: {p}" for p in problems]
    return found


def fnv1a(data):
    value = 0xcbf29ce484222325
    for byte in data:
        value = ((value ^ byte) * 0x100000001b3) & 0xFFFFFFFFFFFFFFFF
    return f"{value:016x}"


@functools.cache
def group_image(size):
    """The icon group's own image of `size` px as the window's icon reads back (blue-green-red-alpha),
    hashed; None when the group holds no image of that size."""
    with tempfile.TemporaryDirectory() as folder:
        pixels = os.path.join(folder, "pixels")
        made = subprocess.run([sys.executable, os.path.join(HERE, "icon_reference.py"), ICON, str(size), pixels],
                              capture_output=True)
        if made.returncode != 0:
            return None
        data = bytearray(open(pixels, "rb").read())
    data[0::4], data[2::4] = data[2::4], data[0::4]
    return fnv1a(data)


def icon_problems(lines):
    """In every window report, the big and the small icon are each the icon group's own image of their
    size, pixel for pixel: loaded at the sizes of the window's DPI, not scaled from another size."""
    reports = [line for line in lines if line.startswith("window ")]
    if not reports:
        return ["no window report"]
    found = []
    for window in reports:
        m = re.search(r" icons=(\d+)x\d+#(\w+),(\d+)x\d+#(\w+)", window)
        if not m:
            found.append(f"no big and small icon in {window!r}")
            continue
        for kind, size, got in (("big", m.group(1), m.group(2)), ("small", m.group(3), m.group(4))):
            want = group_image(int(size))
            if got != want:
                found.append(f"the {kind} icon is not the group's {size} px image ({got}, {want})")
    return list(dict.fromkeys(found))


def extra_checks(c, lines):
    found = []
    if c["check"] == "profile":
        folder = os.path.join(local_app_data(), "com.pellora.kavri")
        if not os.path.isdir(folder):
            found.append(f"no profile folder {folder}")
    if c["check"] == "assets":
        urls = [f"{ORIGIN}{path}" for path in ASSET_PATHS]
        expected = wine(asset_probe, *urls).replace("\r", "").splitlines()
        if len(expected) != len(urls):
            found.append(f"the engine-neutral handler answered {len(expected)} of {len(urls)} paths")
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
    if c["check"] == "one-box-at-a-time":
        # The step looks again while no box is up yet: each look closes the boxes it finds up at once.
        steps = [at for at, line in enumerate(lines) if line.startswith("step ")] + [len(lines)]
        for start, end in zip(steps, steps[1:]):
            boxes = [line for line in lines[start:end] if line.startswith("dialog ")]
            if lines[start] == "step dismiss-dialog" and len(boxes) > 1:
                found.append(f"{len(boxes)} boxes up at once: {boxes}")
        if sum(line.startswith("dialog ") for line in lines) != 2:
            found.append("not one box for each of the two links")
    if c["check"] == "one-navigate":
        navigations = [line for line in lines if line.startswith("WebView#1.Navigate ")]
        if len(navigations) != 1:
            found.append(f"the program navigated {len(navigations)} times: {navigations}")
    if c["check"] == "one-answer":
        posted = [line for line in lines if ".PostWebMessageAs" in line]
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
    if c["check"] in ("icon-pixels", "bounds-follow+icon-pixels"):
        found += icon_problems(lines)
    if c["check"] in ("bounds-follow", "bounds-follow+icon-pixels"):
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
