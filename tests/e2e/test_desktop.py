"""Kavri's window on the desktops people use: the page's size whoever draws the title bar and at every
scale, a Wayland session with no X display, the languages pages are told, spelling in editable fields,
and what assistive technology finds. Each case starts its own program with the desktop's settings it
needs; X cases use the suite's virtual display, Wayland cases a headless compositor of their own."""

import json
import os
import re
import subprocess
import time
import unittest

from harness import (OUTSIDE_HOST, SERVICE_HOST, SERVICE_ORIGIN, AgentError, Kavri, NotificationServer, Response,
                     World, artefact_folder, page, start_window_manager, wait_until)
from wayland import Weston
import accessibility

WAIT = 30
LOCALE_VARIABLES = ("LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG")


def start(world, env=None, wayland=None):
    """A run of kavri-e2e in the world, with env over the test desktop's environment (None removes a
    variable), on the X display or on a Wayland compositor."""
    full = world.desktop.env(world.proxy.port)
    for key, value in (env or {}).items():
        if value is None:
            full.pop(key, None)
        else:
            full[key] = value
    if wayland is not None:
        full = wayland.env(full)
    stderr = os.path.join(world.folder, f"kavri-{len(world.runs) + 1}.stderr")
    kavri = Kavri(world.program, full, world.cert, stderr)
    world.runs.append(kavri)
    return kavri


class DesktopCase(unittest.TestCase):
    def world(self, name):
        world = World(name)
        self.addCleanup(world.stop)
        return world

    def home(self, world):
        """Waits for the service's home page in the newest run; returns its agent instance."""
        instance = world.service.agent.wait_instance(len(world.service.agent.instances) + 1, WAIT * 2)
        self.assertIsNotNone(instance, f"the window never reached the home page\n{world.story()}")
        return instance

    def run_js(self, world, code):
        try:
            return world.service.agent.run(code)[1]
        except (TimeoutError, AgentError) as e:
            self.fail(f"{e}\n{world.story()}")


# What a frame of another site is told, as its own document's scripts see it.
LANGUAGES_FRAME_SCRIPT = "parent.postMessage([navigator.languages, navigator.language], '*')"


class LanguagesTest(DesktopCase):
    # What pages see of the locale: navigator.languages, in the page and in a frame of another site, the
    # Accept-Language of the home page's request, and Intl's default locale, which a locale name such as
    # "C" would break.
    def test_pages_get_language_tags_from_the_locale(self):
        cases = [
            ({"LANG": "C.UTF-8"}, ["en-US"]),
            ({"LC_ALL": "POSIX"}, ["en-US"]),
            ({"LANG": "de_AT.UTF-8"}, ["de-AT", "de"]),
            ({"LANGUAGE": "fr:de", "LANG": "C.UTF-8"}, ["fr", "de"]),
        ]
        for settings, expected in cases:
            with self.subTest(settings=settings):
                world = self.world("languages")
                world.service.route(OUTSIDE_HOST, "/languages-frame", page("frame", script=LANGUAGES_FRAME_SCRIPT))
                kavri = start(world, {key: settings.get(key) for key in LOCALE_VARIABLES})
                self.home(world)
                seen = self.run_js(world, f"""
                    const frame = document.createElement("iframe");
                    const framed = new Promise(resolve => addEventListener("message", e => {{
                        if (e.source === frame.contentWindow) resolve(e.data);
                    }}));
                    frame.src = "https://{OUTSIDE_HOST}/languages-frame";
                    document.body.append(frame);
                    return [navigator.languages, navigator.language,
                            navigator.languages === navigator.languages && Object.isFrozen(navigator.languages),
                            await Promise.race([framed, new Promise(resolve => setTimeout(resolve, {WAIT * 1000}))]),
                            new Intl.DateTimeFormat().resolvedOptions().locale,
                            new Intl.DateTimeFormat(undefined, {{month: "long"}}).format(new Date(2026, 0, 15))];
                    """)
                languages, language, one_list, in_frame, locale, month = seen
                home = world.service.requests_to(SERVICE_HOST, "/home")[-1]
                header = [part.split(";")[0].strip() for part in home.headers["accept-language"].split(",")]
                self.assertEqual(header, expected, home.headers["accept-language"])
                # Scripts are told the header's list, in its order, in every frame.
                self.assertEqual((languages, language, locale), (expected, expected[0], expected[0]),
                                 world.story())
                self.assertTrue(one_list, "navigator.languages is not one frozen list")
                self.assertEqual(in_frame, [expected, expected[0]], world.story())
                self.assertTrue(month, "Intl formatted nothing")
                self.assertEqual(kavri.close(), 0, world.story())


def inner_size(test, world):
    return test.run_js(world, "return [innerWidth, innerHeight, devicePixelRatio]")


class SizeTest(DesktopCase):
    """The web view's own area is 1280 x 820 logical, at least 960 x 640, whoever draws the title bar.
    (GTK on X draws its own title bar only under a compositing manager; Wayland has the client case.)"""

    def check_x(self, name, env):
        world = self.world(name)
        manager = start_window_manager(world.folder)
        self.addCleanup(manager.wait)
        self.addCleanup(manager.kill)
        kavri = start(world, env)
        self.home(world)
        scale = int(env.get("GDK_SCALE", "1"))
        self.assertEqual(inner_size(self, world), [1280, 820, scale], world.story())
        # Dragging the frame smaller stops at the minimum.
        window = kavri.window()
        subprocess.run(["xdotool", "windowsize", str(window), "200", "200"], check=True)
        shrunk = wait_until(lambda: inner_size(self, world) == [960, 640, scale], WAIT, step=0.5)
        self.assertTrue(shrunk, f"after shrinking: {inner_size(self, world)}\n{world.story()}")
        subprocess.run(["import", "-window", str(window), os.path.join(artefact_folder(), name + ".png")],
                       capture_output=True)
        self.assertEqual(kavri.close(), 0, world.story())

    def test_x_with_a_window_manager_that_decorates(self):
        for scale in ("1", "2"):
            with self.subTest(scale=scale):
                self.check_x("size-x-server-side-" + scale, {"GDK_SCALE": scale})

    def test_wayland_with_the_title_bar_drawn_by_the_window(self):
        for scale in (1, 2):
            with self.subTest(scale=scale):
                name = f"size-wayland-{scale}"
                world = self.world(name)
                # Windowed, so that a drag can reach the window: nothing else resizes a Wayland window
                # from outside.
                weston = Weston(world.folder, scale, windowed=True)
                self.addCleanup(weston.stop)
                start(world, wayland=weston)
                self.home(world)
                self.assertEqual(inner_size(self, world), [1280, 820, scale], world.story())
                # The page's area on the screen, in physical pixels: the title bar is outside it.
                self.run_js(world, PAINT_PAGE)
                area = []

                def painted_in_full():
                    area[:] = painted_area()
                    return area[:2] == [1280 * scale, 820 * scale]
                self.assertTrue(wait_until(painted_in_full, WAIT, step=0.5),
                                f"the page on the screen: {area}\n{world.story()}")
                width, height, x, y = area
                # Dragging the top left corner towards the bottom right stops at the minimum.
                weston.resize_drag((x + 20, y + 20), (x + width * 9 // 10, y + height * 9 // 10))
                shrunk = wait_until(lambda: inner_size(self, world) == [960, 640, scale], WAIT, step=0.5)
                self.assertTrue(shrunk, f"after shrinking: {inner_size(self, world)}\n{world.story()}")
                subprocess.run(["import", "-window", "root", os.path.join(artefact_folder(), name + ".png")],
                               capture_output=True)


# The page in one colour that nothing else on the screen has; the engine has drawn it when the script
# returns, and the compositor shows it soon after.
PAINT_PAGE = """
document.body.innerHTML = '<div style="position:fixed;inset:0;background:#f0f"></div>';
await new Promise(resolve => requestAnimationFrame(() => requestAnimationFrame(resolve)));
"""


def painted_area():
    """[width, height, x, y] of what is PAINT_PAGE's colour on the X screen."""
    screen = subprocess.run(["import", "-window", "root", "ppm:-"], capture_output=True, check=True).stdout
    box = subprocess.run(["convert", "ppm:-", "-fill", "black", "+opaque", "#ff00ff", "-format", "%@", "info:"],
                         input=screen, capture_output=True, check=True).stdout.decode()
    return [int(n) for n in re.match(r"(\d+)x(\d+)\+(\d+)\+(\d+)", box).groups()]


def red_pixels(ppm):
    """How many pixels of a binary PPM image are the strong red of a spelling underline."""
    parts = ppm.split(maxsplit=4)
    pixels = parts[4]
    return sum(1 for i in range(0, len(pixels) - 2, 3)
               if pixels[i] > 180 and pixels[i + 1] < 90 and pixels[i + 2] < 90)


FIELD = """
document.body.innerHTML = '<textarea spellcheck="true" style="position:fixed;left:0;top:0;width:100%;' +
    'height:40%;margin:0;border:0;padding:8px;font:40px sans-serif;color:#000;background:#fff"></textarea>';
document.querySelector("textarea").focus();
"""


class SpellingTest(DesktopCase):
    def test_a_misspelt_word_is_underlined_and_corrected_from_the_context_menu(self):
        world = self.world("spelling")
        kavri = start(world, {key: None for key in LOCALE_VARIABLES} | {"LANG": "de_AT.UTF-8"})
        self.home(world)
        self.run_js(world, FIELD)
        window = str(kavri.window())
        subprocess.run(["xdotool", "windowfocus", "--sync", window], check=True)
        subprocess.run(["xdotool", "type", "--delay", "40", "Rechnnung bezahlt "], check=True)
        value = 'return document.querySelector("textarea").value'
        typed = wait_until(lambda: self.run_js(world, value) == "Rechnnung bezahlt ", WAIT, step=0.3)
        self.assertTrue(typed, self.run_js(world, value))

        def underline():
            return red_pixels(subprocess.run(["import", "-window", window, "-depth", "8", "ppm:-"],
                                             capture_output=True, check=True).stdout)
        self.assertTrue(wait_until(lambda: underline() > 40, WAIT, step=0.5),
                        f"no underline under the misspelt word\n{world.story()}")
        kavri.screenshot(os.path.join(artefact_folder(), "spelling.png"))

        mark = kavri.mark()
        subprocess.run(["xdotool", "mousemove", "--window", window, "60", "30", "click", "3"], check=True)
        menu = kavri.wait_event("context-menu", timeout=WAIT, since=mark)
        self.assertIsNotNone(menu, world.story())
        self.assertIn("spelling-guess", menu[1][0].split(","), menu)
        kavri.screenshot(os.path.join(artefact_folder(), "spelling-menu.png"))
        # The first suggestion replaces the word with one the dictionary knows: its underline goes.
        subprocess.run(["xdotool", "key", "Down", "Return"], check=True)
        replaced = wait_until(lambda: not self.run_js(world, value).startswith("Rechnnung "), WAIT, step=0.5)
        self.assertTrue(replaced, self.run_js(world, value))
        self.assertTrue(self.run_js(world, value).endswith(" bezahlt "), self.run_js(world, value))
        self.assertTrue(wait_until(lambda: underline() == 0, WAIT, step=0.5),
                        f"still underlined after the suggestion: {self.run_js(world, value)!r}")
        # Every connection of the run went to the service's hosts: none to a spelling server.
        self.assertEqual([entry for entry in world.proxy.log if entry[3] == "refused"], [], world.story())


class AccessibilityTest(DesktopCase):
    """The window's own widgets as a screen reader finds them on the accessibility bus: each with the
    role and name it is announced by, and working when activated from there."""

    def setUp(self):
        self.world = self.world("accessibility")
        self.kavri = start(self.world)
        self.home(self.world)
        self.app = accessibility.application(self.kavri.process.pid)
        self.assertIsNotNone(self.app, "the program is not on the accessibility bus")

    def find(self, role, name):
        node = accessibility.find(self.app, role, name)
        self.assertIsNotNone(node, f"no {role} named {name!r} in " +
                             repr([accessibility.describe(n) for n in accessibility.nodes(self.app)]))
        return node

    def ask_for_notifications(self):
        """A click in the page asks for notifications, as the engine wants a user's gesture for that."""
        self.run_js(self.world, """
            document.body.innerHTML = '<button style="position:fixed;inset:0">Notify me</button>';
            document.body.firstChild.onclick = () => { window.asked = Notification.requestPermission(); };
            await new Promise(resolve => requestAnimationFrame(() => requestAnimationFrame(resolve)));
            """)
        mark = self.kavri.mark()
        self.kavri.click_window()
        asked = self.kavri.wait_event("site-prompt", lambda f: f[2] == "asked", WAIT, mark)
        self.assertIsNotNone(asked, self.world.story())

    def test_the_application_is_named_kavri(self):
        self.assertEqual(accessibility.describe(self.app), ("application", "Kavri"))

    def test_the_view_of_a_crashed_page_is_an_alert_with_its_button(self):
        mark = self.kavri.mark()
        self.assertTrue(self.kavri.crash_web_processes(WAIT), self.world.story())
        self.assertIsNotNone(self.kavri.wait_event("fault", lambda f: f[0] == "crashed", WAIT, mark),
                             self.world.story())
        self.find("alert", "This page stopped working")
        pages = len(self.world.service.agent.instances)
        accessibility.press(self.find("push button", "Reload"))
        self.assertIsNotNone(self.world.service.agent.wait_instance(pages + 1, WAIT), self.world.story())

    def test_notifications_come_from_kavri(self):
        notifications = NotificationServer()
        self.addCleanup(notifications.stop)
        self.ask_for_notifications()
        accessibility.press(self.find("push button", "Allow"))
        self.assertEqual(self.run_js(self.world, "return await window.asked"), "granted")
        self.run_js(self.world, "new Notification('Invoice paid')")
        self.assertTrue(wait_until(lambda: notifications.shown, WAIT), "no notification shown")
        self.assertEqual(notifications.shown[0][:2], ("Kavri", "Invoice paid"))

    def test_find_bar_download_notice_and_permission_prompt(self):
        window = str(self.kavri.window())
        self.find("frame", "Kavri")
        subprocess.run(["xdotool", "windowfocus", "--sync", window], check=True)
        subprocess.run(["xdotool", "key", "ctrl+f"], check=True)
        self.find("entry", "Find in page")
        self.find("push button", "Previous match")
        self.find("push button", "Next match")
        mark = self.kavri.mark()
        accessibility.press(self.find("push button", "Close find bar"))
        self.assertIsNotNone(self.kavri.wait_event("find", lambda f: f == ["", "0"], WAIT, mark),
                             "the find bar's close button did not close it")

        self.world.service.route(SERVICE_HOST, "/statement.csv", Response(
            "date,amount\n2026-01-15,100\n", content_type="text/csv",
            headers=[("Content-Disposition", "attachment; filename=statement.csv")]))
        self.run_js(self.world, """
            const a = document.createElement("a");
            a.href = "/statement.csv";
            a.download = "statement.csv";
            document.body.append(a);
            after(() => a.click());
            """)
        notice = self.find("status bar", "Download")
        for name in ("Open", "Show in Folder", "Close download notice"):
            self.find("push button", name)
        accessibility.press(self.find("push button", "Close download notice"))
        self.assertTrue(wait_until(lambda: accessibility.find(self.app, "status bar", "Download", 0) is None, WAIT),
                        "the notice's close button did not close it")
        del notice

        self.ask_for_notifications()
        prompt = self.find("dialog", "Kavri")
        self.assertEqual(prompt.get_description(), f"{SERVICE_ORIGIN} wants to show notifications.")
        self.find("push button", "Allow")
        accessibility.press(self.find("push button", "Block"))
        self.assertEqual(self.run_js(self.world, "return await window.asked"), "denied")


class WaylandTest(DesktopCase):
    def test_a_session_with_no_x_display(self):
        world = self.world("wayland")
        weston = Weston(world.folder)
        self.addCleanup(weston.stop)
        kavri = start(world, wayland=weston)
        self.assertIsNotNone(kavri.wait_event("load-finished", lambda f: f[0] == "kavri://localhost/", WAIT),
                             world.story())
        instance = self.home(world)

        url = f"https://{OUTSIDE_HOST}/docs"
        self.run_js(world, f"""
            const a = document.createElement("a");
            a.href = {json.dumps(url)};
            document.body.append(a);
            after(() => a.click());
            """)
        self.assertTrue(wait_until(lambda: url in world.desktop.handoffs(), WAIT),
                        f"{url} was not handed off\n{world.story()}")
        self.assertEqual(world.service.agent.run("return location.href"), (instance, SERVICE_ORIGIN + "/home"))

        # Closed as a user would, by the close button of the title bar that the window draws itself
        # (here pressed through the accessibility bus: nothing else reaches a Wayland window from outside).
        app = accessibility.application(kavri.process.pid)
        self.assertIsNotNone(app, "the program is not on the accessibility bus")
        close = accessibility.find(app, "push button", "Close")
        self.assertIsNotNone(close, [accessibility.describe(n) for n in accessibility.nodes(app)])
        accessibility.press(close)
        self.assertEqual(kavri.process.wait(WAIT), 0, world.story())


if __name__ == "__main__":
    unittest.main()
