#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The real program used from the keyboard alone, the mouse never touched after start-up: the
# first arrow key moves from the first byte shown, Return opens the entry dialog at it, Ctrl+G goes to an
# address (also one past 16 bits written in hexadecimal), and Ctrl+S saves what was typed.
# Usage: keyboard_only.sh path/to/veldran   (DISPLAY must name a running X server)
set -euo pipefail

exe="$1"
# shellcheck source=lib/common.sh
source "$(dirname "$0")/lib/common.sh"

file="$work/keys.bin"
original="$work/original.bin"
head -c 70000 /dev/zero | tr '\0' '-' > "$original"
cp "$original" "$file"

"$exe" "$file" &
pid=$!
main="$(wait_window "keys\\.bin")"
sleep 1
refocus

# The first Right moves on from byte 0, the first byte shown, as if the cursor stood there; one
# more takes it to byte 2.
xdotool key Right Right
sleep 0.2
xdotool key Return
answer "データ入力" "67"
refocus
# Byte 0x10, in the middle of the view.
xdotool key ctrl+g
answer "アドレスへ移動" "&H10"
refocus
xdotool key Return
answer "データ入力" "&H4241"
refocus
# 40000, which reads as a negative 16-bit number.
xdotool key ctrl+g
answer "アドレスへ移動" "&H9C40"
refocus
xdotool key Return
answer "データ入力" "&H58"
refocus
xdotool key ctrl+s
wait_changed "$original" "$file"

changed="$(changed_bytes "$original" "$file")"
expected="2 43
16 41
17 42
40000 58"
[ "$changed" = "$expected" ] || fail "changed bytes differ:
$changed
expected:
$expected"
echo "OK: typed at byte 2, after going to &H10 at bytes 16 and 17, and after &H9C40 at 40000"
