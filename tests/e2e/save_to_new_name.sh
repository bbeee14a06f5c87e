#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Started without a file, the program saves its zero-filled screenful with Ctrl+S to a name
# that does not exist yet, typed into the open-style dialog; then a second Ctrl+S writes an edit
# to the same file without asking.
# Usage: save_to_new_name.sh path/to/veldran   (DISPLAY must name a running X server)
set -euo pipefail

exe="$1"
# shellcheck source=lib/common.sh
source "$(dirname "$0")/lib/common.sh"

wait_file() {
    for _ in $(seq 1 50); do
        if [ -s "$1" ]; then return 0; fi
        sleep 0.1
    done
    fail "$1 was not written"
}

"$exe" &
pid=$!

main="$(wait_window "^veldran\$")"
sleep 1
xdotool windowfocus --sync "$main" 2>/dev/null || true
sleep 0.2

target="$work/new name.bin"
xdotool key ctrl+s
dialog="$(wait_window "^ファイルの読込・保存\$")"
xdotool windowfocus --sync "$dialog" 2>/dev/null || true
sleep 0.3
xdotool type --delay 20 -- "$target"
xdotool key Return
wait_gone "^ファイルの読込・保存\$"
wait_file "$target"

# The screenful of zeros and one byte more: as many bytes as the grid's cells, plus one.
size="$(stat -c %s "$target")"
[ "$size" -gt 1 ] || fail "saved $size bytes"
[ -z "$(tr -d '\0' < "$target")" ] || fail "the new file holds more than zeros"
main="$(wait_window "new name\\.bin")"

# An edit, then Ctrl+S again: the same file, no dialog.
xdotool windowfocus --sync "$main" 2>/dev/null || true
eval "$(xdotool getwindowgeometry --shell "$main")"
xdotool mousemove --window "$main" 4 30
sleep 0.2
xdotool click 3
entry="$(wait_window "^データ入力\$")"
xdotool windowfocus --sync "$entry" 2>/dev/null || true
xdotool key --clearmodifiers ctrl+a
xdotool type --delay 20 -- "65"
xdotool key Return
wait_gone "^データ入力\$"
xdotool windowfocus --sync "$main" 2>/dev/null || true
xdotool key ctrl+s
for _ in $(seq 1 50); do
    if [ -n "$(tr -d '\0' < "$target")" ]; then break; fi
    sleep 0.1
done
[ "$(stat -c %s "$target")" -eq "$size" ] || fail "the second save changed the size"
[ "$(tr -d '\0' < "$target")" = "A" ] || fail "the edit did not reach the file"
if xdotool search --onlyvisible --name "^ファイルの読込・保存\$" >/dev/null 2>&1; then
    fail "the second save asked for a name"
fi
no_copies_left "$work"
echo "OK: saved $size bytes to a new name, then the edit to the same file"
