// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/TextUnits.h"

#include <algorithm>
#include <climits>

namespace veldran {

namespace {

constexpr char16_t kLineBreak = u'\n';

bool within(char16_t c, char16_t first, char16_t last) {
    return c >= first && c <= last;
}

// A row's characters [start, end), without the "\n" that ends it (at `end`, when end < length).
struct Row {
    int start;
    int end;
};

Row rowHolding(std::u16string_view text, int length, int offset) {
    int start = offset;
    while (start > 0 && text[start - 1] != kLineBreak) --start;
    int end = offset;
    while (end < length && text[end] != kLineBreak) ++end;
    return {start, end};
}

// The unit that holds the character at `offset`, 0 <= offset < length.
TextSpan unitHolding(std::u16string_view text, int length, TextUnit unit, int offset) {
    switch (unit) {
        case TextUnit::Character:
            return {offset, offset + 1};
        case TextUnit::Whole:
            return {0, length};
        case TextUnit::Sentence:
        case TextUnit::Line: {
            const Row row = rowHolding(text, length, offset);
            return {row.start, std::min(row.end + 1, length)};
        }
        case TextUnit::Word: {
            const Row row = rowHolding(text, length, offset);
            const int withBreak = std::min(row.end + 1, length);
            if (row.start == row.end) return {row.start, withBreak};  // an empty row's "\n"
            const int at = std::min(offset, row.end - 1);  // a row's "\n" goes with its last word
            const CharacterKind kind = characterKind(text[at]);
            int start = at;
            while (start > row.start && characterKind(text[start - 1]) == kind) --start;
            int end = at + 1;
            while (end < row.end && characterKind(text[end]) == kind) ++end;
            return {start, end == row.end ? withBreak : end};
        }
    }
    return {};
}

}  // namespace

CharacterKind characterKind(char16_t c) {
    // The iteration mark 々, 〆 and the ideographic zero 〇 write kanji; the middle dots ・ and
    // ･ (in the kana blocks) are punctuation, and the grid's placeholders besides.
    if (within(c, u'\u3005', u'\u3007') || within(c, u'\u3400', u'\u4DBF') ||
        within(c, u'\u4E00', u'\u9FFF') || within(c, u'\uF900', u'\uFAFF'))
        return CharacterKind::Kanji;
    if (within(c, u'\u3041', u'\u3096') || within(c, u'\u309B', u'\u309F') ||
        within(c, u'\u30A1', u'\u30FA') || within(c, u'\u30FC', u'\u30FF') ||
        within(c, u'\u31F0', u'\u31FF') || within(c, u'\uFF66', u'\uFF9F'))
        return CharacterKind::Kana;
    // The letters and digits of the scripts the code page holds, in their half- and full-width
    // forms, and the Roman numerals.
    if (within(c, u'0', u'9') || within(c, u'A', u'Z') || within(c, u'a', u'z') ||
        (within(c, u'\u00C0', u'\u024F') && c != u'\u00D7' && c != u'\u00F7') ||
        within(c, u'\u0386', u'\u03FF') || within(c, u'\u0400', u'\u04FF') ||
        within(c, u'\u2160', u'\u2188') || within(c, u'\uFF10', u'\uFF19') ||
        within(c, u'\uFF21', u'\uFF3A') || within(c, u'\uFF41', u'\uFF5A'))
        return CharacterKind::LetterOrDigit;
    return CharacterKind::Other;
}

TextSpan textUnitSpan(std::u16string_view text, TextUnit unit, TextSide side, int offset) {
    const int length = static_cast<int>(std::min<std::size_t>(text.size(), INT_MAX - 1));
    if (length == 0 || offset < 0 || offset > length) return {};
    TextSpan at;
    if (offset < length) {
        at = unitHolding(text, length, unit, offset);
    } else if (unit == TextUnit::Character) {
        at = {length, length};  // none, with the last character before it
    } else {
        at = unitHolding(text, length, unit, length - 1);
    }
    switch (side) {
        case TextSide::At:
            return at.start < at.end ? at : TextSpan{};
        case TextSide::Before:
            return at.start > 0 ? unitHolding(text, length, unit, at.start - 1) : TextSpan{};
        case TextSide::After:
            return at.end < length ? unitHolding(text, length, unit, at.end) : TextSpan{};
    }
    return {};
}

}  // namespace veldran
