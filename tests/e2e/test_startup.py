"""End-to-end tests of the start-ups that cannot go on: the program writes its one fatal report to standard
error and aborts, and no window of its own opens; where there is a display, a dialog first says why."""

import os
import re
import signal
import subprocess
import tempfile
import unittest

from harness import artefact_folder, wait_until

PROGRAM = os.environ["KAVRI_E2E_PROGRAM"]


def start(env, timeout=60):
    """Runs the program to its end; returns its exit status, its observer's events, standard error and the
    titles of the windows it showed. A window there is the dialog that says why the start goes no further:
    it is ended as the end of the session ends it."""
    with subprocess.Popen([PROGRAM], env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True) as process:
        def shown():
            found = subprocess.run(["xdotool", "search", "--all", "--onlyvisible", "--pid", str(process.pid)],
                                   capture_output=True, text=True).stdout.split()
            return [subprocess.run(["xdotool", "getwindowname", w], capture_output=True, text=True).stdout.strip()
                    for w in found]
        titles = wait_until(lambda: shown() or process.poll() is not None, timeout, step=0.1)
        titles = titles if isinstance(titles, list) else []
        if titles:
            process.send_signal(signal.SIGTERM)
        stdout, stderr = process.communicate(timeout=timeout)
        return process.returncode, stdout, stderr, titles


class FatalStartTest(unittest.TestCase):
    def assert_fatal(self, status, stderr, source, message):
        self.assertEqual(status, -signal.SIGABRT, f"not aborted; stderr:\n{stderr}")
        # The report ends standard error: the thread, where the program gave up, and why. Before it, GTK may
        # have had its say about the dialog.
        self.assertRegex(stderr, "(^|\n)fatal error in thread 'main' at " + re.escape(source) + r":\d+:\n" +
                         re.escape(message) + "\n$")
        self.assertEqual(stderr.count("fatal error"), 1, stderr)

    def test_a_display_that_cannot_be_opened(self):
        env = {key: value for key, value in os.environ.items() if key not in ("DISPLAY", "WAYLAND_DISPLAY")}
        env["DISPLAY"] = ":99999"  # no such server
        status, _, stderr, _ = start(env)
        self.assert_fatal(status, stderr, "app/src/program.cpp", "error while running Kavri: cannot open a display")

    def test_a_profile_folder_that_cannot_be_made(self):
        folder = tempfile.mkdtemp(prefix="profile-", dir=artefact_folder())
        blocker = os.path.join(folder, "not-a-folder")
        with open(blocker, "w") as f:
            f.write("a file where the profile's parent should be\n")
        data = os.path.join(blocker, "data")
        env = dict(os.environ, HOME=folder, XDG_DATA_HOME=data, XDG_CACHE_HOME=os.path.join(folder, "cache"))
        status, _, stderr, dialogs = start(env)
        self.assertEqual(dialogs, ["Kavri"], "no dialog said why the program ends")
        self.assert_fatal(status, stderr, "app/shell/app.cpp",
                          "Failed to setup app: error encountered during setup hook: cannot create the folder "
                          f"{data}/com.pellora.kavri: Not a directory")
        self.assertFalse(os.path.exists(os.path.join(folder, "cache", "com.pellora.kavri")),
                         "the cache folder was made although the profile could not be")

    def test_a_profile_whose_lock_file_cannot_be_opened(self):
        # Both hold for root too, for whom permissions stop nothing.
        def folder_in_its_place(lock):
            os.mkdir(lock)

        def link_into_a_missing_folder(lock):
            os.symlink(os.path.join(os.path.dirname(lock), "missing", "running.lock"), lock)

        for make, reason in ((folder_in_its_place, "Is a directory"),
                             (link_into_a_missing_folder, "No such file or directory")):
            with self.subTest(make.__name__):
                folder = tempfile.mkdtemp(prefix="profile-", dir=artefact_folder())
                profile = os.path.join(folder, "data", "com.pellora.kavri")
                os.makedirs(profile)
                lock = os.path.join(profile, "running.lock")
                make(lock)
                env = dict(os.environ, HOME=folder, XDG_DATA_HOME=os.path.join(folder, "data"),
                           XDG_CACHE_HOME=os.path.join(folder, "cache"))
                status, events, stderr, dialogs = start(env)
                self.assertEqual(dialogs, ["Kavri"], "no dialog said why the program ends")
                self.assert_fatal(status, stderr, "app/src/program.cpp", "error while running Kavri: cannot open "
                                  f"the profile's lock file {lock}: {reason}")
                self.assertEqual(events, "", "the program went on to a window")
                self.assertEqual(os.listdir(profile), ["running.lock"])
                self.assertFalse(os.path.exists(os.path.join(folder, "cache", "com.pellora.kavri")),
                                 "the cache folder was made")


if __name__ == "__main__":
    unittest.main()
