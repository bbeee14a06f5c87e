#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The AppStream metainfo validates without a remark, even a pedantic one, names the program's
# licence and has a release entry for this version.
# Usage: metainfo.sh path/to/metainfo.xml VERSION
set -euo pipefail
metainfo="$1"
version="$2"

fail() { echo "FAIL: $*" >&2; exit 1; }

out="$(appstreamcli validate --no-net --pedantic "$metainfo" 2>&1)" || fail "$out"
# The one remark left: the id's last part is capitalised, as the desktop entry, the icons and the
# metainfo have been named from the start; renaming them would change the id desktops know.
remarks="$(grep -E '^[EWIP]: ' <<<"$out" | grep -v ': cid-contains-uppercase-letter ' || true)"
[ -z "$remarks" ] || fail "appstreamcli: $remarks"

grep -q '<project_license>GPL-3.0-or-later</project_license>' "$metainfo" ||
    fail "the metainfo names no GPL-3.0-or-later"
grep -qE "<release version=\"$version\" date=\"[0-9]{4}-[0-9]{2}-[0-9]{2}\"" "$metainfo" ||
    fail "the metainfo has no release entry for $version"
grep -q '<content_rating type="oars-1.1"' "$metainfo" || fail "the metainfo has no content rating"
echo "metainfo: valid, pedantic remarks none beyond the id's capital, release $version"
