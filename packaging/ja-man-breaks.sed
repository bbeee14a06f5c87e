# SPDX-License-Identifier: GPL-3.0-or-later
# A Japanese manual page, second of two steps (after ja-man-join.sed): groff breaks lines only at
# blanks, so a break point goes after each character of three UTF-8 bytes (kana, kanji,
# full-width punctuation), but none before a closing mark or after an opening one. Run with
# LC_ALL=C, so that the patterns are bytes.
/^\.\\"/!s/\([\xe3-\xef][\x80-\xbf][\x80-\xbf]\)/\1\\:/g
s/\\:\(、\|。\|）\|」\|』\|ー\|～\|\\(rq\)/\1/g
s/\(（\|「\|『\)\\:/\1/g
