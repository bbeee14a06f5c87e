#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Unsaved changes over a kill and a close of the real program: the record in the state folder
# (for the user alone), the question on the next open, and each of its answers: Yes restores
# (a save then writes the edits), Cancel keeps the record, No drops it; a close asks nothing and
# keeps the record; a file changed on disk between is not written over.
# Usage: recover_unsaved.sh path/to/veldran   (DISPLAY must name a running X server)
set -euo pipefail

exe="$1"
# shellcheck source=lib/common.sh
source "$(dirname "$0")/lib/common.sh"

state="${XDG_STATE_HOME:?}/veldran"
file="$work/sample.bin"
original="$work/original.bin"
head -c 3000 /dev/urandom > "$original"
cp "$original" "$file"

records() { find "$state" -maxdepth 1 -name '*.veldran-unsaved' 2>/dev/null | sort; }

start() {
    "$exe" "$file" &
    pid=$!
    main="$(wait_window "sample\\.bin")"
    sleep 0.5
    refocus
}

# The entry dialog at the middle of the grid writes 1234 (d2 04) there.
edit() {
    eval "$(xdotool getwindowgeometry --shell "$main")"
    xdotool mousemove --window "$main" $((WIDTH / 2)) $((HEIGHT / 2))
    sleep 0.2
    xdotool mousemove --window "$main" $((WIDTH / 2 + 1)) $((HEIGHT / 2))
    sleep 0.2
    xdotool click 3
    answer "データ入力" "1234"
    refocus
}

killed() {
    kill -KILL "$pid"
    wait "$pid" 2>/dev/null || true
    pid=""
}

# The question on the open, answered with the key $1 (y, n, or Escape for Cancel).
question() {
    local box
    box="$(wait_window "^veldran\$")"
    xdotool windowactivate --sync "$box" 2>/dev/null || xdotool windowfocus --sync "$box"
    sleep 0.3
    xdotool key "$1"
    wait_gone "^veldran\$"
}

# Yes: an edit, a kill a second and a half later, the question, Yes, and a save.
start
edit
sleep 1.5
killed
[ "$(records | wc -l)" -eq 1 ] || fail "no record after the kill: $(ls -la "$state" 2>&1)"
[ "$(stat -c %a "$state")" = 700 ] || fail "the state folder is $(stat -c %a "$state")"
[ "$(stat -c %a "$(records)")" = 600 ] || fail "the record is $(stat -c %a "$(records)")"
start
question y
refocus
xdotool key ctrl+s
wait_changed "$original" "$file"
changed="$(changed_bytes "$original" "$file")"
[ "$(echo "$changed" | awk '{print $2}' | tr '\n' ' ')" = "d2 04 " ] ||
    fail "after Yes and a save the file changed in: $changed"
edited="$work/edited.bin"
cp "$file" "$edited"
for _ in $(seq 1 30); do [ -z "$(records)" ] && break; sleep 0.1; done
[ -z "$(records)" ] || fail "the save left the record: $(records)"
echo "OK: Yes restored the entry, the save wrote it and removed the record"

# A close asks nothing and keeps the record; Cancel keeps it again; No drops it.
edit
xdotool key alt+f
sleep 0.3
xdotool key q
for _ in $(seq 1 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$pid" 2>/dev/null && fail "Quit did not end the program"
wait "$pid" 2>/dev/null || true
pid=""
[ "$(records | wc -l)" -eq 1 ] || fail "Quit left no record"
start
question Escape
[ "$(records | wc -l)" -eq 1 ] || fail "Cancel did not keep the record"
cmp -s "$file" "$edited" || fail "Cancel changed the file"
killed
start
question n
for _ in $(seq 1 30); do [ -z "$(records)" ] && break; sleep 0.1; done
[ -z "$(records)" ] || fail "No left the record"
echo "OK: Quit asked nothing and kept the record; Cancel kept it, No dropped it"

# Killed, then the file changed by another program: the question says so; No keeps the record
# and the file is not touched.
edit
sleep 1.5
killed
printf 'other' >> "$file"
cp "$file" "$work/theirs.bin"
start
question n
[ "$(records | wc -l)" -eq 1 ] || fail "the record of a changed file did not stay"
cmp -s "$file" "$work/theirs.bin" || fail "the changed file was touched"
echo "OK: a file changed since the kill is not written over; its record stays"
