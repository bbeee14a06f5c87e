# SPDX-License-Identifier: GPL-3.0-or-later
# What the scripts that hear the program through Orca share, sourced after atspi.sh: Orca, its
# voice and a window manager installed (else exit 77), Orca's state and its voice's settings in
# the script's own folder, and openbox running until the script ends.

command -v openbox > /dev/null || skip "openbox is not installed"
[ -x /usr/bin/orca ] || skip "Orca is not installed (orca)"
command -v speech-dispatcher > /dev/null || skip "speech-dispatcher is not installed"
# Orca keeps its state under HOME and the voice's settings under XDG_CONFIG_HOME.
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data"
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME"
export LANG=ja_JP.UTF-8
openbox > "$work/openbox.log" 2>&1 &
wm=$!
trap 'kill "$wm" 2>/dev/null || true; cleanup' EXIT
