#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The committed PNG icons are what packaging/render-icons.sh makes of the SVG today, so an edit
# of the SVG cannot ship without its PNGs.
# Usage: icons_rendered.sh path/to/packaging
set -euo pipefail

packaging="$(readlink -f "$1")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

cp "$packaging/render-icons.sh" "$packaging/veldran.svg" "$work/"
"$work/render-icons.sh"
count=0
for png in "$work"/veldran-*.png; do
    name="$(basename "$png")"
    cmp -s "$png" "$packaging/$name" ||
        { echo "FAIL: $name differs from the SVG's rendering; run packaging/render-icons.sh" >&2; exit 1; }
    count=$((count + 1))
done
[ "$count" -gt 0 ] || { echo "FAIL: render-icons.sh made no icon" >&2; exit 1; }
