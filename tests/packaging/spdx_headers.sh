#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The licence: COPYING holds the text of the GNU GPL version 3, and every source file the project
# wrote (code, scripts, CMake files, the manual page) names GPL-3.0-or-later in its first lines.
# Usage: spdx_headers.sh path/to/source
set -euo pipefail
cd "$1"

fail() { echo "FAIL: $*" >&2; exit 1; }

grep -q '^ *GNU GENERAL PUBLIC LICENSE$' COPYING && grep -q '^ *Version 3, 29 June 2007$' COPYING ||
    fail "COPYING is not the GNU General Public License, version 3"

if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    mapfile -t files < <(git ls-files '*.cpp' '*.h' '*.sh' '*CMakeLists.txt' '.ci/run' '*.1.in' \
        'scripts/*.py' ':!fuzz/corpus/')
else
    mapfile -t files < <(find . -path ./build -prune -o -path ./fuzz/corpus -prune -o -type f \
        \( -name '*.cpp' -o -name '*.h' -o -name '*.sh' -o -name CMakeLists.txt -o -name '*.1.in' \
        -o -path ./.ci/run -o -path './scripts/*.py' \) -print | sed 's|^\./||')
fi
[ ${#files[@]} -gt 100 ] || fail "only ${#files[@]} source files found"

missing=()
for f in "${files[@]}"; do
    head -n 3 "$f" | grep -q 'SPDX-License-Identifier: GPL-3.0-or-later$' || missing+=("$f")
done
[ ${#missing[@]} -eq 0 ] || fail "no SPDX line in the first lines of: ${missing[*]}"
echo "licence: ${#files[@]} files name GPL-3.0-or-later"
