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
core="$root/src/core"
clang++ $flags -o "$out/fuzz_numeric_answer" "$root/fuzz/fuzz_numeric_answer.cpp" \
    "$root/src/input/MouseEntry.cpp" "$core/NumberText.cpp" "$core/DataChange.cpp" \
    "$core/LoadedBytes.cpp" "$core/ChangeStack.cpp" "$core/ByteBuffer.cpp" "$core/Markers.cpp" \
    "$core/UndoRedo.cpp" "$root/src/view/RowRendering.cpp" "$platform/FileAccess.cpp" \
    "$platform/CodePage932.cpp" "$platform/Utf.cpp"
clang++ $flags -o "$out/fuzz_row_rendering" "$root/fuzz/fuzz_row_rendering.cpp" \
    "$root/src/view/RowRendering.cpp" "$core/ByteBuffer.cpp" "$core/ChangeStack.cpp" \
    "$platform/FileAccess.cpp" "$platform/CodePage932.cpp" "$platform/Utf.cpp"
clang++ $flags -o "$out/fuzz_loader" "$root/fuzz/fuzz_loader.cpp" \
    "$root/src/files/FileLoading.cpp" "$root/src/shell/mdlINIProc.cpp" \
    "$root/src/view/GridLayout.cpp" "$root/src/view/RowRendering.cpp" "$core/DataChange.cpp" \
    "$core/LoadedBytes.cpp" "$core/ChangeStack.cpp" "$core/ByteBuffer.cpp" "$core/UndoRedo.cpp" \
    "$core/NumberText.cpp" "$platform/FileAccess.cpp" "$platform/ProfileString.cpp" \
    "$platform/ProcessInfo.cpp" "$platform/CodePage932.cpp" "$platform/Utf.cpp"
clang++ $flags -o "$out/fuzz_uri_list" "$root/fuzz/fuzz_uri_list.cpp" "$platform/UriList.cpp"
# The calls of FileSave.cpp go through the target's fault layer.
wrapped="write pwrite pread fsync close renameat linkat ftruncate open openat fsetxattr fchmod fchown"
clang++ $flags -o "$out/fuzz_save" "$root/fuzz/fuzz_save.cpp" "$platform/FileSave.cpp" \
    $(for call in $wrapped; do printf -- '-Wl,--wrap=%s ' "$call"; done)
echo "built the fuzz targets in $out"
