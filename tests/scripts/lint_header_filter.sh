#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The lint's header filter (scripts/lint.py) takes a header of the checkout as clang-tidy meets
# it through a layer's include root, which links into src/, and takes nothing outside the
# checkout, wherever the checkout lies: under folders named src, tests, bench or fuzz, with a
# blank or the characters of a regular expression in its path. Each checkout is a scratch one
# with one source, whose header carries a finding, and a header beside the checkout, in a folder
# named src, that carries the same finding.
# Usage: lint_header_filter.sh path/to/checkout
set -euo pipefail

lint="$(readlink -f "$1")/scripts/lint.py"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

finding='inline long widened(int x) { return static_cast<long>(x * x); }'
failures=0
for place in 'home/dev/veldran' 'src/veldran' 'tests/My Projects/veldran' 'bench/a+b (copy).1/fuzz' '[x]/^$|{2}/src'; do
    above="$work/$place/.."
    root="$work/$place"
    build="$root/build/debug"
    mkdir -p "$root/src/core" "$build/include/core/core" "$above/src/core"
    printf '#pragma once\n%s\n' "$finding" >"$root/src/core/Widen.h"
    printf '#pragma once\n%s\n' "${finding/widened/outside}" >"$above/src/core/Outside.h"
    ln -s "$root/src/core/Widen.h" "$build/include/core/core/Widen.h"
    printf '#include "core/Widen.h"\n#include "core/Outside.h"\n' >"$root/src/core/User.cpp"
    python3 - "$build" "$root/src/core/User.cpp" "$build/include/core" "$(readlink -f "$above/src")" <<'EOF'
import json, sys
build, source, layer_root, outside = sys.argv[1:]
with open(build + "/compile_commands.json", "w") as db:
    json.dump([{"directory": build, "file": source,
                "arguments": ["clang++", "-std=c++20", "-I", layer_root, "-I", outside, "-c",
                              source]}], db)
EOF
    filter="$(python3 "$lint" --print-header-filter --source-dir "$root" "$build")"
    out="$(clang-tidy -p "$build" --quiet --use-color=false \
        --config="{Checks: '-*,bugprone-misplaced-widening-cast'}" \
        "-header-filter=$filter" "$root/src/core/User.cpp" 2>/dev/null || true)"
    if ! grep -qF "$build/include/core/core/Widen.h:2:" <<<"$out"; then
        echo "FAIL: in a checkout at .../$place the finding in its header was not reported" >&2
        echo "    filter: $filter" >&2
        failures=$((failures + 1))
    fi
    if grep -qF "Outside.h" <<<"$out"; then
        echo "FAIL: in a checkout at .../$place a header beside the checkout was linted" >&2
        echo "    filter: $filter" >&2
        failures=$((failures + 1))
    fi
    if grep -Eq "$filter" <<<"/usr/include/x86_64-linux-gnu/qt6/QtCore/qstring.h"; then
        echo "FAIL: the filter $filter takes Qt's headers" >&2
        failures=$((failures + 1))
    fi
done
[ "$failures" -eq 0 ] || exit 1
echo "lint header filter: the checkout's headers and no others, in five places"
