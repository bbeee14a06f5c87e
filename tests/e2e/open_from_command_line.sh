#!/usr/bin/env bash
# The real program opens the file its command line names: the arguments joined with single
# blanks, and after a first "--" the rest, even a name that reads like an option. Its window's
# class is the one the desktop entry tells desktops to match it by.
# Usage: open_from_command_line.sh path/to/veldran   (DISPLAY must name a running X server)
set -euo pipefail

exe="$(readlink -f "$1")"
# shellcheck source=lib/common.sh
source "$(dirname "$0")/lib/common.sh"
desktop="$(dirname "$(readlink -f "$0")")/../../packaging/io.github.veldran.Veldran.desktop"

cd "$work"
printf 'named like an option' >./--help
printf 'two words' >"my file.bin"

# Starts the program with the given arguments.
start() {
    "$exe" "$@" >/dev/null &
    pid=$!
}

# Waits for a window captioned exactly $1, the name of the file the program loaded; prints its id.
find_window() {
    local pattern id=""
    pattern="^$(sed 's/[][\.*^$+?(){}|]/\\&/g' <<<"$1")\$"
    for _ in $(seq 1 100); do
        id="$(xdotool search --onlyvisible --name "$pattern" 2>/dev/null | head -n 1 || true)"
        if [ -n "$id" ]; then echo "$id"; return 0; fi
        sleep 0.1
    done
    fail "no window captioned '$1'"
}

close() {
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    pid=""
}

start -- --help
window="$(find_window "--help")"
wm_class="$(grep '^StartupWMClass=' "$desktop" | cut -d= -f2)"
[ -n "$wm_class" ] || fail "the desktop entry names no window class"
xprop -id "$window" WM_CLASS | grep -qF "\"$wm_class\"" ||
    fail "the window's class is not $wm_class: $(xprop -id "$window" WM_CLASS)"
close

start my file.bin
find_window "my file.bin" >/dev/null
close
start -- my file.bin
find_window "my file.bin" >/dev/null
close
