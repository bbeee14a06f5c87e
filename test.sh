#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, checks the formatting and the includes, builds the Debug
# configuration with AddressSanitizer and UndefinedBehaviorSanitizer (the build also checks the
# layering: an include that points upwards does not compile), runs clang-tidy (again only over
# what changed since its last clean run, unless VELDRAN_LINT=all), runs every test, then builds
# the fuzz targets with clang, lints them, and runs each for a short while from its corpus.
# Builds and tests run as many jobs at once as there are processors this process may use.
# Usage: ./test.sh [ctest arguments]   (VELDRAN_FUZZ_SECONDS=0 leaves the fuzz run out)
set -euo pipefail
cd "$(dirname "$0")"
./scripts/deps.sh
./scripts/check-format.sh
./scripts/check-includes.sh
build=build/debug
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVELDRAN_SANITIZE=ON -DVELDRAN_WERROR=ON
cmake --build "$build" --parallel "$(nproc)"
./scripts/lint.sh "$build"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}"
# No option names a file: the parser ends a value at a blank, as in a path with a space. The
# leak suppressions are built into the test programs (tests/fake/SanitizerOptions.cpp).
export LSAN_OPTIONS="${LSAN_OPTIONS:-print_suppressions=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)" "$@"
fuzz_seconds="${VELDRAN_FUZZ_SECONDS:-20}"
if [ "$fuzz_seconds" -gt 0 ]; then
    fuzz/build.sh build/fuzz
    ./scripts/lint.sh build/fuzz fuzz
    fuzz/run.sh build/fuzz "$fuzz_seconds"
fi
