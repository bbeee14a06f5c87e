#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The signals that end the program: every thread of the real program blocks them (one thread of
# its own takes them); outside a save each ends the program as its default action would; during
# a save one waits until the file is exactly old or exactly new, with nothing left beside it.
# Usage: ending_signals.sh path/to/veldran   (DISPLAY must name a running X server)
set -euo pipefail

exe="$1"
# shellcheck source=lib/common.sh
source "$(dirname "$0")/lib/common.sh"

signals=(TERM INT HUP QUIT USR1 USR2 ALRM VTALRM PROF XCPU)
ulimit -c 0  # QUIT and XCPU dump core by default
file="$work/small.bin"
head -c 1000 /dev/urandom >"$file"

# The mask of blocked signals, in hexadecimal, that every one of the program's threads must have.
want=0
for name in "${signals[@]}"; do
    want=$((want | 1 << ($(kill -l "$name") - 1)))
done

# A background job of a script starts with SIGINT and SIGQUIT ignored, which the program keeps.
start() {
    env --default-signal "$exe" "$1" >/dev/null 2>&1 &
    pid=$!
    wait_window "$(exactly "$1")" >/dev/null
}

# Ends the program with a signal and checks that it ended as that signal's default action does.
end_with() {
    kill -s "$1" "$pid"
    local status=0
    wait "$pid" 2>/dev/null || status=$?
    pid=""
    [ "$status" -eq $((128 + $(kill -l "$1"))) ] ||
        fail "SIG$1 ended the program with status $status"
}

start "$file"
# The thread that takes them has them unblocked only while it waits for one (rt_sigtimedwait,
# system call 128), as the kernel shows a waiting thread.
threads=0
waiting=0
for task in /proc/"$pid"/task/*; do
    blocked=$((16#$(sed -n 's/^SigBlk:[[:space:]]*//p' "$task/status")))
    threads=$((threads + 1))
    [ $((blocked & want)) -eq "$want" ] && continue
    [ "$(cut -d' ' -f1 "$task/syscall")" = 128 ] ||
        fail "thread $(basename "$task") does not block them: $(printf '%x' "$blocked")"
    waiting=$((waiting + 1))
done
[ "$threads" -ge 3 ] || fail "only $threads threads: Qt's have not started"
[ "$waiting" -eq 1 ] || fail "$waiting threads wait for the signals"
end_with TERM
for name in "${signals[@]:1}"; do
    start "$file"
    end_with "$name"
done

# A large file is saved over other bytes: the program holds X, and the file on disk has been
# given Y meanwhile. With a second link the file is rewritten in place, after a copy of Y is
# made beside it; without, a new file is renamed over it. A signal comes at some moment of the
# save, or before or after it: the file must be exactly X or exactly Y, with nothing beside it.
large="$work/large.bin"
head -c $((64 << 20)) /dev/urandom >"$work/x.bin"
head -c $((64 << 20)) /dev/urandom >"$work/y.bin"
for linked in yes no; do
    for delay in 0.1 0.4 1.0; do
        rm -f "$large" "$work/second.bin"
        cp "$work/x.bin" "$large"
        start "$large"
        sleep 1.5  # the whole file has arrived
        cp "$work/y.bin" "$large"  # into the same file, so that a second link sees it too
        if [ "$linked" = yes ]; then ln "$large" "$work/second.bin"; fi
        window="$(wait_window "$(exactly "$large")")"
        xdotool windowfocus --sync "$window" 2>/dev/null || true
        xdotool key ctrl+s
        sleep "$delay"
        end_with TERM
        cmp -s "$large" "$work/x.bin" || cmp -s "$large" "$work/y.bin" ||
            fail "after SIGTERM $delay s into a save (second link: $linked) the file is torn"
        no_copies_left "$work" "a save under SIGTERM"
    done
done
echo "OK: ${#signals[@]} signals end the program as before, and wait for a save to finish"
