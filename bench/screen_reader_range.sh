#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# How long one range query of a screen reader keeps the program from answering anything else:
# GetRangeExtents(-2^31, 2^31 - 1) on the grid, through AT-SPI from another process, beside the
# same query over the grid's whole text (its reference, in the same run). A query that outlasts
# the client's 2 s timeout is followed by cheap queries until the program answers one; the time
# runs until then, or until LIMIT seconds (default 600) have passed without an answer.
#
# Not part of the tests, and not run by CI. Needs: xvfb dbus-daemon at-spi2-core python3-pyatspi
# (all in scripts/deps.sh).
# Usage: bench/screen_reader_range.sh [path/to/veldran] [runs, default 5]
# RANGE="start end" times another range, e.g. RANGE="-2147483648 2147483646".
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
exe="${1:-$here/../build/release/veldran}"
runs="${2:-5}"
[ -x "$exe" ] || { echo "no program at $exe (build the veldran target in Release)" >&2; exit 1; }
exe="$(cd "$(dirname "$exe")" && pwd)/$(basename "$exe")"

if [ -z "${VELDRAN_PRIVATE_BUS:-}" ]; then
    export VELDRAN_PRIVATE_BUS=1
    exec dbus-run-session -- "$0" "$exe" "$runs"
fi

. "$(dirname "$0")/lib/x_session.sh"

start_x_server
export QT_QPA_PLATFORM=xcb
mkdir -m 700 "$work/runtime"
export XDG_RUNTIME_DIR="$work/runtime"
a11y() {
    dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus "$@" > /dev/null 2>&1
}
a11y org.a11y.Bus.GetAddress
for flag in IsEnabled ScreenReaderEnabled; do
    a11y org.freedesktop.DBus.Properties.Set string:org.a11y.Status "string:$flag" \
        variant:boolean:true
done

head -c 2000 /dev/zero | tr '\0' 'a' > "$work/text.txt"
"$exe" "$work/text.txt" 2>/dev/null &
app=$!

/usr/bin/python3 - "$app" "$runs" "${LIMIT:-600}" ${RANGE:--2147483648 2147483647} <<'EOF'
import statistics
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

import pyatspi  # noqa: E402

pid, runs, limit = int(sys.argv[1]), int(sys.argv[2]), float(sys.argv[3])
low, high = int(sys.argv[4]), int(sys.argv[5])


def grid():
    for _ in range(200):
        for app in pyatspi.Registry.getDesktop(0):
            if app is not None and app.get_process_id() == pid:
                found = pyatspi.findDescendant(app, lambda n: n is not None and n.name == "データ")
                if found is not None:
                    return found
        time.sleep(0.1)
    sys.exit("the grid is not on the accessibility bus")


text = grid().queryText()
length = text.characterCount


def busy(start, end):
    """Seconds until the program answers again after the range query."""
    Atspi.set_timeout(2000, 2000)
    began = time.perf_counter()
    try:
        text.getRangeExtents(start, end, pyatspi.DESKTOP_COORDS)
    except Exception:
        while True:
            if time.perf_counter() - began > limit:
                print("GetRangeExtents(%d, %d): no answer within %.0f s" % (start, end, limit))
                sys.exit(0)
            try:
                text.getText(0, 1)
                break
            except Exception:
                pass
    return time.perf_counter() - began


whole, widest = [], []
for run in range(runs):
    whole.append(busy(0, length))
    widest.append(busy(low, high))
    print("run %d: whole text (%d characters) %.2f ms, GetRangeExtents(%d, %d) %.2f ms"
          % (run + 1, length, whole[-1] * 1e3, low, high, widest[-1] * 1e3), flush=True)


def figure(values):
    return "median %.2f ms (%.2f to %.2f)" % (statistics.median(values) * 1e3,
                                               min(values) * 1e3, max(values) * 1e3)


print("whole text:    " + figure(whole))
print("the range:     " + figure(widest))
print("ratio range / whole text, medians: %.1f" % (statistics.median(widest)
                                                  / statistics.median(whole)))
EOF
