#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# With direct input on, Alt and Shift released on the grid are keys like any other: they are
# written as bytes, and a lone Alt does not take the keyboard into the menu bar. Two held keys of
# one code (both Shifts, both Ctrls) are written twice. Direct input is
# switched on from the keyboard with the cursor already placed: the Return that chose the menu
# item is not written when it is let go over the grid.
# Usage: alt_in_direct_input.sh path/to/veldran   (DISPLAY must name a running X server)
set -euo pipefail

exe="$1"
# shellcheck source=lib/common.sh
source "$(dirname "$0")/lib/common.sh"

# 600 bytes of "-", so that every byte the keys write stands out.
file="$work/keys.bin"
original="$work/original.bin"
head -c 600 /dev/zero | tr '\0' '-' > "$original"
cp "$original" "$file"

"$exe" "$file" &
pid=$!

main="$(wait_window "keys\\.bin")"
sleep 1
xdotool windowfocus --sync "$main" 2>/dev/null || true
sleep 0.2

# A click on the grid places the cursor.
eval "$(xdotool getwindowgeometry --shell "$main")"
xdotool mousemove --window "$main" $((WIDTH / 2)) $((HEIGHT / 2))
sleep 0.2
xdotool click 1
sleep 0.3

# Direct input on through the Settings menu (its access key, then the second item). The keys
# follow one by one, each let go before the next.
xdotool key alt+o
sleep 0.3
xdotool key Down Return
sleep 0.3
for key in Alt_L Shift_L k; do
    xdotool keydown "$key"
    sleep 0.1
    xdotool keyup "$key"
    sleep 0.3
done
# Both Shifts held, then both Ctrls: two keys of one code are two keys, each written when let go.
for pair in "Shift_L Shift_R" "Control_L Control_R"; do
    read -r left right <<<"$pair"
    xdotool keydown "$left"
    sleep 0.1
    xdotool keydown "$right"
    sleep 0.1
    xdotool keyup "$left"
    sleep 0.1
    xdotool keyup "$right"
    sleep 0.3
done

xdotool key ctrl+s
wait_changed "$original" "$file"

[ "$(stat -c %s "$file")" -eq 600 ] || fail "the file is no longer 600 bytes long"
# Every byte that changed, as "index value".
changed="$(changed_bytes "$original" "$file")"
[ -n "$changed" ] || fail "no key was written"
at="$(echo "$changed" | head -n 1 | cut -d' ' -f1)"
expected="$at 12
$((at + 1)) 10
$((at + 2)) 4b
$((at + 3)) 10
$((at + 4)) 10
$((at + 5)) 11
$((at + 6)) 11"
[ "$changed" = "$expected" ] || fail "changed bytes differ:
$changed
expected (Alt, Shift, K, both Shifts, both Ctrls at the cursor):
$expected"
echo "OK: Alt, Shift, K, both Shifts and both Ctrls written at $at"
