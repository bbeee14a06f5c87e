# SPDX-License-Identifier: GPL-3.0-or-later
# What the screen-reader scripts share, sourced in place of common.sh: the script starts again on
# a session bus of its own (so that nothing of the desktop's, if any, is read or changed), the
# accessibility bus is started and switched on as a screen reader does (Qt exposes its widgets
# from then on), and $python names an interpreter with pyatspi, which finds the scripts'
# helpers (atspi_window.py) on PYTHONPATH. Exits 77 when no accessibility bus can be started.

skip() { echo "SKIP: $*" >&2; exit 77; }

if [ -z "${VELDRAN_PRIVATE_BUS:-}" ]; then
    command -v dbus-run-session > /dev/null || skip "dbus-run-session is not installed"
    export VELDRAN_PRIVATE_BUS=1
    exec dbus-run-session -- "$0" "$@"
fi

# shellcheck source=common.sh
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

a11y() {
    dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus "$@" > /dev/null 2>&1
}

# The accessibility bus keeps its socket under XDG_RUNTIME_DIR.
mkdir -m 700 "$work/runtime"
export XDG_RUNTIME_DIR="$work/runtime"
a11y org.a11y.Bus.GetAddress || skip "the AT-SPI bus cannot be started (at-spi2-core)"
for flag in IsEnabled ScreenReaderEnabled; do
    a11y org.freedesktop.DBus.Properties.Set string:org.a11y.Status "string:$flag" \
        variant:boolean:true || fail "cannot switch $flag on"
done

python=""
for candidate in /usr/bin/python3 python3; do
    if "$candidate" -c 'import pyatspi' 2> /dev/null; then python="$candidate"; break; fi
done
[ -n "$python" ] || fail "no python3 with pyatspi (python3-pyatspi)"
PYTHONPATH="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)${PYTHONPATH:+:$PYTHONPATH}"
export PYTHONPATH
