#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Hex typed over an ELF header in the real program, from the keyboard: Settings → 16進表示 by its
# access key, Tab into the hex pane, digits a nibble at a time, Backspace back a nibble, a digit
# left alone written by the save that follows it; then the bytes on disk after Ctrl+S.
# Usage: hex_typing.sh path/to/veldran   (DISPLAY must name a running X server)
set -euo pipefail

exe="$1"
# shellcheck source=lib/common.sh
source "$(dirname "$0")/lib/common.sh"

file="$work/header.elf"
original="$work/original.elf"
# An ELF file's first 4 KiB: 7F 45 4C 46 ...
head -c 4096 "$(command -v ls)" > "$original"
[ "$(head -c 4 "$original" | od -An -tx1 | tr -d ' ')" = "7f454c46" ] || fail "no ELF header"
cp "$original" "$file"

"$exe" "$file" &
pid=$!
main="$(wait_window "header\\.elf")"
sleep 1
refocus

xdotool key alt+o
sleep 0.3
xdotool key x
sleep 0.5
refocus
# The grid has the keys; Tab gives them to the hex pane. Without a cursor the first digit goes
# to the first byte shown.
xdotool key Tab
sleep 0.2
xdotool key a b          # byte 0: AB
xdotool key c BackSpace  # the c is dropped
xdotool key d e          # byte 1: DE
xdotool key BackSpace f  # back to byte 1's low nibble: DF
xdotool key Right        # from byte 2 to byte 3
xdotool key 7            # held, then written with byte 3's low nibble by the save
sleep 0.2
xdotool key ctrl+s
wait_changed "$original" "$file"

[ "$(stat -c %s "$file")" -eq 4096 ] || fail "the file is no longer 4096 bytes long"
low="$(od -An -tx1 -j3 -N1 "$original" | tr -d ' ' | cut -c2)"
changed="$(changed_bytes "$original" "$file")"
expected="0 ab
1 df
3 7$low"
[ "$changed" = "$expected" ] || fail "changed bytes differ:
$changed
expected:
$expected"
echo "OK: AB DF at bytes 0 and 1, 7$low at byte 3"
