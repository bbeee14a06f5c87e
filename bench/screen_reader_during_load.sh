#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# How a screen reader fares while a large file loads from a slow disk: under a virtual X server
# and on a private session bus, the program loads a 1 GiB file whose reads a preloaded shim
# slows to a disk's speed (100 MB/s unless MBPS says otherwise; MBPS=0 reads it from the page
# cache at full speed), and a script walks the status
# bar through AT-SPI the way a screen reader reads it (each panel's role, description, states and
# its text, which is its name:
# dozens of sequential calls), again and again during the load and then once it has ended.
# Prints the median and range of the walks in each state and whether the walk during the load
# stays within 3x its idle time + 100 ms.
#
# Not part of the tests, and not run by CI. Needs: xvfb dbus-daemon at-spi2-core
# python3-pyatspi gcc (all but gcc are in scripts/deps.sh).
# Usage: bench/screen_reader_during_load.sh [path/to/veldran] [walks per state, default 15]
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
exe="${1:-$here/../build/release/veldran}"
walks="${2:-15}"
[ -x "$exe" ] || { echo "no program at $exe (build the veldran target in Release)" >&2; exit 1; }

if [ -z "${VELDRAN_PRIVATE_BUS:-}" ]; then
    export VELDRAN_PRIVATE_BUS=1
    exec dbus-run-session -- "$0" "$@"
fi

. "$(dirname "$0")/lib/x_session.sh"

# Reads of a regular file take as long as they would from a disk of MBPS megabytes a second.
cat > "$work/slowread.c" <<'EOF'
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

ssize_t read(int fd, void* buffer, size_t count) {
    static ssize_t (*real)(int, void*, size_t);
    static double bytesPerSecond;
    if (real == NULL) {
        real = (ssize_t (*)(int, void*, size_t))dlsym(RTLD_NEXT, "read");
        const char* mbps = getenv("MBPS");
        bytesPerSecond = (mbps != NULL ? atof(mbps) : 100) * 1e6;
    }
    struct stat info;
    const ssize_t got = real(fd, buffer, count);
    if (got >= 4096 && fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        const double seconds = got / bytesPerSecond;
        struct timespec pause = {(time_t)seconds, (long)((seconds - (time_t)seconds) * 1e9)};
        nanosleep(&pause, NULL);
    }
    return got;
}
EOF
gcc -O2 -shared -fPIC -o "$work/slowread.so" "$work/slowread.c" -ldl

file="$work/large.bin"
head -c $((1 << 30)) /dev/urandom > "$file"
cat "$file" > /dev/null

mkdir -m 700 "$work/runtime"
export XDG_RUNTIME_DIR="$work/runtime"
a11y() {
    dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus "$@" > /dev/null
}
a11y org.a11y.Bus.GetAddress
for flag in IsEnabled ScreenReaderEnabled; do
    a11y org.freedesktop.DBus.Properties.Set string:org.a11y.Status "string:$flag" \
        variant:boolean:true
done

start_x_server
export QT_QPA_PLATFORM=xcb

if [ "${MBPS:-100}" = 0 ]; then
    "$exe" "$file" &  # from the page cache, at full speed
else
    LD_PRELOAD="$work/slowread.so" "$exe" "$file" &
fi
app=$!

/usr/bin/python3 - "$app" "$walks" <<'EOF'
import statistics
import sys
import time

import pyatspi

pid, walks = int(sys.argv[1]), int(sys.argv[2])


def application():
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.get_process_id() == pid:
            return app
    return None


deadline = time.time() + 20
status = None
while status is None and time.time() < deadline:
    app = application()
    if app is not None:
        status = pyatspi.findDescendant(app, lambda n: n is not None and n.name == "ステータス")
    if status is None:
        time.sleep(0.05)
if status is None:
    sys.exit("the status bar is not on the accessibility bus")


def walk():
    start = time.perf_counter()
    texts = []

    def visit(node):
        node.getRoleName(), node.description, node.getState().getStates()
        texts.append(node.name)  # a panel reads as its text
        for i in range(node.childCount):
            visit(node.getChildAtIndex(i))

    visit(status)
    return (time.perf_counter() - start) * 1000, texts


def loading(texts):
    return any(t.startswith("Loading File...") and t != "Loading File... Done" for t in texts)


during, idle, calls = [], [], 0
deadline = time.time() + 20
while not loading(walk()[1]):
    if time.time() > deadline:
        sys.exit("no load to be seen in the status bar: %r" % walk()[1])
while len(during) < walks:
    ms, texts = walk()
    calls = 5 * len(texts)
    if not loading(texts):
        break
    during.append(ms)
if len(during) < walks:
    sys.exit("the load ended after %d walks: slow the disk further (MBPS)" % len(during))
while True:
    ms, texts = walk()
    if not loading(texts):
        break
    time.sleep(0.2)
time.sleep(0.5)
idle = [walk()[0] for _ in range(walks)]


def spread(values):
    return "median %.1f ms (%.1f to %.1f)" % (statistics.median(values), min(values), max(values))


limit = 3 * statistics.median(idle) + 100
print("walk of the status bar, %d calls: idle %s; during the load %s" % (calls, spread(idle),
                                                                         spread(during)))
print("during / idle: %.2f; limit 3 x idle + 100 ms = %.1f ms: %s" % (
    statistics.median(during) / statistics.median(idle), limit,
    "within" if statistics.median(during) <= limit else "OVER"))
EOF
