#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Drives the real program under an X server, as a user would, and checks the bytes on disk:
# a number typed into the entry dialog, find and find next, copy and paste through the data
# stock, direct key input, and a save with Ctrl+S.
# Usage: patch_and_save.sh path/to/veldran   (DISPLAY must name a running X server)
set -euo pipefail

exe="$1"
# shellcheck source=lib/common.sh
source "$(dirname "$0")/lib/common.sh"

# 2,000 bytes: a repeating pattern of letters with two marked places far from the first screen.
file="$work/sample.bin"
original="$work/original.bin"
python_free_pattern() {
    local i line=""
    for i in $(seq 0 79); do line+="abcdefghijklmnopqrstuvwxy"; done
    printf '%s' "$line" | head -c 2000
}
python_free_pattern > "$original"
printf 'XYZ' | dd of="$original" bs=1 seek=1500 conv=notrunc status=none
printf '0123' | dd of="$original" bs=1 seek=1700 conv=notrunc status=none
cp "$original" "$file"

"$exe" "$file" &
pid=$!

main="$(wait_window "sample\\.bin")"
sleep 1
refocus

# A right click in the middle of the grid opens the entry dialog for the byte there.
eval "$(xdotool getwindowgeometry --shell "$main")"
xdotool mousemove --window "$main" $((WIDTH / 2)) $((HEIGHT / 2))
sleep 0.2
xdotool mousemove --window "$main" $((WIDTH / 2 + 1)) $((HEIGHT / 2))
sleep 0.2
xdotool click 3
answer "データ入力" "1234"

# Find the marked text, copy it to the data stock, find next (the only match is at the cursor:
# "見つかりません"), then find the other mark and paste there.
refocus
xdotool key ctrl+f
answer "データの検索" "XYZ"
refocus
xdotool key ctrl+c
sleep 0.2
xdotool key F3
box="$(wait_window "^veldran\$")"
xdotool windowfocus --sync "$box" 2>/dev/null || true
xdotool key Return
wait_gone "^veldran\$"
refocus
xdotool key ctrl+f
answer "データの検索" "0123"
refocus
xdotool key ctrl+v
sleep 0.2

# Direct input on (Settings, second item), then one key released on the grid.
xdotool key alt+o
sleep 0.3
xdotool key Down Return
sleep 0.3
xdotool key q
sleep 0.3

xdotool key ctrl+s
wait_changed "$original" "$file"

# What the file must hold now.
[ "$(stat -c %s "$file")" -eq 2000 ] || fail "the file is no longer 2000 bytes long"

# The entry wrote d2 04 at the clicked byte somewhere on the first screen.
changed="$(changed_bytes "$original" "$file")"
entry_at="$(echo "$changed" | awk '$2=="d2"{print $1; exit}')"
[ -n "$entry_at" ] || fail "no d2 written by the entry dialog; changes: $changed"
[ "$entry_at" -lt 1500 ] || fail "the entry landed at $entry_at"
# The paste wrote 58 59 5a at 1700. The Return that chose the menu item was pressed in the
# menu, so its release on the grid writes nothing; q pressed on the grid is written (51).
expected="$entry_at d2
$((entry_at + 1)) 04
1700 51
1701 59
1702 5a"
[ "$changed" = "$expected" ] || fail "changed bytes differ:
$changed
expected:
$expected"
no_copies_left "$work"
echo "OK: entry at $entry_at, paste and direct input at 1700"

