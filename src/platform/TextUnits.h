// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The units a screen reader reads a text of rows by (the rows joined with "\n"): a character,
// a word (a run of characters of one kind within a row), a sentence or a line (a row with the
// "\n" after it), or the whole text. The units of each kind cover the text without a gap: the
// "\n" after a row goes with its last word. A query looks at the rows around its offset only,
// so it answers in time proportional to them, whatever the text.

#include <string_view>

namespace veldran {

enum class TextUnit { Character, Word, Sentence, Line, Whole };
enum class TextSide { At, Before, After };

// Characters of one kind next to each other in a row form a word.
enum class CharacterKind { LetterOrDigit, Kana, Kanji, Other };
[[nodiscard]] CharacterKind characterKind(char16_t c);

// The characters [start, end) of the text; {-1, -1} for none.
struct TextSpan {
    int start = -1;
    int end = -1;
    bool operator==(const TextSpan&) const = default;
};

// The unit at `offset`, or the one before or after that unit. An offset runs from 0 to the
// text's length; the length itself stands on the last unit, but on no character (the character
// before it is the last). Offsets outside that range have no unit at all. A character is one
// UTF-16 unit: the code page gives none outside the Basic Multilingual Plane.
[[nodiscard]] TextSpan textUnitSpan(std::u16string_view text, TextUnit unit, TextSide side,
                                    int offset);

}  // namespace veldran
