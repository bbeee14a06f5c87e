#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# scripts/check-includes.sh refuses every include that reaches a layer its file may not use, by
# whatever spelling the compiler would still find, and takes the ones it may. Each case is a
# scratch tree of its own holding the real script and one probe file.
# Usage: include_check.sh path/to/checkout
set -euo pipefail

checkout="$(readlink -f "$1")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

failures=0
# probe file | its include lines (\n between them) | pass or fail
cases=(
    'src/platform/Probe.cpp|#include "qt/AccessibilityBus.h"|fail'
    'src/platform/Probe.cpp|#include "../qt/AccessibilityBus.h"|fail'
    'src/platform/Probe.cpp|#  include "../qt/AccessibilityBus.h"|fail'
    'src/platform/Probe.h|#include "../../src/qt/AccessibilityBus.h"|fail'
    'src/core/Probe.cpp|#include "view/GridLayout.h"|fail'
    'src/core/Probe.cpp|#include "../view/GridLayout.h"|fail'
    'src/core/Probe.cpp|#include "shell/frmMain.h"|fail'
    'src/qt/Probe.cpp|#include "core/EditorState.h"|fail'
    'src/view/Probe.cpp|#include "settings/MenuItems.h"|fail'
    'src/platform/qt/Probe.h|#include "platform/Platform.h"|fail'
    'src/Probe.cpp|#include "platform/Platform.h"|fail'
    'src/gui/Probe.cpp|#include "platform/Platform.h"|fail'
    'src/core/Probe.cpp|#include "core/EditorState.h"|pass'
    'src/core/Probe.cpp|#include "core/EditorState.h"\n#include "platform/Platform.h"\n#include <vector>|pass'
    'src/qt/Probe.cpp|#include "qt/QtSurface.h"\n#include "platform/ScrollPlan.h"|pass'
    'src/shell/main.cpp|#include "shell/frmMain.h"\n#include "qt/QtPlatform.h"|pass'
    'src/shell/Probe.cpp|#include "qt/QtPlatform.h"|fail'
    'tests/core/ProbeTest.cpp|#include "../../src/core/EditorState.h"|fail'
    'bench/ProbeBench.cpp|#include "core/EditorState.h"|pass'
)
n=0
for entry in "${cases[@]}"; do
    IFS='|' read -r probe lines expected <<<"$entry"
    n=$((n + 1))
    tree="$work/$n"
    mkdir -p "$tree/scripts" "$tree/$(dirname "$probe")"
    cp "$checkout/scripts/check-includes.sh" "$tree/scripts/"
    printf '// SPDX-License-Identifier: GPL-3.0-or-later\n%b\n' "$lines" >"$tree/$probe"
    git -C "$tree" init -q
    git -C "$tree" add -A
    if "$tree/scripts/check-includes.sh" >"$tree/out" 2>&1; then got=pass; else got=fail; fi
    if [ "$got" != "$expected" ]; then
        echo "FAIL: $probe with $(printf '%b' "$lines" | tr '\n' ' '): the check said $got, not $expected" >&2
        sed 's/^/    /' "$tree/out" >&2
        failures=$((failures + 1))
    elif [ "$got" = fail ] && ! grep -qF "$probe" "$tree/out"; then
        echo "FAIL: $probe was refused without being named:" >&2
        sed 's/^/    /' "$tree/out" >&2
        failures=$((failures + 1))
    fi
done
[ "$failures" -eq 0 ] || exit 1
echo "include check: all ${#cases[@]} probes taken or refused as they must be"
