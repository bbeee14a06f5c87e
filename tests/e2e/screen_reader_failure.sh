#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A failed open as a screen reader finds it, read through AT-SPI on a private session bus: the
# box is an alert titled as every message is, whose texts are the fixed message and, beneath
# it, why the open failed and the file's name, shown exactly.
# Usage: screen_reader_failure.sh path/to/veldran   (DISPLAY must name a running X server)
# Exits 77 when no accessibility bus can be started here.
set -euo pipefail

exe="$1"
# shellcheck source=lib/atspi.sh
source "$(dirname "$0")/lib/atspi.sh"

# A name that does not exist, with a line feed in it.
missing="$work/no such"$'\n'"file.bin"
"$exe" "$missing" &
pid=$!

"$python" - "$pid" "$work" <<'EOF_PY'
import sys

from atspi_window import application, fail, pyatspi, wait_for

pid = int(sys.argv[1])
work = sys.argv[2]

app = wait_for("the program on the accessibility bus", lambda: application(pid))
box = wait_for("the failure's box", lambda: pyatspi.findDescendant(
    app, lambda node: node is not None and node.getRole() == pyatspi.ROLE_ALERT))
if box.name != "veldran":
    fail("the box is titled %r" % box.name)
labels = [node.name for node in pyatspi.findAllDescendants(
    box, lambda node: node is not None and node.getRole() == pyatspi.ROLE_LABEL)]
expected = ["ファイルのオープン失敗",
            "ファイルが見つかりません\nファイル: %s/no such\\x0Afile.bin" % work]
if [label for label in labels if label] != expected:
    fail("the box reads %r, not %r" % (labels, expected))
print("OK: the box reads %r" % labels)
EOF_PY
kill "$pid" 2>/dev/null || true
