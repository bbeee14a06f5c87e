#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the libFuzzer targets from the layer libraries with clang into build-fuzz/ at the top of
# the tree, or into the folder given; and the Qt layer, which no target links, so that clang's
# thread-safety analysis (an error) covers every layer.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-"$root/build-fuzz"}
CXX=clang++ cmake -S "$root" -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVELDRAN_FUZZ=ON \
    -DVELDRAN_TESTS=OFF -DVELDRAN_BENCH=OFF >/dev/null
cmake --build "$out" --parallel "$(nproc)" --target fuzz_targets veldran_qt
echo "built the fuzz targets in $out/fuzz"
