#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A close never waits for the disk: with a disk that takes 8 s a read (a shim preloaded into the
# program), Alt+F4 during the load takes the window away at once (tens of milliseconds, printed;
# a second fails it), and the program ends
# without waiting for the reader's read in flight. Opening another file meanwhile is refused at
# once, as every File command is while a file loads.
# Usage: close_during_slow_load.sh path/to/veldran path/to/fault-shim.so
set -euo pipefail

exe="$1"
# shellcheck source=lib/common.sh
source "$(dirname "$0")/lib/common.sh"
# LD_PRELOAD parts its list at blanks: the shim goes by a name without any.
ln -s "$(readlink -f "$2")" "$work/shim.so"
shim="$work/shim.so"

command -v openbox >/dev/null || fail "no window manager for Alt+F4 (openbox)"
wm=""
trap 'if [ -n "$wm" ]; then kill "$wm" 2>/dev/null || true; fi; cleanup' EXIT
openbox >/dev/null 2>&1 &
wm=$!
sleep 1

now_ms() { date +%s%3N; }
file="$work/slow.bin"
head -c $((16 << 20)) /dev/urandom >"$file"
# The first screenful is read at once, before the window shows: that read takes its 8 s too.
VELDRAN_SLOW_FILE="$file" VELDRAN_FAULTS="read:slow:delay8000" LD_PRELOAD="$shim" \
    ASAN_OPTIONS="$ASAN_OPTIONS:verify_asan_link_order=0" "$exe" "$file" >/dev/null 2>&1 &
pid=$!
window=""
for _ in $(seq 1 200); do
    window="$(xdotool search --onlyvisible --name "$(exactly "$file")" 2>/dev/null | head -n 1 || true)"
    [ -n "$window" ] && break
    sleep 0.1
done
[ -n "$window" ] || fail "no window after the first read"
sleep 1
reader=""
for task in /proc/"$pid"/task/*; do
    [ "$(cat "$task/comm")" = veldran-read ] && reader="$(basename "$task")"
done
[ -n "$reader" ] || fail "the loader's reader is not running"
xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"

# The File menu's open is refused while the file loads: no dialog, and the window answers.
xdotool key ctrl+o
sleep 0.5
[ "$(xdotool search --onlyvisible --name . 2>/dev/null | wc -l)" -ge 1 ] || fail "the window went"
if xdotool search --onlyvisible --name 'ファイルの読込・保存' >/dev/null 2>&1; then
    fail "an open dialog during the load"
fi

# The reader is still in its first read of 8 s.
[ -d "/proc/$pid/task/$reader" ] || fail "the reader ended before the close"
start="$(now_ms)"
xdotool key alt+F4
while xdotool search --onlyvisible --name "$(exactly "$file")" >/dev/null 2>&1; do
    [ $(($(now_ms) - start)) -lt 5000 ] || fail "the window stays after Alt+F4"
    sleep 0.01
done
gone=$(($(now_ms) - start))
# A read waited for shows as seconds; the time itself is printed, not judged to the millisecond.
[ "$gone" -le 1000 ] || fail "the window took $gone ms to go"
status=0
for _ in $(seq 1 300); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.01
done
ended=$(($(now_ms) - start))
kill -0 "$pid" 2>/dev/null && fail "the program still runs $ended ms after the close"
wait "$pid" || status=$?
pid=""
[ "$status" -eq 0 ] || fail "the program ended with status $status"
echo "OK: the window went $gone ms after Alt+F4 and the program $ended ms after, mid-read"
