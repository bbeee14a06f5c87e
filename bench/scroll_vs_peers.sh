#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Scrolling as a user feels it, side by side with two general-purpose hex editors (GHex and
# Okteta, both with their hex and text columns): under a virtual X server, each program in turn
# shows the same 100 MiB file in a window of each size (800x600 and 1920x1080 unless SIZES says
# otherwise); 100 Page Down presses with the keyboard on the track bar (veldran) or the data
# view, 100 Page Down presses with the keyboard on the grid (veldran, after a click on it; the
# others have only the data view), then 100 wheel notches, are sent back to back with xdotool,
# and the time runs from the first event until the window stops changing. "veldran-hex" is the
# program with its hex view on (a copy of it beside a settings file that asks for the view),
# the grid's burst then sent to the hex pane. Each figure is the median of the runs, with the
# runs.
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
# PROGRAMS="veldran-hex okteta" times only those; SIZES="800x600" only that size.
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
exe="${1:-$here/../build/release/veldran}"
runs="${2:-3}"
[ -x "$exe" ] || { echo "no program at $exe (build the veldran target in Release)" >&2; exit 1; }
programs="${PROGRAMS:-veldran veldran-hex ghex okteta}"
for tool in Xvfb xdotool gcc $(echo "$programs" | sed 's/veldran[^ ]*//g'); do
    command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 1; }
done

. "$(dirname "$0")/lib/x_session.sh"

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
# The same program with its hex view on from the start.
mkdir -p "$work/hex"
cp "$exe" "$work/hex/veldran"
printf '[Initialize]\nHexView=True\n' > "$work/hex/VELDRAN.INI"

start_x_server 1920x1200x24
# The server answers once it is up; one that went away (its number taken meanwhile) is said.
for _ in $(seq 1 50); do xdotool getdisplaygeometry > /dev/null 2>&1 && break; sleep 0.1; done
xdotool getdisplaygeometry > /dev/null 2>&1 ||
    { echo "the X server on $DISPLAY did not come up:" >&2; cat "$work/xvfb.log" >&2; exit 1; }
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

# Starts a program on the file in a window of $size, waits until it is idle, gives the keyboard
# to its track bar (veldran, a click on its thumb at the top) or data view ($2 = slider), or to
# the data view (veldran's grid, after a click on it: $2 = grid); sets `app` and `window`.
start_program() {
    local name="$1" focus="$2"
    local width="${size%x*}" height="${size#*x}"
    case "$name" in
        veldran) "$exe" "$file" > "$work/$name.log" 2>&1 & ;;
        veldran-hex) "$work/hex/veldran" "$file" > "$work/$name.log" 2>&1 & ;;
        ghex) ghex "$file" > "$work/$name.log" 2>&1 & ;;
        okteta) okteta "$file" > "$work/$name.log" 2>&1 & ;;
    esac
    app=$!
    window="$(find_window "$app")" || { tail -n 20 "$work/$name.log" >&2; return 1; }
    xdotool windowmove "$window" 0 0 2>/dev/null || true
    xdotool windowsize --sync "$window" "$width" "$height" 2>/dev/null ||
        xdotool windowsize "$window" "$width" "$height"
    "$work/quiet" "$window" 1.5 20000 60 > /dev/null
    sleep 2  # a load going on in the background draws only its progress, a small area
    case "$name/$focus" in
        veldran*/slider) xdotool mousemove $((width - 9)) 32 click 1 ;;
        veldran*/grid) xdotool mousemove 100 100 click 1 ;;
        ghex/*) xdotool mousemove 300 200 click 1 ;;
        okteta/*) xdotool mousemove 100 300 click 1 ;;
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

printf '%-10s %-10s %-30s %-30s %-30s\n' size program "100 Page Down, track bar" \
    "100 Page Down, grid" "100 wheel notches"
for size in ${SIZES:-800x600 1920x1080}; do
    for name in $programs; do
        page_times=()
        grid_times=()
        wheel_times=()
        for run in $(seq 1 "$runs"); do
            start_program "$name" slider
            page_times+=("$(time_burst "$window" key --delay 0 "${pages[@]}")")
            if [ -n "${SHOTS:-}" ] && [ "$run" = 1 ]; then
                mkdir -p "$SHOTS"
                xwd -root -silent | convert xwd:- -crop "$size+0+0" \
                    "$SHOTS/$name-$size-pagedown.png" 2>/dev/null || true
            fi
            stop_program

            if [ "${name%-hex}" = veldran ]; then
                start_program "$name" grid
                grid_times+=("$(time_burst "$window" key --delay 0 "${pages[@]}")")
                stop_program
            fi

            start_program "$name" slider
            xdotool mousemove 300 300
            wheel_times+=("$(time_burst "$window" click --repeat 100 --delay 0 5)")
            stop_program
        done
        page_median="$(printf '%s\n' "${page_times[@]}" | median)"
        wheel_median="$(printf '%s\n' "${wheel_times[@]}" | median)"
        grid_column="-"
        if [ ${#grid_times[@]} -gt 0 ]; then
            grid_column="$(printf '%s\n' "${grid_times[@]}" | median) s (${grid_times[*]})"
        fi
        printf '%-10s %-10s %-30s %-30s %-30s\n' "$size" "$name" \
            "$page_median s (${page_times[*]})" "$grid_column" \
            "$wheel_median s (${wheel_times[*]})"
    done
done
