// SPDX-License-Identifier: GPL-3.0-or-later

// The units a screen reader reads the grid's text by. Each text is given with its words and its
// rows written out; every query, at every offset from -1 to the length + 1, must answer with
// one of them, the one before it or the one after it.

#include "platform/TextUnits.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace veldran {
namespace {

struct Text {
    const char* name;
    std::vector<std::u16string> words;  // joined, the text itself
    std::vector<std::u16string> rows;   // each with its "\n"
};

const Text kTexts[] = {
    {"kanji first",
     {u"漢字", u"かなカナ", u"ABC12", u"、。\n", u"ｱｲｳ", u"･", u"ﾃﾞｰﾀ"},
     {u"漢字かなカナABC12、。\n", u"ｱｲｳ･ﾃﾞｰﾀ"}},
    {"punctuation first", {u"、。!? ", u"abc", u"・", u"日本"}, {u"、。!? abc・日本"}},
    {"zero bytes", {u"........\n", u"........"}, {u"........\n", u"........"}},
    {"one cell", {u"A"}, {u"A"}},
    {"one row", {u"row", u" ", u"42", u"?"}, {u"row 42?"}},
    {"empty rows past the end of the file", {u"ab\n", u"\n", u"\n"}, {u"ab\n", u"\n", u"\n"}},
    {"empty", {}, {}},
    {"kanji marks and full-width letters", {u"人々〇", u"ＡＢ１Ⅳ", u"ー"}, {u"人々〇ＡＢ１Ⅳー"}},
};

std::u16string joined(const std::vector<std::u16string>& parts) {
    std::u16string all;
    for (const std::u16string& p : parts) all += p;
    return all;
}

std::vector<TextSpan> spansOf(const std::vector<std::u16string>& parts) {
    std::vector<TextSpan> spans;
    int at = 0;
    for (const std::u16string& p : parts) {
        spans.push_back({at, at + static_cast<int>(p.size())});
        at = spans.back().end;
    }
    return spans;
}

std::vector<TextSpan> characters(int length) {
    std::vector<TextSpan> spans;
    for (int i = 0; i < length; ++i) spans.push_back({i, i + 1});
    return spans;
}

// What a unit list says a query must give: the unit holding the offset (the end of the text
// stands on the last unit, or on no character past the last one), the one before it, after it.
TextSpan expected(const std::vector<TextSpan>& units, TextSide side, int offset, int length,
                  bool characterUnits) {
    if (length == 0 || offset < 0 || offset > length) return {};
    int index = 0;
    while (index < static_cast<int>(units.size()) && units[index].end <= offset) ++index;
    if (offset == length && !characterUnits) index = static_cast<int>(units.size()) - 1;
    if (side == TextSide::Before) --index;
    if (side == TextSide::After) ++index;
    if (index < 0 || index >= static_cast<int>(units.size())) return {};
    return units[index];
}

TEST(TextUnitsTest, EveryQueryAnswersWithAUnitOfTheText) {
    for (const Text& t : kTexts) {
        const std::u16string text = joined(t.words);
        ASSERT_EQ(text, joined(t.rows)) << t.name;
        const int length = static_cast<int>(text.size());
        const struct {
            TextUnit unit;
            std::vector<TextSpan> units;
        } kinds[] = {
            {TextUnit::Character, characters(length)}, {TextUnit::Word, spansOf(t.words)},
            {TextUnit::Sentence, spansOf(t.rows)},     {TextUnit::Line, spansOf(t.rows)},
            {TextUnit::Whole, {{0, length}}},
        };
        for (const auto& kind : kinds) {
            for (const TextSide side : {TextSide::At, TextSide::Before, TextSide::After}) {
                for (int offset = -1; offset <= length + 1; ++offset) {
                    SCOPED_TRACE(testing::Message()
                                 << t.name << ", unit " << static_cast<int>(kind.unit) << ", side "
                                 << static_cast<int>(side) << ", offset " << offset);
                    const TextSpan want = expected(kind.units, side, offset, length,
                                                   kind.unit == TextUnit::Character);
                    const TextSpan got = textUnitSpan(text, kind.unit, side, offset);
                    EXPECT_EQ(got.start, want.start);
                    EXPECT_EQ(got.end, want.end);
                }
            }
        }
    }
}

TEST(TextUnitsTest, TheEdgesOfTheTextAndOffsetsOutsideIt) {
    const std::u16string text = u"漢字abc\n、。x";  // 9 characters
    struct Case {
        TextUnit unit;
        TextSide side;
        int offset;
        TextSpan span;
    };
    const Case cases[] = {
        {TextUnit::Word, TextSide::At, 0, {0, 2}},        // a text that starts with kanji
        {TextUnit::Word, TextSide::Before, 0, {-1, -1}},  // nothing before the first word
        {TextUnit::Word, TextSide::At, 5, {2, 6}},        // the "\n" is the last word's
        {TextUnit::Word, TextSide::At, 9, {8, 9}},        // the end is on the last word
        {TextUnit::Word, TextSide::After, 9, {-1, -1}},
        {TextUnit::Character, TextSide::At, 9, {-1, -1}},  // no character at the end
        {TextUnit::Character, TextSide::Before, 9, {8, 9}},
        {TextUnit::Sentence, TextSide::At, 9, {6, 9}},
        {TextUnit::Sentence, TextSide::Before, 9, {0, 6}},
        {TextUnit::Line, TextSide::After, 5, {6, 9}},
        {TextUnit::Line, TextSide::At, 10, {-1, -1}},
        {TextUnit::Line, TextSide::At, -1, {-1, -1}},
        {TextUnit::Word, TextSide::After, INT_MAX, {-1, -1}},
        {TextUnit::Sentence, TextSide::Before, INT_MIN, {-1, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.unit) << " "
                                        << static_cast<int>(c.side) << " " << c.offset);
        const TextSpan got = textUnitSpan(text, c.unit, c.side, c.offset);
        EXPECT_EQ(got.start, c.span.start);
        EXPECT_EQ(got.end, c.span.end);
    }
}

TEST(TextUnitsTest, KindsOfCharacters) {
    struct Case {
        char16_t c;
        CharacterKind kind;
    };
    const Case cases[] = {
        {u'a', CharacterKind::LetterOrDigit},  {u'7', CharacterKind::LetterOrDigit},
        {u'Ω', CharacterKind::LetterOrDigit},  {u'Ж', CharacterKind::LetterOrDigit},
        {u'Ｚ', CharacterKind::LetterOrDigit}, {u'あ', CharacterKind::Kana},
        {u'ヴ', CharacterKind::Kana},          {u'ｰ', CharacterKind::Kana},
        {u'ー', CharacterKind::Kana},          {u'亜', CharacterKind::Kanji},
        {u'々', CharacterKind::Kanji},         {u'﨑', CharacterKind::Kanji},
        {u'・', CharacterKind::Other},         {u'･', CharacterKind::Other},
        {u'?', CharacterKind::Other},          {u'.', CharacterKind::Other},
        {u' ', CharacterKind::Other},          {u'①', CharacterKind::Other},
        {u'×', CharacterKind::Other},          {u'_', CharacterKind::Other},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(characterKind(c.c), c.kind) << static_cast<int>(c.c);
    }
}

}  // namespace
}  // namespace veldran
