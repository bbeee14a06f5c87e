#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# What a screen reader finds in the real program, read through AT-SPI from another process on a
# private session bus: the grid is an editable text named "データ" holding the rows drawn, its caret
# follows the cursor as keys move it (with the caret-moved events a screen reader listens for),
# the slider and the status bar carry their names, and the menus' check items are check items.
# Usage: screen_reader.sh path/to/veldran   (DISPLAY must name a running X server)
# Exits 77 when no accessibility bus can be started here.
set -euo pipefail

exe="$1"
# shellcheck source=lib/atspi.sh
source "$(dirname "$0")/lib/atspi.sh"

# Printable ASCII, each byte its own character, then 日本 in Shift_JIS at the end.
file="$work/text.txt"
"$python" -c '
import sys
body = bytes(0x21 + i % 94 for i in range(196)) + "日本".encode("cp932")
open(sys.argv[1], "wb").write(body)' "$file"

"$exe" "$file" &
pid=$!
window="$(wait_window 'text\.txt')"
xdotool windowfocus --sync "$window" 2>/dev/null || true

"$python" - "$pid" <<'EOF'
import subprocess
import sys

from atspi_window import Atspi, application, fail, named, pyatspi, wait_for

pid = int(sys.argv[1])

app = wait_for("the program on the accessibility bus", lambda: application(pid))
grid = wait_for("an object named データ", lambda: named(app, "データ"))
if grid.getRole() != pyatspi.ROLE_TEXT:
    fail("the grid's role is " + grid.getRoleName())
if grid.getState().contains(pyatspi.STATE_FOCUSED) is False:
    wait_for("the grid to have the focus",
             lambda: grid.getState().contains(pyatspi.STATE_FOCUSED))

# The entry dialog and a paste write any byte: the grid is editable whatever direct input says.
states = grid.getState()
if not states.contains(pyatspi.STATE_EDITABLE) or states.contains(pyatspi.STATE_READ_ONLY):
    fail("the grid's states are %r" % [pyatspi.stateToString(s) for s in states.getStates()])
# Check items are check items, so that a screen reader says "not checked" too.
for name in ("直接入力可能", "CapsLock"):
    item = named(app, name)
    if item is None or item.getRole() != pyatspi.ROLE_CHECK_MENU_ITEM:
        fail("the menu item %s is %s" % (name, item.getRoleName() if item else "missing"))
    if item.getState().contains(pyatspi.STATE_CHECKED):
        fail("%s is checked at start-up" % name)
plain = named(app, "開く(O)")
if plain is None or plain.getRole() != pyatspi.ROLE_MENU_ITEM:
    fail("the plain item 開く(O) is %s" % (plain.getRoleName() if plain else "missing"))

text = grid.queryText()
content = text.getText(0, -1)
lines = content.split("\n")
if not lines[0].startswith("!\"#$%&'()*"):
    fail("the first line reads %r" % lines[0])
if not content.endswith("日本"):
    fail("the text does not end with the file's 日本: %r" % content[-20:])
# Row 1 starts at byte `cols`; bytes 0..195 are 0x21 + i % 94.
cols = ord(lines[1][0]) - 0x21
if not 2 <= cols < 94:
    fail("the second line reads %r" % lines[1])
if text.caretOffset != -1:
    fail("a caret at %d before the cursor was placed" % text.caretOffset)

moves = []
listener = Atspi.EventListener.new(lambda event: moves.append(event.detail1))
listener.register("object:text-caret-moved")


def press(key, expected):
    del moves[:]
    subprocess.run(["xdotool", "key", key], check=True)
    wait_for("the caret at %d after %s (it is at %d)" % (expected, key, text.caretOffset),
             lambda: text.caretOffset == expected)
    wait_for("a caret-moved event to %d after %s (heard %r)" % (expected, key, moves),
             lambda: expected in moves)


line1 = len(lines[0]) + 1
press("Right", 1)  # the first key moves on from the top row's first byte, as any later one
press("Right", 2)
press("Down", line1 + 2)
press("End", line1 + cols - 1)
byte = 2 * cols - 1
if content[text.caretOffset] != chr(0x21 + byte % 94):
    fail("End put the caret on %r, not on byte %d" % (content[text.caretOffset], byte))

slider = named(app, "スクロール")
if slider is None or slider.getRole() != pyatspi.ROLE_SLIDER:
    fail("no slider named スクロール")
status = named(app, "ステータス")
if status is None or status.getRole() != pyatspi.ROLE_STATUS_BAR:
    fail("no status bar named ステータス")
print("OK: the grid reads as %d lines, caret at %d after Right Right Down End (%d bytes a row)"
      % (len(lines), text.caretOffset, cols))
EOF
