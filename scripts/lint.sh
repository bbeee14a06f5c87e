#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs clang-tidy with the committed .clang-tidy files over the program's own sources (src/,
# tests/, fuzz/, bench/) and every header of src/ as the compiler reaches it, from the compile
# commands and the dependencies recorded in a build folder (the test command's, by default).
# Any finding fails, and so does a header of src/ that no source reaches through a name the
# header filter takes. A source whose last lint found nothing is linted again only once it, a
# file it includes, its compile command, a .clang-tidy or clang-tidy itself has changed;
# VELDRAN_LINT=all lints every source whatever its record (CI does).
# The fuzz targets are compiled only in the fuzz build (clang's libFuzzer), so the test command
# lints fuzz/ from there.
# Usage: scripts/lint.sh [build folder, default build/debug] [folders, default src tests fuzz bench]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build/debug}"
shift || true
[ -f "$build/compile_commands.json" ] || { echo "no $build/compile_commands.json: build first" >&2; exit 1; }
all=()
[ "${VELDRAN_LINT:-}" = all ] && all=(--all)
exec python3 "$root/scripts/lint.py" "${all[@]}" "$build" "$@"
