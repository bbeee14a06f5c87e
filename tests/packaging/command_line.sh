#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The built program answers --help and --version on its standard output and exits, with no
# display to open a window on; an unknown option is refused on the standard error with status 2;
# any other command line goes on towards the window.
# Usage: command_line.sh path/to/veldran VERSION
set -euo pipefail

exe="$(readlink -f "$1")"
version="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
ulimit -c 0

fail() { echo "FAIL: $*" >&2; exit 1; }

# Runs the program with no display at all; sets out, err and rc. The subshell keeps the shell's
# own note of a program that aborted out of the test's output.
run() {
    (
        status=0
        env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_SESSION_TYPE -u QT_QPA_PLATFORM "$@" \
            >"$work/out" 2>"$work/err" || status=$?
        echo "$status" >"$work/rc"
    ) 2>/dev/null
    rc="$(cat "$work/rc")"
    out="$(cat "$work/out")"
    err="$(cat "$work/err")"
}

run "$exe" --version
[ "$rc" -eq 0 ] || fail "--version exited with $rc: $err"
[ "$out" = "veldran $version" ] || fail "--version printed: $out"

ini="  $(dirname "$exe")/VELDRAN.INI"
run "$exe" --help
[ "$rc" -eq 0 ] || fail "--help exited with $rc: $err"
grep -q '^Usage: veldran \[FILE\]$' <<<"$out" || fail "--help printed no usage line: $out"
grep -q -- '--version' <<<"$out" || fail "--help does not mention --version: $out"
grep -qxF -- "$ini" <<<"$out" || fail "--help does not name $ini: $out"
[ -z "$err" ] || fail "--help wrote to the standard error: $err"
help="$out"
run "$exe" -h
[ "$rc" -eq 0 ] || fail "-h exited with $rc: $err"
[ "$out" = "$help" ] || fail "-h printed other than --help: $out"

# Started through a symbolic link from elsewhere, the settings still lie beside the real program.
mkdir "$work/bin"
ln -s "$exe" "$work/bin/veldran"
run "$work/bin/veldran" --help
[ "$rc" -eq 0 ] || fail "--help through a link exited with $rc"
grep -qxF -- "$ini" <<<"$out" || fail "--help through a link does not name $ini: $out"

# Output that cannot be written is a failure, not a silent success.
for request in --help -h --version; do
    rc=0
    env -u DISPLAY "$exe" "$request" >/dev/full 2>"$work/err" || rc=$?
    [ "$rc" -eq 1 ] || fail "$request into a full device exited with $rc"
    grep -q 'cannot write' "$work/err" || fail "$request into a full device said: $(cat "$work/err")"
done

# An option the program does not know, or a request beside other arguments: a short message on
# the standard error that names the option and points to --help, status 2, and no window (Qt is
# never reached, so its complaint about the display never comes).
refusals=(
    "-x|unknown option '-x'"
    "--frobnicate|unknown option '--frobnicate'"
    "a.bin -x|unknown option '-x'"
    "--help x|option '--help' must be the only argument"
    "x --help|option '--help' must be the only argument"
    "--version --help|option '--version' must be the only argument"
)
for refusal in "${refusals[@]}"; do
    args="${refusal%%|*}"
    # shellcheck disable=SC2086
    run "$exe" $args
    [ "$rc" -eq 2 ] || fail "'$args' exited with $rc: $err"
    [ -z "$out" ] || fail "'$args' printed on the standard output: $out"
    expected="veldran: ${refusal#*|}
Try 'veldran --help' for more information."
    [ "$err" = "$expected" ] || fail "'$args' said: $err"
done
# The same with a display that a window could open on: still none, and at once.
rc=0
DISPLAY=:0 QT_QPA_PLATFORM=offscreen timeout 10 "$exe" -x >/dev/null 2>&1 || rc=$?
[ "$rc" -eq 2 ] || fail "-x with a display exited with $rc"

# File names, not requests: the program prints nothing and goes on to Qt, which finds no display.
for args in "-- --help" "-- --version" "-- -h" "-- -x" "- x"; do
    # shellcheck disable=SC2086
    run "$exe" $args
    [ "$rc" -ne 0 ] || fail "'$args' exited with 0 without a display"
    [ -z "$out" ] || fail "'$args' printed: $out"
    grep -q 'Qt platform plugin' <<<"$err" || fail "'$args' did not reach Qt: $err"
done
