// SPDX-License-Identifier: GPL-3.0-or-later

// The units a screen reader asks the grid's text for, on random texts of rows: every answer is
// none or a non-empty span of the text that holds what it names (one character; a word of one
// kind within a row, with the row's "\n" at most; a whole row), the same from any offset inside
// it, and next to the units before and after it. A query that does not return is a timeout.

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/TextUnits.h"

namespace {

using veldran::CharacterKind;
using veldran::TextSide;
using veldran::TextSpan;
using veldran::TextUnit;

constexpr char16_t kBreak = u'\n';

// Mostly what the grid shows: line breaks, ASCII, kana, kanji, the placeholders; sometimes any
// UTF-16 unit at all.
std::u16string textFrom(const std::uint8_t* data, std::size_t size) {
    std::u16string text;
    for (std::size_t i = 0; i < size; ++i) {
        const std::uint8_t b = data[i];
        if (b < 24) {
            text.push_back(kBreak);
        } else if (b < 32) {
            text.push_back(u'.');  // a zero byte
        } else if (b < 96) {
            text.push_back(static_cast<char16_t>(u' ' + b % 95));
        } else if (b < 128) {
            text.push_back(static_cast<char16_t>(u'\u3041' + b % 96));
        } else if (b < 160) {
            text.push_back(static_cast<char16_t>(u'\u4E00' + b));
        } else if (b < 176) {
            text.push_back(static_cast<char16_t>(u'\uFF61' + b % 63));
        } else if (b < 192) {
            text.push_back(b % 2 == 0 ? u'\u30FB' : u'?');
        } else if (i + 1 < size) {
            text.push_back(static_cast<char16_t>(data[i] << 8 | data[i + 1]));
            ++i;
        }
    }
    return text;
}

void check(bool ok) {
    if (!ok) __builtin_trap();
}

// A unit of its kind: a row, a run of one kind in a row, one character, all of it.
void checkShape(const std::u16string& text, TextUnit unit, TextSpan s) {
    const int length = static_cast<int>(text.size());
    check(0 <= s.start && s.start < s.end && s.end <= length);
    // Only a row's "\n" may end a unit; none stands inside one.
    for (int i = s.start; i + 1 < s.end; ++i) check(text[i] != kBreak || unit == TextUnit::Whole);
    switch (unit) {
        case TextUnit::Character:
            check(s.end == s.start + 1);
            break;
        case TextUnit::Whole:
            check(s.start == 0 && s.end == length);
            break;
        case TextUnit::Sentence:
        case TextUnit::Line:
            check(s.start == 0 || text[s.start - 1] == kBreak);
            check(s.end == length || text[s.end - 1] == kBreak);
            break;
        case TextUnit::Word: {
            const int last = text[s.end - 1] == kBreak ? s.end - 1 : s.end;
            for (int i = s.start + 1; i < last; ++i)
                check(veldran::characterKind(text[i]) == veldran::characterKind(text[s.start]));
            // A word runs as far as its kind does within the row.
            if (s.start > 0 && text[s.start - 1] != kBreak && last > s.start)
                check(veldran::characterKind(text[s.start - 1]) !=
                      veldran::characterKind(text[s.start]));
            if (last == s.end && s.end < length && text[s.end] != kBreak)
                check(veldran::characterKind(text[s.end]) !=
                      veldran::characterKind(text[s.end - 1]));
            break;
        }
    }
}

void query(const std::u16string& text, TextUnit unit, int offset) {
    const int length = static_cast<int>(text.size());
    const TextSpan at = veldran::textUnitSpan(text, unit, TextSide::At, offset);
    const TextSpan before = veldran::textUnitSpan(text, unit, TextSide::Before, offset);
    const TextSpan after = veldran::textUnitSpan(text, unit, TextSide::After, offset);
    const bool inside = length > 0 && offset >= 0 && offset <= length;
    for (const TextSpan& s : {at, before, after}) {
        if (s == TextSpan{}) continue;
        check(inside);
        checkShape(text, unit, s);
        // The same unit from any of its offsets.
        check(veldran::textUnitSpan(text, unit, TextSide::At, s.start) == s);
        check(veldran::textUnitSpan(text, unit, TextSide::At, s.end - 1) == s);
    }
    if (!inside) return;
    if (offset < length) check(at.start <= offset && offset < at.end);
    if (offset == length) check(unit == TextUnit::Character ? at == TextSpan{} : at.end == length);
    if (at != TextSpan{}) {
        check((before == TextSpan{}) == (at.start == 0));
        check(before == TextSpan{} || before.end == at.start);
        check((after == TextSpan{}) == (at.end == length));
        check(after == TextSpan{} || after.start == at.end);
    } else {
        check(after == TextSpan{});
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    // The first byte says how many of the last bytes pick offsets; the rest is the text.
    const std::size_t picks = std::min<std::size_t>(data[0] % 16, size - 1);
    const std::u16string text = textFrom(data + 1, size - 1 - picks);
    const int length = static_cast<int>(text.size());
    for (const TextUnit unit : {TextUnit::Character, TextUnit::Word, TextUnit::Sentence,
                                TextUnit::Line, TextUnit::Whole}) {
        for (const int offset :
             {INT_MIN, -2, -1, 0, 1, length / 2, length - 1, length, length + 1, INT_MAX})
            query(text, unit, offset);
        for (std::size_t k = size - picks; k < size; ++k)
            query(text, unit, length == 0 ? 0 : static_cast<int>(data[k]) * length / 255);
    }
    return 0;
}
