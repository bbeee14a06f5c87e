#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The signals that end a program, in the real program: no thread blocks them and none waits for
# them (one handler for the process takes them where they land); outside a save each ends the
# program as its default action would, sent to the process or to any one of its threads; during
# a save one waits until the file is exactly old or exactly new, with nothing left beside it or
# in the state folder, and the first of several decides the end.
# Usage: ending_signals.sh path/to/veldran   (DISPLAY must name a running X server)
set -euo pipefail

exe="$1"
# shellcheck source=lib/common.sh
source "$(dirname "$0")/lib/common.sh"

# Every signal whose default action ends a process and that can be caught. XFSZ is not among
# them: the program ignores it, so that a write past the file-size limit fails as an error.
signals=(HUP INT QUIT ILL TRAP ABRT BUS FPE USR1 SEGV USR2 PIPE ALRM TERM STKFLT XCPU VTALRM PROF
    IO PWR SYS)
for n in $(seq "$(kill -l RTMIN)" "$(kill -l RTMAX)"); do signals+=("$n"); done
number() { if [[ "$1" =~ ^[0-9]+$ ]]; then echo "$1"; else kill -l "$1"; fi; }
ulimit -c 0  # some dump core by default
file="$work/small.bin"
head -c 1000 /dev/urandom >"$file"
state_folder="${XDG_STATE_HOME:-$HOME/.local/state}/veldran"

# The mask of all of them, as /proc shows a thread's blocked signals.
all=0
for name in "${signals[@]}"; do
    all=$((all | 1 << ($(number "$name") - 1)))
done

# A background job of a script starts with SIGINT and SIGQUIT ignored, which the program keeps.
start() {
    env --default-signal "$exe" "$1" >/dev/null 2>&1 &
    pid=$!
    wait_window "$(exactly "$1")" >/dev/null
}

# The program's threads, the main one first.
threads() { ls /proc/"$pid"/task | sort -n; }

# Sends signal $1 to thread $2 alone, as tgkill(2) does.
tgkill() {
    /usr/bin/python3 -c 'import ctypes, sys
libc = ctypes.CDLL(None, use_errno=True)
sys.exit(libc.syscall(234, int(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3])) != 0)' \
        "$pid" "$2" "$(number "$1")"
}

# Checks that the program ended as signal $1's default action ends a program.
ended_by() {
    local status=0
    wait "$pid" 2>/dev/null || status=$?
    pid=""
    [ "$status" -eq $((128 + $(number "$1"))) ] ||
        fail "SIG$1 ${2:-} ended the program with status $status"
}

start "$file"
count=0
for task in /proc/"$pid"/task/*; do
    blocked=$((16#$(sed -n 's/^SigBlk:[[:space:]]*//p' "$task/status")))
    count=$((count + 1))
    [ $((blocked & all)) -eq 0 ] ||
        fail "thread $(basename "$task") ($(cat "$task/comm")) blocks $(printf '%x' $((blocked & all)))"
    # rt_sigtimedwait is system call 128: nothing waits for the signals.
    [ "$(cut -d' ' -f1 "$task/syscall")" != 128 ] || fail "thread $(basename "$task") waits for them"
done
[ "$count" -ge 3 ] || fail "only $count threads: Qt's have not started"
kill -s TERM "$pid"
ended_by TERM

# Outside a save, each in turn to the process, to the main thread and to another thread.
i=0
for name in "${signals[@]}"; do
    start "$file"
    mapfile -t tasks < <(threads)
    case $((i % 3)) in
        0) how="to the process"; kill -s "$(number "$name")" "$pid" ;;
        1) how="to the main thread"; tgkill "$name" "${tasks[0]}" ;;
        2) how="to thread ${tasks[$((i % ${#tasks[@]}))]}"; tgkill "$name" "${tasks[$((i % ${#tasks[@]}))]}" ;;
    esac
    ended_by "$name" "$how"
    i=$((i + 1))
done

# A large file is saved over other bytes: the program holds X, and the file on disk has been
# given Y meanwhile. With a second link the file is rewritten in place, after a backup of the
# pages that differ (here all of Y) is made beside it; without, a new file is renamed over it. A signal comes at some moment of the
# save, or before or after it, to the process or to one thread: the file must be exactly X or
# exactly Y, with nothing beside it or in the state folder, and the first signal ends it.
large="$work/large.bin"
head -c $((64 << 20)) /dev/urandom >"$work/x.bin"
head -c $((64 << 20)) /dev/urandom >"$work/y.bin"
during=(TERM IO PIPE SYS 35 USR1)
i=0
for linked in yes no; do
    for delay in 0.1 0.4 1.0; do
        name="${during[$((i % ${#during[@]}))]}"
        rm -f "$large" "$work/second.bin"
        cp "$work/x.bin" "$large"
        start "$large"
        sleep 1.5  # the whole file has arrived
        cp "$work/y.bin" "$large"  # into the same file, so that a second link sees it too
        if [ "$linked" = yes ]; then ln "$large" "$work/second.bin"; fi
        window="$(wait_window "$(exactly "$large")")"
        xdotool windowfocus --sync "$window" 2>/dev/null || true
        mapfile -t tasks < <(threads)
        xdotool key ctrl+s
        sleep "$delay"
        if [ $((i % 2)) -eq 0 ]; then
            how="to the process"
            kill -s "$(number "$name")" "$pid"
        else
            how="to thread ${tasks[$((i % ${#tasks[@]}))]}"
            tgkill "$name" "${tasks[$((i % ${#tasks[@]}))]}"
        fi
        # A second signal does not change the end.
        if [ "$i" -eq 2 ]; then sleep 0.05; kill -s INT "$pid" 2>/dev/null || true; fi
        ended_by "$name" "$how, $delay s into a save (second link: $linked)"
        cmp -s "$large" "$work/x.bin" || cmp -s "$large" "$work/y.bin" ||
            fail "after SIG$name $how $delay s into a save (second link: $linked) the file is torn"
        listing="$(ls -A "$work")"
        expected="$(printf '%s\n' large.bin "$([ "$linked" = yes ] && echo second.bin)" small.bin \
            x.bin y.bin | sed '/^$/d' | sort)"
        [ "$(sort <<<"$listing")" = "$expected" ] || fail "a save under SIG$name left: $listing"
        [ -z "$(ls -A "$state_folder" 2>/dev/null)" ] ||
            fail "a save under SIG$name left in the state folder: $(ls -A "$state_folder")"
        i=$((i + 1))
    done
done
echo "OK: ${#signals[@]} signals end the program as before, and wait for a save to finish"
