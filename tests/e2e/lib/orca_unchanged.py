# SPDX-License-Identifier: GPL-3.0-or-later
"""Runs the installed Orca as it is, but for two things a test needs: its debug log is written a
line at a time, so that what it speaks can be read as it happens, and it starts even where
another Orca of the same user runs (a developer's own, or another test's), each having a
desktop and buses of its own."""

import builtins
import sys

_open = builtins.open


def _line_buffered(file, mode="r", *args, **kwargs):
    if isinstance(file, str) and file.endswith(".log") and "w" in mode and "b" not in mode \
            and not args and "buffering" not in kwargs:
        kwargs["buffering"] = 1
    return _open(file, mode, *args, **kwargs)


builtins.open = _line_buffered
source = _open("/usr/bin/orca").read()
if "def otherOrcas():" not in source:
    sys.exit("this Orca has no otherOrcas() to leave out")
source = source.replace("def otherOrcas():", "def otherOrcas():\n    return []\n\n\ndef _others():", 1)
sys.argv = ["/usr/bin/orca"] + sys.argv[1:]
exec(compile(source, "/usr/bin/orca", "exec"))
