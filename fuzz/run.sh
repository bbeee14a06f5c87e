#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs every fuzz target built by fuzz/build.sh for a while, each from its corpus in
# fuzz/corpus/ (new inputs go to a scratch copy; the committed corpus is not changed).
# Usage: fuzz/run.sh [build folder, default build-fuzz] [seconds each, default 20]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build-fuzz}" && pwd)"
seconds="${2:-20}"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

declare -A options=([profile_string]="-max_len=4096" [loader]="-max_len=512"
                   [text_queries]="-max_len=4096 -timeout=5")
# Every target is found by its source's name, and every one must have a corpus to start from:
# one without would be built and never run.
targets=()
for source in "$root"/fuzz/fuzz_*.cpp; do
    name="$(basename "$source" .cpp)"
    name="${name#fuzz_}"
    [ -d "$root/fuzz/corpus/$name" ] || {
        echo "fuzz/$(basename "$source") has no corpus: add seed inputs to fuzz/corpus/$name/" >&2
        exit 1
    }
    targets+=("$name")
done
for corpus in "$root"/fuzz/corpus/*/; do
    [ -f "$root/fuzz/fuzz_$(basename "$corpus").cpp" ] ||
        { echo "fuzz/corpus/$(basename "$corpus") belongs to no fuzz target" >&2; exit 1; }
done
pids=()
names=()
for name in "${targets[@]}"; do
    corpus="$root/fuzz/corpus/$name/"
    target="$build/fuzz/fuzz_$name"
    [ -x "$target" ] || { echo "missing $target (run fuzz/build.sh)" >&2; exit 1; }
    mkdir -p "$scratch/$name"
    cp -r "$corpus". "$scratch/$name/corpus"
    (cd "$scratch/$name" && "$target" -max_total_time="$seconds" -print_final_stats=1 \
        ${options[$name]:-} -artifact_prefix="$scratch/$name/" corpus >log.txt 2>&1) &
    pids+=("$!")
    names+=("$name")
done
failed=0
for i in "${!pids[@]}"; do
    name="${names[$i]}"
    if wait "${pids[$i]}"; then
        runs="$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$scratch/$name/log.txt" |
            grep -o '[0-9]*$' || echo '?')"
        echo "fuzz_$name: $runs runs in ${seconds} s, no finding"
    else
        failed=1
        echo "fuzz_$name FAILED:" >&2
        tail -n 40 "$scratch/$name/log.txt" >&2
        for artifact in "$scratch/$name"/crash-* "$scratch/$name"/leak-* "$scratch/$name"/timeout-*; do
            [ -e "$artifact" ] && echo "input (base64): $(base64 -w0 "$artifact")" >&2
        done
    fi
done
exit "$failed"
