#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, checks the formatting and the includes, builds the Debug
# configuration with AddressSanitizer and UndefinedBehaviorSanitizer (the build also checks the
# layering: an include that points upwards does not compile), runs clang-tidy (again only over
# what changed since its last clean run, unless VELDRAN_LINT=all), runs every test, runs the tests
# of the helper threads and the signals again under ThreadSanitizer, then builds the fuzz targets
# with clang, lints them, and runs each for a short while from its corpus.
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
# ThreadSanitizer over the tests that start the program's helper threads or take its signals (a
# build of those alone: tests/CMakeLists.txt lists them; its suppressions, tests/tsan.supp, are
# built in). The file of 2 GiB and the saves of 256 MiB stay with the build above, where they do
# not cost gigabytes of shadow memory or minutes each; of the table of every signal, a few rows.
# Signals sent to an idle thread are left to that build too: ThreadSanitizer's runtime holds a
# signal until the thread that took it calls into the runtime, and one waiting in poll() is not
# always woken for it (SIGXCPU sent to it is never handled).
tsan=build/tsan
cmake -S . -B "$tsan" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVELDRAN_TSAN=ON -DVELDRAN_WERROR=ON \
    -DVELDRAN_BENCH=OFF
cmake --build "$tsan" --parallel "$(nproc)" --target veldran_tests veldran_qt_tests \
    veldran_start_fault_tests veldran_save_helper veldran_fault_shim
# A failed malloc gives null, as in the real program, for the tests that provoke one.
export TSAN_OPTIONS="${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1:allocator_may_return_null=1}"
ctest --test-dir "$tsan" --output-on-failure --parallel "$(nproc)" \
    -E '^(e2e|packaging)[.]|LargestFileTest|LargeSavesUnderRandomSignals|AnEndingSignalOutsideASave|^EverySignal/' \
    "$@"
# A -R given to this script replaces the one here, so the exclusion holds for this run too.
ctest --test-dir "$tsan" --output-on-failure --parallel "$(nproc)" \
    -R '^EverySignal/.*/(TERM|PIPE|SEGV|POLL|RTMIN_0|RTMIN_30) ' -E '^(e2e|packaging)[.]' "$@"
fuzz_seconds="${VELDRAN_FUZZ_SECONDS:-20}"
if [ "$fuzz_seconds" -gt 0 ]; then
    fuzz/build.sh build/fuzz
    ./scripts/lint.sh build/fuzz fuzz
    fuzz/run.sh build/fuzz "$fuzz_seconds"
fi
