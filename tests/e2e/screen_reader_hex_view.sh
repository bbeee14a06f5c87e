#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# What a blind user hears of the hex view and the data inspector with Orca's default settings,
# read from Orca's own log of what it spoke: every move in the hex pane speaks the digit there and
# then the cursor's address and byte; a first digit typed speaks what is held and where, the
# second the edit; Backspace to the byte before says that the low digit comes next; the inspector
# is reached by Tab, read a line at a time with the arrows, and left by Tab again.
# Usage: screen_reader_hex_view.sh path/to/veldran   (DISPLAY must name a running X server)
# Exits 77 when no accessibility bus can be started here, or Orca is not installed.
set -euo pipefail

exe="$1"
# shellcheck source=lib/atspi.sh
source "$(dirname "$0")/lib/atspi.sh"
# shellcheck source=lib/orca.sh
source "$(dirname "$0")/lib/orca.sh"

# The first bytes of an ELF file, then printable ASCII: pairs whose digits differ.
file="$work/header.elf"
"$python" -c '
import sys
body = b"\x7fELF\x02\x01\x01\x00" + bytes(0x21 + i % 94 for i in range(300))
open(sys.argv[1], "wb").write(body)' "$file"

"$python" - "$exe" "$file" "$work" <<'PYTHON'
import subprocess
import sys

from atspi_window import application, fail, named, wait_for
from orca_speech import Orca

exe, path, work = sys.argv[1:4]
body = bytearray(open(path, "rb").read())
orca = Orca(work)
program = subprocess.Popen([exe, path])
try:
    app = wait_for("the program on the accessibility bus", lambda: application(program.pid))
    wait_for("an object named データ", lambda: named(app, "データ"))
    window = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--name", "header"],
                            check=True, capture_output=True, text=True).stdout.split()[0]
    subprocess.run(["xdotool", "windowactivate", "--sync", window], check=False)
    orca.wait_said(lambda said: any(s.startswith("データ") for s in said),
                   "Orca to present the grid")

    said_something = bool  # the menu's first item, in Orca's words

    def open_settings_menu():
        # On a loaded machine Alt+O now and then opens nothing Orca hears; closing whatever
        # did open and pressing it again is what a user would do.
        for _ in range(3):
            if orca.after("key", "alt+o", until=said_something, seconds=10,
                          required=False) is not None:
                return
            subprocess.run(["xdotool", "key", "Escape"], check=True)
        fail("Orca heard no Settings menu after three Alt+O")

    open_settings_menu()
    orca.after("key", "x", until=lambda said: any(s.startswith("データ") for s in said))
    said = orca.after("key", "Tab", until=lambda said: "16進表示 text." in said)
    pane = wait_for("the hex pane", lambda: named(app, "16進表示"))
    rows = pane.queryText().getText(0, -1).split("\n")
    cols = len(rows[0].split()) - 1  # the address, then the row's pairs

    def hex_(n):
        return "&H%X" % n

    def reading(address):
        return "%s, %s" % (hex_(address), hex_(body[address]))

    def high(address):
        return "%X" % (body[address] >> 4)

    def heard(key, expected, last_only=False, table=False):
        def words(said):  # Orca ends a table's cells with a full stop or not, as it goes
            return [s.removesuffix(".") for s in said] if table else said
        said = orca.after("key", key, until=lambda said: expected[-1] in words(said))
        if words(said[-1:] if last_only else said) != expected:
            fail("after %s Orca said %r, not %r" % (key, said, expected))
        return said

    # With no cursor the first key moves from the first byte shown. A move speaks the digit the
    # caret lands on, or the row for Down, then the address and the byte.
    moves = [heard("Right", [high(1), reading(1)]),
             heard("Right", [high(2), reading(2)]),
             heard("Left", [high(1), reading(1)]),
             heard("Down", [rows[1], reading(cols + 1)]),
             heard("End", [high(2 * cols - 1), reading(2 * cols - 1)]),
             heard("Home", [high(cols), reading(cols)])]
    # A first digit is held: Orca hears it and where; Backspace drops it; two digits write the
    # byte, heard as an edit, and the cursor moves on; Backspace goes to the byte's low digit.
    typing = [heard("4", ["上位桁 4, %s" % hex_(cols)]),
              heard("BackSpace", [reading(cols)], last_only=True)]
    orca.after("key", "4", until=lambda said: "上位桁 4, %s" % hex_(cols) in said)
    total = 0x41 - body[cols]
    body[cols] = 0x41
    edit = "notification %s に 41 を書き込み、Value:%+d." % (hex_(cols), total)
    typing.append(heard("1", [edit, reading(cols + 1)]))
    typing.append(heard("BackSpace", ["下位桁, " + reading(cols)]))

    # The inspector: Tab past the slider into its table, a line read at a time, Tab out again.
    open_settings_menu()
    orca.after("key", "p", until=said_something)
    orca.after("key", "Tab", until=lambda said: "スクロール slider 0." in said)
    table = orca.after("key", "Tab", until=lambda said: "table with 22 rows 2 column." in said)
    if "データインスペクタ." not in table:
        fail("the inspector was presented as %r" % table)
    lines = [heard("Down", ["2進", "01000001"], table=True),
             heard("Down", ["int8", "65"], table=True),
             heard("Up", ["2進", "01000001"], table=True),
             heard("Up", ["アドレス", "%s (%d)" % (hex_(cols), cols)], table=True)]
    out = orca.after("key", "Tab", until=lambda said: "データ text." in said)
    print("OK: Orca said %r for the moves, %r for the typing, %r for the inspector, %r after"
          " Tab out of it" % (moves, typing, lines + [table], out))
finally:
    program.terminate()
    program.wait()
    orca.stop()
PYTHON
