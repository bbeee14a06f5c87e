#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Fails when a quoted include in src/ is not "<layer>/Name.h" of a layer the including layer may
# use. The build's include roots already keep each layer to its own headers and those below it,
# but the compiler also looks beside the including file, so "../qt/Name.h" or a folder nested in
# another would reach past them; this check closes that door by the include's text alone.
# Elsewhere (tests/, bench/, fuzz/) no include may climb out of its folder with "../".
set -euo pipefail
cd "$(dirname "$0")/.."

# What each layer may include: itself and the layers its library links, as in CMakeLists.txt.
declare -A may=(
    [platform]="platform"
    [core]="core platform"
    [settings]="settings core platform"
    [view]="view core platform"
    [status]="status view settings core platform"
    [input]="input view settings core platform"
    [files]="files view settings core platform"
    [shell]="shell files input status view settings core platform"
    [qt]="qt platform"
)
# main.cpp puts the program together: it alone sees the Qt layer beside the program's layers.
main_may="shell files input status view settings core platform qt"

status=0
checked=0
mapfile -t sources < <(git ls-files 'src/*.cpp' 'src/*.h')
for file in "${sources[@]}"; do
    rel="${file#src/}"
    layer="${rel%%/*}"
    if [ "$rel" = "$layer" ] || [ "${rel#*/}" != "${rel##*/}" ]; then
        echo "$file: a source lies in src/ itself or in a folder nested in a layer's folder" >&2
        status=1
        continue
    fi
    if [ -z "${may[$layer]+x}" ]; then
        echo "$file: src/$layer/ is not a layer this check knows (add it to scripts/check-includes.sh)" >&2
        status=1
        continue
    fi
    allowed="${may[$layer]}"
    [ "$rel" = "shell/main.cpp" ] && allowed="$main_may"
    checked=$((checked + 1))
    while IFS=: read -r line text; do
        target="$(sed -E 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"]*)".*/\1/' <<<"$text")"
        if [[ ! "$target" =~ ^([A-Za-z0-9_]+)/[A-Za-z0-9_]+\.h$ ]]; then
            echo "$file:$line: #include \"$target\" is not \"<layer>/Name.h\"" >&2
            status=1
            continue
        fi
        used="${BASH_REMATCH[1]}"
        if [[ " $allowed " != *" $used "* ]]; then
            echo "$file:$line: #include \"$target\": $layer/ may use only $allowed" >&2
            status=1
        fi
    done < <(grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file" || true)
done

mapfile -t others < <(git ls-files 'tests/*.cpp' 'tests/*.h' 'bench/*.cpp' 'bench/*.h' \
    'fuzz/*.cpp' 'fuzz/*.h')
if found="$(grep -nHE '^[[:space:]]*#[[:space:]]*include[[:space:]]*["<][^">]*\.\./' "${others[@]}")"; then
    echo "$found" >&2
    echo "An include above climbs out of its folder: name the header as \"layer/Name.h\"." >&2
    status=1
fi
if [ "$status" -ne 0 ]; then
    echo "includes: see above; each layer's allowed layers are at the head of scripts/check-includes.sh" >&2
    exit 1
fi
echo "includes: $checked sources in src/ name only the layers they may use; ${#others[@]} other files stay in their folders"
