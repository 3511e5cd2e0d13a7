"""The launcher page in the real window: it leaves for the service's home page as soon as the service
answers, and while the service is down it shows the offline view and gets there by itself once the
service is back."""

import os
import time
import unittest

from harness import SERVICE_HOST, SERVICE_ORIGIN, World, artefact_folder, wait_until, window_brand_pixels

HOME = SERVICE_ORIGIN + "/home"
LAUNCHER = "kavri://localhost/"
RETRY_PERIOD = 8  # seconds between a failed probe and the launcher's next attempt
MARGIN = 4  # seconds: the timer runs in a busy web process
# The mark and the spinner's arc show about 2700 pixels of the brand colour; the offline view's button
# adds about 4300 more.
OFFLINE_BRAND_PIXELS = 4500


class LauncherTest(unittest.TestCase):
    def start(self, name, start_service, proxy_answers_failures=False):
        world = World(name, start_service, proxy_answers_failures)
        self.addCleanup(world.stop)
        return world, world.start_kavri()

    def test_goes_to_the_home_page_when_the_service_answers(self):
        world, kavri = self.start("launcher-up", True)
        home = kavri.wait_event("load-finished", lambda f: f[0] == HOME, world.TIMEOUT)
        self.assertIsNotNone(home, world.story())
        decision = kavri.wait_event("navigation", lambda f: f[0] == HOME, 0)
        self.assertEqual(decision[1], [HOME, "allow"], world.story())
        probes = world.service.requests_to(SERVICE_HOST, "/icon.png")
        self.assertEqual(len(probes), 1, world.story())
        self.assertTrue(probes[0].query["ping"][0].isdigit(), repr(probes[0]))

        # The launcher replaced itself: the home page is the first entry of the window's history, and
        # going back from a later entry stops there, in the same document.
        instance = world.service.agent.wait_instance(1)
        mark = kavri.mark()
        back = world.service.agent.run("""
            const first = history.length;
            history.pushState(null, "", "#later");
            await new Promise((resolve) => {
              addEventListener("popstate", resolve, {once: true});
              history.back();
            });
            return [first, location.href, history.length];""")
        self.assertEqual(back, (instance, [1, HOME, 2]), world.story())
        self.assertEqual(kavri.events_since(mark, "load-finished"), [], world.story())

    def test_offline_view_then_home_by_itself_once_the_service_starts(self):
        self.offline_then_home(*self.start("launcher-down", False))

    # The proxy refuses the tunnel with "502 Bad Gateway". The HTTP library under the engine gives that
    # status to the request itself, without TLS, and the engine takes it for the service's answer: the
    # probe succeeds and the window leaves for a home page that the proxy never served. Nothing the
    # shell is told about a page's subresource lets it fail the probe, so this stays open for now.
    @unittest.expectedFailure
    def test_offline_view_behind_a_proxy_that_answers_the_failed_tunnel(self):
        world, kavri = self.start("launcher-proxy-502", False, proxy_answers_failures=True)
        self.offline_then_home(world, kavri)

    def offline_then_home(self, world, kavri):
        loaded = kavri.wait_event("load-finished", lambda f: f[0] == LAUNCHER, world.TIMEOUT)
        self.assertIsNotNone(loaded, world.story())
        self.assertTrue(wait_until(lambda: world.proxy.connects_to(SERVICE_HOST), world.TIMEOUT),
                        f"the launcher never probed the service\n{world.story()}")
        # Leaving for the home page instead ends the wait at once: a probe taken for an answer fails here
        # in seconds, not at the time-out.
        left = lambda: kavri.wait_event("navigation", lambda f: f[0] == HOME, 0)
        wait_until(lambda: left() or window_brand_pixels(kavri) >= OFFLINE_BRAND_PIXELS, world.TIMEOUT, step=0.5)
        self.assertIsNone(left(), f"the window left for the home page of a service that is down\n{world.story()}")
        self.assertGreaterEqual(window_brand_pixels(kavri), OFFLINE_BRAND_PIXELS,
                                f"the window never showed the offline view\n{world.story()}")
        kavri.screenshot(os.path.join(artefact_folder(), "offline.png"))

        # Two failed attempts show the launcher's rhythm; the service starts right after the second.
        self.assertTrue(wait_until(lambda: len(attempts(world)) >= 2, RETRY_PERIOD + world.TIMEOUT),
                        f"the launcher did not try again\n{world.story()}")
        first, second = attempts(world)[:2]
        print(f"\nfailed attempts {second - first:.1f} s apart")
        self.assertIsNone(kavri.wait_event("navigation", lambda f: f[0] == HOME, 0), world.story())
        world.service.start()
        started = time.monotonic()

        probed = wait_until(lambda: world.service.requests_to(SERVICE_HOST, "/icon.png"),
                            RETRY_PERIOD + MARGIN)
        self.assertTrue(probed, f"no new attempt within {RETRY_PERIOD + MARGIN} s of the service's start\n"
                                f"{world.story()}")
        print(f"the service's start to the launcher's probe: {probed[0].time - started:.1f} s")
        home = kavri.wait_event("load-finished", lambda f: f[0] == HOME, world.TIMEOUT)
        self.assertIsNotNone(home, world.story())


def attempts(world):
    """The times of the launcher's attempts: the first refused tunnel of each burst, since one probe
    may open more than one connection."""
    times = []
    for when, _, _, outcome in world.proxy.connects_to(SERVICE_HOST):
        if outcome == "down" and (not times or when - times[-1] > 2):
            times.append(when)
    return times


if __name__ == "__main__":
    unittest.main()
