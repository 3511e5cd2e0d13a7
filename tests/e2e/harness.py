"""What Kavri's end-to-end tests run against: a local service for made-up hosts (TLS, and plain http), a
proxy that sends those hosts to it, a test desktop whose default handlers record what they are given,
and the kavri-e2e program itself, driven through its event lines, its window and a page agent.

The page agent is a service page ("/home" by default) whose script long-polls the service for a piece of
JavaScript, runs it and posts the outcome back, so a test can act inside the page that the real window
shows. Each agent page load has its own instance id: the same id answering after a refused navigation
shows that the window kept its page.
"""

import ctypes
import http.server
import itertools
import json
import os
import queue
import re
import select
import shutil
import signal
import socket
import socketserver
import ssl
import struct
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse

HERE = os.path.dirname(os.path.abspath(__file__))
# The build settings, as CMake passes them to the tests.
SERVICE_HOST = os.environ["KAVRI_SERVICE_HOST"]
SERVICE_ORIGIN = "https://" + SERVICE_HOST
GATEWAY_HOST = "pay." + os.environ["KAVRI_GATEWAY_DOMAIN_A"]
ASSET_HOST = os.environ["KAVRI_ASSET_HOST"]
OUTSIDE_HOST = "outside.example"
HOSTS = (SERVICE_HOST, OUTSIDE_HOST, GATEWAY_HOST)
USER_AGENT_TOKEN = "KavriDesktop/1.0"
# The smallest valid PNG, a 1x1 transparent pixel, for the launcher's probe.
PNG = bytes.fromhex(
    "89504e470d0a1a0a0000000d4948445200000001000000010806000000"
    "1f15c4890000000d49444154789c63000100000500010d0a2db40000000049454e44ae426082")


def wait_until(predicate, timeout, step=0.05):
    """Polls predicate until it returns something true; returns that, or None after timeout seconds."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value or time.monotonic() >= deadline:
            return value
        time.sleep(step)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def make_certificate(folder, hosts):
    """A self-signed certificate for the given hosts, made afresh by each test run."""
    cert, key = os.path.join(folder, "service.pem"), os.path.join(folder, "service.key")
    names = ",".join("DNS:" + host for host in hosts)
    subprocess.run(
        ["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=kavri-e2e",
         "-addext", "subjectAltName=" + names, "-keyout", key, "-out", cert],
        check=True, capture_output=True)
    return cert, key


# --- the service -----------------------------------------------------------------------------------------

class Request:
    def __init__(self, handler, body):
        self.scheme = "https" if isinstance(handler.request, ssl.SSLSocket) else "http"
        self.method = handler.command
        self.host = (handler.headers.get("Host") or "").split(":")[0]
        split = urllib.parse.urlsplit(handler.path)
        self.path = split.path
        self.query = urllib.parse.parse_qs(split.query)
        self.target = handler.path
        self.headers = {name.lower(): value for name, value in handler.headers.items()}
        self.body = body
        self.time = time.monotonic()

    def __repr__(self):
        return f"{self.method} {self.scheme}://{self.host}{self.path}"


class Response:
    """cut_after: send only that many bytes of the body, then drop the connection, as a server that
    fails half-way does. reset: answer nothing and reset the connection. delay: seconds to wait before
    answering, as a long poll does. trickle: (bytes, seconds): send the body in pieces of that many bytes
    with a pause after each, as a slow link does."""

    def __init__(self, body=b"", status=200, content_type="text/html; charset=utf-8", headers=(), cut_after=None,
                 delay=0, reset=False, trickle=None):
        self.body = body.encode() if isinstance(body, str) else body
        self.status = status
        self.headers = [("Content-Type", content_type), ("Cache-Control", "no-store"), *headers]
        self.cut_after = cut_after
        self.delay = delay
        self.reset = reset
        self.trickle = trickle


def page(title, body="", script=""):
    return Response(f"<!doctype html><meta charset=utf-8><title>{title}</title>"
                    f"<body>{body}<script>{script}</script></body>")


AGENT_SCRIPT = r"""
const instance = String(Date.now()) + "-" + String(Math.random()).slice(2);
// A command may leave its page: after(f) runs f once the command's outcome has been posted, since a
// navigation that starts may stop the page's requests.
let then = null;
const after = f => { then = f; };
async function agent() {
  for (;;) {
    let command;
    try {
      command = await (await fetch("/agent/next?instance=" + instance, {cache: "no-store"})).json();
    } catch (e) {
      await new Promise(resolve => setTimeout(resolve, 200));
      continue;
    }
    if (command.id === null) continue;
    const outcome = {id: command.id, instance};
    try {
      outcome.result = await (new Function("after", "return (async () => {" + command.code + "\n})()"))(after);
    } catch (e) {
      outcome.error = String(e && e.message !== undefined ? e.message : e);
    }
    try {
      await fetch("/agent/result", {method: "POST", body: JSON.stringify(outcome)});
    } catch (e) {
      continue;
    }
    if (then) {
      const f = then;
      then = null;
      f();
    }
  }
}
agent();
"""


def agent_page():
    return page("Kavri home", "<h1>Home</h1>", AGENT_SCRIPT)


class Agent:
    """The test's side of the page agent. Commands go to the newest agent page only: an older page's
    poll may still be waiting after its page has gone, and must not take them. A page polls only after it
    has posted its last outcome, so a command it was given and has not answered was lost with an aborted
    request: its next poll gets it again."""

    def __init__(self, timeout):
        self.timeout = timeout
        self._pending = []
        self._delivered = {}  # instance -> the command it was last given
        self._polls = {}  # instance -> number of its latest poll
        self._results = {}
        self._answered = set()
        self._changed = threading.Condition()
        self._ids = itertools.count(1)
        self.instances = []  # every agent page load, in order

    def run(self, code, timeout=None, instance=None):
        """Runs code (an async function body) in the agent page, or in the given instance's page where
        several windows show one; returns (instance, result). The body may call after(f) to have f run
        once its outcome is posted, e.g. to navigate."""
        with self._changed:
            command_id = next(self._ids)
            self._pending.append({"id": command_id, "code": code, "to": instance})
            self._changed.notify_all()
            if not self._changed.wait_for(lambda: command_id in self._results, timeout or self.timeout):
                self._pending = [c for c in self._pending if c["id"] != command_id]
                self._answered.add(command_id)
                raise TimeoutError(f"the page agent did not answer in time: {code.strip()[:80]}")
            outcome = self._results.pop(command_id)
        if "error" in outcome:
            raise AgentError(outcome["error"], outcome["instance"])
        return outcome["instance"], outcome.get("result")

    def wait_instance(self, count, timeout=None):
        """Waits until at least count agent pages have loaded; returns the newest instance id."""
        with self._changed:
            self._changed.wait_for(lambda: len(self.instances) >= count, timeout or self.timeout)
            return self.instances[-1] if len(self.instances) >= count else None

    def next_command(self, instance):
        with self._changed:
            if instance not in self.instances:
                self.instances.append(instance)
            lost = self._delivered.pop(instance, None)
            if lost and lost["id"] not in self._answered:
                self._pending.insert(0, lost)
            poll = self._polls[instance] = self._polls.get(instance, 0) + 1
            self._changed.notify_all()
            # A command for no instance in particular goes to the newest page.
            mine = lambda c: c["to"] == instance or (c["to"] is None and self.instances[-1] == instance)
            usable = lambda: self._polls[instance] == poll
            waiting = lambda: next((c for c in self._pending if mine(c)), None)
            self._changed.wait_for(lambda: not usable() or waiting(), timeout=10)
            command = waiting() if usable() else None
            if command is None:
                return {"id": None, "code": ""}
            self._pending.remove(command)
            self._delivered[instance] = command
            return {"id": command["id"], "code": command["code"]}

    def post_result(self, outcome):
        with self._changed:
            if outcome["id"] not in self._answered:
                self._answered.add(outcome["id"])
                self._results[outcome["id"]] = outcome
            self._changed.notify_all()


class AgentError(Exception):
    def __init__(self, message, instance):
        super().__init__(message)
        self.instance = instance


class QuietServer(http.server.ThreadingHTTPServer):
    """Pages that go away mid-request, and refused handshakes, are part of the tests, not faults."""

    def handle_error(self, request, client_address):
        pass


class Service:
    """The HTTPS server behind every made-up host, and its plain-http twin for the same routes. Routes are
    (host, path) -> Response or callable; every request but the page agent's is kept in requests."""

    def __init__(self, cert, key, timeout):
        self.port = free_port()
        self.http_port = free_port()
        self.agent = Agent(timeout)
        self.requests = []
        self._lock = threading.Lock()
        self._routes = {}
        self._server = None
        self._http_server = None
        self._context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        self._context.load_cert_chain(cert, key)
        self.route(SERVICE_HOST, "/icon.png", Response(PNG, content_type="image/png"))
        self.route(SERVICE_HOST, "/home", agent_page())
        for host in HOSTS:
            self.route(host, "/redirect", lambda r: Response(status=302, headers=[("Location", r.query["to"][0])]))

    def route(self, host, path, answer):
        self._routes[(host, path)] = answer

    def requests_to(self, host, path=None, since=0):
        with self._lock:
            return [r for r in self.requests
                    if r.host == host and (path is None or r.path == path) and r.time >= since]

    def start(self):
        service = self

        class Handler(http.server.BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def setup(self):
                # The handshake runs here, on the connection's own thread, so that one slow client
                # cannot hold up the accepting loop.
                if isinstance(self.request, ssl.SSLSocket):
                    self.request.do_handshake()
                super().setup()

            def log_message(self, *args):
                pass

            def handle_one(self):
                length = int(self.headers.get("Content-Length") or 0)
                request = Request(self, self.rfile.read(length) if length else b"")
                if request.path.startswith("/agent/"):
                    answer = service._agent(request)
                else:
                    with service._lock:
                        service.requests.append(request)
                    answer = service._routes.get((request.host, request.path))
                    if callable(answer):
                        answer = answer(request)
                    if answer is None:
                        answer = page("Not here", "not here") if request.host == SERVICE_HOST else \
                            page(request.host, request.host)
                        answer.status = 404 if request.host == SERVICE_HOST else 200
                if answer.delay:
                    time.sleep(answer.delay)
                if answer.reset:
                    # With a zero linger time the close is a reset.
                    self.request.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
                    self.close_connection = True
                    return
                self.send_response(answer.status)
                for name, value in answer.headers:
                    self.send_header(name, value)
                self.send_header("Content-Length", str(len(answer.body)))
                self.end_headers()
                if self.command == "HEAD":
                    return
                if answer.trickle:
                    piece, pause = answer.trickle
                    for start in range(0, len(answer.body), piece):
                        self.wfile.write(answer.body[start:start + piece])
                        self.wfile.flush()
                        time.sleep(pause)
                    return
                if answer.cut_after is None:
                    self.wfile.write(answer.body)
                    return
                self.wfile.write(answer.body[:answer.cut_after])
                self.wfile.flush()
                self.close_connection = True
                self.request.shutdown(socket.SHUT_RDWR)

            do_GET = do_POST = do_HEAD = handle_one

        self._server = QuietServer(("127.0.0.1", self.port), Handler, bind_and_activate=False)
        self._server.allow_reuse_address = True
        self._server.daemon_threads = True
        self._server.socket = self._context.wrap_socket(self._server.socket, server_side=True,
                                                        do_handshake_on_connect=False)
        self._server.server_bind()
        self._server.server_activate()
        threading.Thread(target=self._server.serve_forever, daemon=True).start()
        self._http_server = QuietServer(("127.0.0.1", self.http_port), Handler)
        self._http_server.daemon_threads = True
        threading.Thread(target=self._http_server.serve_forever, daemon=True).start()

    def stop(self):
        for server in (self._server, self._http_server):
            if server:
                server.shutdown()
                server.server_close()
        self._server = self._http_server = None

    def _agent(self, request):
        if request.path == "/agent/next":
            command = self.agent.next_command(request.query["instance"][0])
            return Response(json.dumps(command), content_type="application/json")
        self.agent.post_result(json.loads(request.body))
        return Response(b"", status=204)


class Proxy:
    """An HTTP proxy that tunnels CONNECT for the made-up hosts to the service, forwards their plain-http
    requests to the service's plain-http twin and refuses everything else, so nothing reaches the real
    network. Logs every connection it gets, by its first request.

    A tunnel it cannot open is dropped without an answer, as a host that is down drops a direct
    connection; with answer_failures it is answered "502 Bad Gateway" instead, as most proxies do.

    With a delay (seconds), the service is that far away each way, as over a network: every request and
    every byte of a tunnel reaches the other side that long after it came, and opening a tunnel takes a
    round trip, as a connection's handshake does."""

    def __init__(self, upstream_port, http_port, hosts, answer_failures=False, port=None, delay=0):
        self.port = port or free_port()
        self.answer_failures = answer_failures
        self.delay = delay
        self.log = []  # (monotonic time, method, host, outcome)
        self.open = 0  # connections that the proxy holds now
        self._open_lock = threading.Lock()
        self._upstream_port = upstream_port
        self._http_port = http_port
        self._hosts = set(hosts)
        proxy = self

        class Handler(socketserver.StreamRequestHandler):
            def handle(self):
                with proxy._open_lock:
                    proxy.open += 1
                try:
                    self.relay()
                finally:
                    with proxy._open_lock:
                        proxy.open -= 1

            def relay(self):
                head = b""
                while b"\r\n\r\n" not in head:
                    chunk = self.request.recv(4096)
                    if not chunk:
                        return
                    head += chunk
                if proxy.delay:
                    time.sleep(proxy.delay)
                method, target = head.split(b" ", 2)[:2]
                method, target = method.decode(), target.decode()
                host = target.rsplit(":", 1)[0] if method == "CONNECT" else urllib.parse.urlsplit(target).hostname
                if host not in proxy._hosts:
                    proxy.log.append((time.monotonic(), method, host, "refused"))
                    return
                port = proxy._upstream_port if method == "CONNECT" else proxy._http_port
                try:
                    upstream = socket.create_connection(("127.0.0.1", port))
                except OSError:
                    proxy.log.append((time.monotonic(), method, host, "down"))
                    if proxy.answer_failures:
                        body = b"<h1>Bad gateway</h1>"
                        self.request.sendall(b"HTTP/1.1 502 Bad Gateway\r\nContent-Type: text/html\r\n"
                                             b"Content-Length: %d\r\nConnection: close\r\n\r\n%s" % (len(body), body))
                    return
                proxy.log.append((time.monotonic(), method, host, "tunnel" if method == "CONNECT" else "forward"))
                with upstream:
                    if method == "CONNECT":
                        if proxy.delay:
                            time.sleep(proxy.delay)
                        self.request.sendall(b"HTTP/1.1 200 Connection established\r\n\r\n")
                    else:
                        # The request in absolute form goes on as it came; the service reads its path
                        # and Host header alike.
                        upstream.sendall(head)
                    if proxy.delay:
                        proxy._relay_late(self.request, upstream)
                        return
                    sockets = [self.request, upstream]
                    while True:
                        readable, _, _ = select.select(sockets, [], [], 30)
                        if not readable:
                            return
                        for s in readable:
                            data = s.recv(65536)
                            if not data:
                                return
                            (upstream if s is self.request else self.request).sendall(data)

        socketserver.ThreadingTCPServer.allow_reuse_address = True
        self._server = socketserver.ThreadingTCPServer(("127.0.0.1", self.port), Handler)
        self._server.handle_error = lambda request, client_address: None
        self._server.daemon_threads = True
        threading.Thread(target=self._server.serve_forever, daemon=True).start()

    def _relay_late(self, client, upstream):
        """Relays both ways, each chunk the delay after it came, until either side ends."""
        ended = threading.Event()

        def pump(source, target):
            chunks = queue.Queue()  # (when it is due on the other side, bytes); b"" is the end

            def deliver():
                while True:
                    due, data = chunks.get()
                    time.sleep(max(0, due - time.monotonic()))
                    if not data:
                        break
                    try:
                        target.sendall(data)
                    except OSError:
                        break
                ended.set()

            threading.Thread(target=deliver, daemon=True).start()
            data = b"-"
            while data:
                try:
                    data = source.recv(65536)
                except OSError:
                    data = b""
                chunks.put((time.monotonic() + self.delay, data))

        for source, target in ((client, upstream), (upstream, client)):
            threading.Thread(target=pump, args=(source, target), daemon=True).start()
        ended.wait()
        for s in (client, upstream):
            try:
                s.shutdown(socket.SHUT_RDWR)  # wakes the other way's reader
            except OSError:
                pass

    def connects_to(self, host):
        return [entry for entry in self.log if entry[1] == "CONNECT" and entry[2] == host]

    def entries_for(self, host, since=0):
        """Every connection for host since the given monotonic time, tunnelled, forwarded or refused."""
        return [entry for entry in self.log if entry[2] == host and entry[0] >= since]

    def stop(self):
        self._server.shutdown()
        self._server.server_close()


# --- the test desktop ------------------------------------------------------------------------------------

# Every scheme a hand-off could use, and the type of a local text file, so that any hand-off at all, wanted
# or not, ends in the recorder.
RECORDED_TYPES = ("x-scheme-handler/http", "x-scheme-handler/https", "x-scheme-handler/mailto",
                  "x-scheme-handler/tel", "x-scheme-handler/ftp", "x-scheme-handler/kavri-e2e-unknown",
                  "text/plain")


class Desktop:
    """Per-user folders of a test user whose default handler for every hand-off type records its URL."""

    def __init__(self, root):
        self.root = root
        self.data = os.path.join(root, "data")
        self.config = os.path.join(root, "config")
        # The engine puts sockets in the cache folder, whose paths may have 108 bytes at most: a short
        # one of its own outside the build tree, wherever the checkout is.
        self.cache = tempfile.mkdtemp(prefix="kavri-cache-")
        self.handoff_file = os.path.join(root, "handoffs.txt")
        applications = os.path.join(self.data, "applications")
        os.makedirs(applications)
        os.makedirs(self.config)
        recorder = os.path.join(HERE, "record_handoff.py")
        with open(os.path.join(applications, "kavri-e2e-recorder.desktop"), "w") as f:
            f.write("[Desktop Entry]\nType=Application\nName=Hand-off recorder\nNoDisplay=true\n"
                    f'Exec="{sys.executable}" "{recorder}" "{self.handoff_file}" %u\n'
                    f"MimeType={';'.join(RECORDED_TYPES)};\n")
        with open(os.path.join(self.config, "mimeapps.list"), "w") as f:
            f.write("[Default Applications]\n")
            for kind in RECORDED_TYPES:
                f.write(f"{kind}=kavri-e2e-recorder.desktop\n")

    def env(self, proxy_port):
        env = {key: value for key, value in os.environ.items() if not key.lower().endswith("_proxy")}
        proxy = f"http://127.0.0.1:{proxy_port}"
        env.update({
            "HOME": self.root,
            "XDG_DATA_HOME": self.data,
            "XDG_CONFIG_HOME": self.config,
            "XDG_CACHE_HOME": self.cache,
            "https_proxy": proxy,
            "http_proxy": proxy,
            "no_proxy": "",
        })
        return env

    def handoffs(self):
        try:
            with open(self.handoff_file) as f:
                return f.read().splitlines()
        except FileNotFoundError:
            return []


# --- the program -----------------------------------------------------------------------------------------

class X11:
    """The few X11 calls the tests need that xdotool lacks: a window manager's close request."""
    CLIENT_MESSAGE = 33

    class ClientMessage(ctypes.Structure):
        _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                    ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                    ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                    ("data", ctypes.c_long * 5), ("pad", ctypes.c_long * 24)]

    @classmethod
    def close_window(cls, window):
        """Sends WM_DELETE_WINDOW, as a window manager's close button does."""
        x = ctypes.CDLL("libX11.so.6")
        x.XOpenDisplay.restype = ctypes.c_void_p
        x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x.XInternAtom.restype = ctypes.c_ulong
        x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
        x.XFlush.argtypes = [ctypes.c_void_p]
        x.XCloseDisplay.argtypes = [ctypes.c_void_p]
        display = x.XOpenDisplay(None)
        if not display:
            raise RuntimeError("cannot open the X display")
        try:
            event = cls.ClientMessage()
            event.type = cls.CLIENT_MESSAGE
            event.window = window
            event.message_type = x.XInternAtom(display, b"WM_PROTOCOLS", 0)
            event.format = 32
            event.data[0] = x.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
            x.XSendEvent(display, window, 0, 0, ctypes.byref(event))
            x.XFlush(display)
        finally:
            x.XCloseDisplay(display)


class Kavri:
    """One run of kavri-e2e: its event lines (kind, fields...) with their arrival times, and its window."""

    def __init__(self, program, env, cert, stderr_path, command=()):
        """command: what runs the program, e.g. as another user."""
        env = dict(env, KAVRI_TEST_TLS_CERT=cert, KAVRI_TEST_TLS_HOSTS=",".join(HOSTS))
        # A sanitizer build's page guard is instrumented, and the engine's page processes, which load it,
        # are not: they need the sanitizer's runtime loaded ahead of everything else. Only kavri-e2e and
        # the processes it starts get it, not the tests' own tools.
        if os.environ.get("KAVRI_E2E_PRELOAD"):
            env["LD_PRELOAD"] = os.environ["KAVRI_E2E_PRELOAD"]
        self.events = []  # (monotonic time, kind, fields...)
        self._lock = threading.Lock()
        self.stderr_path = stderr_path
        self._stderr = open(stderr_path, "ab")
        self.started = time.monotonic()
        self.process = subprocess.Popen([*command, program], env=env, stdout=subprocess.PIPE, stderr=self._stderr,
                                        text=True)
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.process.stdout:
            fields = line.rstrip("\n").split("\t")
            with self._lock:
                self.events.append((time.monotonic(), *fields))

    def standard_error(self):
        """What the run has written on standard error so far, undecodable bytes replaced."""
        with open(self.stderr_path, errors="replace") as f:
            return f.read()

    def mark(self):
        """A position in the event list, for events_since."""
        with self._lock:
            return len(self.events)

    def events_since(self, mark, kind):
        """The fields of each event of kind from mark on."""
        with self._lock:
            return [list(e[2:]) for e in self.events[mark:] if e[1] == kind]

    def wait_event(self, kind, predicate=lambda fields: True, timeout=20, since=0):
        """Waits for an event of kind whose fields (after the kind) satisfy predicate; returns
        (time, fields), or None on time-out or when the program has ended."""
        def find():
            with self._lock:
                for event in self.events[since:]:
                    if event[1] == kind and predicate(list(event[2:])):
                        return event[0], list(event[2:])
            return None
        found = wait_until(lambda: find() or self.process.poll() is not None, timeout)
        return found if isinstance(found, tuple) else find()

    def windows(self):
        """The program's shown windows, found by the process id that GTK puts on them (without --all,
        xdotool's search would take any window that matches either way). GTK's hidden 1x1 helper
        window is not one the user sees."""
        def xdotool(*args):
            return subprocess.run(["xdotool", *args], capture_output=True, text=True).stdout
        found = []
        for window in xdotool("search", "--all", "--onlyvisible", "--pid", str(self.process.pid)).split():
            geometry = dict(line.split("=") for line in xdotool("getwindowgeometry", "--shell", window).split())
            if int(geometry.get("WIDTH", 0)) > 1 and int(geometry.get("HEIGHT", 0)) > 1:
                found.append(int(window))
        return found

    def window_titles(self, timeout=20):
        """The titles of the shown windows; like close, it searches again when a search finds none."""
        return [subprocess.run(["xdotool", "getwindowname", str(w)], capture_output=True, text=True).stdout.strip()
                for w in wait_until(self.windows, timeout, step=0.2) or []]

    def window(self, timeout=20):
        windows = wait_until(self.windows, timeout, step=0.2)
        if not windows:
            raise AssertionError("kavri-e2e shows no window")
        return windows[0]

    def click_window(self, button=1, modifiers=()):
        """A real click in the middle of the window, with modifier keys held."""
        window = self.window()
        geometry = subprocess.run(["xdotool", "getwindowgeometry", "--shell", str(window)],
                                  capture_output=True, text=True, check=True).stdout
        size = dict(line.split("=") for line in geometry.split())
        x, y = int(size["WIDTH"]) // 2, int(size["HEIGHT"]) // 2
        subprocess.run(["xdotool", "mousemove", "--window", str(window), str(x), str(y)], check=True)
        for key in modifiers:
            subprocess.run(["xdotool", "keydown", key], check=True)
        subprocess.run(["xdotool", "click", str(button)], check=True)
        for key in reversed(modifiers):
            subprocess.run(["xdotool", "keyup", key], check=True)

    def screenshot(self, path):
        subprocess.run(["import", "-window", str(self.window()), path], check=True, capture_output=True)
        return path

    def close(self, timeout=15):
        """Closes the window as a user would and returns the exit status, or None if it did not end.
        A user closes a window that is on the screen: GTK drops a close request that comes right as the
        window appears, so this waits until the program has drawn its web view."""
        if self.process.poll() is None:
            self.wait_event("widget", lambda fields: fields[0] == "web-view", timeout)
            # A search can come back empty while the window is on the screen (seen as a second start
            # loads its page), so it is made again until the window is found.
            for window in wait_until(self.windows, timeout, step=0.2) or []:
                X11.close_window(window)
            try:
                self.process.wait(timeout=timeout)
            except subprocess.TimeoutExpired:
                return None
        return self.process.returncode

    def crash_web_processes(self, timeout=20):
        """Kills the engine's web processes, as a crash or the out-of-memory killer would, and returns
        their process ids. Only processes that have run a second are killed: the engine aborts the whole
        program when a web process that it is still starting dies before reporting in, which no page's
        crash does."""
        def started():
            pids = self.web_processes()
            return pids if pids and all(process_age(pid) >= 1.0 for pid in pids) else None
        pids = wait_until(started, timeout) or []
        for pid in pids:
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass  # the launcher's process, ending by itself
        return pids

    def web_processes(self):
        """The process ids of the engine's web processes that this run started."""
        children, found = {self.process.pid}, []
        for _ in range(3):  # the engine may start them through a sandbox launcher
            for entry in os.listdir("/proc"):
                if not entry.isdigit():
                    continue
                try:
                    with open(f"/proc/{entry}/stat") as f:
                        parent = int(f.read().rsplit(")", 1)[1].split()[1])
                    with open(f"/proc/{entry}/cmdline", "rb") as f:
                        command = f.read()
                except (OSError, ValueError, IndexError):
                    continue
                if parent in children:
                    children.add(int(entry))
                    if b"WebKitWebProcess" in command and int(entry) not in found:
                        found.append(int(entry))
        return found

    def kill(self):
        """Ends the run as a desktop session ends it, by SIGTERM, and kills it only when it has not ended
        within 20 s. A kill ends the engine's sandboxed processes at once, mid-report if one of them is
        writing a sanitizer's report as it ends."""
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=20)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.process.stdout.close()
        self._stderr.close()


def process_age(pid):
    """Seconds since the process started, from /proc; 0 for a process that has gone."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            started = int(f.read().rsplit(")", 1)[1].split()[19])
        with open("/proc/uptime") as f:
            uptime = float(f.read().split()[0])
    except (OSError, ValueError, IndexError):
        return 0.0
    return uptime - started / os.sysconf("SC_CLK_TCK")


def brand_pixels(ppm):
    """How many pixels of a binary PPM image have the launcher's brand colour, #0e6b52."""
    parts = ppm.split(maxsplit=4)
    if parts[0] != b"P6" or parts[3] != b"255":
        raise ValueError("not an 8-bit binary PPM image")
    pixels = parts[4]
    return sum(1 for i in range(0, len(pixels) - 2, 3) if pixels[i:i + 3] == b"\x0e\x6b\x52")


def window_brand_pixels(kavri):
    ppm = subprocess.run(["import", "-window", str(kavri.window()), "-depth", "8", "ppm:-"],
                         capture_output=True, check=True).stdout
    return brand_pixels(ppm)


def artefact_folder():
    """Where a run leaves what is worth a look afterwards: the build tree's artefacts folder."""
    folder = os.environ.get("KAVRI_E2E_ARTEFACTS") or tempfile.mkdtemp(prefix="kavri-e2e-")
    os.makedirs(folder, exist_ok=True)
    return folder


class WindowCase:
    """What the test cases in one window share: the window, opened once for the suite on the service's
    home page; a start mark for each case; and script run in the page agent that fails the case with the
    whole story when the agent does not answer."""

    @classmethod
    def open_window(cls):
        cls.kavri = cls.world.start_kavri()
        cls.home = cls.world.service.agent.wait_instance(1)

    def setUp(self):
        if not self.home:
            self.fail("the window never reached the service's home page\n" + self.world.story())
        self.begin()

    def begin(self):
        """Starts a case: later checks look only at what happens from here on."""
        self.mark = self.kavri.mark()
        self.started_at = time.monotonic()
        self.handoffs_before = len(self.world.desktop.handoffs())

    def run_js(self, code):
        try:
            return self.world.service.agent.run(code)
        except (TimeoutError, AgentError) as e:
            self.fail(f"{e}\n{self.world.story()}")


SANITIZER_REPORT = re.compile(r"ERROR: (Address|Leak)Sanitizer|: runtime error: ")


def engine_faults():
    """The engine's own faults that asan_engine.supp sets apart: (kind, library, thread, reason)."""
    with open(os.path.join(HERE, "asan_engine.supp")) as f:
        return [tuple(field.strip() for field in line.split("|", 3)) for line in f
                if line.strip() and not line.startswith("#")]


def engine_fault(report):
    """The reason for which asan_engine.supp sets this one AddressSanitizer report apart, or None: its
    kind, the library of its first frame and its thread's name as listed, its stack and its thread's
    whole, and no frame of it in our code (the program, the page guard)."""
    kind = re.search(r"ERROR: AddressSanitizer: (\S+)", report)
    frames = re.findall(r"^ +#\d+ 0x[0-9a-f]+ .*$", report.split("\nThread T", 1)[0], re.M)
    thread = re.search(r"^Thread T\d+ \((.*)\) created by", report, re.M)
    if not kind or not frames or not thread or "==ABORTING" not in report:
        return None
    # Our frames: the program's and the page guard's modules (kavri...), and our sources (app/...).
    if any(re.search(r"kavri|[ (/]app/", frame) for frame in frames):
        return None
    for fault_kind, library, thread_name, reason in engine_faults():
        if kind.group(1) == fault_kind and f"/{library}+" in frames[0] and thread.group(1) == thread_name:
            return reason
    return None


def sanitizer_reports(text):
    """A run's standard error less the engine's faults that asan_engine.supp sets apart, when what is
    left holds a sanitizer's report (else ""); and the reasons of those set apart."""
    apart, at = [], 0
    aborting = re.compile(r"^==\d+==ABORTING$", re.M)
    # An AddressSanitizer report runs from its "ERROR:" line to its "ABORTING" line, or to the end.
    for start in re.finditer(r"^==\d+==ERROR: AddressSanitizer", text, re.M):
        if start.start() < at:
            continue
        end = aborting.search(text, start.start())
        at = end.end() if end else len(text)
        reason = engine_fault(text[start.start():at])
        if reason:
            apart.append((start.start(), at, reason))
    ours = text
    for begin, end, _ in reversed(apart):
        ours = ours[:begin] + ours[end:]
    return (ours if SANITIZER_REPORT.search(ours) else ""), [reason for _, _, reason in apart]


# How much of a failed run's standard error a story shows: the end, where a fatal report is.
STDERR_LINES = 25


class World:
    """Everything one group of tests runs in: a fresh certificate, the service (started unless asked
    otherwise), the proxy and a test desktop; it starts kavri-e2e runs that share its profile."""

    # Bounds for waiting on the program, not expectations of its speed: on a busy machine the engine
    # takes many seconds to start and to load a page.
    TIMEOUT = 60

    def __init__(self, name, start_service=True, proxy_answers_failures=False, untrusted_hosts=()):
        program = os.environ.get("KAVRI_E2E_PROGRAM", "")
        if not os.access(program, os.X_OK):
            raise RuntimeError(f"kavri-e2e is missing ({program!r}): build the kavri-e2e target first")
        self.program = program
        self.folder = tempfile.mkdtemp(prefix=name + "-", dir=artefact_folder())
        self.cert, key = make_certificate(self.folder, HOSTS)
        self.service = Service(self.cert, key, self.TIMEOUT)
        if start_service:
            self.service.start()
        # Hosts the proxy reaches whose certificate the program does not trust: the service's certificate
        # does not name them, and the test build trusts it for HOSTS only.
        self.proxy = Proxy(self.service.port, self.service.http_port, HOSTS + tuple(untrusted_hosts),
                           proxy_answers_failures)
        self.desktop = Desktop(os.path.join(self.folder, "user"))
        self.runs = []

    def start_kavri(self, command=(), cert=None, **env):
        """Starts kavri-e2e on the world's profile; env adds to or overrides its environment. command runs
        it (as another user, say), and cert is where that user reads the service's certificate."""
        stderr = os.path.join(self.folder, f"kavri-{len(self.runs) + 1}.stderr")
        kavri = Kavri(self.program, dict(self.desktop.env(self.proxy.port), **env), cert or self.cert, stderr,
                      command)
        self.runs.append(kavri)
        return kavri

    def story(self):
        """What happened, for a failure message: every run's events, the hand-offs and the proxy log."""
        lines = []
        for number, kavri in enumerate(self.runs, 1):
            status = kavri.process.poll()
            lines.append(f"kavri-e2e run {number} (exit status {status}):")
            lines += [f"  {e[0] - kavri.started:7.2f}s  " + "  ".join(e[1:]) for e in kavri.events]
            # A run that failed says why on standard error, which the events do not carry.
            if status not in (None, 0):
                lines += [f"  stderr: {line}" for line in kavri.standard_error().splitlines()[-STDERR_LINES:]]
        lines.append("hand-offs: " + repr(self.desktop.handoffs()))
        lines.append("requests: " + ", ".join(repr(r) for r in self.service.requests[-30:]))
        lines.append("proxy: " + ", ".join(f"{method} {host} {outcome}" for _, method, host, outcome in self.proxy.log[-30:]))
        return "\n".join(lines)

    def stop(self):
        for kavri in self.runs:
            kavri.kill()
        self.proxy.stop()
        self.service.stop()
        shutil.rmtree(self.desktop.cache, ignore_errors=True)
        # A sanitizer build's report goes to standard error, and the run may go on: the tests that ran
        # in this world fail for it.
        reports = []
        for number, kavri in enumerate(self.runs, 1):
            ours, apart = sanitizer_reports(kavri.standard_error())
            for reason in apart:
                print(f"kavri-e2e run {number}: the engine's fault, set apart by asan_engine.supp: {reason}",
                      file=sys.stderr)
            if ours:
                reports.append(f"kavri-e2e run {number}:\n{ours}")
        if reports:
            raise AssertionError("sanitizer reports:\n" + "\n".join(reports))


# --- the desktop's services ------------------------------------------------------------------------------

def start_window_manager(folder):
    """A small real window manager on the test display, for what only shows with one: dialogs placed
    over their window and given the focus. Returns its process, to be ended by the caller."""
    with open(os.path.join(folder, "openbox.stderr"), "wb") as log:
        manager = subprocess.Popen(["openbox", "--sm-disable", "--config-file", "/dev/null"],
                                   stdout=subprocess.DEVNULL, stderr=log)
    # It is up once it owns the screen's window-manager selection.
    def running():
        out = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], capture_output=True, text=True).stdout
        return "window id" in out
    if not wait_until(running, 10, step=0.1):
        manager.kill()
        raise RuntimeError("the window manager did not start")
    return manager


NOTIFICATION_SERVER = r"""
import sys
from gi.repository import Gio, GLib

INTERFACE = '''
<node><interface name="org.freedesktop.Notifications">
  <method name="Notify">
    <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
    <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
    <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/><arg type="u" direction="out"/>
  </method>
  <method name="CloseNotification"><arg type="u" direction="in"/></method>
  <method name="GetCapabilities"><arg type="as" direction="out"/></method>
  <method name="GetServerInformation">
    <arg type="s" direction="out"/><arg type="s" direction="out"/><arg type="s" direction="out"/>
    <arg type="s" direction="out"/>
  </method>
  <signal name="NotificationClosed"><arg type="u"/><arg type="u"/></signal>
  <signal name="ActionInvoked"><arg type="u"/><arg type="s"/></signal>
</interface></node>'''
ids = iter(range(1, 1 << 30))

def call(connection, sender, path, interface, method, parameters, invocation):
    if method == "Notify":
        app, _, _, summary, body = parameters.unpack()[:5]
        print("notify\t%s\t%s\t%s" % (app, summary, body), flush=True)
        invocation.return_value(GLib.Variant("(u)", (next(ids),)))
    elif method == "GetCapabilities":
        invocation.return_value(GLib.Variant("(as)", (["body"],)))
    elif method == "GetServerInformation":
        invocation.return_value(GLib.Variant("(ssss)", ("kavri-e2e", "kavri", "1", "1.2")))
    else:
        invocation.return_value(None)

def acquired(connection, name):
    connection.register_object("/org/freedesktop/Notifications",
                               Gio.DBusNodeInfo.new_for_xml(INTERFACE).interfaces[0], call, None, None)

def owned(connection, name):
    print("ready", flush=True)

Gio.bus_own_name(Gio.BusType.SESSION, "org.freedesktop.Notifications", Gio.BusNameOwnerFlags.NONE,
                 acquired, owned, lambda *a: sys.exit(1))
GLib.MainLoop().run()
"""


class NotificationServer:
    """The desktop's notification service on the session bus, recording every notification it is
    asked to show."""

    def __init__(self):
        if not os.environ.get("DBUS_SESSION_BUS_ADDRESS"):
            raise RuntimeError("no session bus: run the tests under dbus-run-session")
        self.shown = []  # (application, summary, body)
        self.process = subprocess.Popen([sys.executable, "-c", NOTIFICATION_SERVER], stdout=subprocess.PIPE, text=True)
        self._ready = threading.Event()
        threading.Thread(target=self._read, daemon=True).start()
        if not self._ready.wait(10):
            self.stop()
            raise RuntimeError("the notification service did not start")

    def _read(self):
        for line in self.process.stdout:
            fields = line.rstrip("\n").split("\t")
            if fields[0] == "ready":
                self._ready.set()
            elif fields[0] == "notify":
                self.shown.append(tuple(fields[1:]))

    def stop(self):
        self.process.kill()
        self.process.wait()


SETTINGS_PORTAL = r"""
import sys
from gi.repository import Gio, GLib

INTERFACE = '''
<node><interface name="org.freedesktop.portal.Settings">
  <method name="Read"><arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="v" direction="out"/></method>
  <method name="ReadOne"><arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="v" direction="out"/></method>
  <method name="ReadAll"><arg type="as" direction="in"/><arg type="a{sa{sv}}" direction="out"/></method>
  <signal name="SettingChanged"><arg type="s"/><arg type="s"/><arg type="v"/></signal>
  <property name="version" type="u" access="read"/>
</interface></node>'''
PATH, NAMESPACE, KEY = "/org/freedesktop/portal/desktop", "org.freedesktop.appearance", "color-scheme"
state = {"scheme": int(sys.argv[1]), "connection": None}

def call(connection, sender, path, interface, method, parameters, invocation):
    value = GLib.Variant("u", state["scheme"])
    if method in ("Read", "ReadOne"):
        if tuple(parameters.unpack()) != (NAMESPACE, KEY):
            invocation.return_dbus_error("org.freedesktop.portal.Error.NotFound", "no such setting")
            return
        # Read wraps the value in one variant more, as the portal's first version does.
        invocation.return_value(GLib.Variant("(v)", (GLib.Variant("v", value) if method == "Read" else value,)))
    else:
        invocation.return_value(GLib.Variant("(a{sa{sv}})", ({NAMESPACE: {KEY: value}},)))

def get_property(connection, sender, path, interface, name):
    return GLib.Variant("u", 2)

def acquired(connection, name):
    state["connection"] = connection
    connection.register_object(PATH, Gio.DBusNodeInfo.new_for_xml(INTERFACE).interfaces[0], call, get_property, None)

def owned(connection, name):
    print("ready", flush=True)

def command(channel, condition):
    line = sys.stdin.readline()
    if not line:
        loop.quit()
        return False
    state["scheme"] = int(line)
    state["connection"].emit_signal(None, PATH, "org.freedesktop.portal.Settings", "SettingChanged",
                                    GLib.Variant("(ssv)", (NAMESPACE, KEY, GLib.Variant("u", state["scheme"]))))
    state["connection"].flush_sync(None)
    print("changed", flush=True)
    return True

Gio.bus_own_name(Gio.BusType.SESSION, "org.freedesktop.portal.Desktop", Gio.BusNameOwnerFlags.NONE,
                 acquired, owned, lambda *a: sys.exit(1))
GLib.io_add_watch(GLib.IOChannel.unix_new(0), GLib.IO_IN, command)
loop = GLib.MainLoop()
loop.run()
"""


class SettingsPortal:
    """The desktop's settings portal on the session bus, saying what it is told of light and dark
    (color-scheme: 0 no preference, 1 dark, 2 light); a change is sent as the portal sends it."""

    def __init__(self, scheme):
        if not os.environ.get("DBUS_SESSION_BUS_ADDRESS"):
            raise RuntimeError("no session bus: run the tests under dbus-run-session")
        self.process = subprocess.Popen([sys.executable, "-c", SETTINGS_PORTAL, str(scheme)],
                                        stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        if self.process.stdout.readline().strip() != "ready":
            self.stop()
            raise RuntimeError("the settings portal did not start")

    def change(self, scheme):
        self.process.stdin.write(f"{scheme}\n")
        self.process.stdin.flush()
        if self.process.stdout.readline().strip() != "changed":
            raise RuntimeError("the settings portal did not send the change")

    def stop(self):
        self.process.kill()
        self.process.wait()
