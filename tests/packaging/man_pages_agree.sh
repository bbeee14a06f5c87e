#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The Japanese manual page says what the English one says: the same sections, options, keys,
# menu captions, settings and files, whatever the words around them.
# Usage: man_pages_agree.sh path/to/veldran.1.in path/to/veldran.ja.1.in
set -euo pipefail

english="$1"
japanese="$2"

fail() { echo "FAIL: $*" >&2; exit 1; }

# What a page names that has the same spelling in either language, one a line, sorted.
names() {
    {
        grep -c '^\.SH' "$1" | sed 's/^/sections: /'
        grep -c '^\.TP' "$1" | sed 's/^/entries: /'
        # Options, keys with a modifier, function keys, settings, paths, hexadecimal examples.
        grep -oE '\\-\\-[a-z]*|(Ctrl|Shift)\+[A-Z0-9][A-Za-z0-9+]*|\bF(3|10)\b|\[[A-Za-z]+\]|[A-Za-z]+=[0-9A-Za-z]+|/usr/[a-z/.A-Z]+|0x[0-9A-F]{2}|\b(Return|Menu|Tab|Home|End|Page|CapsLock|NumLock|ScrollLock|Insert|Time|Date|Kana|MaxUndo|CaptionLoad|DISPLAY|WAYLAND_DISPLAY|QT_QPA_PLATFORM|VELDRAN\.INI)\b' "$1" | sort -u
        # The program's own texts: the captions and messages the pages quote.
        grep -oE '\\\(lq[^\\]*\\\(rq' "$1" | grep -P '[\p{Han}\p{Katakana}\p{Hiragana}]' | sort -u
    } | sed 's/ *$//'
}

diff -u <(names "$english") <(names "$japanese") >&2 ||
    fail "the pages name different things (- English only, + Japanese only)"
echo "manual pages: the Japanese page names what the English one does ($(names "$english" | wc -l) names)"
