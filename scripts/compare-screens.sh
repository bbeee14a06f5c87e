#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Compares what two builds of the program show, pixel by pixel: under a virtual X server of its
# own, each program in turn opens the same file (an ELF header, Shift_JIS text, random bytes) in
# windows of several sizes and at several font resolutions, a click places the cursor, a
# Shift+click the selection end, the pointer rests over a byte for the readout, and the window
# is captured. Prints one line per case and fails when any pair of captures differs.
# For instance a build of the commit before a change against the change, both left in the state
# they start in: the new items of the Settings menu off.
# Needs: xvfb xdotool imagemagick. The captures stay in SHOTS (default: a scratch folder that
# is removed) as OLD-case.png and NEW-case.png, with a DIFF-case.png where they differ.
# Usage: scripts/compare-screens.sh path/to/old/veldran path/to/new/veldran
set -euo pipefail

old="$(realpath "$1")"
new="$(realpath "$2")"
for tool in Xvfb xdotool import compare; do
    command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 1; }
done

work="$(mktemp -d)"
server=""
app=""
finish() {
    if [ -n "$app" ]; then kill "$app" 2>/dev/null || true; wait "$app" 2>/dev/null || true; fi
    if [ -n "$server" ]; then kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true; fi
    rm -rf "$work"
}
trap finish EXIT
shots="${SHOTS:-$work/shots}"
mkdir -p "$shots"

Xvfb -displayfd 9 -screen 0 2000x1200x24 -nolisten tcp -noreset 9>"$work/display" 2>"$work/xvfb.log" &
server=$!
for _ in $(seq 1 200); do [ -s "$work/display" ] && break; sleep 0.05; done
[ -s "$work/display" ] || { cat "$work/xvfb.log" >&2; echo "Xvfb gave no display" >&2; exit 1; }
export DISPLAY=":$(tr -d '[:space:]' <"$work/display")"
export QT_QPA_PLATFORM=xcb NO_AT_BRIDGE=1 XDG_RUNTIME_DIR="$work/runtime" XDG_STATE_HOME="$work/state"
export HOME="$work/home"
mkdir -p -m 700 "$XDG_RUNTIME_DIR" "$XDG_STATE_HOME" "$HOME"

file="$work/sample.bin"
{
    head -c 1024 /bin/ls
    for _ in $(seq 1 40); do printf 'こんにちは、世界。Shift_JISのテキスト\r\n' | iconv -f UTF-8 -t CP932; done
    head -c 6000 /dev/urandom
} > "$file"

# Shows the file in one program and captures its window: $1 the program, $2 the capture,
# $3 WIDTHxHEIGHT, $4 the font resolution in dots per inch.
capture() {
    local exe="$1" out="$2" size="$3" dpi="$4"
    QT_FONT_DPI="$dpi" "$exe" "$file" >"$work/app.log" 2>&1 &
    app=$!
    local window=""
    for _ in $(seq 1 100); do
        window="$(xdotool search --onlyvisible --pid "$app" 2>/dev/null | head -n 1 || true)"
        [ -n "$window" ] && break
        sleep 0.1
    done
    [ -n "$window" ] || { cat "$work/app.log" >&2; echo "no window" >&2; exit 1; }
    xdotool windowmove "$window" 0 0
    xdotool windowsize --sync "$window" "${size%x*}" "${size#*x}" 2>/dev/null ||
        xdotool windowsize "$window" "${size%x*}" "${size#*x}"
    sleep 1.5
    xdotool windowfocus --sync "$window" 2>/dev/null || true
    # Moves first: a click takes the cell the last movement left.
    xdotool mousemove --window "$window" 120 70 mousemove --window "$window" 121 70 click 1
    sleep 0.2
    xdotool mousemove --window "$window" 260 150 mousemove --window "$window" 261 150
    xdotool keydown shift click 1 keyup shift
    sleep 0.2
    xdotool mousemove --window "$window" 200 110 mousemove --window "$window" 201 110
    sleep 1
    import -window "$window" "$out"
    kill "$app" 2>/dev/null || true
    wait "$app" 2>/dev/null || true
    app=""
}

differing=0
for dpi in 96 144; do
    for size in 800x600 1024x768 1920x1080; do
        case="$size-$dpi"
        capture "$old" "$shots/OLD-$case.png" "$size" "$dpi"
        capture "$new" "$shots/NEW-$case.png" "$size" "$dpi"
        pixels="$(compare -metric AE "$shots/OLD-$case.png" "$shots/NEW-$case.png" \
            "$shots/DIFF-$case.png" 2>&1 || true)"
        if [ "$pixels" = "0" ]; then
            rm -f "$shots/DIFF-$case.png"
            echo "$case: identical"
        else
            echo "$case: $pixels pixels differ"
            differing=$((differing + 1))
        fi
    done
done
[ "$differing" -eq 0 ] || { echo "$differing cases differ" >&2; exit 1; }
