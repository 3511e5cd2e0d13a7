"""Startup benchmark: the whole way into the books.

Against the end-to-end tests' local TLS service and proxy (service up), for each start it measures:
- exec to the launcher painted: the first moment the launcher's brand colour is on the screen (Kavri);
- exec to the service's home page loaded: its "load-finished" event line (Kavri's test build and the
  bare window), or the page's own beacon after its load event (the Chromium app window);
- the proportional set size (PSS) of the program's whole process tree (UI, network and web processes),
  2 s after the home page loaded.
Kavri's test build runs beside a bare GTK 4 + WebKitGTK window that loads the same home page directly,
on each rendering path (forced through the environment), and a Chromium app window shows the same page
for its memory. Starts alternate between the programs so that the machine's drift hits all alike; the
figures are medians with their range, and the ratios compare medians within this one run. Nothing is
asserted.
"""

import argparse
import ctypes
import os
import re
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "e2e"))
import harness  # noqa: E402  (the service, the proxy and the certificate of the end-to-end tests)

HOME = harness.SERVICE_ORIGIN + "/home"
SETTLE = 2.0  # seconds after the home page loaded, before the memory is read
SAMPLE_EVERY = 0.01  # seconds
# The launcher's brand colour #0e6b52 as a 24-bit X screen stores it (blue, green, red, pad), give or take
# two in each channel: the GL renderers round colours their own way.
BRAND = re.compile(b"[\x50-\x54][\x69-\x6d][\x0c-\x10]")
# Where the launcher's mark and spinner are: the middle of the window, which opens at the screen's top
# left on a screen without a window manager.
PAINT_AREA = (440, 120, 400, 400)  # x, y, width, height
# What each rendering path sets; the programs choose nothing of their own then.
PATHS = {
    "lean": {"GSK_RENDERER": "cairo", "WEBKIT_DISABLE_DMABUF_RENDERER": "1"},
    "gl": {"GSK_RENDERER": "gl", "WEBKIT_DISABLE_DMABUF_RENDERER": "0"},
}
CHROMIUM_FLAGS = ["--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
                  "--disable-background-networking", "--disable-component-update", "--disable-sync",
                  "--ignore-certificate-errors", "--window-size=1280,820", "--password-store=basic"]


def home_page():
    """A small books home page: a header, a summary and a table of entries, and a beacon that tells the
    benchmark when the page has loaded (the one way to learn it from a browser that prints nothing)."""
    rows = "".join(f"<tr><td>2026-{1 + i % 12:02}-{1 + i % 28:02}</td><td>Entry {i}</td>"
                   f"<td class=n>{(i * 7919) % 100000 / 100:.2f}</td></tr>" for i in range(40))
    body = ("<header>Books</header><main><h1>Overview</h1><p>Balance <b>12,345.67</b></p>"
            f"<table><tr><th>Date</th><th>Entry</th><th>Amount</th></tr>{rows}</table></main>")
    style = ("body{margin:0;font:15px/1.5 system-ui,sans-serif;background:#fafafa;color:#222}"
             "header{background:#334;color:#fff;padding:12px 24px;font-weight:600}"
             "main{padding:0 24px}table{border-collapse:collapse;width:100%}"
             "td,th{border-bottom:1px solid #ddd;padding:4px 8px;text-align:left}.n{text-align:right}")
    script = 'addEventListener("load", () => fetch("/loaded", {cache: "no-store"}));'
    return harness.page("Books", f"<style>{style}</style>{body}", script)


class Screen:
    """Reads the screen's pixels through Xlib, fast enough to poll while a program starts."""

    class XImage(ctypes.Structure):
        _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                    ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                    ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int),
                    ("bitmap_pad", ctypes.c_int), ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int),
                    ("bits_per_pixel", ctypes.c_int)]

    Z_PIXMAP = 2
    ALL_PLANES = ctypes.c_ulong(0xFFFFFFFF)

    def __init__(self):
        self.x = ctypes.CDLL("libX11.so.6")
        self.x.XOpenDisplay.restype = ctypes.c_void_p
        self.x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x.XDefaultRootWindow.restype = ctypes.c_ulong
        self.x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.x.XGetImage.restype = ctypes.POINTER(self.XImage)
        self.x.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                     ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        self.x.XDestroyImage.argtypes = [ctypes.POINTER(self.XImage)]
        self.display = self.x.XOpenDisplay(None)
        if not self.display:
            raise RuntimeError("cannot open the X display")
        self.root = self.x.XDefaultRootWindow(self.display)

    def shows_brand(self):
        """Whether the brand colour is in the middle of the program's window."""
        image = self.x.XGetImage(self.display, self.root, *PAINT_AREA, self.ALL_PLANES, self.Z_PIXMAP)
        if not image:
            return False
        try:
            pixels = ctypes.string_at(image.contents.data, image.contents.bytes_per_line * image.contents.height)
        finally:
            self.x.XDestroyImage(image)
        return any(match.start() % 4 == 0 for match in BRAND.finditer(pixels))


def descendants(root):
    """The process ids of root and everything below it (the engine's sandboxed processes included)."""
    parents = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/stat") as f:
                    fields = f.read().rsplit(")", 1)[1].split()
            except OSError:
                continue
            parents.setdefault(int(fields[1]), []).append(int(entry))
    found, todo = [], [root]
    while todo:
        pid = todo.pop()
        found.append(pid)
        todo.extend(parents.get(pid, []))
    return found


def proportional_bytes(pid):
    """The process's proportional set size: pages shared across the tree counted once in the sum."""
    try:
        with open(f"/proc/{pid}/smaps_rollup") as f:
            for line in f:
                if line.startswith("Pss:"):
                    return int(line.split()[1]) * 1024
    except OSError:
        pass
    return 0


def software_gl_bytes(pid):
    """The part of the process's PSS in Mesa's drivers and the LLVM they link: what drawing without a GPU
    costs each process that draws."""
    total, counting = 0, False
    try:
        with open(f"/proc/{pid}/smaps") as f:
            for line in f:
                first = line.split(None, 1)[0]
                if not first.endswith(":"):  # a mapping's header line: its address range, then its path
                    fields = line.split()
                    counting = len(fields) > 5 and ("/dri/" in fields[5] or "/libLLVM" in fields[5])
                elif counting and first == "Pss:":
                    total += int(line.split()[1]) * 1024
    except OSError:
        pass
    return total


def web_process_count(tree):
    count = 0
    for pid in tree:
        try:
            with open(f"/proc/{pid}/comm") as f:
                count += f.read().startswith("WebKitWebProces")
        except OSError:
            pass
    return count


class World:
    """The service with the benchmark's home page, and the proxy that leads the made-up hosts to it."""

    def __init__(self, folder):
        self.folder = folder
        self.cert, key = harness.make_certificate(folder, harness.HOSTS)
        self.service = harness.Service(self.cert, key, timeout=60)
        self.service.route(harness.SERVICE_HOST, "/home", home_page())
        self.service.start()
        self.proxy = harness.Proxy(self.service.port, self.service.http_port, harness.HOSTS)
        self.proxy_url = f"http://127.0.0.1:{self.proxy.port}"

    def first_request(self, path, since):
        for request in self.service.requests_to(harness.SERVICE_HOST, path):
            if request.time >= since:
                return request.time
        return None

    def env(self, home, extra):
        env = {key: value for key, value in os.environ.items() if not key.lower().endswith("_proxy")}
        for variable in ("GSK_RENDERER", "WEBKIT_DISABLE_DMABUF_RENDERER"):
            env.pop(variable, None)
        env.update({
            "HOME": home,
            "XDG_DATA_HOME": os.path.join(home, "data"),
            "XDG_CACHE_HOME": os.path.join(home, "cache"),
            "XDG_CONFIG_HOME": os.path.join(home, "config"),
            "https_proxy": self.proxy_url,
            "http_proxy": self.proxy_url,
            "no_proxy": "",
            "KAVRI_TEST_TLS_CERT": self.cert,
            "KAVRI_TEST_TLS_HOSTS": ",".join(harness.HOSTS),
        })
        env.update(extra)
        return env

    def stop(self):
        self.proxy.stop()
        self.service.stop()


def one_run(world, screen, command, env, watch_paint, timeout):
    """Starts the program, waits for the home page and 2 s more, reads the tree's memory, ends it."""
    events = {}
    start = time.monotonic()
    process = subprocess.Popen(command, env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True,
                               start_new_session=True)

    def read_events():
        for line in process.stdout:
            fields = line.rstrip("\n").split("\t")
            if fields[0] != "load-finished" or len(fields) < 2:
                continue
            kind = "home" if fields[1] == HOME else "launcher"
            events.setdefault(kind, time.monotonic())

    threading.Thread(target=read_events, daemon=True).start()
    painted = None
    try:
        while True:
            now = time.monotonic()
            if watch_paint and painted is None and "home" not in events and screen.shows_brand():
                painted = time.monotonic()
            loaded = events.get("home") or world.first_request("/loaded", start)
            if loaded and now >= loaded + SETTLE:
                break
            if process.poll() is not None or now - start > timeout:
                raise RuntimeError(f"{command[0]} did not load the home page within {timeout} s")
            time.sleep(SAMPLE_EVERY)
        tree = descendants(process.pid)
        figures = {
            "painted": painted and painted - start,
            "launcher": events.get("launcher") and events["launcher"] - start,
            "probe": (world.first_request("/icon.png", start) or start) - start,
            "request": world.first_request("/home", start) - start,
            "home": loaded - start,
            "pss": sum(proportional_bytes(pid) for pid in tree),
            "gl": sum(software_gl_bytes(pid) for pid in tree),
            "processes": len(tree),
            "web": web_process_count(tree),
        }
    finally:
        tree = descendants(process.pid)
        try:
            os.killpg(process.pid, signal.SIGTERM)
            process.wait(timeout=10)
        except ProcessLookupError:
            pass
        except subprocess.TimeoutExpired:
            os.killpg(process.pid, signal.SIGKILL)
            process.wait()
        for pid in tree[1:]:
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
    return figures


def spread(values, scale):
    values = [v * scale for v in values if v is not None]
    if not values:
        return "-", None
    middle = statistics.median(values)
    return f"{middle:.0f} [{min(values):.0f}-{max(values):.0f}]", middle


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--kavri", required=True, help="the kavri-e2e program")
    parser.add_argument("--bare", required=True, help="the bare window program")
    parser.add_argument("--chromium", default="/usr/bin/chromium", help="Chromium, for its app window")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--timeout", type=float, default=60)
    args = parser.parse_args()

    if not os.access(args.kavri, os.X_OK):
        sys.exit(f"{args.kavri} is missing: build the kavri-e2e target first")
    have_chromium = os.access(args.chromium, os.X_OK)
    screen = Screen()
    with tempfile.TemporaryDirectory(prefix="kavri-bench-") as scratch:
        world = World(scratch)
        starts = []  # (label, command maker, extra environment, watch the launcher's paint)
        for path, variables in PATHS.items():
            starts.append((f"kavri {path}", lambda home: [args.kavri], variables, True))
            starts.append((f"bare {path}", lambda home: [args.bare, HOME, world.cert], variables, False))
        if have_chromium:
            starts.append(("chromium", lambda home: [args.chromium, *CHROMIUM_FLAGS, f"--proxy-server={world.proxy_url}",
                                                     f"--user-data-dir={os.path.join(home, 'chromium')}",
                                                     f"--app={HOME}"], {}, False))
        results = {label: [] for label, *_ in starts}
        try:
            for run in range(args.runs + 1):  # the first round warms the disk cache and is not counted
                for label, command, extra, watch_paint in starts:
                    home = os.path.join(scratch, f"{label.replace(' ', '-')}-{run}")
                    os.makedirs(home)
                    figures = one_run(world, screen, command(home), world.env(home, extra), watch_paint, args.timeout)
                    if run:
                        results[label].append(figures)
                    time.sleep(0.5)
        finally:
            world.stop()

    mib = 1 / (1024 * 1024)
    print(f"\nstartup into the books: {args.runs} starts each, interleaved; median [min-max], ratio of medians")
    for path, variables in PATHS.items():
        kavri, bare = results[f"kavri {path}"], results[f"bare {path}"]
        print(f"\n{path} rendering path ({', '.join(f'{k}={v}' for k, v in variables.items())})")
        print(f"{'':32}{'kavri':>20}{'bare window':>20}{'ratio':>8}")
        for label, key, scale in [("exec to launcher painted (ms)", "painted", 1000),
                                  ("exec to home page loaded (ms)", "home", 1000),
                                  ("PSS 2 s after (MiB)", "pss", mib),
                                  ("  of it, software GL (MiB)", "gl", mib),
                                  ("processes", "processes", 1),
                                  ("  of them, web processes", "web", 1)]:
            kavri_text, kavri_middle = spread([r[key] for r in kavri], scale)
            bare_text, bare_middle = spread([r[key] for r in bare], scale) if key != "painted" else ("-", None)
            ratio = f"{kavri_middle / bare_middle:8.2f}" if kavri_middle and bare_middle else f"{'-':>8}"
            print(f"{label:32}{kavri_text:>20}{bare_text:>20}{ratio}")
        steps = ", ".join(f"{name} {spread([r[key] for r in kavri], 1000)[0]}" for name, key in
                          [("launcher loaded", "launcher"), ("probe sent", "probe"),
                           ("home requested", "request"), ("home loaded", "home")])
        print(f"kavri's way in (ms from exec): {steps}")
    if have_chromium:
        chromium = results["chromium"]
        pss_text, pss_middle = spread([r["pss"] for r in chromium], mib)
        print(f"\nChromium app window: home page loaded (its beacon) {spread([r['home'] for r in chromium], 1000)[0]} ms, "
              f"PSS {pss_text} MiB, {spread([r['processes'] for r in chromium], 1)[0]} processes")
        for path in PATHS:
            kavri_pss = statistics.median(r["pss"] for r in results[f"kavri {path}"]) * mib
            bare_pss = statistics.median(r["pss"] for r in results[f"bare {path}"]) * mib
            print(f"kavri PSS / Chromium PSS, {path} path: {kavri_pss / pss_middle:.2f} "
                  f"(the bare window's: {bare_pss / pss_middle:.2f})")
    else:
        print(f"\n{args.chromium} is missing: no Chromium app window to compare")


if __name__ == "__main__":
    main()
