#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# How often an idle program wakes: under a virtual X server the program shows a small file and
# is left alone; the main thread's context switches (voluntary and not, from
# /proc/PID/task/PID/status) are counted over 10 s, several times. Each switch away and back is
# one wakeup. veldran is measured with the default panels and with the time panel shown
# (Settings, Time); Okteta (and GHex) beside it where they are installed.
#
# Not part of the tests, and not run by CI. Needs: xvfb xdotool; okteta or ghex for the peers.
# Usage: bench/idle_wakeups.sh [path/to/veldran] [runs, default 3] [seconds, default 10]
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
exe="${1:-$here/../build/release/veldran}"
runs="${2:-3}"
seconds="${3:-10}"
[ -x "$exe" ] || { echo "no program at $exe (build the veldran target in Release)" >&2; exit 1; }

. "$(dirname "$0")/lib/x_session.sh"

file="$work/small.bin"
head -c 4096 /dev/urandom > "$file"

start_x_server

switches() {
    awk '/^(non)?voluntary_ctxt_switches/ {n += $2} END {print n}' "/proc/$1/task/$1/status"
}

# Starts a program on the file, lets it settle, runs the setup command, then counts.
measure() {
    local name="$1" setup="$2"
    shift 2
    "$@" "$file" > /dev/null 2>&1 &
    app=$!
    local window=""
    for _ in $(seq 1 100); do
        window="$(xdotool search --onlyvisible --pid "$app" 2>/dev/null | head -n 1 || true)"
        [ -n "$window" ] && break
        sleep 0.1
    done
    [ -n "$window" ] || { echo "$name: no window" >&2; return 1; }
    xdotool windowfocus --sync "$window" 2>/dev/null || true
    if [ -n "$setup" ]; then eval "$setup"; fi
    sleep 3
    local counts=()
    for _ in $(seq 1 "$runs"); do
        local before after
        before="$(switches "$app")"
        sleep "$seconds"
        after="$(switches "$app")"
        counts+=($((after - before)))
    done
    kill "$app"
    wait "$app" 2>/dev/null || true
    app=""
    local sorted
    sorted="$(printf '%s\n' "${counts[@]}" | sort -n | tr '\n' ' ')"
    printf '%-28s wakeups of the main thread in %s s: median %s (runs: %s)\n' "$name" "$seconds" \
        "$(printf '%s\n' "${counts[@]}" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}')" \
        "$sorted"
}

measure "veldran, default panels" "" "$exe"
# Settings (Alt+O), then Time: the time panel shows.
measure "veldran, time panel shown" "xdotool key --delay 200 alt+o t" "$exe"
command -v okteta > /dev/null && measure "okteta" "" okteta
command -v ghex > /dev/null && measure "ghex" "" ghex
exit 0
