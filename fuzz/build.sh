#!/bin/sh
# Builds the libFuzzer targets into build-fuzz/ at the top of the tree, or into the folder given.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-"$root/build-fuzz"}
mkdir -p "$out"
flags="-std=c++20 -g -O1 -Wall -Wextra -Wpedantic -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined -I $root/src"
platform="$root/src/platform"

clang++ $flags -o "$out/fuzz_codepage" "$root/fuzz/fuzz_codepage.cpp" \
    "$platform/CodePage932.cpp" "$platform/Utf.cpp"
clang++ $flags -o "$out/fuzz_profile_string" "$root/fuzz/fuzz_profile_string.cpp" \
    "$platform/ProfileString.cpp" "$platform/CodePage932.cpp" "$platform/Utf.cpp"
echo "built $out/fuzz_codepage and $out/fuzz_profile_string"
