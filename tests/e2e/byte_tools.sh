#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The byte tools in the real window, from the keyboard: a byte pattern with "??" found forwards
# and backwards (Ctrl+B, F3, Shift+F3), F3 repeating whichever search came last, redo on Ctrl+Y
# and Ctrl+Shift+Z, and every byte value copied through the clipboard as hexadecimal text and
# pasted back, with a C array another program put there pasted too; the bytes checked on disk.
# Usage: byte_tools.sh path/to/veldran   (DISPLAY must name a running X server)
set -euo pipefail

exe="$1"
# shellcheck source=lib/common.sh
source "$(dirname "$0")/lib/common.sh"

clip_pid=""
trap '[ -n "$clip_pid" ] && kill "$clip_pid" 2>/dev/null; cleanup' EXIT

# 1,024 bytes: every value from 0 to 255, then dashes with "7F 45 4C 46" at 600 and
# "7F 00 4C 46" at 700.
file="$work/bytes.bin"
original="$work/original.bin"
python3 - "$original" <<'PY'
import sys
data = bytearray(range(256)) + bytearray(b"-" * 768)
data[600:604] = bytes.fromhex("7F454C46")
data[700:704] = bytes.fromhex("7F004C46")
open(sys.argv[1], "wb").write(data)
PY
cp "$original" "$file"

"$exe" "$file" &
pid=$!
main="$(wait_window "bytes\\.bin")"
sleep 1
refocus

keys() {
    xdotool key --clearmodifiers "$@"
    sleep 0.3
}
# Writes a byte at the cursor through the entry dialog (Return opens it there).
write_at_cursor() {
    keys Return
    answer "データ入力" "$1"
    refocus
}
dismiss_not_found() {
    local box
    box="$(wait_window "^veldran\$")"
    xdotool windowfocus --sync "$box" 2>/dev/null || true
    xdotool key Return
    wait_gone "^veldran\$"
    refocus
}
go_to() {
    keys ctrl+g
    answer "アドレスへ移動" "$1"
    refocus
}
# The Edit menu from its access key; its last item is the hexadecimal paste, the one before it
# the hexadecimal copy.
edit_item_from_the_end() {
    keys alt+e
    local i
    for i in $(seq 1 "$1"); do keys Up; done
    keys Return
}

# From no cursor the pattern is at 600; backwards from there it wraps round to 700, then 600;
# forwards again 700, which gets 0x11. Undone and redone twice, by the other redo keys.
keys ctrl+b
answer "バイト列の検索" "7F ?? 4C 46"
refocus
keys shift+F3
keys shift+F3
keys F3
write_at_cursor "&H11"
keys ctrl+z ctrl+y ctrl+z ctrl+shift+z

# The text "ELF" is only at 601, which gets 0x22; F3 then repeats the text search, which finds
# nothing more (the byte pattern would still have been found at 600).
keys ctrl+f
answer "データの検索" "ELF"
refocus
write_at_cursor "&H22"
keys F3
dismiss_not_found
# A packed, lower-case pattern from 601 wraps round to 600, which gets 0x33.
keys ctrl+b
answer "バイト列の検索" "7f224c"
refocus
write_at_cursor "&H33"

# Bytes 0 to 255 selected (the cursor on 255, the selection end on 0) and copied as hex.
go_to "&HFF"
keys shift+ctrl+Home
edit_item_from_the_end 2
copied="$(xclip -selection clipboard -o)"
expected_text="$(python3 -c 'print(" ".join("%02X" % b for b in range(256)))')"
[ "$copied" = "$expected_text" ] || fail "the clipboard holds: ${copied:0:80}..."
# Pasted back at 256, then another program's text at 896 and at 1022, where it stops at the end.
go_to "&H100"
edit_item_from_the_end 1
# As a C array copied from a Windows program: CRLF line ends, "0x" before each pair.
printf '{ 0xde, 0xad,\r\n  0xBE,\t0Xef };\r\n' | xclip -selection clipboard -i -quiet >/dev/null 2>&1 &
clip_pid=$!
sleep 0.5
refocus
go_to "&H380"
edit_item_from_the_end 1
go_to "&H3FE"
edit_item_from_the_end 1

keys ctrl+s
wait_changed "$original" "$file"

python3 - "$original" "$work/expected.bin" <<'PY'
import sys
data = bytearray(open(sys.argv[1], "rb").read())
data[700] = 0x11
data[601] = 0x22
data[600] = 0x33
data[256:512] = bytes(range(256))
data[896:900] = bytes.fromhex("DEADBEEF")
data[1022:1024] = bytes.fromhex("DEAD")
open(sys.argv[2], "wb").write(data)
PY
if ! cmp -s "$work/expected.bin" "$file"; then
    fail "the saved bytes differ from what was expected:
$(changed_bytes "$work/expected.bin" "$file" | head -n 20)"
fi
echo "OK: a byte pattern found both ways, F3 after a text search, redo by its other keys, 256 byte values through the clipboard as hex and back"
