"""Startup benchmark: the whole way into the books.

Against the end-to-end tests' local TLS service and proxy (service up), for each start it measures:
- exec to the launcher painted: the first moment the launcher's brand colour is on the screen (Kavri and
  the bare two-step window);
- exec to the service's home page loaded: its "load-finished" event line (Kavri's test build and the
  bare windows), or the page's own beacon after its load event (the Chromium app window), and that beacon
  at the service for every program, which compares them all alike;
- the proportional set size (PSS) of the program's whole process tree (UI, network and web processes),
  2 s after the home page loaded;
- the pieces of the way there, from the processes themselves: when the engine's network and web
  processes started (their start times in /proc), the engine's events as the programs print them (the
  launcher's answer from the asset scheme, the loads), the launcher's and the home page's first paint on
  the screen, the probe and the home request as the service sees them, and the processor time each kind
  of process had had by the first paint: what competed for the cores.
Kavri's test build runs beside a bare GTK 4 + WebKitGTK window that loads the same home page directly, the
same window started on Kavri's launcher page, served from the same kind of local scheme, which probes and
replaces itself with the home page (the bare two-step window: the floor of Kavri's design), on each
rendering path (forced through the environment), and a Chromium app window showing the same page. Each
runs pinned to N cores as on an N-core machine (--cores), with the service near or some milliseconds
away each way (--delay). Starts alternate between the programs and the configurations so that the
machine's drift hits all alike; the figures are medians with their range, and the ratios compare medians
within this one run. Nothing is asserted.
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
# The home page's header colour #333344, likewise.
HEADER = re.compile(b"[\x42-\x46][\x31-\x35][\x31-\x35]")
# Where the launcher's mark and spinner are: the middle of the window, which opens at the screen's top
# left on a screen without a window manager.
PAINT_AREA = (440, 120, 400, 400)  # x, y, width, height
# Where the home page's header is: the top of the window, below a title bar if there is one.
HEADER_AREA = (440, 0, 400, 120)
TICK = os.sysconf("SC_CLK_TCK")  # the unit of the start times in /proc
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

    def pixels(self, area):
        image = self.x.XGetImage(self.display, self.root, *area, self.ALL_PLANES, self.Z_PIXMAP)
        if not image:
            return b""
        try:
            return ctypes.string_at(image.contents.data, image.contents.bytes_per_line * image.contents.height)
        finally:
            self.x.XDestroyImage(image)

    def shows(self, colour, area):
        """Whether the colour is in that area of the screen."""
        return any(match.start() % 4 == 0 for match in colour.finditer(self.pixels(area)))

    def shows_anything(self, area):
        """Whether anything but the empty screen's black is in that area: a window is there."""
        return self.pixels(area).strip(b"\0") != b""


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


def stat_fields(path):
    """The fields of a /proc stat file after the command's name, from the process's state on."""
    with open(path) as f:
        return f.read().rsplit(")", 1)[1].split()


def started_at(path):
    """A process's or thread's start, in seconds of the boot clock."""
    return int(stat_fields(path)[19]) / TICK


# The engine's processes by the name the system gives them (at most 15 characters).
KINDS = {"WebKitWebProces": "web", "WebKitNetworkPr": "network"}


class Tree:
    """The program's processes as they start: each one's kind and start time, read while it runs."""

    def __init__(self, root):
        self.root = root
        self.started = {}  # pid -> (kind, boot clock seconds)

    def look(self):
        todo = [self.root]
        while todo:
            pid = todo.pop()
            # Looked at again until it is known: a sandbox launcher becomes the engine's process it starts.
            if self.started.get(pid, ("other",))[0] == "other":
                try:
                    with open(f"/proc/{pid}/comm") as f:
                        name = f.read().strip()
                    self.started[pid] = ("ui" if pid == self.root else KINDS.get(name, "other"),
                                         started_at(f"/proc/{pid}/stat"))
                except OSError:
                    continue
            try:
                with open(f"/proc/{pid}/task/{pid}/children") as f:
                    todo.extend(int(child) for child in f.read().split())
            except OSError:
                pass

    def cpu(self):
        """The processor time each kind of process has had so far, in seconds."""
        used = {}
        for pid, (kind, _) in self.started.items():
            try:
                fields = stat_fields(f"/proc/{pid}/stat")
            except OSError:
                continue  # ended: its time is lost, which the figures of the living ones show
            used[kind] = used.get(kind, 0) + (int(fields[11]) + int(fields[12])) / TICK
        return used

    def starts(self, kind):
        return sorted(start for known, start in self.started.values() if known == kind)


class World:
    """The service with the benchmark's home page, and the proxy that leads the made-up hosts to it."""

    def __init__(self, folder, delays):
        self.folder = folder
        self.cert, key = harness.make_certificate(folder, harness.HOSTS)
        self.service = harness.Service(self.cert, key, timeout=60)
        self.service.route(harness.SERVICE_HOST, "/home", home_page())
        self.service.start()
        # One proxy for each network delay (ms each way), the service that far away through it.
        self.proxies = {delay: harness.Proxy(self.service.port, self.service.http_port, harness.HOSTS,
                                             delay=delay / 1000) for delay in delays}

    def proxy_url(self, delay):
        return f"http://127.0.0.1:{self.proxies[delay].port}"

    def first_request(self, path, since):
        for request in self.service.requests_to(harness.SERVICE_HOST, path):
            if request.time >= since:
                return request.time
        return None

    def env(self, home, extra, delay):
        env = {key: value for key, value in os.environ.items() if not key.lower().endswith("_proxy")}
        for variable in ("GSK_RENDERER", "WEBKIT_DISABLE_DMABUF_RENDERER"):
            env.pop(variable, None)
        env.update({
            "HOME": home,
            "XDG_DATA_HOME": os.path.join(home, "data"),
            "XDG_CACHE_HOME": os.path.join(home, "cache"),
            "XDG_CONFIG_HOME": os.path.join(home, "config"),
            "https_proxy": self.proxy_url(delay),
            "http_proxy": self.proxy_url(delay),
            "no_proxy": "",
            "KAVRI_TEST_TLS_CERT": self.cert,
            "KAVRI_TEST_TLS_HOSTS": ",".join(harness.HOSTS),
        })
        env.update(extra)
        return env

    def stop(self):
        for proxy in self.proxies.values():
            proxy.stop()
        self.service.stop()


def one_run(world, screen, command, env, delay, watch_launcher, timeout):
    """Starts the program, waits for the home page and 2 s more, reads the tree's memory, ends it. Every
    time is in seconds from the program's exec, as /proc has it."""
    events = {}
    boot_minus_monotonic = time.clock_gettime(time.CLOCK_BOOTTIME) - time.monotonic()
    start = time.monotonic()
    process = subprocess.Popen(command, env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True,
                               start_new_session=True)
    tree = Tree(process.pid)

    def read_events():
        for line in process.stdout:
            fields = line.rstrip("\n").split("\t")
            if fields[0] in ("load-finished", "main-response") and len(fields) >= 2:
                page = "home" if fields[1] == HOME else "launcher"
                events.setdefault(f"{page} {fields[0]}", time.monotonic())

    threading.Thread(target=read_events, daemon=True).start()
    seen = {}
    cpu = {}  # what each kind of process had used by the first page's paint
    try:
        while True:
            now = time.monotonic()
            tree.look()
            if "window" not in seen and screen.shows_anything(PAINT_AREA):
                seen["window"] = now
            if watch_launcher and "launcher" not in seen and "home" not in seen and screen.shows(BRAND, PAINT_AREA):
                seen["launcher"] = now
                cpu = tree.cpu()
            if "home" not in seen and screen.shows(HEADER, HEADER_AREA):
                seen["home"] = now
                if not watch_launcher:
                    cpu = tree.cpu()
            loaded = events.get("home load-finished") or world.first_request("/loaded", start)
            if loaded and now >= loaded + SETTLE and world.first_request("/loaded", start):
                break
            if process.poll() is not None or now - start > timeout:
                raise RuntimeError(f"{command[0]} did not load the home page within {timeout} s")
            time.sleep(SAMPLE_EVERY)
        tree.look()
        members = descendants(process.pid)
        exec_at = tree.started[process.pid][1]

        def since_exec(moment):
            return moment and moment + boot_minus_monotonic - exec_at

        web = tree.starts("web")
        figures = {
            "network": next((t - exec_at for t in tree.starts("network")), None),
            "web 1": web[0] - exec_at if web else None,
            "web 2": web[1] - exec_at if len(web) > 1 else None,
            "window": since_exec(seen.get("window")),
            "answered": since_exec(events.get("launcher main-response")),
            "painted": since_exec(seen.get("launcher")),
            "launcher": since_exec(events.get("launcher load-finished")),
            "probe": since_exec(world.first_request("/icon.png", start)),
            "request": since_exec(world.first_request("/home", start)),
            "home answered": since_exec(events.get("home main-response")),
            "home painted": since_exec(seen.get("home")),
            "home": since_exec(loaded),
            "beacon": since_exec(world.first_request("/loaded", start)),
            "tunnels": len([e for e in world.proxies[delay].connects_to(harness.SERVICE_HOST) if e[0] >= start]),
            "processes": len(members),
            "web": sum(tree.started.get(pid, ("",))[0] == "web" for pid in members),
            "web started": len(web),
            "gl": sum(software_gl_bytes(pid) for pid in members),
        }
        for kind in ("ui", "network", "web", "other"):
            figures[f"cpu {kind}"] = cpu.get(kind)
            figures[f"pss {kind}"] = sum(proportional_bytes(pid) for pid in members
                                         if tree.started.get(pid, ("other",))[0] == kind)
        figures["pss"] = sum(figures[f"pss {kind}"] for kind in ("ui", "network", "web", "other"))
    finally:
        members = descendants(process.pid)
        try:
            os.killpg(process.pid, signal.SIGTERM)
            process.wait(timeout=10)
        except ProcessLookupError:
            pass
        except subprocess.TimeoutExpired:
            os.killpg(process.pid, signal.SIGKILL)
            process.wait()
        for pid in members[1:]:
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


class Cores:
    """Keeps the benchmark, the programs it starts (which inherit it), its X server and its session bus to
    the first N of the cores it may use, as taskset would, so that its figures are those of an N-core
    machine."""

    def __init__(self):
        self.allowed = sorted(os.sched_getaffinity(0))
        display = os.environ.get("DISPLAY", "")
        self.others = []  # (pid, name) of the X server and the session bus
        for entry in filter(str.isdigit, os.listdir("/proc")):
            try:
                with open(f"/proc/{entry}/cmdline", "rb") as f:
                    arguments = f.read().split(b"\0")
                with open(f"/proc/{entry}/comm") as f:
                    name = f.read().strip()
                if (name == "Xvfb" and display.encode() in arguments or
                        name == "dbus-daemon" and int(stat_fields(f"/proc/{entry}/stat")[1]) == os.getppid()):
                    self.others.append((int(entry), name))
            except (OSError, ValueError, IndexError):
                continue

    def pin(self, count):
        chosen = set(self.allowed[:count])
        for pid in [os.getpid()] + [pid for pid, _ in self.others]:
            # Every thread, the service's and the proxy's among them: the threads they start inherit it.
            for task in os.listdir(f"/proc/{pid}/task"):
                try:
                    os.sched_setaffinity(int(task), chosen)
                except OSError:
                    pass  # ended meanwhile

    def describe(self, count):
        return (f"cores {','.join(map(str, self.allowed[:count]))} of the {len(self.allowed)} it may use, with "
                f"{' and '.join(name for _, name in self.others) or 'nothing else'}")


# The pieces of the start, in the order they come: (label, key); ms from exec.
PIECES = [("network process started", "network"), ("first web process started", "web 1"),
          ("second web process started", "web 2"), ("window on the screen", "window"),
          ("launcher answered (asset scheme)", "answered"), ("launcher painted", "painted"),
          ("launcher loaded", "launcher"), ("probe at the service", "probe"),
          ("home requested at the service", "request"), ("home answered", "home answered"),
          ("home painted", "home painted"), ("home loaded", "home"),
          ("home's beacon at the service", "beacon")]
# What competes for the cores before the first page is on the screen (the launcher, or the bare window's
# home page): processor time by then, ms.
CPU = [("  UI process", "cpu ui"), ("  network process", "cpu network"), ("  web processes", "cpu web"),
       ("  other (sandbox helpers)", "cpu other")]
MEMORY = [("PSS", "pss"), ("  UI process", "pss ui"), ("  network process", "pss network"),
          ("  web processes", "pss web"), ("  other (sandbox helpers)", "pss other"),
          ("  of it, software GL", "gl")]


# The goals' ratios, of medians within one run: (label, program, its figure, baseline, its figure, goal,
# the core counts the goal holds on; None for every count).
RATIOS = [
    ("home loaded / Chromium app window's (beacons)", "beacon", "chromium", "beacon", 1.25, {4}),
    ("home loaded / bare window's", "home", "bare", "home", 1.35, {4}),
    ("launcher painted / bare two-step's", "painted", "two-step", "painted", 1.03, None),
    ("home loaded / bare two-step's", "home", "two-step", "home", 1.03, None),
    ("PSS / bare two-step's", "pss", "two-step", "pss", 1.03, None),
    ("PSS / bare window's", "pss", "bare", "pss", None, None),
    ("PSS / Chromium app window's", "pss", "chromium", "pss", None, None),
    ("launcher loaded / bare window's home loaded", "launcher", "bare", "home", None, None),
]
# What the design itself costs: the bare two-step window beside the windows that load the home directly.
DESIGN = [
    ("bare two-step: home loaded / bare window's", "home", "bare", "home"),
    ("bare two-step: home loaded / Chromium's (beacons)", "beacon", "chromium", "beacon"),
]
COLUMN = 20


def median(runs, key):
    return spread([r[key] for r in runs], 1)[1]


def ratio_text(runs, name, key, base, base_key):
    mine, theirs = median(runs.get(name, []), key), median(runs.get(base, []), base_key)
    return f"{mine / theirs:.2f}" if mine and theirs else "-"


def print_table(runs, columns):
    mib = 1 / (1024 * 1024)
    print(f"{'':36}" + "".join(f"{TITLES.get(name, name):>{COLUMN}}" for name in columns))

    def row(label, key, scale):
        cells = "".join(f"{spread([r.get(key) for r in runs[name]], scale)[0]:>{COLUMN}}" for name in columns)
        print(f"{label:36}{cells}")

    print("the way in, ms from exec")
    for label, key in PIECES:
        row(f"  {label}", key, 1000)
    print("processor time by the first page's paint (the launcher's, or the home page's), ms")
    for label, key in CPU:
        row(label, key, 1000)
    print("2 s after the home page loaded: memory, MiB")
    for label, key in MEMORY:
        row(f"  {label}", key, mib)
    row("  processes", "processes", 1)
    row("    of them, web processes", "web", 1)
    row("  web processes started in all", "web started", 1)
    row("connections to the service, by then", "tunnels", 1)


TITLES = {"two-step": "bare two-step", "bare": "bare window", "chromium": "Chromium app"}


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--kavri", required=True, help="the kavri-e2e program")
    parser.add_argument("--bare", required=True, help="the bare window program")
    parser.add_argument("--launcher", required=True, help="the launcher page, for the bare two-step window")
    parser.add_argument("--compare", help="another build's kavri-e2e, started in the same rounds, to weigh a change")
    parser.add_argument("--chromium", default="/usr/bin/chromium", help="Chromium, for its app window")
    parser.add_argument("--paths", default=",".join(PATHS), help="the rendering paths to start on")
    parser.add_argument("--cores", default="2", help="the core counts to run on, one or more, comma-separated")
    parser.add_argument("--delay", default="0",
                        help="the network delays to the service, ms each way, one or more, comma-separated")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--timeout", type=float, default=60)
    args = parser.parse_args()

    began = time.monotonic()
    for program in (args.kavri, args.bare):
        if not os.access(program, os.X_OK):
            sys.exit(f"{program} is missing: build it first")
    paths = {path: PATHS[path] for path in args.paths.split(",")}
    cores = Cores()
    counts = [int(n) for n in args.cores.split(",")]
    skipped = [n for n in counts if n > len(cores.allowed)]
    counts = [n for n in counts if n <= len(cores.allowed)]
    delays = [int(d) for d in args.delay.split(",")]
    configs = [(n, delay) for n in counts for delay in delays]
    if not configs:
        sys.exit(f"none of the core counts {args.cores}: the benchmark may use {len(cores.allowed)}")
    have_chromium = os.access(args.chromium, os.X_OK)
    screen = Screen()
    programs = [("kavri", args.kavri)] + ([("compared", args.compare)] if args.compare else [])
    with tempfile.TemporaryDirectory(prefix="kavri-bench-") as scratch:
        world = World(scratch, delays)
        starts = []  # (label, command maker, extra environment, watch the launcher's paint)
        for path, variables in paths.items():
            for name, program in programs:
                starts.append((f"{name} {path}", lambda home, program=program: [program], variables, True))
            starts.append((f"two-step {path}", lambda home: [args.bare, HOME, world.cert, args.launcher],
                           variables, True))
            starts.append((f"bare {path}", lambda home: [args.bare, HOME, world.cert], variables, False))
        if have_chromium:
            def chromium(home, delay):
                return [args.chromium, *CHROMIUM_FLAGS, f"--proxy-server={world.proxy_url(delay)}",
                        f"--user-data-dir={os.path.join(home, 'chromium')}", f"--app={HOME}"]
            starts.append(("chromium", chromium, {}, False))
        results = {(config, label): [] for config in configs for label, *_ in starts}
        try:
            # The first round warms the disk cache and is not counted; then every round starts each program
            # in each configuration, so that the machine's drift hits all alike.
            rounds = [(0, [configs[0]])] + [(run, configs) for run in range(1, args.runs + 1)]
            for run, round_configs in rounds:
                for config in round_configs:
                    count, delay = config
                    cores.pin(count)
                    for label, command, extra, watch_launcher in starts:
                        home = os.path.join(scratch, f"{label.replace(' ', '-')}-{count}-{delay}-{run}")
                        os.makedirs(home)
                        line = command(home, delay) if label == "chromium" else command(home)
                        figures = one_run(world, screen, line, world.env(home, extra, delay), delay,
                                          watch_launcher, args.timeout)
                        if run:
                            results[(config, label)].append(figures)
                        time.sleep(0.5)
        finally:
            world.stop()

    def title(config):
        count, delay = config
        return f"{count} cores" + (f", +{delay} ms" if delay else "")

    print(f"\nstartup into the books: {args.runs} starts each, interleaved across programs and configurations; "
          "median [min-max]; ratios of medians within this run")
    for count in counts:
        print(f"{count} cores: {cores.describe(count)}")
    for count in skipped:
        print(f"{count} cores: skipped, the benchmark may use {len(cores.allowed)}")
    if delays != [0]:
        print("+N ms: the service N ms away each way, through the proxy")
    if args.compare:
        print(f"compared: {args.compare}")
    columns = [name for name, _ in programs] + ["two-step", "bare"] + (["chromium"] if have_chromium else [])
    for path, variables in paths.items():
        for config in configs:
            runs = {name: results[(config, f"{name} {path}" if name != "chromium" else name)] for name in columns}
            print(f"\n{path} rendering path ({', '.join(f'{k}={v}' for k, v in variables.items())}), {title(config)}")
            print_table(runs, columns)

    header = f"{'':56}" + "".join(f"{title(config):>{COLUMN - 4}}" for config in configs) + "   goal"
    for path in paths:
        def runs_of(config):
            return {name: results[(config, f"{name} {path}" if name != "chromium" else name)] for name in columns}

        for name, _ in programs:
            print(f"\ngoals, {name}, {path} rendering path: ratios of medians")
            print(header)
            for label, key, base, base_key, goal, where in RATIOS:
                if base == "chromium" and not have_chromium:
                    continue
                cells = "".join(f"{ratio_text(runs_of(config), name, key, base, base_key):>{COLUMN - 4}}"
                                for config in configs)
                bound = "" if goal is None else f"   <= {goal:.2f}" + (
                    "" if where is None else f" on {' and '.join(map(str, sorted(where)))} cores")
                print(f"  {label:54}{cells}{bound}")
        print(f"\nthe design's own cost, {path} rendering path")
        print(header)
        for label, key, base, base_key in DESIGN:
            if base == "chromium" and not have_chromium:
                continue
            cells = "".join(f"{ratio_text(runs_of(config), 'two-step', key, base, base_key):>{COLUMN - 4}}"
                            for config in configs)
            print(f"  {label:54}{cells}")
    if not have_chromium:
        print(f"\n{args.chromium} is missing: no Chromium app window to compare")
    print(f"\nthe benchmark took {time.monotonic() - began:.0f} s")


if __name__ == "__main__":
    main()
