#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Loading a 1 GiB file as a user waits for it, side by side with two general-purpose hex editors
# (GHex and Okteta): under a virtual X server each program in turn is started on the same file,
# already in the page cache, and the time runs from the start until the program stops working,
# that is until its CPU time stops growing for half a second. For veldran that is the load's last
# chunk ("Loading File... Done"); the first screen comes at once.
#
# Not part of the tests, and not run by CI. Needs: xvfb ghex okteta (apt-get install -y ...).
# Usage: bench/load_vs_peers.sh [path/to/veldran] [runs, default 3]
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
exe="${1:-$here/../build/release/veldran}"
runs="${2:-3}"
[ -x "$exe" ] || { echo "no program at $exe (build the veldran target in Release)" >&2; exit 1; }

. "$(dirname "$0")/lib/x_session.sh"

file="$work/large.bin"
head -c $((1 << 30)) /dev/urandom > "$file"
cat "$file" > /dev/null

start_x_server 1280x1024x24

ticks() { awk '{print $14 + $15}' "/proc/$1/stat" 2>/dev/null || echo -1; }
now() { date +%s.%N; }

# Seconds from the start until the last growth of the process's CPU time.
time_load() {
    local start last ticks_now ticks_before=-1 quiet_since
    start="$(now)"
    "$@" >/dev/null 2>&1 &
    app=$!
    last="$start"
    quiet_since="$start"
    while :; do
        sleep 0.02
        ticks_now="$(ticks "$app")"
        if [ "$ticks_now" != "$ticks_before" ]; then
            ticks_before="$ticks_now"
            last="$(now)"
            quiet_since="$last"
        elif [ "$(echo "$(now) - $quiet_since > 0.5" | bc)" = 1 ]; then
            break
        fi
    done
    kill "$app" 2>/dev/null || true
    wait "$app" 2>/dev/null || true
    app=""
    echo "$last - $start" | bc
}

printf '%-9s %s\n' program "1 GiB ready: median (runs)"
for program in veldran ghex okteta; do
    times=()
    for _ in $(seq 1 "$runs"); do
        case "$program" in
            veldran) times+=("$(QT_QPA_PLATFORM=xcb time_load "$exe" "$file")") ;;
            ghex) times+=("$(time_load ghex "$file")") ;;
            okteta) times+=("$(time_load okteta "$file")") ;;
        esac
    done
    median="$(printf '%s\n' "${times[@]}" | sort -n | sed -n "$(((runs + 1) / 2))p")"
    printf '%-9s %.2f s (%s)\n' "$program" "$median" "${times[*]}"
done
