#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Where no thread may start (a process limit; here a shim that refuses every thread, which
# works as root too, and the real limit as an ordinary user where the script can become one),
# the program says so on its standard error and ends with status 1 at once, instead of waiting
# for ever for a thread of Qt's that never ran.
# Usage: no_threads.sh path/to/veldran path/to/fault-shim.so
set -euo pipefail

exe="$1"
# shellcheck source=lib/common.sh
source "$(dirname "$0")/lib/common.sh"
# LD_PRELOAD parts its list at blanks: the shim goes by a name without any.
ln -s "$(readlink -f "$2")" "$work/shim.so"
shim="$work/shim.so"

file="$work/f.bin"
head -c 100000 /dev/urandom >"$file"
chmod 755 "$work"
chmod 644 "$file"
expect_refusal() {
    local what="$1" status=0
    shift
    timeout 10 "$@" >"$work/out" 2>"$work/err" || status=$?
    [ "$status" -ne 124 ] || fail "$what: still waiting after 10 s"
    [ "$status" -eq 1 ] || fail "$what: status $status ($(cat "$work/err"))"
    grep -q "^veldran: cannot start the threads it needs: " "$work/err" ||
        fail "$what: nothing said why: $(cat "$work/err")"
}

expect_refusal "no thread" env VELDRAN_FAULTS="pthread_create:1+:11" LD_PRELOAD="$shim" \
    ASAN_OPTIONS="$ASAN_OPTIONS:verify_asan_link_order=0" "$exe" "$file"
expect_refusal "one thread" env VELDRAN_FAULTS="pthread_create:2+:11" LD_PRELOAD="$shim" \
    ASAN_OPTIONS="$ASAN_OPTIONS:verify_asan_link_order=0" "$exe" "$file"
# The real limit, which binds only a user without the rights to pass it.
if [ "$(id -u)" -eq 0 ] && command -v setpriv >/dev/null && command -v prlimit >/dev/null &&
    setpriv --reuid=65534 --regid=65534 --clear-groups test -x "$exe"; then
    for n in 1 3 6; do
        expect_refusal "prlimit --nproc=$n" setpriv --reuid=65534 --regid=65534 --clear-groups \
            prlimit --nproc="$n" "$exe" "$file"
    done
elif [ "$(id -u)" -ne 0 ]; then
    # Below the processes this user already runs, no thread may start.
    expect_refusal "prlimit --nproc=1" prlimit --nproc=1 "$exe" "$file"
fi
echo "OK: with no room for threads the program says so and ends"
