#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Scrolling as a user feels it, side by side with two general-purpose hex editors (GHex and
# Okteta): under a virtual X server, each program in turn shows the same 100 MiB file in an
# 800x600 window; 100 Page Down presses, then 100 wheel notches, are sent back to back with
# xdotool, and the time runs from the first event until the window stops changing.
#
# "Stops changing" is read from the X DAMAGE extension, which reports every area a program draws
# into its window without copying a pixel (screenshots taken in a loop load the X server and
# slow down the very programs being timed). Draws smaller than 20,000 pixels, such as a blinking
# cursor, are not counted; after 1.5 s without a larger one, the last one is the answer.
#
# Not part of the tests, and not run by CI. Needs: xvfb xdotool ghex okteta gcc libx11-dev
# libxdamage-dev, and for SHOTS x11-apps imagemagick (apt-get install -y ...).
# Usage: bench/scroll_vs_peers.sh [path/to/veldran] [runs per figure, default 3]
# With SHOTS=dir, a screenshot of each window after its Page Down burst is written there;
# PROGRAMS="veldran okteta" times only those.
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
exe="${1:-$here/../build/release/veldran}"
runs="${2:-3}"
[ -x "$exe" ] || { echo "no program at $exe (build the veldran target in Release)" >&2; exit 1; }
for tool in Xvfb xdotool ghex okteta gcc; do
    command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 1; }
done

work="$(mktemp -d)"
xvfb=""
app=""
cleanup() {
    if [ -n "$app" ]; then kill "$app" 2>/dev/null || true; wait "$app" 2>/dev/null || true; fi
    if [ -n "$xvfb" ]; then kill "$xvfb" 2>/dev/null || true; wait "$xvfb" 2>/dev/null || true; fi
    rm -rf "$work"
}
trap cleanup EXIT

# Watches drawing of at least MIN_AREA pixels into a window; once QUIET seconds pass without one
# (counted from the start while none has come), prints the wall-clock time of the last, or 0.
cat > "$work/quiet.c" <<'EOF'
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/select.h>
#include <time.h>

static double now(void) {
    struct timespec t;
    clock_gettime(CLOCK_REALTIME, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

int main(int argc, char** argv) {
    if (argc != 5) return 2;
    const Window window = strtoul(argv[1], NULL, 0);
    const double quiet = atof(argv[2]);
    const long minArea = atol(argv[3]);
    const double limit = atof(argv[4]);
    Display* d = XOpenDisplay(NULL);
    int event = 0, error = 0;
    if (d == NULL || !XDamageQueryExtension(d, &event, &error)) return 3;
    XDamageCreate(d, window, XDamageReportRawRectangles);
    XSync(d, False);
    puts("ready");
    fflush(stdout);
    const double start = now();
    double last = 0;
    for (;;) {
        while (XPending(d)) {
            XEvent e;
            XNextEvent(d, &e);
            if (e.type != event + XDamageNotify) continue;
            const XDamageNotifyEvent* damage = (const XDamageNotifyEvent*)&e;
            if ((long)damage->area.width * damage->area.height >= minArea) last = now();
        }
        const double t = now();
        if (t - (last > 0 ? last : start) > quiet || t - start > limit) break;
        fd_set fds;
        FD_ZERO(&fds);
        FD_SET(ConnectionNumber(d), &fds);
        struct timeval wait = {0, 10000};
        select(ConnectionNumber(d) + 1, &fds, NULL, NULL, &wait);
    }
    printf("%.6f\n", last);
    return 0;
}
EOF
gcc -O2 -o "$work/quiet" "$work/quiet.c" -lX11 -lXdamage

file="$work/sample.bin"
head -c $((100 * 1024 * 1024)) /dev/urandom > "$file"

exec 3> "$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp > "$work/xvfb.log" 2>&1 &
xvfb=$!
exec 3>&-
for _ in $(seq 1 50); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(cat "$work/display")"
export QT_QPA_PLATFORM=xcb NO_AT_BRIDGE=1 XDG_RUNTIME_DIR="$work/runtime"
mkdir -p -m 700 "$XDG_RUNTIME_DIR"
# Each program starts with the settings it has out of the box.
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local"
mkdir -p "$HOME"

# The program's window showing the file, once it is mapped.
find_window() {
    local pid="$1" id
    for _ in $(seq 1 300); do
        for id in $(xdotool search --onlyvisible --name "sample\\.bin" 2>/dev/null); do
            if [ "$(xdotool getwindowpid "$id" 2>/dev/null)" = "$pid" ] &&
                [ "$(xdotool getwindowname "$id")" != "" ]; then
                echo "$id"
                return 0
            fi
        done
        sleep 0.1
    done
    echo "no window for pid $pid" >&2
    return 1
}

# Seconds from the start of `xdotool $*` until the window stops changing.
time_burst() {
    local window="$1"
    shift
    "$work/quiet" "$window" 1.5 20000 30 > "$work/quiet.out" &
    local watcher=$!
    until grep -q ready "$work/quiet.out" 2>/dev/null; do sleep 0.01; done
    local start
    start="$(date +%s.%N)"
    xdotool "$@"
    wait "$watcher"
    local last
    last="$(tail -n 1 "$work/quiet.out")"
    awk -v s="$start" -v l="$last" 'BEGIN { if (l == 0) print "none"; else printf "%.3f\n", l - s }'
}

# Starts a program on the file in an 800x600 window, waits until it is idle, gives the keyboard
# to its data view; sets `app` and `window`.
start_program() {
    local name="$1"
    case "$name" in
        veldran) "$exe" "$file" > "$work/$name.log" 2>&1 & ;;
        ghex) ghex "$file" > "$work/$name.log" 2>&1 & ;;
        okteta) okteta "$file" > "$work/$name.log" 2>&1 & ;;
    esac
    app=$!
    window="$(find_window "$app")"
    xdotool windowsize --sync "$window" 800 600 2>/dev/null || xdotool windowsize "$window" 800 600
    "$work/quiet" "$window" 1.5 20000 60 > /dev/null
    sleep 2  # a load going on in the background draws only its progress, a small area
    # Page Down goes to the track bar in veldran (a click on its thumb, at the top), to the
    # data view in the others.
    case "$name" in
        veldran) xdotool mousemove 791 32 click 1 ;;
        ghex) xdotool mousemove 300 200 click 1 ;;
        okteta) xdotool mousemove 100 300 click 1 ;;
    esac
    "$work/quiet" "$window" 1.0 20000 10 > /dev/null
}

stop_program() {
    kill "$app" 2>/dev/null || true
    wait "$app" 2>/dev/null || true
    app=""
}

pages=()
for _ in $(seq 1 100); do pages+=(Next); done
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR ? v[int((NR + 1) / 2)] : "none") }'; }

printf '%-8s  %-32s  %-32s\n' program "100 Page Down: median (runs)" "100 wheel notches: median (runs)"
for name in ${PROGRAMS:-veldran ghex okteta}; do
    page_times=()
    wheel_times=()
    for run in $(seq 1 "$runs"); do
        start_program "$name"
        page_times+=("$(time_burst "$window" key --delay 0 "${pages[@]}")")
        if [ -n "${SHOTS:-}" ] && [ "$run" = 1 ]; then
            mkdir -p "$SHOTS"
            xwd -root -silent | convert xwd:- -crop 800x600+0+0 "$SHOTS/$name-pagedown.png" 2>/dev/null || true
        fi
        stop_program

        start_program "$name"
        xdotool mousemove 300 300
        wheel_times+=("$(time_burst "$window" click --repeat 100 --delay 0 5)")
        stop_program
    done
    page_median="$(printf '%s\n' "${page_times[@]}" | median)"
    wheel_median="$(printf '%s\n' "${wheel_times[@]}" | median)"
    printf '%-8s  %-32s  %-32s\n' "$name" "$page_median s (${page_times[*]})" \
        "$wheel_median s (${wheel_times[*]})"
done
