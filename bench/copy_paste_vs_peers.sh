#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Copy and paste of a whole file as a user waits for them, side by side with a general-purpose
# hex editor (Okteta): under a virtual X server and on a private session bus, each program in
# turn opens the same file (random bytes, Shift_JIS text, or the two in alternating 1 MiB
# pieces), selects all of it, copies it and pastes it over itself at its first byte. Each command
# is given by its keys, or for veldran's clipboard items (which have none) through the
# accessibility bus as a screen reader presses a menu item, and timed alike for both programs:
# from the command's start until the window answers again (a _NET_WM_PING sent right after the
# command, which the program answers on its window's thread once the command has run:
# bench/lib/window_ping.c), and until the program's CPU time last grows before half a second
# without any (which takes in work its other threads go on with, such as veldran's record of
# unsaved changes after a paste). Beside them, dd bs=1M reads the same file from the page cache,
# in the same run. Each run starts with a state folder of its own, so that no run finds the
# record of unsaved changes an earlier one left.
#
# veldran's commands: the data stock's copy and paste (Ctrl+C, Ctrl+V), and the clipboard's;
# Okteta's: Ctrl+C and Ctrl+V (the clipboard), in overwrite mode. Prints the median and range of
# the runs of each figure, until the answer and until the CPU is quiet, and of "nothing", a key
# that does nothing timed alike: what the keys and the ping cost of every figure.
#
# Not part of the tests, and not run by CI. Needs: xvfb xdotool dbus-daemon at-spi2-core
# python3-pyatspi gcc libx11-dev okteta (apt-get install -y ...).
# Usage: bench/copy_paste_vs_peers.sh [path/to/veldran] [MiB, default 100] [runs, default 3]
#        [kinds, default "random sjis mixed"]
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
exe="${1:-$here/../build/release/veldran}"
mib="${2:-100}"
runs="${3:-3}"
kinds="${4:-random sjis mixed}"
[ -x "$exe" ] || { echo "no program at $exe (build the veldran target in Release)" >&2; exit 1; }

if [ -z "${VELDRAN_PRIVATE_BUS:-}" ]; then
    export VELDRAN_PRIVATE_BUS=1
    exec dbus-run-session -- "$0" "$@"
fi

. "$(dirname "$0")/lib/x_session.sh"

gcc -O2 -o "$work/window_ping" "$here/lib/window_ping.c" -lX11

# The files: random bytes, Japanese text in Shift_JIS, and 1 MiB pieces of each in turn.
/usr/bin/python3 - "$work" "$mib" <<'EOF'
import os
import random
import sys

work, mib = sys.argv[1], int(sys.argv[2])
piece = 1 << 20
rng = random.Random(28)
kana = [chr(c) for c in range(0x3041, 0x3094)] + [chr(c) for c in range(0x30A1, 0x30F4)]
kanji = "日本語文字表示編集保存読込検索置換番号位置選択範囲開始終了設定画面情報"
text = []
while len(text) < piece:
    r = rng.random()
    text.append(rng.choice(kana) if r < 0.7 else rng.choice(kanji) if r < 0.9 else
                rng.choice("、。 0123456789abc") if r < 0.98 else "\r\n")
sjis = "".join(text).encode("cp932")[:piece]
with open(os.path.join(work, "random.bin"), "wb") as f:
    f.write(os.urandom(mib * piece))
with open(os.path.join(work, "sjis.bin"), "wb") as f:
    for _ in range(mib):
        f.write(sjis)
with open(os.path.join(work, "mixed.bin"), "wb") as f:
    for i in range(mib):
        f.write(os.urandom(piece) if i % 2 == 0 else sjis)
EOF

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
start_x_server 1280x1024x24
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 LANG=C.UTF-8

dd_seconds() {
    local start end
    start="$(date +%s.%N)"
    dd if="$1" of=/dev/null bs=1M status=none
    end="$(date +%s.%N)"
    echo "$end - $start" | bc
}

# Runs one program on one file and prints "name seconds" for each of its commands.
measure() {
    local program="$1" file="$2"
    XDG_STATE_HOME="$(mktemp -d -p "$work")"
    export XDG_STATE_HOME
    case "$program" in
        veldran) QT_QPA_PLATFORM=xcb "$exe" "$file" >/dev/null 2>&1 & ;;
        okteta) okteta "$file" >/dev/null 2>&1 & ;;
    esac
    app=$!
    /usr/bin/python3 - "$app" "$program" "$work/window_ping" <<'EOF'
import subprocess
import sys
import time

import pyatspi

pid, program, window_ping = int(sys.argv[1]), sys.argv[2], sys.argv[3]


def ticks():
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])


def busy_until(start, quiet=0.5, since=None):
    # The last time the CPU time grew past `since` (now, unless given), once it has not for
    # `quiet` seconds. A menu item pressed through the accessibility bus runs its command before
    # the call returns, which may be longer ago than `quiet`: growth seen now counts from now.
    last_ticks, last = ticks() if since is None else since, start
    if ticks() != last_ticks:
        last_ticks, last = ticks(), time.perf_counter()
    while time.perf_counter() - last < quiet:
        time.sleep(0.01)
        now = ticks()
        if now != last_ticks:
            last_ticks, last = now, time.perf_counter()
    return last


def keys(*names):
    subprocess.run(["xdotool", "key", "--clearmodifiers", *names], check=True)


def timed(start_command):
    # Seconds until the window answers again, and until the CPU is quiet.
    busy_until(time.perf_counter())
    before = ticks()
    start = time.perf_counter()
    start_command()
    subprocess.run([window_ping, window], check=True, stdout=subprocess.DEVNULL)
    answered = time.perf_counter() - start
    return answered, busy_until(start, since=before) - start


deadline = time.time() + 120
window = None
while window is None and time.time() < deadline:
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid)],
                           capture_output=True, text=True).stdout.split()
    window = found[-1] if found else None
    time.sleep(0.2)
if window is None:
    sys.exit("%s shows no window" % program)
busy_until(time.perf_counter(), 1.0)  # the file has loaded
subprocess.run(["xdotool", "windowfocus", "--sync", window], check=False)
time.sleep(0.3)

# What the timing itself costs: a key that does nothing in either program (Shift alone), timed
# alike; the commands' figures include it.
figures = [("nothing", timed(lambda: keys("shift")))]
if program == "veldran":
    # A click on the grid for the focus, then the cursor on byte 0 and the selection end on the
    # last byte.
    subprocess.run(["xdotool", "mousemove", "--window", window, "20", "40", "click", "1"],
                   check=True)
    time.sleep(0.3)
    keys("ctrl+Home", "shift+ctrl+End")
    figures.append(("copy_stock", timed(lambda: keys("ctrl+c"))))
    figures.append(("paste_stock", timed(lambda: keys("ctrl+v"))))
    app = None
    while app is None and time.time() < deadline:
        app = next((a for a in pyatspi.Registry.getDesktop(0)
                    if a is not None and a.get_process_id() == pid), None)
    if app is None:
        sys.exit("veldran is not on the accessibility bus")

    def press(name):
        item = pyatspi.findDescendant(
            app, lambda n: n is not None and n.name == name and n.getRoleName() == "menu item")
        if item is None:
            sys.exit("no menu item %r" % name)
        return lambda: item.queryAction().doAction(0)

    copy, paste = press("クリップボードへコピー"), press("クリップボードから貼り付け")
    keys("ctrl+Home", "shift+ctrl+End")
    figures.append(("copy_clipboard", timed(copy)))
    figures.append(("paste_clipboard", timed(paste)))
else:
    keys("Insert")  # overwrite mode, as veldran's paste overwrites
    figures.append(("select_all", timed(lambda: keys("ctrl+a"))))
    figures.append(("copy_clipboard", timed(lambda: keys("ctrl+c"))))
    keys("ctrl+Home")
    figures.append(("paste_clipboard", timed(lambda: keys("ctrl+v"))))
for name, (answered, quiet) in figures:
    print(name, "%.3f %.3f" % (answered, quiet))
EOF
    kill "$app" 2>/dev/null || true
    wait "$app" 2>/dev/null || true
    app=""
}

results="$work/results"
: > "$results"
for kind in $kinds; do
    file="$work/$kind.bin"
    cat "$file" > /dev/null
    for _ in $(seq 1 "$runs"); do
        echo "$kind dd $(dd_seconds "$file")" >> "$results"
        for program in veldran okteta; do
            # A run that fails (the program ended, say, for want of memory) is left out.
            measure "$program" "$file" | sed "s/^/$kind $program /" >> "$results" ||
                echo "$kind: a run of $program failed" >&2
        done
    done
done

/usr/bin/python3 - "$results" "$mib" <<'EOF'
import collections
import statistics
import sys

figures = collections.defaultdict(lambda: ([], []))
for line in open(sys.argv[1]):
    parts = line.split()
    if len(parts) == 3:
        figures[(parts[0], parts[1], "read")][0].append(float(parts[2]))
    elif len(parts) == 5:
        for i in (0, 1):
            figures[(parts[0], parts[1], parts[2])][i].append(float(parts[3 + i]))


def spread(v):
    return "%.3f (%.3f to %.3f)" % (statistics.median(v), min(v), max(v)) if v else "-"


print("%s MiB, seconds: median (lowest to highest) of %d runs; until the window answers, and "
      "until the CPU is quiet" % (sys.argv[2], max(len(v[0]) for v in figures.values())))
for key in sorted(figures):
    answered, quiet = figures[key]
    print("%-7s %-8s %-16s %-26s %s" % (*key, spread(answered), spread(quiet)))
EOF
