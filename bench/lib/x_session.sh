# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the scripts in bench/: a scratch folder `work`, the program under test in `app`
# (the script sets it), both ended and removed on exit, and start_x_server, which starts a
# virtual X server on a free display (Xvfb -displayfd) and exports DISPLAY.

work="$(mktemp -d)"
# The program's records of unsaved changes stay in the scratch folder: one left by a run that
# ended the program after an edit would make the next run on the same file ask about it first.
export XDG_STATE_HOME="$work/state"
xvfb=""
app=""
cleanup() {
    if [ -n "$app" ]; then kill "$app" 2>/dev/null || true; wait "$app" 2>/dev/null || true; fi
    if [ -n "$xvfb" ]; then kill "$xvfb" 2>/dev/null || true; wait "$xvfb" 2>/dev/null || true; fi
    rm -rf "$work"
}
trap cleanup EXIT

# Usage: start_x_server [WIDTHxHEIGHTxDEPTH, default 1024x768x24]
# -noreset: a script that ends one program and starts the next must not meet the server
# resetting itself after its last client left (the next then fails to connect).
start_x_server() {
    Xvfb -displayfd 3 -screen 0 "${1:-1024x768x24}" -nolisten tcp -noreset \
        3>"$work/display" >"$work/xvfb.log" 2>&1 &
    xvfb=$!
    for _ in $(seq 1 50); do [ -s "$work/display" ] && break; sleep 0.1; done
    [ -s "$work/display" ] ||
        { echo "the X server gave no display:" >&2; cat "$work/xvfb.log" >&2; exit 1; }
    DISPLAY=":$(head -n 1 "$work/display")"
    export DISPLAY
}
