"""What assistive technology sees of kavri-e2e: its nodes on the accessibility bus (AT-SPI), read as a
screen reader reads them. Needs a session bus, which starts the accessibility bus on demand."""

import os

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

from harness import wait_until  # noqa: E402


def application(pid, timeout=30):
    """The accessible application of the process pid, once it is on the bus."""
    if not os.environ.get("DBUS_SESSION_BUS_ADDRESS"):
        raise RuntimeError("no session bus: run the tests under dbus-run-session")

    def find():
        desktop = Atspi.get_desktop(0)
        for i in range(desktop.get_child_count()):
            app = desktop.get_child_at_index(i)
            try:
                if app is not None and app.get_process_id() == pid:
                    return app
            except gi.repository.GLib.Error:
                continue
        return None
    return wait_until(find, timeout, step=0.2)


def nodes(root, depth=40):
    """Every node under root, root first; nodes that go away while being read are skipped."""
    stack = [(root, 0)]
    while stack:
        node, level = stack.pop()
        yield node
        if level >= depth:
            continue
        try:
            count = node.get_child_count()
        except gi.repository.GLib.Error:
            continue
        for i in reversed(range(count)):
            child = node.get_child_at_index(i)
            if child is not None:
                stack.append((child, level + 1))


def describe(node):
    """(role, name) of a node, as a screen reader announces it."""
    try:
        return node.get_role_name(), node.get_name() or ""
    except gi.repository.GLib.Error:
        return "", ""


def find(root, role, name, timeout=20):
    """The first node under root with the given role name and accessible name."""
    return wait_until(lambda: next((n for n in nodes(root) if describe(n) == (role, name)), None), timeout,
                      step=0.3)


def press(node):
    """Runs the node's first action, as a screen reader's "activate" does."""
    if node.get_n_actions() == 0:
        raise AssertionError(f"{describe(node)} has no action")
    return node.do_action(0)
