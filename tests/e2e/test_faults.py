"""What the real window does when things go wrong: the page's process ends, a top-level load fails, the
desktop session ends, and a second start on the same profile. Each test has its own service, profile and
program start, under a small window manager and the suite's own session bus.
"""

import hashlib
import json
import os
import shutil
import signal
import subprocess
import tempfile
import threading
import time
import unittest

from harness import (GATEWAY_HOST, SERVICE_HOST, SERVICE_ORIGIN, Proxy, Response, World, X11, agent_page, page,
                     start_window_manager, wait_until)

QUIET = 3  # seconds to wait for something that must not happen, once what comes before it is seen
WAIT = 40  # a bound on waiting for something that must happen; a busy machine makes the engine slow
UNTRUSTED_HOST = "untrusted." + GATEWAY_HOST


# Opens the database name with its one store, "entries", asks the store one request in a transaction of
# the given mode, and gives the request's result once the transaction has completed.
ENTRIES = """
const entries = (name, mode, ask) => new Promise((resolve, reject) => {
    const open = indexedDB.open(name, 1);
    open.onupgradeneeded = () => open.result.createObjectStore("entries");
    open.onerror = () => reject(open.error);
    open.onsuccess = () => {
        const tx = open.result.transaction("entries", mode);
        const request = ask(tx.objectStore("entries"));
        tx.oncomplete = () => { open.result.close(); resolve(request.result); };
        tx.onerror = () => reject(tx.error);
    };
});
"""


def takes_sigterm(pid):
    """Whether the process has a handler of its own for SIGTERM."""
    try:
        with open(f"/proc/{pid}/status") as f:
            caught = next(line for line in f if line.startswith("SigCgt:"))
    except (OSError, StopIteration):
        return False
    return bool(int(caught.split()[1], 16) & (1 << (signal.SIGTERM - 1)))


class BusMonitor:
    """The session bus's method calls that match a rule, as they pass, from the moment it is made."""

    def __init__(self, rule):
        self.lines = []
        self.process = subprocess.Popen(["dbus-monitor", "--session", "type=method_call," + rule],
                                        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        ready = threading.Event()

        def read():
            for line in self.process.stdout:
                if "member=NameLost" in line:  # it has become the bus's monitor
                    ready.set()
                elif line.startswith("method call"):
                    self.lines.append(line)
        threading.Thread(target=read, daemon=True).start()
        if not ready.wait(WAIT):
            self.stop()
            raise RuntimeError("dbus-monitor did not start")

    def stop(self):
        self.process.kill()
        self.process.wait()
        self.process.stdout.close()


def xdotool(*args):
    subprocess.run(["xdotool", *args], check=True, capture_output=True)


class FaultCase(unittest.TestCase):
    def setUp(self):
        self.world = World("faults", untrusted_hosts=(UNTRUSTED_HOST,))
        self.manager = start_window_manager(self.world.folder)
        self.agent = self.world.service.agent

    def tearDown(self):
        self.world.stop()
        self.manager.kill()
        self.manager.wait()

    def start(self, **env):
        return self.world.start_kavri(**env)

    def open_home(self):
        self.kavri = self.start()
        self.assertIsNotNone(self.agent.wait_instance(1), self.world.story())

    def run_js(self, code, instance=None):
        try:
            return self.agent.run(code, instance=instance)[1]
        except Exception as e:  # the agent's time-out or the page's own error, with the whole story
            self.fail(f"{e}\n{self.world.story()}")

    def wait_fault(self, mark, kind):
        found = self.kavri.wait_event("fault", lambda f: True, WAIT, mark)
        self.assertIsNotNone(found, f"no fault view for {kind}\n{self.world.story()}")
        self.assertEqual(found[1][0], kind, self.world.story())
        return found[1]

    def press(self, key):
        xdotool("windowactivate", "--sync", str(self.kavri.window()))
        xdotool("key", "--clearmodifiers", key)

    def go(self, url):
        """Has the agent page navigate to url, as a click on a link would."""
        self.run_js(f"after(() => {{ location.href = {json.dumps(url)}; }})")

    def exit_status(self, kavri):
        """The run's exit status once it has ended; None when it is still running after WAIT."""
        wait_until(lambda: kavri.process.poll() is not None, WAIT)
        return kavri.process.poll()

    def screenshot(self, name):
        self.kavri.screenshot(os.path.join(os.path.dirname(self.world.folder), name))


class CrashTest(FaultCase):
    def crash(self):
        self.assertTrue(self.kavri.crash_web_processes(WAIT), "no web process found\n" + self.world.story())

    def test_a_crashed_page_shows_the_view_and_reloads_on_request_only(self):
        self.open_home()
        mark = self.kavri.mark()
        self.crash()
        heading, detail = self.wait_fault(mark, "crashed")[1:]
        self.assertEqual(heading, "This page stopped working")
        self.screenshot("crashed-page.png")

        self.press("F5")
        self.assertIsNotNone(self.agent.wait_instance(2, WAIT), "F5 did not reload\n" + self.world.story())
        self.assertEqual(self.run_js("return location.href"), SERVICE_ORIGIN + "/home")

        # Crashing again at once shows the view again, and nothing reloads by itself.
        mark = self.kavri.mark()
        self.crash()
        self.wait_fault(mark, "crashed")
        time.sleep(QUIET)
        self.assertEqual(len(self.agent.instances), 2, "the page reloaded by itself\n" + self.world.story())
        self.assertEqual(self.kavri.events_since(mark, "navigation"), [], self.world.story())

        self.press("Return")
        self.assertIsNotNone(self.agent.wait_instance(3, WAIT), "Enter did not reload\n" + self.world.story())
        self.assertEqual(self.run_js("return 6 * 7"), 42)
        self.assertEqual(self.kavri.close(), 0)

    def test_a_crashed_launcher_starts_again(self):
        self.world.service.stop()  # the launcher stays on its offline view
        self.kavri = self.start()
        self.assertIsNotNone(self.kavri.wait_event("load-finished", lambda f: True, WAIT), self.world.story())
        mark = self.kavri.mark()
        self.crash()
        self.wait_fault(mark, "crashed")
        self.world.service.start()
        self.press("Return")
        self.assertIsNotNone(self.agent.wait_instance(1, WAIT), "the launcher did not start again\n" +
                             self.world.story())


class LoadFailureTest(FaultCase):
    def check(self, path, kind, heading, detail_part, mend, shot=None):
        """Goes to path on the service, sees the fault view of kind, mends the service and tries again."""
        pages = len(self.agent.instances)
        mark = self.kavri.mark()
        self.go(SERVICE_ORIGIN + path)
        shown = self.wait_fault(mark, kind)
        self.assertEqual(shown[1], heading, self.world.story())
        self.assertIn(detail_part, shown[2], self.world.story())
        if shot:
            self.screenshot(shot)
        mend()
        self.press("Return")
        self.assertIsNotNone(self.agent.wait_instance(pages + 1, WAIT), f"{kind}: trying again did not load the page\n"
                             + self.world.story())
        self.assertEqual(self.run_js("return location.href"), SERVICE_ORIGIN + path)

    def test_failed_loads_show_the_view_and_try_again_recovers(self):
        service = self.world.service
        self.open_home()
        reach = "Kavri cannot reach " + SERVICE_HOST
        cases = (
            ("/cut", Response("x" * 100000, cut_after=2000), "cut-off", reach, "cut off"),
            ("/reset", Response(reset=True), "cut-off", reach, "cut off"),
            ("/empty-500", Response(b"", status=500), "empty-error", "Kavri cannot show the page from " + SERVICE_HOST,
             "The service answered 500"),
        )
        for path, answer, kind, heading, detail in cases:
            with self.subTest(path):
                service.route(SERVICE_HOST, path, answer)
                self.check(path, kind, heading, detail, lambda: service.route(SERVICE_HOST, path, agent_page()),
                           "error-view.png" if kind == "empty-error" else None)

        # The proxy gone: nothing takes a new connection, here to a gateway the window has not reached yet.
        proxy = self.world.proxy
        service.route(GATEWAY_HOST, "/checkout", agent_page())
        pages, mark = len(self.agent.instances), self.kavri.mark()
        # The page leaves a moment after its answer, once the proxy is down.
        self.run_js(f"after(() => setTimeout(() => {{ location.href = 'https://{GATEWAY_HOST}/checkout'; }}, 1000))")
        proxy.stop()
        shown = self.wait_fault(mark, "refused")
        self.assertEqual(shown[1], "Kavri cannot reach " + GATEWAY_HOST)
        self.world.proxy = Proxy(service.port, service.http_port, (SERVICE_HOST, GATEWAY_HOST), port=proxy.port)
        self.press("F5")
        self.assertIsNotNone(self.agent.wait_instance(pages + 1, WAIT), self.world.story())
        self.assertEqual(self.run_js("return location.host"), GATEWAY_HOST)

    def test_an_error_answer_with_a_body_is_shown_as_sent(self):
        self.world.service.route(SERVICE_HOST, "/broken", Response(agent_page().body, status=500))
        self.open_home()
        mark = self.kavri.mark()
        self.go(SERVICE_ORIGIN + "/broken")
        self.assertIsNotNone(self.agent.wait_instance(2, WAIT), self.world.story())
        self.assertEqual(self.run_js("return location.pathname"), "/broken")
        # The page's own script has run, so the engine has seen the whole answer: no view came for it.
        self.assertEqual(self.kavri.events_since(mark, "fault"), [], self.world.story())

    def test_an_untrusted_certificate_offers_no_way_on(self):
        self.world.service.route(UNTRUSTED_HOST, "/checkout", agent_page())
        self.open_home()
        mark = self.kavri.mark()
        self.go(f"https://{UNTRUSTED_HOST}/checkout")
        shown = self.wait_fault(mark, "certificate")
        self.assertEqual(shown[1], f"The connection to {UNTRUSTED_HOST} is not secure")
        # Trying again fails the same way: the page is never requested.
        mark = self.kavri.mark()
        self.press("Return")
        self.wait_fault(mark, "certificate")
        self.assertEqual(self.world.service.requests_to(UNTRUSTED_HOST), [], self.world.story())


class EndTest(FaultCase):
    STORE = ENTRIES + """
        document.cookie = "kept=" + %(value)s + "; max-age=86400; path=/";
        localStorage.setItem("kept", %(value)s);
        await entries("books", "readwrite", store => store.put(%(value)s, "kept"));
    """
    READ = ENTRIES + """
        const cookie = (document.cookie.match(/(?:^|; )kept=([^;]*)/) || [])[1] || null;
        const stored = await entries("books", "readonly", store => store.get("kept"));
        return [cookie, localStorage.getItem("kept"), stored === undefined ? null : stored];
    """

    def test_the_end_of_the_session_ends_cleanly_and_keeps_what_pages_stored(self):
        self.open_home()
        value = json.dumps("entry-%d" % time.time_ns())
        self.run_js(self.STORE % {"value": value})
        self.kavri.process.send_signal(signal.SIGTERM)
        self.assertEqual(self.exit_status(self.kavri), 0, self.world.story())
        self.kavri = self.start()
        self.assertIsNotNone(self.agent.wait_instance(2, WAIT), self.world.story())
        self.assertEqual(self.run_js(self.READ), [json.loads(value)] * 3)

    def test_hang_up_and_interrupt_end_cleanly(self):
        for end in (signal.SIGHUP, signal.SIGINT):
            with self.subTest(end.name):
                self.kavri = self.start()
                self.assertIsNotNone(self.kavri.wait_event("widget", lambda f: f[0] == "web-view", WAIT),
                                     self.world.story())
                self.kavri.process.send_signal(end)
                self.assertEqual(self.exit_status(self.kavri), 0, self.world.story())


    def test_signals_at_any_moment_of_the_start_end_it_cleanly(self):
        self.open_home()
        value = json.dumps("entry-%d" % time.time_ns())
        self.run_js(self.STORE % {"value": value})
        self.assertEqual(self.kavri.close(), 0, self.world.story())
        # Each start is ended at a moment counted from when its handlers are in place, the program's first
        # instant (the loader's time before that is the system's): by one SIGTERM, or by a storm of them
        # that goes on while the program ends. Right at the first instant nothing is opened yet, and the
        # program must open nothing: such starts get a profile of their own, which must not even be made.
        for moment in (0, 0.1, 0.25, 0.5, 1, 2, 4):
            for storm in (False, True):
                with self.subTest(moment=moment, storm=storm):
                    fresh = os.path.join(tempfile.mkdtemp(prefix="fresh-", dir=self.world.folder), "data")
                    kavri = self.start(**({"XDG_DATA_HOME": fresh} if moment == 0 else {}))
                    self.assertTrue(wait_until(lambda: takes_sigterm(kavri.process.pid), WAIT, step=0.001))
                    time.sleep(moment)
                    kavri.process.send_signal(signal.SIGTERM)
                    while storm and kavri.process.poll() is None:
                        kavri.process.send_signal(signal.SIGTERM)
                        time.sleep(0.005)
                    self.assertEqual(self.exit_status(kavri), 0, self.world.story())
                    if moment == 0:
                        self.assertFalse(os.path.exists(fresh), "the profile was made")
                        self.assertEqual(kavri.events, [], self.world.story())
        pages = len(self.agent.instances)  # the later moments may have reached the service's page
        self.kavri = self.start()
        self.assertIsNotNone(self.agent.wait_instance(pages + 1, WAIT), self.world.story())
        self.assertEqual(self.run_js(self.READ), [json.loads(value)] * 3)


class SecondStartTest(FaultCase):
    ROUNDS = 15
    WRITE = ENTRIES + """
        const key = %(key)s;
        localStorage.setItem(key, key);
        await entries("rounds", "readwrite", store => store.put(key, key));
    """
    READ = ENTRIES + """
        const stored = await entries("rounds", "readonly", store => store.getAllKeys());
        const local = Object.keys(localStorage).filter(k => k.startsWith("round-"));
        return [local.sort(), stored.filter(k => k.startsWith("round-")).sort()];
    """

    def test_two_starts_share_one_copy_and_lose_nothing(self):
        first, second = self.start(), self.start()
        self.assertIsNotNone(self.agent.wait_instance(2, WAIT), self.world.story())
        # One of the two handed over and ended; the other shows both windows.
        ended = wait_until(lambda: [k for k in (first, second) if k.process.poll() is not None], WAIT)
        self.assertEqual(len(ended), 1, self.world.story())
        self.assertEqual(ended[0].process.returncode, 0, self.world.story())
        self.kavri = second if ended[0] is first else first
        self.assertEqual(len(ended[0].events_since(0, "hand-over")), 1, self.world.story())
        self.assertEqual(len(wait_until(lambda: len(self.kavri.windows()) == 2 and self.kavri.windows(), WAIT)), 2)
        one, other = self.agent.instances[:2]

        expected = []
        for number in range(self.ROUNDS):
            keys = [f"round-{number}-a", f"round-{number}-b"]
            expected += keys
            results = self.run_both(one, other, keys)
            self.assertEqual(results, [None, None], self.world.story())

        # The second window has the first one's allow-list: an outside link goes to the system's browser.
        self.run_js("after(() => { location.href = 'https://outside.example/from-the-second-window'; })", other)
        self.assertTrue(wait_until(lambda: "https://outside.example/from-the-second-window" in
                                   self.world.desktop.handoffs(), WAIT), self.world.story())
        self.assertEqual(self.run_js("return 6 * 7", other), 42)

        # Closing one window leaves the other working.
        windows = self.kavri.windows()
        X11.close_window(windows[0])
        self.assertTrue(wait_until(lambda: len(self.kavri.windows()) == 1, WAIT), self.world.story())
        self.assertIsNone(self.kavri.process.poll())
        # The closed window's page has gone with it; the other answers.
        def answers(instance):
            try:
                return self.agent.run("return 6 * 7", timeout=15, instance=instance)[1] == 42
            except TimeoutError:
                return False
        self.assertEqual(sorted(map(answers, (one, other))), [False, True], self.world.story())
        self.assertEqual(self.kavri.close(), 0, self.world.story())

        self.kavri = self.start()
        pages = len(self.agent.instances)
        self.assertIsNotNone(self.agent.wait_instance(pages + 1, WAIT), self.world.story())
        self.assertEqual(self.run_js(self.READ), [sorted(expected)] * 2)
        for run in self.world.runs:
            with open(run._stderr.name, "rb") as f:
                errors = f.read().decode(errors="replace")
            for text in ("database is locked", "Unable to open database"):
                self.assertNotIn(text, errors)

    def test_a_closed_window_lets_go_of_its_page(self):
        # Every page ticks to the service; a closed window's page must stop, and its connections and
        # process go with it. More windows than the engine's connections to one host: pages left running
        # would hold them all, and the last window would never get its page.
        tick = "setInterval(() => fetch('/tick?from=' + instance, {cache: 'no-store'}).catch(() => {}), 100);"
        self.open_home()
        survivor = self.agent.instances[0]
        self.run_js(tick, survivor)
        ticks = lambda page, since: [r for r in self.world.service.requests_to(SERVICE_HOST, "/tick", since)
                                     if r.query["from"] == [page]]
        baseline = None
        for number in range(2, 10):
            second = self.start()
            page = self.agent.wait_instance(number, WAIT)
            self.assertEqual(len(self.agent.instances), number, "no page in a new window\n" + self.world.story())
            self.assertEqual(self.exit_status(second), 0, self.world.story())
            self.run_js(tick, page)
            self.assertTrue(wait_until(lambda: ticks(page, 0), WAIT), self.world.story())
            windows = wait_until(lambda: len(self.kavri.windows()) == 2 and self.kavri.windows(), WAIT)
            self.assertTrue(windows, self.world.story())
            X11.close_window(max(windows))  # the newer window
            self.assertTrue(wait_until(lambda: len(self.kavri.windows()) == 1, WAIT), self.world.story())
            closed = time.monotonic()
            # The page's process hears of the close a moment later, and what it had sent by then arrives;
            # nothing after the survivor's next twenty ticks (two seconds, longer on a busy machine).
            self.assertTrue(wait_until(lambda: len(ticks(survivor, closed)) >= 25, WAIT), self.world.story())
            after = ticks(survivor, closed)[19].time
            self.assertEqual(ticks(page, after), [], f"window {number}'s page went on\n" + self.world.story())
            if baseline is None:  # once one window has come and gone, the engine is as it stays
                baseline = len(self.kavri.web_processes()), self.world.proxy.open
        self.assertEqual(self.run_js("return 6 * 7", survivor), 42)
        self.assertTrue(wait_until(lambda: len(self.kavri.web_processes()) <= baseline[0], WAIT),
                        f"web processes: {self.kavri.web_processes()}, after one window {baseline[0]}")
        self.assertTrue(wait_until(lambda: self.world.proxy.open <= baseline[1], WAIT),
                        f"connections: {self.world.proxy.open}, after one window {baseline[1]}")
        self.assertEqual(self.kavri.close(), 0, self.world.story())

    def run_both(self, one, other, keys):
        """Runs both windows' writes at the same moment; returns each outcome."""
        results = [Exception("not run")] * 2
        def run(index, instance, key):
            try:
                results[index] = self.agent.run(self.WRITE % {"key": json.dumps(key)}, instance=instance)[1]
            except Exception as e:  # reported below, with the story
                results[index] = repr(e)
        threads = [threading.Thread(target=run, args=(i, inst, key)) for i, (inst, key) in enumerate(zip((one, other), keys))]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
        return results

    def test_without_a_session_bus_a_second_start_says_kavri_is_open(self):
        self.open_home()
        no_bus = "unix:path=" + os.path.join(self.world.folder, "no-bus")

        def answer(second, dialog):
            xdotool("windowactivate", "--sync", str(dialog))
            xdotool("key", "Return")

        def end_session(second, dialog):  # ends the dialog as its button does
            second.process.send_signal(signal.SIGTERM)

        for end in (answer, end_session):
            with self.subTest(end.__name__):
                second = self.start(DBUS_SESSION_BUS_ADDRESS=no_bus)
                dialog = wait_until(lambda: second.windows(), WAIT, step=0.2)
                self.assertTrue(dialog, "no dialog\n" + self.world.story())
                self.assertEqual(subprocess.run(["xdotool", "getwindowname", str(dialog[0])], capture_output=True,
                                                text=True).stdout.strip(), "Kavri")
                end(second, dialog[0])
                self.assertEqual(self.exit_status(second), 0, self.world.story())
                with open(second._stderr.name, "rb") as f:
                    self.assertIn(b"Kavri is already open: another copy is using the profile", f.read())
                # The dialog was its only window: it made no web view, nor handed over.
                self.assertEqual(second.events_since(0, "widget") + second.events_since(0, "hand-over"), [],
                                 self.world.story())
                self.assertEqual(len(self.kavri.windows()), 1, self.world.story())
                self.assertEqual(self.run_js("return 6 * 7"), 42)

    def test_a_copy_that_does_not_answer_is_named_in_seconds_and_the_start_never_comes_later(self):
        self.open_home()
        self.kavri.process.send_signal(signal.SIGSTOP)
        self.addCleanup(lambda: self.kavri.process.poll() is None and self.kavri.process.send_signal(signal.SIGCONT))
        second = self.start()
        # A bound on the message, not a measure of speed: it comes after the hand-over's few seconds, where
        # a start used to wait half a minute.
        dialog = wait_until(lambda: second.windows(), 20, step=0.2)
        self.assertTrue(dialog, "no message while the copy is stopped\n" + self.world.story())
        with open(second.stderr_path, "rb") as f:
            self.assertIn(b"Kavri is open but not answering: the copy that is using the profile", f.read())
        xdotool("windowactivate", "--sync", str(dialog[0]))
        xdotool("key", "Return")
        self.assertEqual(self.exit_status(second), 0, self.world.story())
        mark = self.kavri.mark()
        self.kavri.process.send_signal(signal.SIGCONT)
        # The copy wakes to the request and lets it go: the user has been told already.
        self.assertIsNotNone(self.kavri.wait_event("hand-over", lambda f: f == ["late"], WAIT, mark),
                             self.world.story())
        self.assertEqual(self.kavri.events_since(mark, "hand-over"), [["late"]], self.world.story())
        self.assertEqual(self.run_js("return 6 * 7"), 42)
        self.assertEqual(len(self.kavri.windows()), 1, self.world.story())
        self.assertEqual(self.kavri.close(), 0, self.world.story())

    def test_a_start_as_the_last_window_closes_gets_exactly_one_window(self):
        # The moment is held still: the running copy is stopped, its last window is closed (by the user, or
        # by the end of the session) and the second start's request reaches it; it then wakes to both.
        monitor = BusMonitor("member=OpenWindow")
        self.addCleanup(monitor.stop)
        for close in ("window", "session"):
            with self.subTest(close):
                first = self.start()
                pages = len(self.agent.instances)
                self.assertIsNotNone(self.agent.wait_instance(pages + 1, WAIT), self.world.story())
                self.assertIsNotNone(first.wait_event("widget", lambda f: f[0] == "web-view", WAIT),
                                     self.world.story())
                window = first.window()
                calls = len(monitor.lines)
                first.process.send_signal(signal.SIGSTOP)
                if close == "window":
                    X11.close_window(window)
                else:
                    first.process.send_signal(signal.SIGTERM)
                second = self.start()
                self.assertTrue(wait_until(lambda: len(monitor.lines) > calls, WAIT), "no request\n" +
                                self.world.story())
                first.process.send_signal(signal.SIGCONT)
                self.assertIsNotNone(self.agent.wait_instance(pages + 2, WAIT), "no window came\n" +
                                     self.world.story())
                running = [k for k in (first, second) if k.process.poll() is None]
                self.assertTrue(wait_until(lambda: sum(len(k.windows()) for k in running) == 1, WAIT),
                                f"windows: {[k.windows() for k in running]}\n" + self.world.story())
                for kavri in (first, second):
                    with open(kavri.stderr_path, "rb") as f:
                        self.assertNotIn(b"Kavri is", f.read(), self.world.story())
                shown = next(k for k in running if k.windows())
                self.assertEqual(shown.close(), 0, self.world.story())
                self.assertEqual([self.exit_status(k) for k in (first, second)], [0, 0], self.world.story())

    def test_a_start_on_another_profile_runs_on_its_own(self):
        first = self.start()
        other = os.path.join(self.world.folder, "other-user")
        cache = tempfile.mkdtemp(prefix="kavri-cache-")  # short, as the harness's own is: the engine's sockets
        self.addCleanup(shutil.rmtree, cache, ignore_errors=True)
        second = self.start(XDG_DATA_HOME=other, XDG_CACHE_HOME=cache)
        self.assertIsNotNone(self.agent.wait_instance(2, WAIT), self.world.story())
        for kavri in (first, second):
            self.assertEqual(len(wait_until(lambda: len(kavri.windows()) == 1 and kavri.windows(), WAIT) or []), 1,
                             self.world.story())
            self.assertEqual(kavri.events_since(0, "hand-over"), [], self.world.story())
        self.assertTrue(os.path.exists(os.path.join(other, "com.pellora.kavri", "running.lock")))
        self.assertEqual([first.close(), second.close()], [0, 0], self.world.story())


def descendants(pid):
    """The process and every process it started, and they in turn."""
    found = {pid}
    for _ in range(4):
        for entry in filter(str.isdigit, os.listdir("/proc")):
            try:
                with open(f"/proc/{entry}/stat") as f:
                    if int(f.read().rsplit(")", 1)[1].split()[1]) in found:
                        found.add(int(entry))
            except (OSError, ValueError, IndexError):
                continue
    return found


def running(pid):
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except OSError:
        return False


def hashes(folder):
    """Every file under folder, by its path there, with the SHA-256 of its content."""
    found = {}
    for root, _, files in os.walk(folder):
        for name in files:
            path = os.path.join(root, name)
            with open(path, "rb") as f:
                found[os.path.relpath(path, folder)] = hashlib.sha256(f.read()).hexdigest()
    return found


class ProfileTest(FaultCase):
    """A profile that cannot be written, cannot be opened, or lies on a full disk. Permissions bind only
    users other than root, so under root (as CI runs) the program runs as nobody."""

    NOBODY = 65534

    def setUp(self):
        super().setUp()
        # Outside the test's own folders, which only their owner may enter.
        self.home = tempfile.mkdtemp(prefix="kavri-user-")
        self.addCleanup(shutil.rmtree, self.home, ignore_errors=True)
        os.chmod(self.home, 0o755)
        self.data = os.path.join(self.home, "data")
        self.profile = os.path.join(self.data, "com.pellora.kavri")
        for folder in ("data", "cache", "config"):
            os.makedirs(os.path.join(self.home, folder))
        self.cert = shutil.copy(self.world.cert, self.home)
        self.env = {"HOME": self.home, "XDG_DATA_HOME": self.data, "XDG_CACHE_HOME": os.path.join(self.home, "cache"),
                    "XDG_CONFIG_HOME": os.path.join(self.home, "config")}
        self.command = ()
        if os.getuid() == 0:
            if os.environ.get("XAUTHORITY"):
                self.env["XAUTHORITY"] = shutil.copy(os.environ["XAUTHORITY"], self.home)
            # The test's session bus is root's; the engine's sandbox needs user namespaces, which the
            # test machines give root only.
            self.env["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + os.path.join(self.home, "no-bus")
            self.env["WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS"] = "1"
            self.command = ("setpriv", f"--reuid={self.NOBODY}", f"--regid={self.NOBODY}", "--clear-groups")
            self.own(self.home)

    def own(self, folder):
        if os.getuid() == 0:
            for root, folders, files in os.walk(folder):
                for name in (root, *(os.path.join(root, n) for n in folders + files)):
                    os.chown(name, self.NOBODY, self.NOBODY)

    def start(self, **env):
        return self.world.start_kavri(self.command, self.cert, **self.env, **env)

    def store(self, value):
        """A run that stores value in a cookie, local storage and a database, and ends with all its
        processes: the engine's network process writes the last of it after the program has ended."""
        self.kavri = self.start()
        pages = len(self.agent.instances)
        self.assertIsNotNone(self.agent.wait_instance(pages + 1, WAIT), self.world.story())
        self.run_js(EndTest.STORE % {"value": json.dumps(value)})
        processes = descendants(self.kavri.process.pid)
        self.kavri.process.send_signal(signal.SIGTERM)
        self.assertEqual(self.exit_status(self.kavri), 0, self.world.story())
        self.assertTrue(wait_until(lambda: not any(map(running, processes)), WAIT), "the engine's processes stay")

    def read(self):
        self.kavri = self.start()
        pages = len(self.agent.instances)
        self.assertIsNotNone(self.agent.wait_instance(pages + 1, WAIT), self.world.story())
        return self.run_js(EndTest.READ)

    def dialog_ends_the_start(self, text):
        """The start shows a dialog with text and nothing else; its OK ends the program, by the fatal report."""
        kavri = self.start()
        dialog = wait_until(kavri.windows, WAIT, step=0.2)
        self.assertTrue(dialog, "no dialog\n" + self.world.story())
        self.assertEqual(kavri.window_titles(), ["Kavri"])
        shown = subprocess.run(["xdotool", "getwindowname", str(dialog[0])], capture_output=True, text=True)
        self.assertEqual(shown.stdout.strip(), "Kavri")
        xdotool("windowactivate", "--sync", str(dialog[0]))
        xdotool("key", "Return")
        self.assertEqual(self.exit_status(kavri), -signal.SIGABRT, self.world.story())
        with open(kavri.stderr_path) as f:
            self.assertIn(text, f.read())
        self.assertEqual(kavri.events, [], "the start went on to a window")

    def test_a_profile_that_cannot_be_written_is_named_once_and_left_as_it_was(self):
        self.store("kept")
        before = hashes(self.profile)
        modes = {}
        for root, folders, files in os.walk(self.profile):
            for name in (root, *(os.path.join(root, n) for n in files)):
                modes[name] = os.stat(name).st_mode
                os.chmod(name, modes[name] & ~0o222)
        self.kavri = self.start()
        self.assertIsNotNone(self.agent.wait_instance(2, WAIT), self.world.story())
        notices = self.kavri.events_since(0, "notice")
        self.assertEqual(len(notices), 1, self.world.story())
        self.assertEqual(notices[0][0], "profile")
        self.assertIn(f"its profile folder {self.profile} cannot be written (Permission denied)", notices[0][1])
        self.screenshot("profile-notice.png")
        # The page goes on with what the engine can read: the cookies (it opens no site storage that it
        # cannot write); what the page stores now is not kept, and nothing kept before is touched.
        self.assertEqual(self.run_js("return document.cookie"), "kept=kept")
        self.run_js("document.cookie = 'kept=new; max-age=86400; path=/'; localStorage.setItem('kept', 'new');")
        self.kavri.process.send_signal(signal.SIGTERM)
        self.assertEqual(self.exit_status(self.kavri), 0, self.world.story())
        after = hashes(self.profile)
        self.assertEqual({k: v for k, v in after.items() if before.get(k) != v}, {})
        self.assertEqual(after, before)
        for name, mode in modes.items():
            os.chmod(name, mode)
        self.assertEqual(self.read(), ["kept"] * 3)

    def test_a_profile_that_cannot_be_opened_is_named_in_a_dialog_and_left_as_it_was(self):
        self.store("kept")
        before = hashes(self.profile)
        os.chmod(self.profile, 0)
        self.dialog_ends_the_start(f"cannot open the profile's lock file {self.profile}/running.lock: Permission denied")
        self.assertEqual(hashes(self.profile), before)
        os.chmod(self.profile, 0o700)
        self.assertEqual(self.read(), ["kept"] * 3)

    def test_a_full_disk_is_refused_and_loses_nothing(self):
        if os.getuid() != 0:
            self.skipTest("mounting a small filesystem needs root")
        subprocess.run(["mount", "-t", "tmpfs", "-o", "size=64m,mode=0755", "tmpfs", self.data], check=True)
        self.addCleanup(subprocess.run, ["umount", "-l", self.data])
        self.own(self.data)
        self.store("kept")
        before = hashes(self.profile)
        filler = os.path.join(self.data, "filler")
        with open(filler, "wb") as f:
            try:
                while True:
                    f.write(b"\0" * 65536)
                    f.flush()
            except OSError:
                pass
        self.dialog_ends_the_start(f"cannot open the profile in {self.profile}: its disk is full")
        self.assertEqual(hashes(self.profile), before)
        os.remove(filler)
        self.assertEqual(self.read(), ["kept"] * 3)


if __name__ == "__main__":
    unittest.main()
