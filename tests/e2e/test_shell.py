"""Kavri's window end to end: the real program, the real web engine, a real X display, hand-offs seen by
the test desktop's default handler, and the service and outside sites served by a local TLS server.

One program start serves the whole class: each test acts in the service's home page through the page
agent and checks what the program printed, what the handler received and that the page stayed.
"""

import json
import os
import subprocess
import time
import unittest

from harness import (GATEWAY_HOST, OUTSIDE_HOST, SERVICE_HOST, SERVICE_ORIGIN, USER_AGENT_TOKEN,
                     AgentError, Response, World, agent_page, artefact_folder, page, wait_until,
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

SCRIPTED_CLICK = """
const a = document.createElement("a");
a.href = %(href)s;
document.body.append(a);
a.click();
a.remove();
"""


class ShellTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.world = World("shell")
        service = cls.world.service
        service.route(OUTSIDE_HOST, "/frame-start", page("frame", script="location.replace('/frame?step=2')"))
        service.route(OUTSIDE_HOST, "/frame", page("frame", "an outside frame", FRAME_SCRIPT))
        service.route(GATEWAY_HOST, "/checkout", agent_page())
        cls.kavri = cls.world.start_kavri()
        cls.home = service.agent.wait_instance(1)

    @classmethod
    def tearDownClass(cls):
        cls.world.stop()

    def setUp(self):
        if not self.home:
            self.fail("the window never reached the service's home page\n" + self.world.story())
        self.begin()

    # helpers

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

    def test_outside_link_is_cancelled_and_handed_off_once(self):
        url = f"https://{OUTSIDE_HOST}/docs?q=1#part"
        instance, href = self.fresh_page()
        self.run_js(FULL_WINDOW_LINK % {"href": json.dumps(url), "target": json.dumps("")})
        self.kavri.click_window()
        self.assert_cancelled(url)
        self.assert_handed_off_once(url)
        self.assert_page_stayed(instance, href)
        self.assertEqual(self.world.service.requests_to(OUTSIDE_HOST, "/docs"), [],
                         f"the refused request reached the outside server\n{self.world.story()}")

    def test_mail_and_phone_links_are_handed_off_once(self):
        for url in ("mailto:someone@example.com?subject=Books", "tel:+15551234567"):
            with self.subTest(url=url):
                instance, href = self.fresh_page()
                self.run_js(SCRIPTED_CLICK % {"href": json.dumps(url)})
                self.assert_cancelled(url)
                self.assert_handed_off_once(url)
                self.assert_page_stayed(instance, href)

    def test_file_and_unknown_scheme_links_go_nowhere(self):
        note = os.path.join(self.world.folder, "note.txt")
        with open(note, "w") as f:
            f.write("a local file\n")
        for url in ("file://" + note, "kavri-e2e-unknown:thing", f"ftp://{OUTSIDE_HOST}/file"):
            with self.subTest(url=url):
                instance, href = self.fresh_page()
                self.run_js(SCRIPTED_CLICK % {"href": json.dumps(url)})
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

    def test_zoom_and_inspector_keys_leave_the_page_as_it_was(self):
        instance, href = self.fresh_page()
        measure = "return [innerWidth, innerHeight, devicePixelRatio]"
        _, before = self.run_js(measure)
        subprocess.run(["xdotool", "windowfocus", "--sync", str(self.kavri.window())], check=True)
        for keys in ("ctrl+plus", "ctrl+equal", "ctrl+minus", "F12", "ctrl+shift+i"):
            subprocess.run(["xdotool", "key", keys], check=True)
        for _ in range(3):
            self.kavri.click_window(4, ("ctrl",))  # the wheel, turned away from the user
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


FRAME_SCRIPT = """
const bridge = typeof window.__KAVRI__;
if (bridge !== "undefined") window.__KAVRI__.invoke("window|title", {}).catch(() => {});
parent.postMessage({href: location.href, bridge}, "*");
"""


class RestartTest(unittest.TestCase):
    def test_cookie_survives_a_restart_and_two_starts_share_the_profile(self):
        world = World("restart")
        self.addCleanup(world.stop)
        service = world.service
        value = str(time.time_ns())
        service.route(SERVICE_HOST, "/cookie", Response(b"set", content_type="text/plain", headers=[
            ("Set-Cookie", f"kavri_e2e={value}; Max-Age=86400; Path=/; Secure; HttpOnly; SameSite=Lax")]))

        first = world.start_kavri()
        self.assertTrue(service.agent.wait_instance(1), world.story())
        service.agent.run("await fetch('/cookie')")
        time.sleep(1)  # the network process writes its cookie store on its own schedule
        self.assertEqual(first.close(), 0, f"closing the window did not end the program with 0\n{world.story()}")

        # Two starts at once: two windows on the same profile, and no single-instance lock.
        homes = len(service.requests_to(SERVICE_HOST, "/home"))
        probes = len(service.requests_to(SERVICE_HOST, "/icon.png"))
        second, third = world.start_kavri(), world.start_kavri()
        self.assertTrue(service.agent.wait_instance(3), world.story())
        for home in service.requests_to(SERVICE_HOST, "/home")[homes:]:
            self.assertIn(f"kavri_e2e={value}", home.headers.get("cookie", ""), world.story())
        # The probe is a cross-origin no-cors request: it carries none of the service's cookies.
        for probe in service.requests_to(SERVICE_HOST, "/icon.png")[probes:]:
            self.assertNotIn("cookie", probe.headers, repr(probe))

        self.assertEqual(second.close(), 0, world.story())
        time.sleep(QUIET)
        self.assertIsNone(third.process.poll(), f"closing one window ended the other\n{world.story()}")
        self.assertEqual(third.window_titles(), ["Kavri"])
        self.assertEqual(third.close(), 0, world.story())


if __name__ == "__main__":
    unittest.main()
