"""Everyday work in the real window, driven with real keys and clicks under a small window manager:
downloads that keep every file, find, print, reload and history keys, the context menu, permission
questions and the desktop's notifications, and drag and drop inside the page.

One program start serves each class; the kept answers start it again on a profile of their own.
"""

import base64
import glob
import json
import os
import signal
import subprocess
import time
import unittest

from harness import (WindowCase, OUTSIDE_HOST, SERVICE_HOST, SERVICE_ORIGIN, X11, NotificationServer, Response,
                     SettingsPortal, World, agent_page, artefact_folder, page, start_window_manager, wait_until)

QUIET = 1.5  # seconds to wait for something that must not happen
WAIT = 30  # a bound on waiting for something that must happen
REPORT = "Invoice 2026-001\n" * 400
CREDENTIALS = "Basic " + base64.b64encode(b"keeper:s3cret").decode()
# Everything the context menu must not offer: a new window, or a fetch that is not a navigation.
LEFT_OUT = {"open-link-in-new-window", "download-link-to-disk", "open-image-in-new-window",
            "download-image-to-disk", "open-frame-in-new-window", "open-video-in-new-window",
            "open-audio-in-new-window", "download-video-to-disk", "download-audio-to-disk", "inspect-element"}

LINK = """
document.body.replaceChildren();
const a = document.createElement("a");
a.href = %(href)s;
if (%(download)s !== null) a.download = %(download)s;
a.textContent = "link";
a.style.cssText = "position:fixed;inset:0;display:block;background:#eef";
document.body.append(a);
await new Promise(resolve => requestAnimationFrame(() => requestAnimationFrame(resolve)));
"""


def xdotool(*args):
    subprocess.run(["xdotool", *args], check=True, capture_output=True)


class EverydayCase(WindowCase):
    """What the everyday suites share: each test answers for the standard-error lines of its own time
    only, and the helpers that drive the window and its dialogs."""

    def setUp(self):
        super().setUp()
        self.stderr_from = {run._stderr.name: os.path.getsize(run._stderr.name) for run in self.world.runs}

    def tearDown(self):
        for run in self.world.runs:
            with open(run._stderr.name, "rb") as f:
                f.seek(self.stderr_from.get(run._stderr.name, 0))
                text = f.read().decode(errors="replace")
            for word in ("CRITICAL", "WARNING"):
                self.assertNotIn(word, text, "standard error has a " + word)

    # helpers

    def wait_event(self, kind, predicate=lambda f: True, timeout=WAIT):
        found = self.kavri.wait_event(kind, predicate, timeout, self.mark)
        self.assertIsNotNone(found, f"no {kind} event\n{self.world.story()}")
        return found[1]

    def fresh_page(self, path="/home"):
        """An empty agent page at path; returns its instance."""
        agent = self.world.service.agent
        instance, href = self.run_js("document.body.replaceChildren(); return location.href")
        if href != SERVICE_ORIGIN + path:
            pages = len(agent.instances)
            self.run_js(f"after(() => {{ location.href = {json.dumps(SERVICE_ORIGIN + path)}; }})")
            self.assertIsNotNone(agent.wait_instance(pages + 1), self.world.story())
            instance, _ = self.run_js("return location.href")
        self.begin()
        return instance

    def focus(self):
        xdotool("windowactivate", "--sync", str(self.kavri.window()))

    def key(self, *keys):
        self.focus()
        for k in keys:
            xdotool("key", "--clearmodifiers", k)

    def click_widget(self, name, window=None):
        """Clicks a widget of the shell that the program reported (test build) once it was drawn."""
        self.wait_event("widget", lambda f: f[0] == name)
        time.sleep(0.5)  # an earlier widget of the same name may be reported in the same frame
        x, y, width, height = map(int, [f for f in self.kavri.events_since(self.mark, "widget") if f[0] == name][-1][1:])
        window = window or self.kavri.window()
        xdotool("mousemove", "--window", str(window), str(x + width // 2), str(y + height // 2))
        xdotool("click", "1")

    def saved(self):
        return sorted(os.listdir(self.downloads)) if os.path.isdir(self.downloads) else []

    def read(self, name):
        with open(os.path.join(self.downloads, name)) as f:
            return f.read()

    def other_windows(self):
        """The program's windows other than the main one, by title."""
        main = self.kavri.window()
        return [subprocess.run(["xdotool", "getwindowname", str(w)], capture_output=True, text=True).stdout.strip()
                for w in self.kavri.windows() if w != main]

    def window_titled(self, title):
        for w in self.kavri.windows():
            name = subprocess.run(["xdotool", "getwindowname", str(w)], capture_output=True, text=True).stdout
            if name.strip() == title and w != self.kavri.window():
                return w
        return None


class EverydayTest(EverydayCase, unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.world = World("everyday")
        cls.manager = start_window_manager(cls.world.folder)
        cls.notifications = NotificationServer()
        desktop = cls.world.desktop
        # The user's download folder is set, and does not exist yet.
        cls.downloads = os.path.join(desktop.root, "Fetched")
        with open(os.path.join(desktop.config, "user-dirs.dirs"), "w") as f:
            f.write('XDG_DOWNLOAD_DIR="$HOME/Fetched"\n')
        service = cls.world.service
        attachment = [("Content-Disposition", 'attachment; filename="report.txt"')]
        service.route(SERVICE_HOST, "/report", Response(REPORT, content_type="text/plain", headers=attachment))
        service.route(SERVICE_HOST, "/broken", Response(REPORT * 50, content_type="text/plain", headers=attachment,
                                                        cut_after=2000, delay=0.5))
        service.route(SERVICE_HOST, "/slow", Response("late", content_type="text/plain", delay=40))
        # A year's ledger on a slow link: 8 MiB in 32 pieces, a quarter of a second apart.
        service.route(SERVICE_HOST, "/ledger", Response(
            bytes(8 << 20), content_type="application/zip", trickle=(256 << 10, 0.25),
            headers=[("Content-Disposition", 'attachment; filename="ledger.zip"')]))
        service.route(SERVICE_HOST, "/second", agent_page())
        signed_in = agent_page()
        service.route(SERVICE_HOST, "/vault", Response(status=401, headers=[("WWW-Authenticate", 'Basic realm="Vault"')]))
        service.route(SERVICE_HOST, "/private", lambda r: signed_in if r.headers.get("authorization") == CREDENTIALS
                      else Response(status=401, headers=[("WWW-Authenticate", 'Basic realm="Books"')]))
        cls.open_window()

    @classmethod
    def tearDownClass(cls):
        cls.world.stop()
        cls.notifications.stop()
        cls.manager.kill()
        cls.manager.wait()

    # downloads

    def test_downloads_keep_every_file_and_a_failure_removes_only_its_own(self):
        instance = self.fresh_page()
        # An attachment, clicked: saved in the download folder, which is made for it.
        self.run_js(LINK % {"href": json.dumps("/report"), "download": "null"})
        self.kavri.click_window()
        first = self.wait_event("download", lambda f: f[0] == "finished")
        self.assertEqual(first[1], os.path.join(self.downloads, "report.txt"), self.world.story())
        # The same file again keeps both.
        self.begin()
        self.kavri.click_window()
        second = self.wait_event("download", lambda f: f[0] == "finished")
        self.assertEqual(second[1], os.path.join(self.downloads, "report (1).txt"), self.world.story())
        self.assertEqual(self.saved(), ["report (1).txt", "report.txt"])
        self.assertEqual((self.read("report.txt"), self.read("report (1).txt")), (REPORT, REPORT))
        self.kavri.screenshot(os.path.join(artefact_folder(), "download-finished.png"))
        # The notice offers the file: Open hands it to the desktop's program for its type.
        self.click_widget("download-open")
        path = os.path.join(self.downloads, "report (1).txt")
        self.assertTrue(wait_until(lambda: path in self.world.desktop.handoffs(), WAIT),
                        f"Open did not open the file\n{self.world.story()}")

        # A download of the same name that fails half-way leaves both earlier files as they were.
        self.begin()
        self.run_js(LINK % {"href": json.dumps("/broken"), "download": "null"})
        self.kavri.click_window()
        self.wait_event("download", lambda f: f[0] == "failed")
        self.assertEqual(self.saved(), ["report (1).txt", "report.txt"], self.world.story())
        self.assertEqual((self.read("report.txt"), self.read("report (1).txt")), (REPORT, REPORT))

        # <a download> of a blob: saved under the name the page gives.
        self.begin()
        self.run_js("""
            const a = document.createElement("a");
            a.href = URL.createObjectURL(new Blob(["date,amount\\n2026-01-02,12.50\\n"], {type: "text/csv"}));
            a.download = "ledger.csv";
            document.body.append(a);
            a.click();
            """)
        self.wait_event("download", lambda f: f[0] == "finished" and f[1].endswith("ledger.csv"))
        self.assertEqual(self.read("ledger.csv"), "date,amount\n2026-01-02,12.50\n")
        self.assertEqual(self.run_js("return location.href"), (instance, SERVICE_ORIGIN + "/home"),
                         f"the window left its page\n{self.world.story()}")
        self.assertEqual(self.world.desktop.handoffs()[self.handoffs_before:], [])

    def test_a_large_download_shows_how_far_it_is_and_cancel_leaves_no_file(self):
        self.fresh_page()
        self.run_js(LINK % {"href": json.dumps("/ledger"), "download": "null"})
        self.kavri.click_window()
        self.wait_event("download", lambda f: f[0] == "started")
        progress = self.wait_event("download", lambda f: f[0] == "progress" and not f[2].endswith(": 0 bytes of 8.4 MB"))
        self.assertRegex(progress[2], r"^Downloading “ledger\.zip”: [0-9.]+ (bytes|kB|MB) of 8\.4 MB$")
        self.kavri.screenshot(os.path.join(artefact_folder(), "download-progress.png"))
        self.click_widget("download-cancel")
        self.wait_event("download", lambda f: f[0] == "cancelled")
        self.assertTrue(wait_until(lambda: not any(n.startswith(("ledger", ".kavri")) for n in self.saved()), WAIT),
                        f"the cancelled download left {self.saved()}")
        finished = [e for e in self.kavri.events_since(self.mark, "download") if e[0] in ("finished", "failed")]
        self.assertEqual(finished, [], self.world.story())

    def test_a_download_from_outside_the_allow_list_is_handed_off_and_not_fetched(self):
        instance = self.fresh_page()
        url = f"https://{OUTSIDE_HOST}/statement.pdf"
        self.run_js(LINK % {"href": json.dumps(url), "download": json.dumps("statement.pdf")})
        self.kavri.click_window()
        self.assertTrue(wait_until(lambda: url in self.world.desktop.handoffs()[self.handoffs_before:], WAIT),
                        f"{url} was not handed off\n{self.world.story()}")
        time.sleep(QUIET)
        self.assertEqual(self.world.desktop.handoffs()[self.handoffs_before:], [url])
        self.assertEqual(self.world.service.requests_to(OUTSIDE_HOST), [], self.world.story())
        self.assertNotIn("statement.pdf", self.saved())
        saving = [e for e in self.kavri.events_since(self.mark, "download") if e[0] != "refused"]
        self.assertEqual(saving, [], self.world.story())
        self.assertEqual(self.run_js("return location.href"), (instance, SERVICE_ORIGIN + "/home"))

    def test_the_context_menu_of_a_link_opens_no_window_and_fetches_nothing(self):
        self.fresh_page()
        self.run_js(LINK % {"href": json.dumps(f"https://{OUTSIDE_HOST}/terms"), "download": "null"})
        self.kavri.click_window(button=3)
        shown = self.wait_event("context-menu")[0].split(",")
        self.key("Escape")
        self.assertIn("copy-link-to-clipboard", shown, shown)
        self.assertEqual(set(shown) & LEFT_OUT, set(), shown)

    # keys

    def test_find_bar_steps_through_matches_and_escape_closes_it(self):
        self.fresh_page()
        self.run_js("""
            document.body.innerHTML = '<p id="a">alpha one</p><p>beta</p><p id="b">alpha two</p>' +
                '<p id="c">alpha three</p>';
            """)
        selected = "const s = getSelection(); return s.rangeCount ? s.anchorNode.parentElement.id : ''"
        self.key("ctrl+f")
        self.wait_event("widget", lambda f: f[0] == "find-entry")
        xdotool("type", "--delay", "50", "alpha")
        # Each letter typed is a search of its own; the last one counts the three matches.
        self.wait_event("find", lambda f: f == ["alpha", "3"])
        first = wait_until(lambda: self.run_js(selected)[1], WAIT, step=0.3)
        self.assertEqual(first, "a", "the first match is not selected")
        self.kavri.screenshot(os.path.join(artefact_folder(), "find-bar.png"))
        steps = [("Return", "b"), ("Return", "c"), ("Return", "a"), ("shift+Return", "c"), ("F3", "a"),
                 ("shift+F3", "c")]
        for key, expected in steps:
            self.key(key)
            wait_until(lambda: self.run_js(selected)[1] == expected, 5, step=0.2)
            self.assertEqual(self.run_js(selected)[1], expected, f"after {key}")
        self.begin()
        self.key("Escape")
        self.assertEqual(self.wait_event("find", lambda f: f[0] == ""), ["", "0"])
        # The keyboard is back in the page.
        self.run_js("window.typed = ''; addEventListener('keydown', e => { window.typed += e.key; })")
        xdotool("key", "--delay", "100", "x", "y")
        wait_until(lambda: self.run_js("return window.typed")[1] == "xy", 5, step=0.2)
        self.assertEqual(self.run_js("return window.typed")[1], "xy")

    def test_reload_keys_reload_and_bypass_the_cache(self):
        agent = self.world.service.agent
        self.fresh_page()
        # A plain reload may use what the engine keeps; one that bypasses the cache says so to the server.
        for keys, cache_control in (("F5", None), ("ctrl+r", None), ("ctrl+shift+r", "no-cache"),
                                    ("ctrl+F5", "no-cache")):
            with self.subTest(keys=keys):
                pages = len(agent.instances)
                since = len(self.world.service.requests)
                self.key(keys)
                self.assertIsNotNone(agent.wait_instance(pages + 1), f"{keys} did not reload\n{self.world.story()}")
                home = [r for r in self.world.service.requests[since:] if r.path == "/home"]
                self.assertEqual([r.headers.get("cache-control") for r in home], [cache_control], keys)

    def test_back_and_forward_by_keys_and_mouse_buttons(self):
        agent = self.world.service.agent
        self.fresh_page()
        self.fresh_page("/second")
        location = lambda: self.run_js("return location.href")[1]
        for how, back, forward in (("keys", ("key", "alt+Left"), ("key", "alt+Right")),
                                   ("mouse buttons", ("click", "8"), ("click", "9"))):
            with self.subTest(how):
                for action, path in ((back, "/home"), (forward, "/second")):
                    pages = len(agent.instances)
                    self.begin()
                    if action[0] == "key":
                        self.key(action[1])
                    else:
                        self.kavri.click_window(button=int(action[1]))
                    self.assertIsNotNone(agent.wait_instance(pages + 1), self.world.story())
                    self.assertEqual(location(), SERVICE_ORIGIN + path)
                    decision = self.wait_event("navigation", lambda f: f[0] == SERVICE_ORIGIN + path)
                    self.assertEqual(decision[1], "allow")
        # At the end of the history there is nowhere to go: the page stays. Alt+Left after it, which
        # goes back, shows that the keys are taken in turn, so Alt+Right has been dealt with by then.
        pages = len(agent.instances)
        self.begin()
        self.key("alt+Right", "alt+Left")
        self.wait_event("navigation", lambda f: f[0] == SERVICE_ORIGIN + "/home")
        self.assertEqual(self.kavri.events_since(self.mark, "navigation"), [[SERVICE_ORIGIN + "/home", "allow"]],
                         self.world.story())
        self.assertIsNotNone(agent.wait_instance(pages + 1), self.world.story())
        self.assertEqual(location(), SERVICE_ORIGIN + "/home")

    def test_print_dialog_from_the_keys_and_from_the_page_with_a_request_open(self):
        self.fresh_page()
        for how in ("ctrl+p", "window.print()"):
            with self.subTest(how):
                if how == "ctrl+p":
                    self.key("ctrl+p")
                else:
                    # A long poll, as the service's pages keep, is open when the page asks to print.
                    self.run_js("fetch('/slow'); after(() => setTimeout(() => print(), 100))")
                dialog = wait_until(lambda: self.window_titled("Print"), WAIT, step=0.3)
                self.assertTrue(dialog, f"{how}: no print dialog; windows: {self.other_windows()}")
                xdotool("windowactivate", "--sync", str(dialog))
                xdotool("key", "Escape")
                self.assertTrue(wait_until(lambda: not self.window_titled("Print"), WAIT, step=0.3),
                                "the print dialog did not close")
                self.run_js("return 1")

    def test_copy_and_paste_and_script_dialogs_still_work(self):
        self.fresh_page()
        self.run_js("""
            document.body.innerHTML = '<input id="from" value="Invoice 2026-001" ' +
                'style="position:fixed;left:0;top:0;width:50%;height:100%"><input id="to" ' +
                'style="position:fixed;left:50%;top:0;width:50%;height:100%">';
            await new Promise(resolve => requestAnimationFrame(() => requestAnimationFrame(resolve)));
            """)
        def field():  # the focused field, with its selection
            return self.run_js("const e = document.activeElement; return [e.id, e.selectionStart, e.selectionEnd]")[1]

        # Each key waits until the page has what the one before it did: on a busy machine a click or a
        # key can reach the page well after xdotool has sent it.
        window = str(self.kavri.window())
        self.focus()
        xdotool("mousemove", "--window", window, "100", "400")
        xdotool("click", "1")
        self.assertTrue(wait_until(lambda: field()[0] == "from", WAIT, step=0.3), field())
        self.key("ctrl+a")
        self.assertTrue(wait_until(lambda: field() == ["from", 0, 16], WAIT, step=0.3), field())
        self.key("ctrl+c")
        xdotool("mousemove", "--window", window, "1000", "400")
        xdotool("click", "1")
        self.assertTrue(wait_until(lambda: field()[0] == "to", WAIT, step=0.3), field())
        self.key("ctrl+v")
        pasted = wait_until(lambda: self.run_js("return document.getElementById('to').value")[1], WAIT, step=0.3)
        self.assertEqual(pasted, "Invoice 2026-001")
        # A confirm() waits for the user's answer in the window; Enter gives it.
        self.run_js("after(() => { window.answer = confirm('Delete the draft?'); })")
        time.sleep(QUIET)
        self.key("Return")
        self.assertIs(wait_until(lambda: self.run_js("return window.answer")[1] is not None, 10, step=0.3), True)
        self.assertIs(self.run_js("return window.answer")[1], True)

    def test_http_authentication_asks_for_the_credentials_and_sends_them(self):
        self.fresh_page()
        agent = self.world.service.agent
        pages = len(agent.instances)
        self.run_js(f"after(() => {{ location.href = {json.dumps(SERVICE_ORIGIN + '/private')}; }})")
        asked = wait_until(lambda: self.world.service.requests_to(SERVICE_HOST, "/private"), WAIT)
        self.assertTrue(asked, self.world.story())
        time.sleep(QUIET)  # the engine's sign-in form is drawn over the page
        self.focus()
        xdotool("type", "--delay", "30", "keeper")
        self.key("Tab")
        xdotool("type", "--delay", "30", "s3cret")
        self.key("Return")
        self.assertIsNotNone(agent.wait_instance(pages + 1), self.world.story())
        self.assertEqual(self.run_js("return location.pathname")[1], "/private")
        sent = [r.headers.get("authorization") for r in self.world.service.requests_to(SERVICE_HOST, "/private")]
        self.assertEqual(sent, [None, CREDENTIALS])

    def test_escape_in_the_sign_in_form_cancels_it(self):
        def dimmed():
            """How much of the window the engine's form dims: it lays grey over the whole page (the download
            notices that earlier cases leave are of the same grey, and far smaller)."""
            ppm = subprocess.run(["import", "-window", str(self.kavri.window()), "-depth", "8", "ppm:-"],
                                 capture_output=True, check=True).stdout
            pixels = ppm.split(maxsplit=4)[4]
            return pixels.count(b"\x7f\x7f\x7f") / (len(pixels) / 3)
        self.fresh_page()
        self.run_js(f"after(() => {{ location.href = {json.dumps(SERVICE_ORIGIN + '/vault')}; }})")
        self.assertTrue(wait_until(lambda: dimmed() > 0.5, WAIT, step=0.5), "no sign-in form")
        self.key("Escape")
        gone = wait_until(lambda: dimmed() < 0.2, WAIT, step=0.5)
        if not gone:
            self.kavri.screenshot(os.path.join(artefact_folder(), "sign-in-after-escape.png"))
        self.assertTrue(gone, f"Escape left the sign-in form\n{self.world.story()}")
        sent = [r.headers.get("authorization") for r in self.world.service.requests_to(SERVICE_HOST, "/vault")]
        self.assertEqual(sent, [None])

    def test_an_upload_chooser_gives_the_page_the_chosen_file(self):
        chosen = os.path.join(self.world.desktop.root, "receipt.txt")
        with open(chosen, "w") as f:
            f.write("Receipt 2026-014\n")
        self.fresh_page()
        self.run_js("""
            document.body.innerHTML = '<input type="file" style="position:fixed;inset:0;width:100%;height:100%">';
            const input = document.body.firstChild;
            window.picked = new Promise(resolve => input.onchange = async () =>
                resolve([input.files[0].name, await input.files[0].text()]));
            await new Promise(resolve => requestAnimationFrame(() => requestAnimationFrame(resolve)));
            """)
        self.kavri.click_window()
        dialog = wait_until(lambda: [w for w in self.kavri.windows() if w != self.kavri.window()], WAIT, step=0.3)
        self.assertTrue(dialog, "no file chooser")
        xdotool("windowactivate", "--sync", str(dialog[0]))
        time.sleep(QUIET)
        xdotool("key", "ctrl+l")
        xdotool("type", "--delay", "20", chosen)
        xdotool("key", "Return")
        self.assertEqual(self.run_js("return await window.picked")[1], ["receipt.txt", "Receipt 2026-014\n"])

    # date fields

    def date_field(self):
        """A page with a date field at its top left and a pad below it that records clicks and keys."""
        self.fresh_page()
        self.run_js("""
            document.body.innerHTML = '<input id="due" type="date" style="position:fixed;left:20px;top:20px;' +
                'width:240px;height:32px;font-size:20px"><div id="pad" style="position:fixed;left:0;top:200px;' +
                'right:0;bottom:0;background:#eef"></div>';
            window.seen = [];
            document.getElementById("pad").addEventListener("mousedown", () => window.seen.push("click"));
            window.onkeydown = e => { if (e.target === document.body) window.seen.push(e.key); };
            await new Promise(resolve => requestAnimationFrame(() => requestAnimationFrame(resolve)));
            """)

    def open_calendar(self):
        """Clicks into the date field's month, which opens the engine's calendar over the page."""
        window = str(self.kavri.window())
        self.focus()
        xdotool("mousemove", "--window", window, "40", "36")
        xdotool("click", "1")
        popup = wait_until(lambda: [w for w in self.kavri.windows() if w != self.kavri.window()], WAIT, step=0.2)
        self.assertTrue(popup, "the calendar did not open")

    def test_a_date_is_typed_whether_or_not_the_calendar_is_open(self):
        for closed_first in (False, True):
            with self.subTest(calendar="closed by Escape" if closed_first else "open"):
                self.date_field()
                self.open_calendar()
                if closed_first:
                    xdotool("key", "Escape")
                    self.assertTrue(wait_until(lambda: self.kavri.windows() == [self.kavri.window()], WAIT, step=0.2),
                                    "Escape did not close the calendar")
                # Month, day and year as a user types them. (The engine's field does not move on after two
                # digits by itself, calendar or not.)
                xdotool("type", "--delay", "120", "12/25/2026")
                value = lambda: self.run_js("return document.getElementById('due').value")[1]
                wait_until(lambda: value() == "2026-12-25", 5, step=0.3)
                self.assertEqual(value(), "2026-12-25")

    def test_a_date_field_removed_with_its_calendar_open_leaves_the_window_working(self):
        self.date_field()
        self.open_calendar()
        # The page redraws its row without the field, as a register does on Enter.
        self.run_js("document.getElementById('due').remove()")
        window = str(self.kavri.window())
        # Left of the download notices that earlier cases leave at the foot of the window.
        xdotool("mousemove", "--window", window, "150", "300")
        xdotool("click", "1")
        seen = lambda: self.run_js("return window.seen")[1]
        wait_until(lambda: seen() == ["click"], 10, step=0.3)
        xdotool("key", "--delay", "100", "x", "y")
        wait_until(lambda: seen() == ["click", "x", "y"], 10, step=0.3)
        self.assertEqual(seen(), ["click", "x", "y"], "the window took no input after the calendar went")
        # A shortcut too: Ctrl+F opens the find bar.
        self.key("ctrl+f")
        self.wait_event("widget", lambda f: f[0] == "find-entry")
        self.key("Escape")

    # permissions and notifications

    def test_permission_questions_name_the_site_and_keep_the_answer(self):
        self.fresh_page()
        # Asked from a click, as the engine wants a user's gesture for it.
        self.run_js("""
            document.body.innerHTML = '<div style="position:fixed;inset:0;background:#eef">turn on</div>';
            document.body.firstChild.onclick = () => { window.asked = Notification.requestPermission(); };
            await new Promise(resolve => requestAnimationFrame(() => requestAnimationFrame(resolve)));
            """)
        self.kavri.click_window()
        self.assertEqual(self.wait_event("site-prompt", lambda f: f[2] == "asked"),
                         ["notifications", SERVICE_ORIGIN, "asked"])
        dialog = wait_until(lambda: self.window_titled("Kavri"), WAIT, step=0.3)
        self.assertTrue(dialog, "no permission dialog")
        subprocess.run(["import", "-window", str(dialog), os.path.join(artefact_folder(), "site-prompt.png")],
                       check=True)
        self.click_widget("site-prompt-allow", dialog)
        self.assertEqual(self.run_js("return await window.asked")[1], "granted")
        self.run_js("new Notification('Invoice paid', {body: 'Invoice 2026-001 was paid in full.'})")
        shown = wait_until(lambda: self.notifications.shown, WAIT)
        self.assertTrue(shown, "the desktop's notification service showed nothing")
        self.assertEqual(shown[0][1:], ("Invoice paid", "Invoice 2026-001 was paid in full."))

        # Location: Escape refuses this once and the next page asks again; Block is kept and asked no more.
        locate = """
            return await new Promise(resolve => navigator.geolocation.getCurrentPosition(
                () => resolve("position"), e => resolve(e.code === e.PERMISSION_DENIED ? "denied" : "error")));
            """
        for path, answer in (("/second", "Escape"), ("/home", "Return"), ("/second", None)):
            self.fresh_page(path)
            self.run_js("after(() => { window.located = (async () => {%s})(); })" % locate)
            if answer:
                self.wait_event("site-prompt", lambda f: f == ["location", SERVICE_ORIGIN, "asked"])
                dialog = wait_until(lambda: self.window_titled("Kavri"), WAIT, step=0.3)
                xdotool("windowactivate", "--sync", str(dialog))
                xdotool("key", answer)
            self.assertEqual(self.run_js("return await window.located")[1], "denied")
            events = self.kavri.events_since(self.mark, "site-prompt")
            self.assertEqual([e[2] for e in events], ["asked", "block"] if answer else ["block"], events)
        self.assertIsNone(self.window_titled("Kavri"), "a dialog was left open")

    def test_camera_and_microphone_are_asked_for_and_one_refusal_refuses_both(self):
        # The test build gives the engine's stand-in devices. Each step: what the page asks for, the key
        # that answers the dialog (None: no dialog is expected), the page's outcome, the events.
        steps = (
            ({"audio": True}, "Return", "NotAllowedError", ["asked", "block"]),  # Block is the default
            ({"audio": True, "video": True}, None, "NotAllowedError", ["block"]),
            ({"video": True}, "allow", "video", ["asked", "allow"]),
        )
        for constraints, answer, outcome, decisions in steps:
            self.mark = self.kavri.mark()
            self.fresh_page("/second" if self.run_js("return location.pathname")[1] == "/home" else "/home")
            self.run_js("after(() => { window.media = navigator.mediaDevices.getUserMedia(%s).then("
                        "s => s.getTracks().map(t => t.kind).sort().join(), e => e.name); })"
                        % json.dumps(constraints))
            kinds = "+".join(k for k, n in (("camera", "video"), ("microphone", "audio")) if n in constraints)
            if answer:
                self.wait_event("site-prompt", lambda f: f == [kinds, SERVICE_ORIGIN, "asked"])
                dialog = wait_until(lambda: self.window_titled("Kavri"), WAIT, step=0.3)
                self.assertTrue(dialog, "no permission dialog")
                if answer == "allow":
                    self.click_widget("site-prompt-allow", dialog)
                else:
                    xdotool("windowactivate", "--sync", str(dialog))
                    xdotool("key", answer)
            self.assertEqual(self.run_js("return await window.media")[1], outcome, constraints)
            events = self.kavri.events_since(self.mark, "site-prompt")
            self.assertEqual([e[2] for e in events], decisions, events)
            self.assertEqual({e[0] for e in events}, {kinds}, events)
        self.assertIsNone(self.window_titled("Kavri"), "a dialog was left open")

    # drag and drop

    def test_drag_and_drop_inside_the_page_reaches_the_page(self):
        self.fresh_page()
        _, boxes = self.run_js("""
            document.body.innerHTML = '<div id="from" draggable="true" style="position:fixed;left:100px;' +
                'top:100px;width:120px;height:80px;background:#cde">invoice</div>' +
                '<div id="to" style="position:fixed;left:500px;top:300px;width:300px;height:200px;' +
                'background:#edc">drop here</div>';
            window.dropped = null;
            const to = document.getElementById("to");
            to.addEventListener("dragover", e => { e.preventDefault(); e.dataTransfer.dropEffect = "copy"; });
            to.addEventListener("drop", e => { e.preventDefault(); window.dropped = e.dataTransfer.getData("text/plain"); });
            document.getElementById("from").addEventListener("dragstart", e => {
                e.dataTransfer.effectAllowed = "copy";
                e.dataTransfer.setData("text/plain", "invoice 2026-001");
            });
            await new Promise(resolve => requestAnimationFrame(() => requestAnimationFrame(resolve)));
            return [document.getElementById("from").getBoundingClientRect(), to.getBoundingClientRect()]
                .map(r => [Math.round(r.x + r.width / 2), Math.round(r.y + r.height / 2)]);
            """)
        (fx, fy), (tx, ty) = boxes
        window = str(self.kavri.window())
        self.focus()
        xdotool("mousemove", "--window", window, str(fx), str(fy))
        xdotool("mousedown", "1")
        for step in range(1, 21):
            xdotool("mousemove", "--window", window, str(fx + (tx - fx) * step // 20), str(fy + (ty - fy) * step // 20))
            time.sleep(0.05)
        time.sleep(0.3)
        xdotool("mouseup", "1")
        dropped = wait_until(lambda: self.run_js("return window.dropped")[1], 10, step=0.3)
        self.assertEqual(dropped, "invoice 2026-001", "the page's own drop did not reach it")


class FreshProgramCase(EverydayCase):
    """Each case starts the program afresh, on the home page, since a case may end it."""

    WORLD = None

    @classmethod
    def setUpClass(cls):
        cls.world = World(cls.WORLD)
        cls.manager = start_window_manager(cls.world.folder)

    @classmethod
    def tearDownClass(cls):
        cls.world.stop()
        cls.manager.kill()
        cls.manager.wait()

    def setUp(self):
        agent = self.world.service.agent
        pages = len(agent.instances)
        self.kavri = self.world.start_kavri()
        self.home = agent.wait_instance(pages + 1)
        super().setUp()

    def tearDown(self):
        super().tearDown()
        self.kavri.kill()  # the next case's start would hand over to it


class LeaveQuestionTest(FreshProgramCase, unittest.TestCase):
    """A page with unsaved changes asks before its window closes."""

    WORLD = "leave-question"

    def setUp(self):
        super().setUp()
        # Unsaved changes, made by the user: the engine asks only for a page the user has used.
        self.run_js("""
            addEventListener("beforeunload", e => { e.preventDefault(); e.returnValue = ""; });
            document.body.innerHTML = '<div style="position:fixed;inset:0;background:#eef"></div>';
            window.clicked = new Promise(resolve => addEventListener("mousedown", resolve));
            """)
        self.kavri.click_window()
        self.run_js("await window.clicked")

    def close_window(self):
        self.begin()
        X11.close_window(self.kavri.window())

    def test_stay_and_escape_keep_the_window_and_its_page_and_leave_ends_with_status_0(self):
        for answer in ("Stay", "Escape"):
            self.close_window()
            question = wait_until(lambda: self.window_titled("Kavri"), WAIT, step=0.3)
            if answer == "Stay":
                self.click_widget("leave-question-stay", question)
            else:
                xdotool("windowactivate", "--sync", str(question))
                xdotool("key", answer)
            self.assertTrue(wait_until(lambda: self.window_titled("Kavri") is None, WAIT, step=0.3),
                            f"{answer}: the question stayed")
            self.assertIsNone(self.kavri.process.poll(), f"{answer} closed the window")
            self.assertEqual(self.run_js("return location.pathname"), (self.home, "/home"),
                             f"{answer}: the page was not kept")

        # Asked again on the next close; Leave ends the program as a close does.
        self.close_window()
        self.click_widget("leave-question-leave", wait_until(lambda: self.window_titled("Kavri"), WAIT, step=0.3))
        self.assertEqual(self.kavri.process.wait(timeout=WAIT), 0)

    def test_the_end_of_the_session_does_not_wait_for_an_answer(self):
        self.kavri.process.send_signal(signal.SIGTERM)
        self.assertEqual(self.kavri.process.wait(timeout=WAIT), 0)
        self.assertEqual([e for e in self.kavri.events_since(self.mark, "widget") if e[0].startswith("leave")], [])


class UnresponsivePageTest(FreshProgramCase, unittest.TestCase):
    """A page whose script loops without end: the window says so and stays the user's."""

    WORLD = "unresponsive-page"

    def hang(self, seconds=None):
        """Sets the page's script looping (for good, or for some seconds) and types into it: the engine
        finds a key unanswered (a click alone it does not wait on)."""
        until = "Infinity" if seconds is None else f"Date.now() + {seconds * 1000}"
        self.run_js(f"after(() => setTimeout(() => {{ const end = {until}; while (Date.now() < end); }}, 0))")
        self.kavri.click_window()
        self.key("a")
        self.wait_event("notice", lambda f: f == ["unresponsive", "shown"])

    def test_reload_brings_the_page_that_was_shown_back(self):
        agent = self.world.service.agent
        pages = len(agent.instances)
        self.hang()
        self.kavri.screenshot(os.path.join(artefact_folder(), "unresponsive-page.png"))
        self.click_widget("unresponsive-reload")
        self.assertIsNotNone(agent.wait_instance(pages + 1), self.world.story())
        self.assertEqual(self.run_js("return location.href")[1], SERVICE_ORIGIN + "/home")
        self.assertEqual(self.wait_event("navigation", lambda f: f[0] == SERVICE_ORIGIN + "/home"),
                         [SERVICE_ORIGIN + "/home", "allow"])
        self.assertEqual(self.kavri.events_since(self.mark, "fault"), [], "the reload was taken for a crash")

    def test_a_page_that_answers_again_takes_the_notice_away(self):
        self.hang(seconds=8)
        self.wait_event("notice", lambda f: f == ["unresponsive", "gone"])
        self.assertEqual(self.run_js("return 1")[1], 1)

    def test_the_window_closes_while_its_page_hangs(self):
        self.hang()
        self.assertEqual(self.kavri.close(), 0)


class DarkModeTest(EverydayCase, unittest.TestCase):
    """Pages see the desktop's light or dark from its settings portal, as it changes; without a portal,
    GTK's own settings."""

    DARK = "return matchMedia('(prefers-color-scheme: dark)').matches"

    @classmethod
    def setUpClass(cls):
        cls.world = World("dark-mode")

    @classmethod
    def tearDownClass(cls):
        cls.world.stop()

    def setUp(self):
        # Each case starts the program itself, after setting up the desktop it runs on.
        self.stderr_from = {run._stderr.name: os.path.getsize(run._stderr.name) for run in self.world.runs}

    def start(self):
        agent = self.world.service.agent
        pages = len(agent.instances)
        self.kavri = self.world.start_kavri()
        self.assertIsNotNone(agent.wait_instance(pages + 1), self.world.story())
        self.begin()

    def test_pages_follow_the_desktops_choice_as_it_changes(self):
        portal = SettingsPortal(1)
        self.addCleanup(portal.stop)
        self.start()
        self.assertIs(self.run_js(self.DARK)[1], True, "dark on the desktop, light in the page")
        for scheme, dark in ((2, False), (1, True)):
            portal.change(scheme)
            wait_until(lambda: self.run_js(self.DARK)[1] is dark, 10, step=0.3)
            self.assertIs(self.run_js(self.DARK)[1], dark, f"the page missed the change to {scheme}")
        self.assertEqual(self.kavri.close(), 0)

    def test_without_a_portal_gtks_own_settings_hold(self):
        folder = os.path.join(self.world.desktop.config, "gtk-4.0")
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, "settings.ini"), "w") as f:
            f.write("[Settings]\ngtk-application-prefer-dark-theme=1\n")
        self.addCleanup(os.remove, os.path.join(folder, "settings.ini"))
        self.start()
        self.assertIs(self.run_js(self.DARK)[1], True)
        self.assertEqual(self.kavri.close(), 0)


class KeptAnswersTest(EverydayCase, unittest.TestCase):
    """The answers to the site's questions outlive the program: a profile of its own, answered and
    started again."""

    @classmethod
    def setUpClass(cls):
        cls.world = World("kept-answers")
        cls.manager = start_window_manager(cls.world.folder)
        cls.world.service.route(SERVICE_HOST, "/second", agent_page())
        cls.open_window()

    @classmethod
    def tearDownClass(cls):
        cls.world.stop()
        cls.manager.kill()
        cls.manager.wait()

    def answer(self, ask, kinds, how):
        """Asks from a fresh page with the script ask, answers the dialog and returns the page's outcome."""
        self.fresh_page("/second" if self.run_js("return location.pathname")[1] == "/home" else "/home")
        self.run_js("after(() => { window.outcome = (async () => { %s })(); })" % ask)
        self.wait_event("site-prompt", lambda f: f == [kinds, SERVICE_ORIGIN, "asked"])
        dialog = wait_until(lambda: self.window_titled("Kavri"), WAIT, step=0.3)
        self.assertTrue(dialog, f"no permission dialog for {kinds}")
        if how == "allow":
            self.click_widget("site-prompt-allow", dialog)
        else:
            xdotool("windowactivate", "--sync", str(dialog))
            xdotool("key", how)
        return self.run_js("return await window.outcome")[1]

    def test_answers_survive_a_restart(self):
        locate = """return await new Promise(resolve => navigator.geolocation.getCurrentPosition(
            () => resolve("position"), e => resolve(e.code === e.PERMISSION_DENIED ? "denied" : "error")));"""
        # The stream is stopped once had: the engine's mock camera, left running as its page process ends,
        # crashes that process (asan_engine.supp).
        media = ("return await navigator.mediaDevices.getUserMedia(%s).then("
                 "s => { s.getTracks().forEach(t => t.stop()); return 'stream'; }, e => e.name);")
        asks = (  # what the page asks, the kinds the dialog names, the answer, the page's outcome
            (locate, "location", "Return", "denied"),  # Block is the default
            (media % '{"video": true}', "camera", "allow", "stream"),
            (media % '{"audio": true}', "microphone", "Return", "NotAllowedError"),
        )
        for ask, kinds, how, outcome in asks:
            self.assertEqual(self.answer(ask, kinds, how), outcome, kinds)

        self.assertEqual(self.kavri.close(), 0)
        kavri = type(self).kavri = self.world.start_kavri()
        agent = self.world.service.agent
        self.assertIsNotNone(agent.wait_instance(len(agent.instances) + 1), self.world.story())
        self.mark = kavri.mark()
        for ask, _, _, outcome in asks:
            self.assertEqual(self.run_js(ask)[1], outcome, ask)
        self.assertEqual([e[:3] for e in kavri.events_since(0, "site-prompt")],
                         [["location", SERVICE_ORIGIN, "block"], ["camera", SERVICE_ORIGIN, "allow"],
                          ["microphone", SERVICE_ORIGIN, "block"]])


if __name__ == "__main__":
    unittest.main()
