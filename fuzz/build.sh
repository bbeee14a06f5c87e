#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the libFuzzer targets from the layer libraries with clang into build-fuzz/ at the top of
# the tree, or into the folder given.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-"$root/build-fuzz"}
CXX=clang++ cmake -S "$root" -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVELDRAN_FUZZ=ON \
    -DVELDRAN_TESTS=OFF -DVELDRAN_BENCH=OFF >/dev/null
cmake --build "$out" --parallel "$(nproc)" --target fuzz_targets
echo "built the fuzz targets in $out/fuzz"
