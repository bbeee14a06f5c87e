# SPDX-License-Identifier: GPL-3.0-or-later
"""Orca as a client of the program, with its default settings and braille off, speaking into
its debug log through speech-dispatcher's dummy module: what it says after a key is read from
the log."""

import os
import re
import subprocess
import sys
import time

from atspi_window import fail

_HERE = os.path.dirname(os.path.abspath(__file__))
_SPOKEN = re.compile(r"SPEECH OUTPUT: '(.*)' ?\[?\{")


class Orca:
    def __init__(self, work):
        self.log = os.path.join(work, "orca.log")
        prefs = os.path.join(work, "orca-prefs")
        speechd = os.path.join(os.environ["XDG_CONFIG_HOME"], "speech-dispatcher")
        os.makedirs(prefs, exist_ok=True)
        os.makedirs(speechd, exist_ok=True)
        with open(os.path.join(speechd, "speechd.conf"), "w") as conf:
            conf.write('AddModule "dummy" "sd_dummy" ""\nDefaultModule dummy\n')
        self._process = subprocess.Popen(
            [sys.executable, os.path.join(_HERE, "orca_unchanged.py"), "-d", "braille",
             "-u", prefs, "--debug-file", self.log],
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            start_new_session=True)
        self._read = 0
        self.wait_said(lambda said: "Screen reader on." in said, "Orca to start", seconds=30)

    def stop(self):
        self._process.terminate()
        try:
            self._process.wait(10)
        except subprocess.TimeoutExpired:
            self._process.kill()

    def _new(self):
        """What was spoken since the last call."""
        try:
            with open(self.log, "rb") as log:
                log.seek(self._read)
                data = log.read()
        except FileNotFoundError:
            return []
        whole = data[:data.rfind(b"\n") + 1]  # a line still being written waits
        self._read += len(whole)
        return [m.group(1) for line in whole.decode("utf-8", errors="replace").splitlines()
                if (m := _SPOKEN.search(line)) is not None]

    def quiet(self, seconds=1.0, limit=10):
        """Everything spoken until nothing more comes for `seconds`."""
        said = []
        deadline = time.time() + limit
        last = time.time()
        while time.time() < deadline and time.time() - last < seconds:
            time.sleep(0.05)
            new = self._new()
            if new:
                said += new
                last = time.time()
        return said

    def wait_said(self, condition, what, seconds=10, required=True):
        """What Orca said once `condition` holds of it; at the deadline a failure, or None where
        it is not `required`."""
        said = []
        deadline = time.time() + seconds
        while time.time() < deadline:
            said += self._new()
            if condition(said):
                return said + self.quiet(0.5)
            time.sleep(0.05)
        if required:
            fail("timed out waiting for %s; Orca said %r" % (what, said))
        return None

    def after(self, *xdotool, echo=False, until=None, seconds=30, required=True):
        """What Orca says after an xdotool command, once it falls silent (and, with `until`, once
        that holds of what it said within `seconds`: a busy machine may fall silent for a while
        first; None where it never does and is not `required`); without `echo`, less its echo of
        the keys pressed (a key's name and a blank: "left control ")."""
        strip = (lambda said: said) if echo else \
            (lambda said: [s for s in said if not s.endswith(" ")])
        self.quiet(0.3)
        subprocess.run(["xdotool", *xdotool], check=True)
        if until is None:
            return strip(self.quiet())
        said = self.wait_said(lambda said: until(strip(said)), "Orca after %r" % (xdotool,),
                              seconds=seconds, required=required)
        return None if said is None else strip(said + self.quiet())
