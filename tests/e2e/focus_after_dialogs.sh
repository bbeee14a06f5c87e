#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Every dialog of the real program, under a window manager and with Orca listening (which is
# when a closed dialog used to leave the main window inactive), closed by OK, by its Cancel
# button and by Escape: afterwards the main window is the active one, the grid has the focus (as
# a screen reader reads it through AT-SPI), and the next key moves the cursor.
# Usage: focus_after_dialogs.sh path/to/veldran   (DISPLAY must name a running X server)
# Exits 77 when no accessibility bus can be started here, or Orca is not installed.
set -euo pipefail

exe="$1"
# shellcheck source=lib/atspi.sh
source "$(dirname "$0")/lib/atspi.sh"
# shellcheck source=lib/orca.sh
source "$(dirname "$0")/lib/orca.sh"

file="$work/dialogs.bin"
other="$work/other.bin"
"$python" -c '
import sys
open(sys.argv[1], "wb").write(bytes(0x41 + i % 26 for i in range(400)))
open(sys.argv[2], "wb").write(bytes(0x61 + i % 26 for i in range(400)))' "$file" "$other"

"$python" - "$exe" "$file" "$other" "$work" <<'PYTHON'
import subprocess
import sys
import time

from atspi_window import GLib, application, fail, named, pyatspi, wait_for
from orca_speech import Orca

exe, path, other, work = sys.argv[1:5]
orca = Orca(work)
program = subprocess.Popen([exe, path])


def key(*keys):
    subprocess.run(["xdotool", "key", "--clearmodifiers", *keys], check=True)


def type_(text):
    subprocess.run(["xdotool", "type", "--delay", "20", "--", text], check=True)


try:
    app = wait_for("the program on the accessibility bus", lambda: application(program.pid))
    frame = app[0]
    grid = wait_for("an object named データ", lambda: named(app, "データ"))
    window = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--name", "dialogs"],
                            check=True, capture_output=True, text=True).stdout.split()[0]
    subprocess.run(["xdotool", "windowactivate", "--sync", window], check=False)
    wait_for("the grid to have the focus", lambda: grid.getState().contains(pyatspi.STATE_FOCUSED))
    text = grid.queryText()
    key("Home")
    wait_for("the cursor", lambda: text.caretOffset == 0)

    def gone_is_none(query):
        # An object that goes while it is asked about (a dialog closing) is none.
        def asked(*args):
            try:
                return query(*args)
            except GLib.Error:
                return None
        return asked

    @gone_is_none
    def dialog():
        for child in app:
            if child is not None and child.getRole() in (
                    pyatspi.ROLE_DIALOG, pyatspi.ROLE_FILE_CHOOSER, pyatspi.ROLE_ALERT) \
                    and child.getState().contains(pyatspi.STATE_SHOWING):
                return child
        return None

    @gone_is_none
    def cancel_button(box):
        return pyatspi.findDescendant(box, lambda n: n is not None
                                      and n.getRole() == pyatspi.ROLE_PUSH_BUTTON
                                      and n.name in ("キャンセル", "Cancel", "&Cancel"))

    # How each dialog opens, and what its OK takes. The message box (an empty redo journal) has
    # OK alone, which Escape presses too.
    saved = [0]

    def save_as_answer():
        saved[0] += 1
        type_("%s/saved%d.bin" % (work, saved[0]))
        key("Return")

    @gone_is_none
    def showing(name):
        node = named(app, name)
        return node is not None and node.getState().contains(pyatspi.STATE_SHOWING)

    def from_menu(access_key, item, item_key):
        # Alt held a moment before the access key: pressed at once, while a screen reader
        # looks at each key first, the pair is now and then taken as two keys.
        for _ in range(5):
            subprocess.run(["xdotool", "keydown", "alt"], check=True)
            time.sleep(0.2)
            subprocess.run(["xdotool", "key", access_key], check=True)
            time.sleep(0.1)
            subprocess.run(["xdotool", "keyup", "alt"], check=True)
            deadline = time.time() + 2
            while time.time() < deadline and not showing(item):
                time.sleep(0.1)
            if showing(item):
                key(item_key)
                return
            key("Escape")
        fail("the menu item %s never showed" % item)

    dialogs = [
        ("open", lambda: key("ctrl+o"), lambda: (type_(other), key("Return"))),
        ("save", lambda: from_menu("f", "名前を付けて保存(A)", "a"), save_as_answer),
        ("entry", lambda: key("Return"), lambda: (type_("1"), key("Return"))),
        ("find", lambda: key("ctrl+f"), lambda: (type_("b"), key("Return"))),
        ("byte find", lambda: key("ctrl+b"), lambda: (type_("63"), key("Return"))),
        ("go to", lambda: key("ctrl+g"), lambda: (type_("5"), key("Return"))),
        ("font", lambda: from_menu("e", "フォントの設定(F)", "f"), lambda: key("Return")),
        ("message box", lambda: key("ctrl+r"), lambda: key("Return")),
    ]
    checked = []
    for name, open_, ok in dialogs:
        for ending in ("OK", "Cancel", "Escape"):
            if name == "message box" and ending == "Cancel":
                continue
            what = "%s closed by %s" % (name, ending)
            open_()
            box = wait_for("the %s dialog" % name, dialog)
            time.sleep(0.3)
            if ending == "OK":
                ok()
            elif ending == "Escape":
                key("Escape")
            else:
                button = wait_for("the Cancel button of the %s dialog" % name,
                                  lambda: cancel_button(box))
                button.queryAction().doAction(0)
            wait_for("the %s dialog to close" % what, lambda: dialog() is None)
            wait_for("the main window to be active after the %s" % what,
                     lambda: frame.getState().contains(pyatspi.STATE_ACTIVE))
            wait_for("the grid to have the focus after the %s" % what,
                     lambda: grid.getState().contains(pyatspi.STATE_FOCUSED))
            before = text.caretOffset
            key("Right" if before <= 0 else "Left")
            wait_for("the next key to move the cursor after the %s" % what,
                     lambda: text.caretOffset != before and text.caretOffset >= 0)
            checked.append(what)
    print("OK: the window active and the grid focused after %d dialogs: %s"
          % (len(checked), ", ".join(checked)))
finally:
    program.terminate()
    program.wait()
    orca.stop()
PYTHON
