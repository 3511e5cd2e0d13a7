"""A headless Wayland compositor for the end-to-end tests, and what runs kavri-e2e on it with no X
display at all. Weston's headless backend leaves the title bar to the client, as GNOME does."""

import os
import subprocess
import tempfile

from harness import wait_until


class Weston:
    """One compositor with one output of the given scale, on a socket and runtime folder of its own."""

    def __init__(self, folder, scale=1):
        self.runtime = tempfile.mkdtemp(prefix="runtime-", dir=folder)
        os.chmod(self.runtime, 0o700)
        self.socket = "wayland-kavri"
        env = {key: value for key, value in os.environ.items() if key not in ("DISPLAY", "WAYLAND_DISPLAY")}
        env["XDG_RUNTIME_DIR"] = self.runtime
        self._log = open(os.path.join(folder, f"weston-scale-{scale}.log"), "wb")
        self.process = subprocess.Popen(
            ["weston", "--backend=headless-backend.so", "--socket=" + self.socket, "--width=3840",
             "--height=2160", f"--scale={scale}", "--idle-time=0", "--no-config"],
            env=env, stdout=self._log, stderr=subprocess.STDOUT)
        # It is up once its socket is there.
        if not wait_until(lambda: os.path.exists(os.path.join(self.runtime, self.socket)) or
                          self.process.poll() is not None, 30, step=0.1) or self.process.poll() is not None:
            self.stop()
            raise RuntimeError("weston did not start; see " + self._log.name)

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
