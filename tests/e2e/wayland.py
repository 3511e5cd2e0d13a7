"""A Wayland compositor for the end-to-end tests, and what runs kavri-e2e on it with no X display at all.
Weston leaves the title bar to the client, as GNOME does."""

import os
import shutil
import subprocess
import tempfile

from harness import wait_until

# The windowed compositor's output, logical pixels: room for the window's opening size, its title bar
# and the compositor's panel; at scale 2 it still fits the desktop suite's X screen.
WINDOWED_OUTPUT = (1500, 950)


class Weston:
    """One compositor with one output of the given scale, on a socket and runtime folder of its own:
    headless, or windowed in the test's X display, where X input reaches the compositor as a user's
    pointer and keyboard would. Its clients see no X display either way."""

    def __init__(self, folder, scale=1, windowed=False):
        # The engine puts its sockets here, whose paths may have 108 bytes at most: a short folder of its
        # own outside the build tree, wherever the checkout is.
        self.runtime = tempfile.mkdtemp(prefix="kavri-runtime-")
        os.chmod(self.runtime, 0o700)
        self.socket = "wayland-kavri"
        hidden = ("WAYLAND_DISPLAY",) if windowed else ("DISPLAY", "WAYLAND_DISPLAY")
        env = {key: value for key, value in os.environ.items() if key not in hidden}
        env["XDG_RUNTIME_DIR"] = self.runtime
        if windowed:
            backend = ["--backend=x11-backend.so", "--use-pixman", f"--width={WINDOWED_OUTPUT[0]}",
                       f"--height={WINDOWED_OUTPUT[1]}"]
        else:
            backend = ["--backend=headless-backend.so", "--width=3840", "--height=2160"]
        self._log = open(os.path.join(folder, f"weston-scale-{scale}.log"), "wb")
        self.process = subprocess.Popen(
            ["weston", *backend, "--socket=" + self.socket, f"--scale={scale}", "--idle-time=0", "--no-config"],
            env=env, stdout=self._log, stderr=subprocess.STDOUT)
        # It is up once its socket is there.
        if not wait_until(lambda: os.path.exists(os.path.join(self.runtime, self.socket)) or
                          self.process.poll() is not None, 30, step=0.1) or self.process.poll() is not None:
            self.stop()
            raise RuntimeError("weston did not start; see " + self._log.name)

    def resize_drag(self, start, end):
        """Drags with the windowed compositor's resize binding (Super and the right button) from start to
        end, points of the X screen: the window under start resizes by its edges nearest to it. The pointer comes
        in from outside the compositor's window, since weston places the pointer where it enters and
        misplaces one that was already inside when it started."""
        width, height = map(int, subprocess.run(["xdotool", "getdisplaygeometry"], capture_output=True,
                                                text=True, check=True).stdout.split())
        subprocess.run(["xdotool", "mousemove", str(width - 1), str(height - 1),
                        "mousemove", *map(str, start), "keydown", "super", "mousedown", "3",
                        "mousemove", *map(str, end), "mouseup", "3", "keyup", "super"], check=True)

    def env(self, env):
        """env for a client of this compositor, with no way to an X server."""
        env = {key: value for key, value in env.items() if key != "DISPLAY"}
        env.update(WAYLAND_DISPLAY=self.socket, XDG_RUNTIME_DIR=self.runtime, GDK_BACKEND="wayland")
        return env

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self._log.close()
        shutil.rmtree(self.runtime, ignore_errors=True)
