#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# What a screen reader asks of the real program answers at once, read through AT-SPI from another
# process on a private session bus: every text boundary on every side of every offset of a grid
# whose text starts with kanji and holds punctuation and zero bytes, the extents of the widest
# range there is, every method of the text interface, the ranges within a rectangle; the caret
# is -1 while the cursor's row is scrolled away and says nothing then; after a key move the
# status bar reads the cursor's address and byte, which the caret's text attributes carry too,
# and the readout's panels say whose byte they read; the go-to prompt reads "&H".
# Usage: screen_reader_queries.sh path/to/veldran   (DISPLAY must name a running X server)
# Exits 77 when no accessibility bus can be started here.
set -euo pipefail

exe="$1"
# shellcheck source=lib/atspi.sh
source "$(dirname "$0")/lib/atspi.sh"

# Kanji, punctuation and kana first, then ASCII, full-width punctuation and zero bytes, long
# enough to scroll.
file="$work/queries.bin"
"$python" -c '
import sys
body = "漢字、。テスト".encode("cp932") + bytes(0x21 + i % 94 for i in range(300))
body += "、。・".encode("cp932") * 40 + bytes(400) + b"end"
open(sys.argv[1], "wb").write(body)' "$file"

"$exe" "$file" &
pid=$!
window="$(wait_window 'queries\.bin')"
xdotool windowfocus --sync "$window" 2>/dev/null || true

"$python" - "$pid" "$file" "$window" <<'EOF'
import subprocess
import sys
import time

from atspi_window import Atspi, application, call, fail, named, press, pyatspi, wait_for
from gi.repository import Gio

pid = int(sys.argv[1])
body = open(sys.argv[2], "rb").read()
window = sys.argv[3]

app = wait_for("the program on the accessibility bus", lambda: application(pid))
grid = wait_for("an object named データ", lambda: named(app, "データ"))
wait_for("the grid to have the focus", lambda: grid.getState().contains(pyatspi.STATE_FOCUSED))
text = grid.queryText()
# A query that takes longer than this fails; the program answered in milliseconds.
Atspi.set_timeout(3000, 3000)

content = text.getText(0, -1)
length = len(content)
if not content.startswith("漢字、。テスト"):
    fail("the text starts %r" % content[:10])


def timed(what, call):
    start = time.time()
    try:
        answer = call()
    except Exception as error:  # a timeout comes as GLib.Error
        fail("%s did not answer: %s" % (what, error))
    return answer, time.time() - start


boundaries = {
    "character": pyatspi.TEXT_BOUNDARY_CHAR,
    "word start": pyatspi.TEXT_BOUNDARY_WORD_START,
    "word end": pyatspi.TEXT_BOUNDARY_WORD_END,
    "sentence start": pyatspi.TEXT_BOUNDARY_SENTENCE_START,
    "sentence end": pyatspi.TEXT_BOUNDARY_SENTENCE_END,
    "line start": pyatspi.TEXT_BOUNDARY_LINE_START,
    "line end": pyatspi.TEXT_BOUNDARY_LINE_END,
}
sides = {"at": text.getTextAtOffset, "before": text.getTextBeforeOffset,
         "after": text.getTextAfterOffset}
slowest = 0.0
for name, boundary in boundaries.items():
    for side, query in sides.items():
        for offset in range(-1, length + 2):
            what = "the %s %s offset %d" % (name, side, offset)
            (got, start, end), took = timed(what, lambda: query(offset, boundary))
            slowest = max(slowest, took)
            if start == -1 and end == -1:
                if got:
                    fail("%s: %r with no span" % (what, got))
                continue
            if not 0 <= start < end <= length or got != content[start:end]:
                fail("%s: %r at [%d, %d)" % (what, got, start, end))

word = text.getTextAtOffset(0, pyatspi.TEXT_BOUNDARY_WORD_START)
if word[0] != "漢字":
    fail("the word at 0 is %r" % (word,))
last = content[content.rindex("\n") + 1:]
for offset in (length, -1):
    sentence = text.getTextAtOffset(offset, pyatspi.TEXT_BOUNDARY_SENTENCE_START)
    if sentence[0] != last:
        fail("the sentence at %d is %r, not the last row %r" % (offset, sentence, last))

whole = text.getRangeExtents(0, length, pyatspi.DESKTOP_COORDS)
widest, took = timed("GetRangeExtents(-2^31, 2^31 - 1)",
                     lambda: text.getRangeExtents(-2**31, 2**31 - 1, pyatspi.DESKTOP_COORDS))
if tuple(widest) != tuple(whole) or whole[2] <= 0:
    fail("the widest range spans %r, the text %r" % (widest, whole))
if took > 1:
    fail("GetRangeExtents(-2^31, 2^31 - 1) took %.1f s" % took)

# Every method of the text interface answers, those the bridge leaves out included; a bounded
# range is each line's run of characters inside the rectangle, and a character is itself.
introspection = call(grid, "org.freedesktop.DBus.Introspectable", "Introspect")[0]
methods = {m.name: "(" + "".join(a.signature for a in m.in_args) + ")"
           for m in Gio.DBusNodeInfo.new_for_xml(introspection)
           .lookup_interface("org.a11y.atspi.Text").methods}
methods.update({"GetStringAtOffset": "(iu)", "ScrollSubstringTo": "(iiu)",
                "ScrollSubstringToPoint": "(iiuii)"})
sample = {"i": 1, "u": 0, "s": "address", "b": False}
for method, signature in sorted(methods.items()):
    args = tuple(sample[code] for code in signature[1:-1])
    timed("%s%r" % (method, args),
          lambda: call(grid, "org.a11y.atspi.Text", method, signature, args))
first = content[:content.index("\n")]
x, y, width, height = text.getRangeExtents(0, len(first), pyatspi.DESKTOP_COORDS)
for clip, box, expected in [
        (0, (x, y + 1, width, height - 2), [(0, len(first), first)]),
        (3, (x, y + 1, width, height - 2), []),  # no character lies wholly inside
        (3, (x, y, width, height), [(0, len(first), first)]),
        (0, (x + width, y, 1000, height), []),  # right of the row
]:
    ranges = call(grid, "org.a11y.atspi.Text", "GetBoundedRanges", "(iiiiuuu)",
                  box + (pyatspi.DESKTOP_COORDS, clip, clip))[0]
    if [tuple(r[:3]) for r in ranges] != expected:
        fail("the ranges in %r, clipped %d, are %r" % (box, clip, ranges))
# Every character's box lies in the grid (none over the slider) and on no other's: each byte
# is read once, the strip right of the whole columns in the next row only.
gx, gy, gw, gh = grid.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
boxes = {}
for offset in range(length):
    if content[offset] == "\n":
        continue
    bx, by, bw, bh = text.getCharacterExtents(offset, pyatspi.DESKTOP_COORDS)
    if bw <= 0 or bx < gx or by < gy or bx + bw > gx + gw or by + bh > gy + gh:
        fail("the box of %r at %d, %r, is not in the grid %r"
             % (content[offset], offset, (bx, by, bw, bh), (gx, gy, gw, gh)))
    for cell in range(bx, bx + bw):
        if (cell, by) in boxes:
            fail("the boxes of offsets %d and %d overlap" % (boxes[(cell, by)], offset))
        boxes[(cell, by)] = offset
for offset in (0, 4, length - 1):
    if call(grid, "org.a11y.atspi.Text", "GetCharacterAtOffset", "(i)", (offset,))[0] != \
            ord(content[offset]):
        fail("the character at %d is not %r" % (offset, content[offset]))

moves = []
listener = Atspi.EventListener.new(lambda event: moves.append(event.detail1))
listener.register("object:text-caret-moved")


def settle():
    wait_for("the events to arrive", lambda: True, seconds=0.1)
    time.sleep(0.3)
    wait_for("the events to arrive", lambda: True, seconds=0.1)


# The first key acts from the first byte shown: Home keeps the cursor on byte 0. The wheel then
# scrolls its row away and back.
press("Home")
wait_for("the caret at 0", lambda: text.caretOffset == 0)
wait_for("a caret-moved event to 0 (heard %r)" % moves, lambda: 0 in moves)
x, y = grid.queryComponent().getPosition(pyatspi.DESKTOP_COORDS)
subprocess.run(["xdotool", "mousemove", str(x + 20), str(y + 20)], check=True)
del moves[:]
for _ in range(10):
    subprocess.run(["xdotool", "click", "5"], check=True)
    settle()
    if text.caretOffset == -1:
        break
if text.caretOffset != -1:
    fail("the caret is at %d with the cursor's row scrolled away" % text.caretOffset)
scrolled = text.getText(0, -1)
if scrolled.startswith("漢字"):
    fail("the view did not scroll")
if moves:
    fail("caret moves told while the cursor was off screen: %r" % moves)
for _ in range(10):
    subprocess.run(["xdotool", "click", "4"], check=True)
    settle()
    if text.caretOffset == 0:
        break
if text.caretOffset != 0:
    fail("the caret did not come back with its row (at %d)" % text.caretOffset)
wait_for("a caret-moved event as the row came back (heard %r)" % moves, lambda: 0 in moves)

# Down takes the cursor to the first byte of the next row, as a pointer there would read it.
status = named(app, "ステータス")
if status is None:
    fail("no status bar named ステータス")


def panel_nodes():
    labels = pyatspi.findAllDescendants(
        status, lambda node: node is not None
        and node.getRole() in (pyatspi.ROLE_LABEL, pyatspi.ROLE_STATIC))
    return [p for p in labels if p.getState().contains(pyatspi.STATE_SHOWING)]


def panels():
    return [p.name for p in panel_nodes()]


# Panels 9 to 12 hold bare numbers: static texts (a screen reader speaks no description of a
# label) whose descriptions say whose byte they read, and in which base.
def described(whose):
    return ["%s位置のアドレス（16進）" % whose, "表示位置（先頭行/1行のバイト数）",
            "%s位置の値（16進）" % whose, "%s位置の値（10進）" % whose]


def descriptions():
    nodes = panel_nodes()[-4:]
    if any(p.getRole() != pyatspi.ROLE_STATIC for p in nodes):
        fail("the readout's panels are %r" % [p.getRoleName() for p in nodes])
    return [p.description for p in nodes]


wait_for("the pointer's descriptions at first (they read %r)" % descriptions(),
         lambda: descriptions() == described("ポインタ"))


press("Down")
line1 = content.index("\n") + 1
wait_for("the caret on the second row", lambda: text.caretOffset == line1)
cols = int(wait_for("the scroll position in the status bar",
                    lambda: next((p for p in panels() if "/" in p), None)).split("/")[1])
byte = body[cols]
readout = ["%X" % cols, "0/%d" % cols, "&H%X" % byte, "%d" % byte]
wait_for("the readout %r in the status bar (it reads %r)" % (readout, panels()),
         lambda: panels()[-4:] == readout)
wait_for("the cursor's descriptions (they read %r)" % descriptions(),
         lambda: descriptions() == described("カーソル"))
attributes, start, end = text.getAttributes(text.caretOffset)
pairs = dict(pair.split(":", 1) for pair in attributes.split(";") if pair)
expected = {"address": "&H%X" % cols, "value": "&H%X (%d)" % (byte, byte)}
if pairs != expected or (start, end) != (line1, line1 + 1):
    fail("the caret's attributes are %r over [%d, %d), not %r" % (attributes, start, end,
                                                                  expected))

subprocess.run(["xdotool", "mousemove", str(x + 3), str(y + 3)], check=True)
wait_for("the pointer's readout and descriptions (they read %r, %r)" % (panels(), descriptions()),
         lambda: panels()[-4:][0] == "0" and descriptions() == described("ポインタ"))

press("ctrl+g")
dialog = wait_for("the go-to dialog", lambda: named(app, "アドレスへ移動"))
prompt = "移動先のアドレスを入力してください。（&H で16進）"
wait_for("the prompt %r in the dialog" % prompt, lambda: named(dialog, prompt))
press("Escape")
print("OK: %d boundary queries on %d characters, the slowest %.0f ms; the widest range in %.0f ms;"
      " the caret -1 off screen; the readout %r" % (len(boundaries) * 3 * (length + 3), length,
                                                   slowest * 1000, took * 1000, readout))
EOF
