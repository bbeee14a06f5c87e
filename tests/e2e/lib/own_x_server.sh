#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs one end-to-end script under an X server of its own, so that the scripts can run side by
# side: Xvfb takes a free display and says which on a descriptor (-displayfd). The script also
# gets a runtime and a state folder of its own.
# Usage: own_x_server.sh SCRIPT ARGUMENTS...
set -euo pipefail

scratch="$(mktemp -d)"
server=""
finish() {
    if [ -n "$server" ]; then kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true; fi
    rm -rf "$scratch"
}
trap finish EXIT

# -noreset: a script that ends its program and starts another must not meet the server resetting
# itself after its last client left.
Xvfb -displayfd 9 -screen 0 1024x768x24 -nolisten tcp -noreset 9>"$scratch/display" 2>"$scratch/xvfb.log" &
server=$!
for _ in $(seq 1 200); do
    [ -s "$scratch/display" ] && break
    kill -0 "$server" 2>/dev/null || { cat "$scratch/xvfb.log" >&2; echo "Xvfb did not start" >&2; exit 1; }
    sleep 0.05
done
[ -s "$scratch/display" ] || { echo "Xvfb gave no display" >&2; exit 1; }
export DISPLAY=":$(tr -d '[:space:]' <"$scratch/display")"

mkdir -m 700 "$scratch/runtime" "$scratch/state"
export XDG_RUNTIME_DIR="$scratch/runtime"
export XDG_STATE_HOME="$scratch/state"
status=0
"$@" || status=$?
exit "$status"
