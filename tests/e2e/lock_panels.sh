#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The Caps Lock panel follows the keyboard's lock as the X server reports it: shown from the
# Settings menu, it reads as disabled (greyed) with the lock off and enabled with it on, and
# follows each press of Caps Lock. Read through AT-SPI on a private session bus.
# Usage: lock_panels.sh path/to/veldran   (DISPLAY must name a running X server)
# Exits 77 when no accessibility bus can be started here.
set -euo pipefail

exe="$1"
skip() { echo "SKIP: $*" >&2; exit 77; }

if [ -z "${VELDRAN_PRIVATE_BUS:-}" ]; then
    command -v dbus-run-session > /dev/null || skip "dbus-run-session is not installed"
    export VELDRAN_PRIVATE_BUS=1
    exec dbus-run-session -- "$0" "$@"
fi

# shellcheck source=lib/common.sh
source "$(dirname "$0")/lib/common.sh"

mkdir -m 700 "$work/runtime"
export XDG_RUNTIME_DIR="$work/runtime"
a11y() {
    dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus "$@" > /dev/null 2>&1
}
a11y org.a11y.Bus.GetAddress || skip "the AT-SPI bus cannot be started (at-spi2-core)"
for flag in IsEnabled ScreenReaderEnabled; do
    a11y org.freedesktop.DBus.Properties.Set string:org.a11y.Status "string:$flag" \
        variant:boolean:true || fail "cannot switch $flag on"
done
python=/usr/bin/python3
"$python" -c 'import pyatspi' 2> /dev/null || fail "no python3 with pyatspi (python3-pyatspi)"

file="$work/locks.bin"
printf 'locks' > "$file"
"$exe" "$file" &
pid=$!
window="$(wait_window 'locks\.bin')"
xdotool windowfocus --sync "$window" 2>/dev/null || true
xdotool key --delay 200 alt+o c  # Settings, CapsLock: the panel shows

"$python" - "$pid" <<'EOF'
import subprocess
import sys
import time

import pyatspi

pid = int(sys.argv[1])


def fail(message):
    print("FAIL: " + message, file=sys.stderr)
    sys.exit(1)


def wait_for(what, condition, seconds=10):
    deadline = time.time() + seconds
    while time.time() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(0.05)
    fail("timed out waiting for " + what)


def application():
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.get_process_id() == pid:
            return app
    return None


app = wait_for("the program on the accessibility bus", application)
caps = wait_for("a panel reading CAPS",
                lambda: pyatspi.findDescendant(app, lambda n: n is not None and n.name == "CAPS"))
wait_for("the CAPS panel to be shown", lambda: caps.getState().contains(pyatspi.STATE_SHOWING))


def lit():
    return caps.getState().contains(pyatspi.STATE_ENABLED)


if lit():
    fail("the CAPS panel is lit with Caps Lock off")
for press, expected in ((1, True), (2, False), (3, True), (4, False)):
    subprocess.run(["xdotool", "key", "Caps_Lock"], check=True)
    wait_for("the CAPS panel %s after press %d" % ("lit" if expected else "greyed", press),
             lambda: lit() == expected)
print("OK: the CAPS panel followed four presses of Caps Lock")
EOF
