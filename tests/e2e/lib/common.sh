# SPDX-License-Identifier: GPL-3.0-or-later
# What the end-to-end scripts share: a scratch folder, the program's process, and waiting for
# windows. Sourced by tests/e2e/*.sh, which set `exe` first.

work="$(mktemp -d)"
pid=""
cleanup() {
    if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; fi
    rm -rf "$work"
}
trap cleanup EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

# Gives the focus back to the window WINDOW (default: the script's $main). Without a window
# manager nothing does when a dialog closes.
refocus() {
    xdotool windowfocus --sync "${1:-$main}" 2>/dev/null || true
    sleep 0.2
}

# Waits until a window whose name matches the pattern exists; prints its id.
wait_window() {
    local pattern="$1" id=""
    for _ in $(seq 1 100); do
        id="$(xdotool search --onlyvisible --name "$pattern" 2>/dev/null | head -n 1 || true)"
        if [ -n "$id" ]; then echo "$id"; return 0; fi
        sleep 0.1
    done
    fail "no window named $pattern"
}

# Waits until no visible window matches the pattern any more.
wait_gone() {
    for _ in $(seq 1 100); do
        if ! xdotool search --onlyvisible --name "$1" >/dev/null 2>&1; then return 0; fi
        sleep 0.1
    done
    fail "window $1 did not close"
}

# Answers the text entry dialog titled $1 with $2.
answer() {
    local dialog
    dialog="$(wait_window "^$1\$")"
    xdotool windowactivate --sync "$dialog" 2>/dev/null || xdotool windowfocus --sync "$dialog"
    xdotool key --clearmodifiers ctrl+a
    xdotool type --delay 30 -- "$2"
    xdotool key Return
    wait_gone "^$1\$"
}

# A file's bytes as lowercase hexadecimal, one a line.
hex() { od -An -v -tx1 "$1" | tr -s ' \n' '\n' | sed '/^$/d'; }

# Waits up to five seconds for file $2 to differ from file $1 (a save to land).
wait_changed() {
    for _ in $(seq 1 50); do
        if ! cmp -s "$2" "$1"; then break; fi
        sleep 0.1
    done
    sleep 0.3
}

# Every byte of file $2 that differs from file $1, as "index value" lines.
changed_bytes() {
    diff <(hex "$1" | awk '{print NR-1, $0}') <(hex "$2" | awk '{print NR-1, $0}') |
        sed -n 's/^> //p' || true
}

# A window name as an exact pattern for wait_window.
exactly() { echo "^$(sed 's/[][\.*^$+?(){}|]/\\&/g' <<<"$1")\$"; }

# Fails when a save left a copy of a file's old or new bytes, or a backup of its old pages, in
# the folder FOLDER or in the state folder (own_x_server.sh gives each script its own), where a
# save puts what cannot lie beside its file. WHAT names the save in the message. A record of
# unsaved changes there is no copy.
no_copies_left() {
    local left
    left="$(find "$1" "${XDG_STATE_HOME:-$HOME/.local/state}/veldran" -maxdepth 1 \
        \( -name '*veldran-old-*' -o -name '*veldran-new-*' -o -name '*veldran-pieces-*' \) \
        2>/dev/null | head -n 1 || true)"
    [ -z "$left" ] || fail "${2:-the save} left $left"
}

export QT_QPA_PLATFORM=xcb
export ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0"
