#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Under a window manager, a file whose extension asks for a number of columns gets the same
# window, and so the same columns, at start-up as after a revert: the width fit at start-up
# takes the frame the window manager adds into account, once it is known.
# Usage: columns_at_start_up.sh path/to/veldran   (DISPLAY must name a running X server)
set -euo pipefail

exe="$(readlink -f "$1")"
# shellcheck source=lib/common.sh
source "$(dirname "$0")/lib/common.sh"

command -v openbox >/dev/null || fail "no window manager to try with (openbox)"
wm=""
trap 'if [ -n "$wm" ]; then kill "$wm" 2>/dev/null || true; fi; cleanup' EXIT
openbox >/dev/null 2>&1 &
wm=$!
sleep 1

# The settings file lies beside the program.
cp "$exe" "$work/veldran"
printf '[Expressions]\nbin=16\n' >"$work/VELDRAN.INI"
head -c 5000 /dev/urandom >"$work/x.bin"
cd "$work"
./veldran x.bin >/dev/null 2>&1 &
pid=$!
window="$(wait_window 'x\.bin')"
sleep 1.5
frame="$(xprop -id "$window" _NET_FRAME_EXTENTS)"
case "$frame" in
    *"= 0, 0,"*) fail "the window manager drew no frame at the sides: $frame" ;;
    *=*) ;;
    *) fail "the window manager told no frame: $frame" ;;
esac
width() { xwininfo -id "$window" | sed -n 's/^ *Width: //p'; }
at_start="$(width)"

xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
xdotool key alt+f
sleep 0.5
xdotool key r
sleep 1
after_revert="$(width)"
[ "$at_start" = "$after_revert" ] ||
    fail "the window is $at_start pixels wide at start-up but $after_revert after a revert"
echo "OK: $at_start pixels wide at start-up and after a revert, in a frame of $frame"
