"""What the screen-reader scripts share on the python side: waiting, finding the program and its
objects on the accessibility bus, and failing with a message."""

import subprocess
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, Gio, GLib  # noqa: E402

import pyatspi  # noqa: E402,F401


def fail(message):
    print("FAIL: " + message, file=sys.stderr)
    sys.exit(1)


def wait_for(what, condition, seconds=10):
    """The first true value of condition(), with pending events delivered between tries."""
    deadline = time.time() + seconds
    context = GLib.MainContext.default()
    while time.time() < deadline:
        while context.iteration(False):
            pass
        value = condition()
        if value:
            return value
        time.sleep(0.05)
    fail("timed out waiting for " + what)


def application(pid):
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.get_process_id() == pid:
            return app
    return None


def named(root, name):
    return pyatspi.findDescendant(root, lambda node: node is not None and node.name == name)


def press(*keys):
    subprocess.run(["xdotool", "key", *keys], check=True)


_bus = None


def call(node, interface, method, signature="()", args=(), timeout_ms=3000):
    """A method of an object's interface called on the accessibility bus as it is, without the
    client library's own reading of the answer; the answer unpacked, or GLib.Error."""
    global _bus
    if _bus is None:
        address = Gio.DBusProxy.new_for_bus_sync(
            Gio.BusType.SESSION, Gio.DBusProxyFlags.NONE, None, "org.a11y.Bus", "/org/a11y/bus",
            "org.a11y.Bus", None).GetAddress()
        _bus = Gio.DBusConnection.new_for_address_sync(
            address, Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT
            | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)
    parameters = GLib.Variant(signature, args) if args else None
    return _bus.call_sync(node.app.bus_name, node.path, interface, method, parameters, None,
                          Gio.DBusCallFlags.NONE, timeout_ms, None).unpack()
