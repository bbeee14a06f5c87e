#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Fails when an include climbs out of its own folder ("../"). The compiler looks beside the
# including file first, so such an include would reach a layer's headers past the include roots
# that keep each layer to its own headers and those of the layers below it.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files '*.cpp' '*.h')
if found="$(grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*["<][^">]*\.\./' "${files[@]}")"; then
    echo "$found" >&2
    echo "An include above climbs out of its folder: name the header as \"layer/Name.h\"." >&2
    exit 1
fi
echo "includes: ${#files[@]} files, none climbs out of its folder"
