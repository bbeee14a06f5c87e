#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The real program opens the file its command line names: the arguments joined with single
# blanks, and after a first "--" the rest, even a name that reads like an option, known or not. Its window's
# class is the one the desktop entry tells desktops to match it by.
# Usage: open_from_command_line.sh path/to/veldran   (DISPLAY must name a running X server)
set -euo pipefail

exe="$(readlink -f "$1")"
# shellcheck source=lib/common.sh
source "$(dirname "$0")/lib/common.sh"
desktop="$(dirname "$(readlink -f "$0")")/../../packaging/io.github.veldran.Veldran.desktop"

cd "$work"
printf 'named like an option' >./--help
printf 'named like an unknown option' >./-x
printf 'two words' >"my file.bin"

# Starts the program with the given arguments.
start() {
    "$exe" "$@" >/dev/null &
    pid=$!
}

close() {
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    pid=""
}

start -- --help
window="$(wait_window "$(exactly "--help")")"
wm_class="$(grep '^StartupWMClass=' "$desktop" | cut -d= -f2)"
[ -n "$wm_class" ] || fail "the desktop entry names no window class"
xprop -id "$window" WM_CLASS | grep -qF "\"$wm_class\"" ||
    fail "the window's class is not $wm_class: $(xprop -id "$window" WM_CLASS)"
close

start -- -x
wait_window "$(exactly "-x")" >/dev/null
close

start my file.bin
wait_window "$(exactly "my file.bin")" >/dev/null
close
start -- my file.bin
wait_window "$(exactly "my file.bin")" >/dev/null
close
