#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The first screen and the load of a large file as a user sees them, from outside the program:
# under a virtual X server, each run starts the program on a 1 MiB file and on a 1 GiB file that
# is the 1 MiB file repeated (so both show the same first screen), both in the page cache, in
# turns, and bench/lib/window_watch.c watches the window (built here with gcc):
# - the first content: from the exec until a band of the grid first shows the first screen;
# - the window's answers in its first 200 ms after the map: a _NET_WM_PING every 2 ms, which the
#   program answers on its window's thread; the longest any of them waited;
# - the load: from the map until the first status panel first shows what it ends with
#   ("Loading File... Done"), beside `dd bs=10000` of the same 1 GiB file in the same run.
# Prints the median and range of the runs: the 1 GiB file's first content over the 1 MiB file's
# (target 1.5x), the longest wait (target 16 ms), and the load over dd (target 2x).
#
# Not part of the tests, and not run by CI. Needs: xvfb gcc libx11-dev (in scripts/deps.sh).
# Usage: bench/first_screen_and_load.sh [path/to/veldran] [runs, default 5]
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
exe="${1:-$here/../build/release/veldran}"
runs="${2:-5}"
[ -x "$exe" ] || { echo "no program at $exe (build the veldran target in Release)" >&2; exit 1; }

. "$here/lib/x_session.sh"

gcc -O2 -o "$work/window_watch" "$here/lib/window_watch.c" -lX11

# The first 4 KiB are text, so that the first screen shows characters; the rest random bytes.
{
    for _ in $(seq 1 100); do printf 'veldran first screen 0123456789 ABCDEFGHIJ '; done
    head -c $((1 << 20)) /dev/urandom
} | head -c $((1 << 20)) > "$work/small.bin"
for _ in $(seq 1 1024); do cat "$work/small.bin"; done > "$work/large.bin"
cat "$work/small.bin" "$work/large.bin" > /dev/null

start_x_server 1280x1024x24
export QT_QPA_PLATFORM=xcb LANG=C.UTF-8

dd_seconds() {
    local start end
    start="$(date +%s.%N)"
    dd if="$1" of=/dev/null bs=10000 status=none
    end="$(date +%s.%N)"
    echo "$end - $start" | bc
}

results="$work/results"
: > "$results"
for run in $(seq 1 "$runs"); do
    echo "dd $(dd_seconds "$work/large.bin")" >> "$results"
    # Alternately first, so that neither always follows the other.
    if [ $((run % 2)) = 1 ]; then order="small large"; else order="large small"; fi
    for size in $order; do
        "$work/window_watch" "$exe" "$work/$size.bin" 2>/dev/null | sed "s/^/$size /" >> "$results" ||
            echo "a run on the $size file failed" >&2
    done
done

/usr/bin/python3 - "$results" <<'EOF'
import collections
import statistics
import sys

dd, runs = [], collections.defaultdict(list)
for line in open(sys.argv[1]):
    parts = line.split()
    if parts[0] == "dd":
        dd.append(float(parts[1]) * 1000)
    else:
        runs[parts[0]].append({k: float(v) for k, v in (p.split("=") for p in parts[1:])})


def spread(values):
    return "%.1f (%.1f to %.1f)" % (statistics.median(values), min(values), max(values))


n = min(len(dd), len(runs["small"]), len(runs["large"]))
small = [r["first_content_ms"] for r in runs["small"][:n]]
large = [r["first_content_ms"] for r in runs["large"][:n]]
print("median (lowest to highest) of %d runs" % n)
print("first content from the exec, ms: 1 MiB %s, 1 GiB %s" % (spread(small), spread(large)))
print("  1 GiB over 1 MiB, each run's: %s (target 1.5)" %
      spread([b / a for a, b in zip(small, large)]))
for size in ("small", "large"):
    waits = [r["longest_wait_ms"] for r in runs[size][:n]]
    print("longest wait for an answer in the first 200 ms, %s file, ms: %s (target 16)" %
          (size, spread(waits)))
done = [r["status_final_ms"] for r in runs["large"][:n]]
print("1 GiB load from the map to \"Loading File... Done\", ms: %s; dd bs=10000: %s" %
      (spread(done), spread(dd[:n])))
print("  load over dd, each run's: %s (target 2)" % spread([a / b for a, b in zip(done, dd)]))
EOF
