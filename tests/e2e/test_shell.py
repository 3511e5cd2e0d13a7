"""Kavri's window end to end: the real program, the real web engine, a real X display, hand-offs seen by
the test desktop's default handler, and the service and outside sites served by a local TLS server.

One program start serves the whole class: each test acts in the service's home page through the page
agent and checks what the program printed, what the handler received and that the page stayed.
"""

import json
import os
import socketserver
import subprocess
import threading
import time
import unittest

from harness import (WindowCase, ASSET_HOST, GATEWAY_HOST, OUTSIDE_HOST, SERVICE_HOST, SERVICE_ORIGIN, USER_AGENT_TOKEN,
                     Response, World, agent_page, artefact_folder, page, wait_until,
                     window_brand_pixels)

USER_AGENT = ("Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
              "Chrome/130.0 Safari/537.36 Edg/130.0 " + USER_AGENT_TOKEN)
QUIET = 1.5  # seconds to wait for something that must not happen, such as a second hand-off
WAIT = 30  # a bound on waiting for something that must happen; a busy machine makes the engine slow

FULL_WINDOW_LINK = """
document.body.replaceChildren();
const a = document.createElement("a");
a.href = %(href)s;
if (%(target)s) a.target = %(target)s;
a.textContent = "link";
a.style.cssText = "position:fixed;inset:0;display:block;background:#eef";
document.body.append(a);
await new Promise(resolve => requestAnimationFrame(() => requestAnimationFrame(resolve)));
"""

# The click comes once the command's outcome is on its way: a cancelled navigation may stop the page's
# requests, and a lost outcome would have the agent run the command, and click, again.
SCRIPTED_CLICK = """
const a = document.createElement("a");
a.href = %(href)s;
document.body.append(a);
after(() => { a.click(); a.remove(); });
"""


class ShellTest(WindowCase, unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.world = World("shell")
        service = cls.world.service
        service.route(OUTSIDE_HOST, "/frame-start", page("frame", script="location.replace('/frame?step=2')"))
        service.route(OUTSIDE_HOST, "/frame", page("frame", "an outside frame", FRAME_SCRIPT))
        service.route(GATEWAY_HOST, "/checkout", agent_page())
        service.route(OUTSIDE_HOST, "/blob-attack", page("an outside frame", script=BLOB_ATTACK_SCRIPT))
        for host in (SERVICE_HOST, GATEWAY_HOST, OUTSIDE_HOST):
            service.route(host, "/bridge-frame", page("frame", script=BRIDGE_FRAME_SCRIPT))
        service.route(OUTSIDE_HOST, "/srcdoc-host", page("frame", script=SRCDOC_HOST_SCRIPT))
        cls.open_window()

    @classmethod
    def tearDownClass(cls):
        cls.world.stop()

    # helpers

    def new_handoffs(self):
        return self.world.desktop.handoffs()[self.handoffs_before:]

    def assert_handed_off_once(self, url):
        got = wait_until(lambda: url in self.new_handoffs(), WAIT)
        time.sleep(QUIET)
        self.assertTrue(got, f"{url} was not handed off\n{self.world.story()}")
        self.assertEqual(self.new_handoffs(), [url], f"not handed off exactly once\n{self.world.story()}")

    def assert_cancelled(self, url):
        decision = self.kavri.wait_event("navigation", lambda f: f[0] == url, WAIT, self.mark)
        self.assertIsNotNone(decision, f"no navigation decision for {url}\n{self.world.story()}")
        self.assertEqual(decision[1][1], "cancel", self.world.story())

    def assert_page_stayed(self, instance, href):
        """The same agent page still answers, at the same address, and nothing else loaded. (A stopped
        load ends with a load-finished of the page that stayed.)"""
        now, location = self.run_js("return location.href")
        self.assertEqual((now, location), (instance, href), f"the window left its page\n{self.world.story()}")
        loaded = [f for f in self.kavri.events_since(self.mark, "load-finished") if f[0] != href]
        self.assertEqual(loaded, [], self.world.story())

    def fresh_page(self):
        """An empty agent page on the service's home page; returns its instance and address."""
        agent = self.world.service.agent
        instance, href = self.run_js("document.body.replaceChildren(); return location.href")
        if not href.startswith(SERVICE_ORIGIN + "/"):
            pages = len(agent.instances)
            self.navigate(json.dumps(SERVICE_ORIGIN + "/home"))
            self.assertIsNotNone(agent.wait_instance(pages + 1), self.world.story())
            instance, href = self.run_js("return location.href")
        self.begin()
        return instance, href

    def navigate(self, target):
        """Moves the agent page to the JavaScript expression target, once its answer is on its way."""
        self.run_js(f"after(() => {{ location.href = {target}; }})")

    # tests

    def test_launcher_page_comes_from_the_asset_origin(self):
        response = self.kavri.wait_event("main-response", lambda f: f[0] == "kavri://localhost/", 1)
        self.assertIsNotNone(response, self.world.story())
        status, content_type = response[1][1], response[1][2]
        self.assertEqual((status, content_type.split(";")[0].strip()), ("200", "text/html"))
        self.assertIsNotNone(self.kavri.wait_event("load-finished", lambda f: f[0] == "kavri://localhost/", 1),
                             self.world.story())

    def test_user_agent_ends_in_the_product_token(self):
        _, agent = self.run_js("return navigator.userAgent")
        self.assertEqual(agent, USER_AGENT)
        self.assertTrue(self.world.service.requests_to(SERVICE_HOST, "/icon.png"), "no probe arrived")
        for request in self.world.service.requests:
            self.assertEqual(request.headers.get("user-agent"), USER_AGENT, repr(request))

    def assert_nothing_reached(self, host):
        """Nothing for host since the case began: no request at its server, no connection at the proxy
        (not even a tunnel that carried no request)."""
        self.assertEqual(self.world.service.requests_to(host, since=self.started_at), [],
                         f"a refused request reached {host}\n{self.world.story()}")
        self.assertEqual(self.world.proxy.entries_for(host, self.started_at), [],
                         f"the engine connected for {host}\n{self.world.story()}")

    def test_refused_requests_are_handed_off_once_and_never_reach_their_server(self):
        for scheme in ("http", "https"):
            outside = f"{scheme}://{OUTSIDE_HOST}"
            # A clicked link is also where the engine would open a connection ahead of the navigation.
            cases = [
                ("link click", f"{outside}/docs?q=1#part", lambda url: (
                    self.run_js(FULL_WINDOW_LINK % {"href": json.dumps(url), "target": json.dumps("")}),
                    self.kavri.click_window())),
                ("server redirect", f"{outside}/landing", lambda url: self.navigate(
                    "'/redirect?to=' + encodeURIComponent(%s)" % json.dumps(url))),
                ("form POST", f"{outside}/form", lambda url: self.run_js(SUBMIT_FORM % {"action": json.dumps(url)})),
            ]
            for name, url, attempt in cases:
                with self.subTest(f"{scheme} {name}"):
                    instance, href = self.fresh_page()
                    attempt(url)
                    self.assert_cancelled(url)
                    self.assert_handed_off_once(url)
                    self.assert_page_stayed(instance, href)
                    self.assert_nothing_reached(OUTSIDE_HOST)
            with self.subTest(f"{scheme} second attempt"):
                url = f"{outside}/again"
                instance, href = self.fresh_page()
                for attempt in (1, 2):
                    self.navigate(json.dumps(url))
                    self.assertIsNotNone(wait_until(lambda: self.new_handoffs() == [url] * attempt, WAIT),
                                         f"attempt {attempt} was not handed off\n{self.world.story()}")
                    self.assert_page_stayed(instance, href)
                self.assert_nothing_reached(OUTSIDE_HOST)

    def test_the_asset_host_elsewhere_on_the_loopback_address_stays_out_of_the_window(self):
        # A local server on a port of its own, as any program of the user's could run; the window shows
        # only the asset scheme's pages, so http and https on the asset host are outside places.
        local = LocalServer()
        self.addCleanup(local.stop)
        for url in (f"http://{ASSET_HOST}:{local.port}/", f"https://{ASSET_HOST}:{local.port}/",
                    f"http://{ASSET_HOST}/"):
            with self.subTest(url):
                instance, href = self.fresh_page()
                self.navigate(json.dumps(url))
                self.assert_cancelled(url)
                self.assert_handed_off_once(url)
                self.assert_page_stayed(instance, href)
                self.assertEqual(local.connections, 0, f"the local server was reached\n{self.world.story()}")
                self.assert_nothing_reached(ASSET_HOST)

    def test_an_outside_frame_cannot_send_the_window_to_its_own_blob(self):
        instance, href = self.fresh_page()
        _, blob = self.run_js(f"""
            const ready = new Promise(resolve => addEventListener("message", e => resolve(e.data), {{once: true}}));
            const frame = document.createElement("iframe");
            frame.src = "https://{OUTSIDE_HOST}/blob-attack";
            frame.style.cssText = "position:fixed;inset:0;width:100%;height:100%;border:0";
            document.body.append(frame);
            return await Promise.race([ready, new Promise(resolve => setTimeout(() => resolve(null), {WAIT * 1000}))]);
            """)
        self.assertTrue(blob and blob.startswith(f"blob:https://{OUTSIDE_HOST}/"), f"no blob from the frame: {blob}")
        self.kavri.click_window()  # the user activation that lets a cross-origin frame move the top
        self.assert_cancelled(blob)
        time.sleep(QUIET)
        self.assertEqual(self.new_handoffs(), [], self.world.story())
        self.assertEqual(window_brand_pixels(self.kavri), 0, "the window shows the frame's blob page")
        self.assert_page_stayed(instance, href)

    def test_the_services_own_blob_loads_in_the_window(self):
        agent = self.world.service.agent
        self.fresh_page()
        pages = len(agent.instances)
        _, blob = self.run_js(f"""
            const html = '<!doctype html><title>blob</title><script>' +
                'setTimeout(() => location.href = "{SERVICE_ORIGIN}/home", 500)</' + 'script>';
            const url = URL.createObjectURL(new Blob([html], {{type: "text/html"}}));
            after(() => {{ location.href = url; }});
            return url;
            """)
        self.assertTrue(blob.startswith(f"blob:{SERVICE_ORIGIN}/"), blob)
        self.assertIsNotNone(self.kavri.wait_event("load-finished", lambda f: f[0] == blob, WAIT, self.mark),
                             f"the service's blob did not load\n{self.world.story()}")
        self.assertIsNotNone(agent.wait_instance(pages + 1), self.world.story())
        self.assertEqual(self.new_handoffs(), [], self.world.story())

    def test_bridge_credits_each_frame_with_its_documents_origin(self):
        outside = f"https://{OUTSIDE_HOST}"
        frames = {
            # name: (frame attributes, the origin the permission look-up must see)
            "service": (f'src="{SERVICE_ORIGIN}/bridge-frame"', SERVICE_ORIGIN),
            "gateway": (f'src="https://{GATEWAY_HOST}/bridge-frame"', f"https://{GATEWAY_HOST}"),
            "outside": (f'src="{outside}/bridge-frame"', outside),
            # Served by the service host, but sandboxed into an opaque origin.
            "sandboxed": (f'sandbox="allow-scripts" src="{SERVICE_ORIGIN}/bridge-frame"', "null"),
            # An about:srcdoc document inside an outside frame has that frame's origin.
            "srcdoc": (f'src="{outside}/srcdoc-host"', outside),
            "data": ("src=\"data:text/html,<script>__KAVRI__.invoke('frame|data').catch(() => {})</script>\"", "null"),
        }
        instance, href = self.fresh_page()
        markup = "".join(f"<iframe name={name} {attributes}></iframe>" for name, (attributes, _) in frames.items())
        self.run_js(f"document.body.innerHTML = {json.dumps(markup)}")
        for name, (_, origin) in frames.items():
            with self.subTest(name):
                seen = self.kavri.wait_event("command", lambda f: f[0] == "frame|" + name, WAIT, self.mark)
                self.assertIsNotNone(seen, f"no request from the {name} frame\n{self.world.story()}")
                self.assertEqual(seen[1], ["frame|" + name, origin, "refused"], self.world.story())
        self.assert_page_stayed(instance, href)

    def test_mail_and_phone_links_are_handed_off_once(self):
        cases = [
            ("mailto:someone@example.com?subject=Books", "mailto:someone@example.com?subject=Books"),
            ("tel:+15551234567", "tel:+15551234567"),
            # What the serialisation keeps of an opaque path reaches the handler percent-encoded, as one
            # argument.
            ('mailto:x" /switch "y', "mailto:x%22%20/switch%20%22y"),
        ]
        for url, handed_off in cases:
            with self.subTest(url=url):
                instance, href = self.fresh_page()
                self.run_js(SCRIPTED_CLICK % {"href": json.dumps(url)})
                self.assert_cancelled(url)
                self.assert_handed_off_once(handed_off)
                self.assert_page_stayed(instance, href)

    def test_file_and_unknown_scheme_links_go_nowhere(self):
        note = os.path.join(self.world.folder, "note.txt")
        with open(note, "w") as f:
            f.write("a local file\n")
        # The allowed hosts count over http and https only: under another scheme they go nowhere either.
        # The window decides on each of them; the engine itself drops a service page's file: links, so
        # for those a link clicked after it and refused shows that the click was taken and let go. Only
        # then does the lack of a hand-off mean anything.
        after_it = "kavri-e2e-unknown:after"
        for url, decided in (("file://" + note, after_it), ("kavri-e2e-unknown:thing", None),
                             (f"ftp://{OUTSIDE_HOST}/file", None), (f"ftp://{GATEWAY_HOST}/file", None),
                             (f"file://{SERVICE_HOST}/share", after_it),
                             (f"kavri-e2e-unknown://{SERVICE_HOST}/open", None)):
            with self.subTest(url=url):
                instance, href = self.fresh_page()
                self.run_js(SCRIPTED_CLICK % {"href": json.dumps(url)})
                if decided:
                    self.run_js(SCRIPTED_CLICK % {"href": json.dumps(decided)})
                self.assert_cancelled(decided or url)
                time.sleep(QUIET)
                self.assertEqual(self.new_handoffs(), [], self.world.story())
                allowed = [f for f in self.kavri.events_since(self.mark, "navigation") if f[1] == "allow"]
                self.assertEqual(allowed, [], self.world.story())
                self.assert_page_stayed(instance, href)

    def test_outside_iframe_loads_and_navigates(self):
        instance, href = self.fresh_page()
        _, message = self.run_js(f"""
            const message = new Promise(resolve => addEventListener("message", e => resolve(
                {{origin: e.origin, data: e.data}}), {{once: true}}));
            const frame = document.createElement("iframe");
            frame.src = "https://{OUTSIDE_HOST}/frame-start";
            document.body.append(frame);
            return await Promise.race([message, new Promise(resolve => setTimeout(() => resolve(null), {WAIT * 1000}))]);
            """)
        self.assertIsNotNone(message, f"the outside frame never loaded\n{self.world.story()}")
        self.assertEqual(message["origin"], f"https://{OUTSIDE_HOST}")
        self.assertEqual(message["data"]["href"], f"https://{OUTSIDE_HOST}/frame?step=2")
        self.assertEqual(self.new_handoffs(), [], self.world.story())
        cancelled = [f for f in self.kavri.events_since(self.mark, "navigation") if f[1] == "cancel"]
        self.assertEqual(cancelled, [], self.world.story())
        self.assert_page_stayed(instance, href)
        # Where the bridge reaches into frames, the origin it reports is the frame's own.
        if message["data"]["bridge"] != "undefined":
            refused = self.kavri.wait_event("command", lambda f: f[0] == "window|title", WAIT, self.mark)
            self.assertIsNotNone(refused, self.world.story())
            self.assertEqual(refused[1], ["window|title", f"https://{OUTSIDE_HOST}", "refused"])

    def test_redirects_out_of_the_allow_list_are_cancelled_and_handed_off(self):
        cases = [
            ("server redirect", "'/redirect?to=' + encodeURIComponent(%s)", f"https://{OUTSIDE_HOST}/landing"),
            ("script navigation", "%s", f"https://{OUTSIDE_HOST}/scripted"),
        ]
        for name, target, url in cases:
            with self.subTest(name):
                instance, href = self.fresh_page()
                self.navigate(target % json.dumps(url))
                self.assert_cancelled(url)
                self.assert_handed_off_once(url)
                self.assert_page_stayed(instance, href)

    def test_redirect_to_a_payment_page_loads_in_the_window(self):
        agent = self.world.service.agent
        self.fresh_page()
        pages = len(agent.instances)
        self.navigate("'/redirect?to=' + encodeURIComponent('https://%s/checkout')" % GATEWAY_HOST)
        self.assertIsNotNone(agent.wait_instance(pages + 1), self.world.story())
        _, href = self.run_js("return location.href")
        self.assertEqual(href, f"https://{GATEWAY_HOST}/checkout")
        self.assertEqual(self.new_handoffs(), [], self.world.story())

    def test_plain_http_to_the_service_loads_through_the_proxy(self):
        # What the refused-request checks rely on: plain http for a made-up host does reach its server.
        agent = self.world.service.agent
        self.fresh_page()
        pages = len(agent.instances)
        self.navigate(json.dumps(f"http://{SERVICE_HOST}/home"))
        self.assertIsNotNone(agent.wait_instance(pages + 1), self.world.story())
        _, href = self.run_js("return location.href")
        self.assertEqual(href, f"http://{SERVICE_HOST}/home")
        plain = [r for r in self.world.service.requests_to(SERVICE_HOST, "/home", self.started_at) if r.scheme == "http"]
        self.assertEqual(len(plain), 1, self.world.story())
        self.assertIn("forward", [entry[3] for entry in self.world.proxy.entries_for(SERVICE_HOST, self.started_at)])

    def test_new_windows_open_nothing(self):
        instance, href = self.fresh_page()
        # Without a user gesture the engine may block the request itself; with one, the shell must.
        self.run_js(f"window.open('https://{OUTSIDE_HOST}/popup')")
        self.run_js(f"""
            document.body.replaceChildren();
            const area = document.createElement("div");
            area.style.cssText = "position:fixed;inset:0;background:#efe";
            area.onclick = () => {{ window.popup = window.open("https://{OUTSIDE_HOST}/gesture-popup"); }};
            document.body.append(area);
            await new Promise(resolve => requestAnimationFrame(() => requestAnimationFrame(resolve)));
            """)
        self.kavri.click_window()
        self.assertIsNotNone(wait_until(lambda: self.run_js("return 'popup' in window")[1], WAIT, step=0.5),
                             "the click never reached the page")
        _, popup = self.run_js("return window.popup === null")
        self.assertTrue(popup, "window.open in a click returned a window")
        clicks = [
            ("target _blank", f"https://{OUTSIDE_HOST}/blank", "_blank", 1, ()),
            ("shift-click", f"https://{OUTSIDE_HOST}/shifted", "", 1, ("shift",)),
            ("ctrl-click", f"https://{OUTSIDE_HOST}/controlled", "", 1, ("ctrl",)),
            ("middle click", f"https://{OUTSIDE_HOST}/middle", "", 2, ()),
        ]
        for name, url, target, button, modifiers in clicks:
            since = self.kavri.mark()
            self.run_js(FULL_WINDOW_LINK % {"href": json.dumps(url), "target": json.dumps(target)})
            self.kavri.click_window(button, modifiers)
            if button == 1:
                # The link interceptor takes these over and asks for the hand-off, which is refused.
                seen = self.kavri.wait_event("command", lambda f: f[1:] == [SERVICE_ORIGIN, "refused"], WAIT, since)
            else:
                seen = self.kavri.wait_event("new-window", lambda f: f[0] == url, WAIT, since)
            what = "refused request from the link interceptor" if button == 1 else "swallowed new-window request"
            self.assertIsNotNone(seen, f"{name}: no {what}\n{self.world.story()}")
        time.sleep(QUIET)
        self.assertEqual(self.kavri.window_titles(), ["Kavri"], "a second window opened")
        self.assertEqual(self.new_handoffs(), [], self.world.story())
        opened = [r for r in self.world.service.requests_to(OUTSIDE_HOST) if r.time > self.started_at]
        self.assertEqual(opened, [], self.world.story())
        self.assert_page_stayed(instance, href)

    def test_command_requests_are_refused(self):
        keys = ["window|inner_size", "system-browser|open_url", "window|inner_size", "no-such-command"]
        instance, href = self.fresh_page()
        _, outcomes = self.run_js(f"""
            const outcomes = [];
            for (const key of {keys!r}) {{
              try {{
                await window.__KAVRI__.invoke(key, {{url: "https://{OUTSIDE_HOST}/"}});
                outcomes.push("resolved");
              }} catch (e) {{
                outcomes.push(String(e && e.message !== undefined ? e.message : e));
              }}
            }}
            return outcomes;
            """)
        self.assertEqual(outcomes, [f"Command {key} not allowed by ACL" for key in keys], self.world.story())
        commands = self.kavri.events_since(self.mark, "command")
        self.assertEqual(commands, [[key, SERVICE_ORIGIN, "refused"] for key in keys], self.world.story())
        self.assertEqual(self.new_handoffs(), [], self.world.story())
        self.assert_page_stayed(instance, href)

    def test_messages_past_the_readers_limits_get_no_answer(self):
        # Sent as the entry point sends them, but too large (over 1 MiB) and too deep (40 arrays): the
        # shell reads neither, so only the well-formed message after them is answered.
        instance, href = self.fresh_page()
        _, answers = self.run_js("""
            const answers = [];
            window.addEventListener("kavri:answer", (e) => answers.push(JSON.parse(e.detail)));
            const send = (detail) => window.dispatchEvent(new CustomEvent("kavri:invoke", { detail }));
            send(JSON.stringify({ id: 901, command: "window|large", payload: "a".repeat(1 << 20) }));
            send('{"id": 902, "command": "window|deep", "payload": ' + "[".repeat(40) + "]".repeat(40) + "}");
            send(JSON.stringify({ id: 903, command: "window|small", payload: null }));
            for (let i = 0; i < 200 && !answers.some(a => a.id === 903); i++) {
              await new Promise(resolve => setTimeout(resolve, 50));
            }
            return answers.map(a => [a.id, a.ok, a.error]);
            """)
        self.assertEqual(answers, [[903, False, "Command window|small not allowed by ACL"]], self.world.story())
        self.assertEqual(self.kavri.events_since(self.mark, "command"), [["window|small", SERVICE_ORIGIN, "refused"]])
        self.assert_page_stayed(instance, href)

    def test_zoom_and_inspector_keys_leave_the_page_as_it_was(self):
        instance, href = self.fresh_page()
        measure = "return [innerWidth, innerHeight, devicePixelRatio]"
        _, before = self.run_js(measure)
        # The page notes what reaches it, so that a page left as it was means the keys came and did
        # nothing, not that they were lost on the way. The window takes Ctrl+Shift+I and Ctrl with the
        # wheel before the page sees them: of the first the page still sees the key let go, and a plain
        # turn of the wheel after the others reaches it only once they have been dealt with.
        self.run_js("""
            window.seen = [];
            const modifier = e => ["Control", "Shift", "Alt", "Meta"].includes(e.key);
            addEventListener("keydown", e => { if (!modifier(e)) seen.push(e.key); }, true);
            addEventListener("keyup", e => { if (e.key.toLowerCase() === "i") seen.push("up:i"); }, true);
            addEventListener("wheel", e => { if (!e.ctrlKey) seen.push("wheel"); }, {capture: true, passive: true});
            """)
        subprocess.run(["xdotool", "windowfocus", "--sync", str(self.kavri.window())], check=True)
        for keys in ("ctrl+plus", "ctrl+equal", "ctrl+minus", "F12", "ctrl+shift+i"):
            subprocess.run(["xdotool", "key", keys], check=True)
        for _ in range(3):
            self.kavri.click_window(4, ("ctrl",))  # the wheel, turned away from the user
        self.kavri.click_window(4)
        arrived = lambda: self.run_js("return seen")[1]
        expected = ["+", "=", "-", "F12", "up:i", "wheel"]
        self.assertTrue(wait_until(lambda: arrived() == expected, WAIT, step=0.3),
                        f"the page saw {arrived()}, not {expected}\n{self.world.story()}")
        time.sleep(QUIET)
        self.assertEqual(self.run_js(measure), (instance, before), self.world.story())
        self.assertEqual(self.kavri.window_titles(), ["Kavri"], "the keys opened another window")

    def test_window_is_titled_sized_and_shows_the_page(self):
        window = self.kavri.window()
        title = subprocess.run(["xdotool", "getwindowname", str(window)], capture_output=True, text=True).stdout
        self.assertEqual(title.strip(), "Kavri")
        geometry = subprocess.run(["xdotool", "getwindowgeometry", "--shell", str(window)], capture_output=True,
                                  text=True).stdout
        size = dict(line.split("=") for line in geometry.split())
        self.assertEqual((size["WIDTH"], size["HEIGHT"]), ("1280", "820"))
        self.run_js("""
            document.body.innerHTML = '<h1 style="font:bold 64px sans-serif;color:#0e6b52">The books</h1>';
            await new Promise(resolve => requestAnimationFrame(() => requestAnimationFrame(resolve)));
            """)
        shown = wait_until(lambda: window_brand_pixels(self.kavri) > 1000, WAIT, step=0.5)
        self.assertTrue(shown, "the window does not show the page's heading")
        self.kavri.screenshot(os.path.join(artefact_folder(), "home.png"))


# The frame's own blob, a page in the launcher's brand colour that could pass for the service; one click
# in the frame sends the top there.
BLOB_ATTACK_SCRIPT = """
const html = '<!doctype html><title>Sign in</title><body style="margin:0;background:#0e6b52"><h1>Sign in</h1>';
const url = URL.createObjectURL(new Blob([html], {type: "text/html"}));
document.body.style.cssText = "margin:0;height:100vh;background:#fee";
document.addEventListener("click", () => { top.location.href = url; });
parent.postMessage(url, "*");
"""

BRIDGE_FRAME_SCRIPT = """
window.__KAVRI__.invoke("frame|" + window.name, {}).catch(() => {});
"""

SRCDOC_HOST_SCRIPT = """
const frame = document.createElement("iframe");
frame.srcdoc = "<script>__KAVRI__.invoke('frame|srcdoc', {}).catch(() => {})</" + "script>";
document.body.append(frame);
"""

SUBMIT_FORM = """
const form = document.createElement("form");
form.method = "post";
form.action = %(action)s;
const field = document.createElement("input");
field.name = "secret";
field.value = "the books";
form.append(field);
document.body.append(form);
after(() => form.submit());
"""


class LocalServer:
    """Any program on the loopback address: counts the connections it gets and answers each with a page
    in the launcher's brand colour."""

    def __init__(self):
        self.connections = 0
        server = self

        class Handler(socketserver.BaseRequestHandler):
            def handle(self):
                server.connections += 1
                body = b'<!doctype html><body style="background:#0e6b52">a local server'
                self.request.sendall(b"HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: %d\r\n\r\n%s"
                                     % (len(body), body))

        self._server = socketserver.ThreadingTCPServer(("127.0.0.1", 0), Handler)
        self._server.daemon_threads = True
        self.port = self._server.server_address[1]
        threading.Thread(target=self._server.serve_forever, daemon=True).start()

    def stop(self):
        self._server.shutdown()
        self._server.server_close()


FRAME_SCRIPT = """
const bridge = typeof window.__KAVRI__;
if (bridge !== "undefined") window.__KAVRI__.invoke("window|title", {}).catch(() => {});
parent.postMessage({href: location.href, bridge}, "*");
"""


class RestartTest(unittest.TestCase):
    def test_cookie_survives_a_restart(self):
        # Two starts at once on one profile are the faults suite's: the second hands over to the first.
        world = World("restart")
        self.addCleanup(world.stop)
        service = world.service
        value = str(time.time_ns())
        service.route(SERVICE_HOST, "/cookie", Response(b"set", content_type="text/plain", headers=[
            ("Set-Cookie", f"kavri_e2e={value}; Max-Age=86400; Path=/; Secure; HttpOnly; SameSite=Lax")]))

        first = world.start_kavri()
        self.assertTrue(service.agent.wait_instance(1), world.story())
        service.agent.run("await fetch('/cookie')")
        self.assertEqual(first.close(), 0, f"closing the window did not end the program with 0\n{world.story()}")

        homes = len(service.requests_to(SERVICE_HOST, "/home"))
        probes = len(service.requests_to(SERVICE_HOST, "/icon.png"))
        second = world.start_kavri()
        self.assertTrue(service.agent.wait_instance(2), world.story())
        for home in service.requests_to(SERVICE_HOST, "/home")[homes:]:
            self.assertIn(f"kavri_e2e={value}", home.headers.get("cookie", ""), world.story())
        # The probe is a cross-origin no-cors request: it carries none of the service's cookies.
        for probe in service.requests_to(SERVICE_HOST, "/icon.png")[probes:]:
            self.assertNotIn("cookie", probe.headers, repr(probe))
        self.assertEqual(second.window_titles(), ["Kavri"])
        self.assertEqual(second.close(), 0, world.story())

if __name__ == "__main__":
    unittest.main()
