#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# What a blind user hears from the real program with Orca's default settings, read from Orca's
# own log of what it spoke (speech-dispatcher's dummy module in place of a voice): every move of
# the cursor speaks the character there (for a pair's trail byte the pair's character) and then
# the cursor's address and byte; Ctrl+Left and Ctrl+Right move by the words Orca speaks; flat
# review hears what a panel's number is; an edit is heard with where, what and the new value
# total; the end of a save and of a load are heard once each.
# Usage: screen_reader_speech.sh path/to/veldran   (DISPLAY must name a running X server)
# Exits 77 when no accessibility bus can be started here, or Orca is not installed.
set -euo pipefail

exe="$1"
# shellcheck source=lib/atspi.sh
source "$(dirname "$0")/lib/atspi.sh"
# shellcheck source=lib/orca.sh
source "$(dirname "$0")/lib/orca.sh"

# 日本語 in Shift_JIS, then printable ASCII, each byte its own character.
file="$work/speech.bin"
"$python" -c '
import sys
body = "日本語".encode("cp932") + bytes(0x21 + i % 94 for i in range(300))
open(sys.argv[1], "wb").write(body)' "$file"

"$python" - "$exe" "$file" "$work" <<'PYTHON'
import subprocess
import sys

from atspi_window import application, fail, named, pyatspi, wait_for
from orca_speech import Orca

exe, path, work = sys.argv[1:4]
body = open(path, "rb").read()
orca = Orca(work)
program = subprocess.Popen([exe, path])
try:
    app = wait_for("the program on the accessibility bus", lambda: application(program.pid))
    grid = wait_for("an object named データ", lambda: named(app, "データ"))
    window = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--name", "speech"],
                            check=True, capture_output=True, text=True).stdout.split()[0]
    subprocess.run(["xdotool", "windowactivate", "--sync", window], check=False)
    orca.wait_said(lambda said: any(s.startswith("データ") for s in said),
                   "Orca to present the grid")
    words = []
    text = grid.queryText()
    content = text.getText(0, -1)
    cols = content.index("\n") - 3 + 6  # the first row: three pairs, then single bytes

    def hex_(n):
        return "&H%X" % n

    def reading(address, character=None):
        numbers = "%s, %s" % (hex_(address), hex_(body[address]))
        return numbers if character is None else "%s, %s" % (character, numbers)

    def heard(key, expected):
        said = orca.after("key", key, until=lambda said: expected[-1] in said)
        if said != expected:
            fail("after %s Orca said %r, not %r" % (key, said, expected))
        return said

    # The first key moves from the first byte shown onto 日's trail byte, which has the pair's
    # offset, where Orca takes a text without a caret to stand: it says nothing of the caret.
    heard("Right", [reading(1, "日")])
    heard("Right", ["本", reading(2)])
    heard("Left", ["日", reading(1)])
    heard("Left", [reading(0, "日")])
    heard("End", [content[cols - 1 - 3], reading(cols - 1)])
    heard("Home", ["日", reading(0)])
    # Ctrl+Right goes past the word 日本語 to the punctuation after it, Ctrl+Left back; Orca
    # speaks a word of its own finding there, then the reading.
    for key, expected in (("ctrl+Right", reading(6, "!")), ("ctrl+Left", reading(0, "日"))):
        said = orca.after("key", key, until=lambda said, e=expected: e in said)
        if len(said) != 2 or said[1] != expected:
            fail("after %s Orca said %r" % (key, said))
        words.append(said)
    # Down speaks the row Orca moved to, and then the character with the numbers.
    said = orca.after("key", "Down", until=lambda said: reading(cols, chr(body[cols])) in said)
    row = content.split("\n")[1]
    if said[-1:] != [reading(cols, chr(body[cols]))] or row not in said:
        fail("after Down Orca said %r" % said)
    moves = said

    def heard_once(what, utterance, *xdotool):
        said = orca.after(*xdotool, until=lambda said: utterance in said)
        if said.count(utterance) != 1:
            fail("%s: Orca said %r, not %r once" % (what, said, utterance))
        return said

    # Flat review to the status bar's last panel, then that panel alone: its number, and what
    # it is the number of.
    said_something = bool  # what Orca says there is its own
    orca.after("key", "KP_Subtract", until=said_something)
    orca.after("key", "Insert+KP_Page_Up", until=said_something)
    panel = orca.after("key", "Insert+KP_Begin",
                       until=lambda said: "カーソル位置の値（10進）" in said)
    orca.after("key", "KP_Subtract", until=said_something)
    if "カーソル位置の値（10進）" not in panel:
        fail("the last panel reads %r" % panel)
    # An edit at the cursor by the entry dialog: where, what and the new total, once.
    orca.after("key", "Return", until=lambda said: "データ入力 dialog." in said)
    orca.after("type", "&H7E")
    total = 0x7E - body[cols]
    edit = heard_once("after the entry dialog's OK",
                      "notification &H%X に 7E を書き込み、Value:%+d." % (cols, total),
                      "key", "Return")
    # The end of a save and of a load, once each, and none of the texts before them.
    saved = heard_once("after Ctrl+S", "notification Saving File... Done.", "key", "ctrl+s")
    orca.after("key", "ctrl+o", until=lambda said: "ファイルの読込・保存 dialog." in said)
    orca.after("type", path)
    loaded = heard_once("after the open dialog's OK", "notification Loading File... Done.",
                        "key", "Return")
    if any("Loading File... " in s and "Done" not in s for s in loaded + saved):
        fail("a progress text was spoken: %r" % (loaded + saved))
    print("OK: Orca said %r after Ctrl+arrows, %r after Down; %r for the last panel; %r after an"
          " edit, %r after a save, %r after a load" % (words, moves, panel, edit, saved, loaded))
finally:
    program.terminate()
    program.wait()
    orca.stop()
PYTHON
