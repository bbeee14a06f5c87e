# SPDX-License-Identifier: GPL-3.0-or-later
# A Japanese manual page, first of two steps (then ja-man-breaks.sed): groff puts a blank
# between two text lines, which Japanese does not have after its punctuation or between two of
# its characters. A text line that ends in "。", "、", "）", "」" or "』" is joined to what
# follows, and one that ends in another character of three UTF-8 bytes (kana, kanji) to a next
# text line that begins with one or with a quote; before Latin text the blank stays. Run with
# LC_ALL=C, so that the patterns are bytes.
$!N
/^[^.\n][^\n]*\(。\|、\|）\|」\|』\)\n/{
    s/\n/\\c\n/
    b done
}
/^[^.\n][^\n]*[\xe3-\xef][\x80-\xbf][\x80-\xbf]\n\([\xe3-\xef]\|\\(lq\)/s/\n/\\c\n/
:done
P
D
