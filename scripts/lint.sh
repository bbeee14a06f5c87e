#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs clang-tidy with the committed .clang-tidy over the program's own sources, from the
# compile commands of a build folder (the test command's, by default). Any finding fails.
# Usage: scripts/lint.sh [build folder, default build/debug]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build/debug}"
[ -f "$build/compile_commands.json" ] || { echo "no $build/compile_commands.json: build first" >&2; exit 1; }
log="$(mktemp)"
trap 'rm -f "$log"' EXIT
if ! run-clang-tidy -p "$build" -quiet -j "$(nproc)" "$root/(src|tests|fuzz|bench)/" >"$log" 2>&1 ||
    grep -qE '(warning|error): ' "$log"; then
    grep -vE '^(clang-tidy|[0-9]+ warnings? (and [0-9]+ errors? )?generated|Suppressed [0-9]+ warnings|Use -header-filter|Running clang-tidy|Enabled checks|\s*$)' "$log" >&2 || true
    echo "clang-tidy found the above (see .clang-tidy for the checks and why some are off)" >&2
    exit 1
fi
echo "lint: clang-tidy finds nothing in src/, tests/, fuzz/ and bench/"
