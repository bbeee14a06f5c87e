// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/CodePage932.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "platform/Iconv.h"

namespace veldran {
namespace {

using Bytes = std::vector<std::uint8_t>;

const CodePage932& cp() {
    return CodePage932::instance();
}

std::string hex(const Bytes& bytes) {
    std::string s;
    char buffer[4];
    for (std::uint8_t b : bytes) {
        std::snprintf(buffer, sizeof buffer, "%02X ", b);
        s += buffer;
    }
    return s;
}

// glibc's own answer for one conversion, to check the tables against.
std::optional<Bytes> converted(Iconv& iconv, const Bytes& in) {
    const auto out =
        iconv.convert(std::string_view(reinterpret_cast<const char*>(in.data()), in.size()));
    if (!out) return std::nullopt;
    return Bytes(out->begin(), out->end());
}

struct TwoWayCase {
    const char* name;
    Bytes bytes;
    std::u16string text;
};

TEST(CodePage932Test, KnownCharactersConvertBothWays) {
    const TwoWayCase cases[] = {
        {"hiragana a", {0x82, 0xA0}, u"あ"},
        {"nihon", {0x93, 0xFA, 0x96, 0x7B}, u"日本"},
        {"halfwidth katakana a", {0xB1}, u"\uFF71"},
        {"backslash stays ASCII", {0x5C}, u"\\"},
        {"tilde stays ASCII", {0x7E}, u"~"},
        {"trail byte that is a backslash", {0x95, 0x5C}, u"表"},
        {"trail byte that is a bracket", {0x83, 0x5D}, u"ゾ"},
        {"middle dot is a real character", {0x81, 0x45}, u"・"},
        {"NEC circled digit", {0x87, 0x40}, u"\u2460"},
        {"user-defined area", {0xF0, 0x40}, u"\uE000"},
        {"mixed widths", {0x41, 0x82, 0xA0, 0xB1, 0x31}, u"Aあ\uFF711"},
        {"empty", {}, u""},
    };
    for (const TwoWayCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(cp().decode(c.bytes), c.text);
        EXPECT_EQ(cp().encode(c.text), c.bytes) << hex(cp().encode(c.text));
    }
}

TEST(CodePage932Test, InvalidSequencesBecomeTheSubstitute) {
    const struct {
        const char* name;
        Bytes bytes;
        std::u16string text;
    } cases[] = {
        {"0x80", {0x80}, u"・"},
        {"0xA0", {0xA0}, u"・"},
        {"0xFD", {0xFD}, u"・"},
        {"0xFE", {0xFE}, u"・"},
        {"0xFF", {0xFF}, u"・"},
        {"lead before CR", {0x82, 0x0D}, u"・\r"},
        {"lead at the end", {0x41, 0x82}, u"A・"},
        {"lead alone", {0x82}, u"・"},
        {"lead before NUL", {0x88, 0x00}, std::u16string(u"・\0", 2)},
        {"lead before DEL", {0x81, 0x7F}, u"・\x7F"},
        {"undefined pair, the trail is read afresh", {0xFC, 0x4C}, u"・L"},
        {"undefined row, the next lead starts a pair", {0x85, 0x82, 0xA0}, u"・あ"},
        {"a defined U+30FB pair takes both bytes", {0x81, 0x45, 0x41}, u"・A"},
        {"lone trail-range bytes", {0x40, 0xFC}, u"@・"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(cp().decode(c.bytes), c.text);
    }
}

TEST(CodePage932Test, SingleBytesOfTheCodePageRoundTrip) {
    for (int b = 0; b < 256; ++b) {
        SCOPED_TRACE(b);
        const auto byte = static_cast<std::uint8_t>(b);
        const bool mapped = b < 0x80 || (b >= 0xA1 && b <= 0xDF);
        EXPECT_EQ(cp().isMappedSingle(byte), mapped);
        if (!mapped) {
            EXPECT_EQ(cp().single(byte), CodePage932::kSubstitute);
            continue;
        }
        const std::u16string text = cp().decode(Bytes{byte});
        ASSERT_EQ(text.size(), 1u);
        EXPECT_EQ(text[0], cp().single(byte));
        if (b < 0x80) {
            EXPECT_EQ(text[0], static_cast<char16_t>(b));
        }
        EXPECT_EQ(cp().encode(text), Bytes{byte});
    }
}

TEST(CodePage932Test, EveryPairDecodesAsIconvSaysAndEncodesBackToTheSameCharacter) {
    Iconv toUtf16("UTF-16LE", "CP932");
    ASSERT_TRUE(toUtf16.ok());
    int defined = 0;
    for (int lead = 0x81; lead <= 0xFC; ++lead) {
        if (!CodePage932::isLeadByte(static_cast<std::uint8_t>(lead))) continue;
        for (int trail = 0; trail < 256; ++trail) {
            const Bytes bytes{static_cast<std::uint8_t>(lead), static_cast<std::uint8_t>(trail)};
            const std::optional<Bytes> expected = converted(toUtf16, bytes);
            const std::u16string text = cp().decode(bytes);
            if (!expected) {
                // The lead stands alone and the trail is a byte of its own.
                ASSERT_EQ(text, u"・" + cp().decode(Bytes{bytes[1]})) << hex(bytes);
                ASSERT_EQ(cp().pair(bytes[0], bytes[1]), CodePage932::kSubstitute) << hex(bytes);
                continue;
            }
            ++defined;
            ASSERT_EQ(expected->size(), 2u) << hex(bytes);
            const char16_t c = static_cast<char16_t>((*expected)[0] | (*expected)[1] << 8);
            ASSERT_EQ(text, std::u16string(1, c)) << hex(bytes);
            ASSERT_EQ(cp().pair(bytes[0], bytes[1]), c) << hex(bytes);
            const Bytes back = cp().encode(text);
            ASSERT_EQ(back.size(), 2u) << hex(bytes);
            ASSERT_EQ(cp().decode(back), text) << hex(bytes) << "-> " << hex(back);
        }
    }
    EXPECT_GT(defined, 7000);
}

TEST(CodePage932Test, DuplicateCodesEncodeAsIconvChooses) {
    const struct {
        const char* name;
        std::u16string text;
        Bytes encoded;
        Bytes otherCode;  // decodes to the same character
    } cases[] = {
        {"approximately equal: JIS row, not NEC row 13", u"\u2252", {0x81, 0xE0}, {0x87, 0x90}},
        {"because: JIS row, not NEC row 13 or IBM", u"\u2235", {0x81, 0xE6}, {0xFA, 0x5B}},
        {"not sign: JIS row", u"\uFFE2", {0x81, 0xCA}, {0xEE, 0xF9}},
        {"small roman one: IBM, not NEC-selected", u"\u2170", {0xFA, 0x40}, {0xEE, 0xEF}},
        {"kanji: IBM, not NEC-selected", u"\u4F8A", {0xFA, 0x70}, {0xED, 0x54}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(cp().encode(c.text), c.encoded) << hex(cp().encode(c.text));
        EXPECT_EQ(cp().decode(c.encoded), c.text);
        EXPECT_EQ(cp().decode(c.otherCode), c.text);
    }
}

TEST(CodePage932Test, EncodingAgreesWithIconvForEveryBmpCharacter) {
    Iconv fromUtf16("CP932", "UTF-16LE");
    ASSERT_TRUE(fromUtf16.ok());
    for (unsigned u = 0; u < 0x10000; ++u) {
        if (u >= 0xD800 && u <= 0xDFFF) continue;
        const std::optional<Bytes> expected = converted(
            fromUtf16,
            Bytes{static_cast<std::uint8_t>(u & 0xFF), static_cast<std::uint8_t>(u >> 8)});
        const Bytes actual = cp().encode(std::u16string(1, static_cast<char16_t>(u)));
        ASSERT_EQ(actual, expected.value_or(Bytes{CodePage932::kMissingByte}))
            << "U+" << std::hex << u;
    }
}

TEST(CodePage932Test, TextOutsideTheCodePageGivesOneQuestionMarkPerCodePoint) {
    const struct {
        const char* name;
        std::u16string text;
        Bytes bytes;
    } cases[] = {
        {"Latin e acute", u"\u00E9", {0x3F}},
        {"A macron", u"\u0100", {0x3F}},
        {"C1 control", u"\u0080", {0x3F}},
        {"emoji, a surrogate pair", u"\U0001F600", {0x3F}},
        {"lone high surrogate", std::u16string(1, char16_t{0xD800}), {0x3F}},
        {"lone low surrogate", std::u16string(1, char16_t{0xDC00}), {0x3F}},
        {"reversed pair", {char16_t{0xDC00}, char16_t{0xD800}}, {0x3F, 0x3F}},
        {"lone high between letters", {u'A', char16_t{0xD83D}, u'B'}, {0x41, 0x3F, 0x42}},
        {"around kana", u"\u0100あ\U0001F600", {0x3F, 0x82, 0xA0, 0x3F}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(cp().encode(c.text), c.bytes) << hex(cp().encode(c.text));
    }
}

TEST(CodePage932Test, JisStyleCharactersFromInputMethodsEncodeAsIconvMapsThem) {
    const struct {
        const char* name;
        std::u16string text;
        Bytes bytes;
    } cases[] = {
        {"wave dash", u"\u301C", {0x81, 0x60}},
        {"minus sign", u"\u2212", {0x81, 0x7C}},
        {"yen sign", u"\u00A5", {0x5C}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(cp().encode(c.text), c.bytes) << hex(cp().encode(c.text));
    }
}

// decode read one character at a time, through the tables, as a reference for the bulk paths.
std::u16string decodedOneByOne(const Bytes& bytes) {
    std::u16string text;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const std::uint8_t b = bytes[i];
        if (!CodePage932::isLeadByte(b)) {
            text += cp().single(b);
        } else if (i + 1 < bytes.size() &&
                   (cp().pair(b, bytes[i + 1]) != CodePage932::kSubstitute ||
                    (b == 0x81 && bytes[i + 1] == 0x45))) {
            text += cp().pair(b, bytes[++i]);
        } else {
            text += CodePage932::kSubstitute;
        }
    }
    return text;
}

// The paths that take runs of ASCII many at a time give what one character at a time gives, on
// random mixes of runs of every length and of any bytes, cut anywhere.
TEST(CodePage932Test, BulkConversionsGiveWhatOneCharacterAtATimeGives) {
    std::mt19937 random(932);
    for (int round = 0; round < 300; ++round) {
        Bytes bytes;
        while (bytes.size() < 600) {
            const std::size_t run = random() % 40;
            for (std::size_t k = 0; k < run; ++k) bytes.push_back(0x20 + random() % 0x5F);
            for (std::size_t k = random() % 4; k > 0; --k)
                bytes.push_back(static_cast<std::uint8_t>(random()));
        }
        bytes.resize(random() % bytes.size());
        SCOPED_TRACE(hex(bytes));
        const std::u16string text = decodedOneByOne(bytes);
        EXPECT_TRUE(cp().decode(bytes) == text);

        // The round trip through text, without the text.
        const Bytes back = cp().encode(text);
        EXPECT_EQ(cp().roundTripLength(bytes), back.size());
        Bytes direct(back.size() + 1, 0xEE);
        EXPECT_EQ(cp().roundTripInto(bytes, direct.data()), back.size());
        EXPECT_EQ(direct.back(), 0xEE) << "wrote past the length";
        direct.pop_back();
        EXPECT_EQ(direct, back);

        // Encoding in pieces of any room.
        Bytes pieces;
        std::u16string_view rest = text;
        while (!rest.empty()) {
            Bytes room(2 + random() % 40);
            const CodePage932::EncodedPiece piece = cp().encodeInto(rest, room);
            ASSERT_GT(piece.units, 0u);
            ASSERT_LE(piece.bytes, room.size());
            pieces.insert(pieces.end(), room.begin(),
                          room.begin() + static_cast<std::ptrdiff_t>(piece.bytes));
            rest.remove_prefix(piece.units);
        }
        EXPECT_EQ(pieces, back);
    }
}

// The converter reading in blocks each way this machine can: 16-byte registers, and 64-byte ones
// where the processor has them.
struct ScanWay {
    const char* name;
    CodePage932 converter;
};
std::vector<ScanWay> blockScans() {
    std::vector<ScanWay> ways;
    for (const auto& [name, path] : {std::pair{"16-byte registers", CodePage932::ScanPath::Blocks},
                                     {"64-byte registers", CodePage932::ScanPath::WideBlocks}}) {
        CodePage932 converter = cp();
        if (converter.useScanPath(path)) ways.push_back({name, std::move(converter)});
    }
    return ways;
}

// The bulk conversions of bytes against one character at a time, over the whole of a buffer.
void expectBulkMatchesOneByOne(const CodePage932& converter, const Bytes& bytes) {
    const std::u16string text = decodedOneByOne(bytes);
    std::u16string units(bytes.size() + 1, u'\uEEEE');
    ASSERT_EQ(converter.decodedLength(bytes), text.size());
    ASSERT_EQ(converter.decodeInto(bytes, units.data()), text.size());
    ASSERT_EQ(units[text.size()], u'\uEEEE') << "wrote past the text";
    units.resize(text.size());
    ASSERT_TRUE(units == text);

    Bytes back;
    for (const char16_t c : text) {
        const Bytes one = cp().encode(std::u16string(1, c));
        back.insert(back.end(), one.begin(), one.end());
    }
    ASSERT_EQ(converter.roundTripLength(bytes), back.size());
    // Room for a block past the length, which must be left as it was.
    Bytes direct(back.size() + 64, 0xEE);
    ASSERT_EQ(converter.roundTripInto(bytes, direct.data()), back.size());
    ASSERT_EQ(Bytes(direct.begin() + std::ssize(back), direct.end()), Bytes(64, 0xEE))
        << "wrote past the length";
    direct.resize(back.size());
    ASSERT_EQ(direct, back);
}

// Every pair of bytes, alone, and each followed by a blank in one long buffer, which puts the
// pairs at every place of the 64-byte blocks the scan reads (64 and 3 share no factor), across
// block boundaries too.
TEST(CodePage932Test, BlockScanGivesWhatOneCharacterAtATimeGivesForEveryPair) {
    EXPECT_TRUE(cp().scansInBlocks());
    for (const ScanWay& way : blockScans()) {
        SCOPED_TRACE(way.name);
        Bytes all;
        for (unsigned pair = 0; pair < 0x10000; ++pair) {
            const Bytes two{static_cast<std::uint8_t>(pair >> 8), static_cast<std::uint8_t>(pair)};
            SCOPED_TRACE(hex(two));
            expectBulkMatchesOneByOne(way.converter, two);
            all.insert(all.end(), {two[0], two[1], 0x20});
        }
        expectBulkMatchesOneByOne(way.converter, all);
        // Without the blanks, each pair's second byte may begin the next character.
        Bytes dense;
        for (unsigned pair = 0; pair < 0x10000; ++pair)
            dense.insert(dense.end(),
                         {static_cast<std::uint8_t>(pair >> 8), static_cast<std::uint8_t>(pair)});
        expectBulkMatchesOneByOne(way.converter, dense);
    }
}

// Random buffers of any length: any bytes, and bytes drawn from those where the code page turns
// (leads, trails that are leads too, unmapped bytes, recoded rows, the substitute's own code), so
// that long runs of leads cross the blocks' edges.
TEST(CodePage932Test, BlockScanGivesWhatOneCharacterAtATimeGivesForRandomBuffers) {
    const std::uint8_t turns[] = {0x81, 0x45, 0x82, 0xA0, 0x87, 0x88, 0x9F, 0xE0, 0xEA, 0xED,
                                  0xEE, 0xFA, 0xFC, 0x40, 0x7F, 0x80, 0xFD, 0xFF, 0x00, 0x41};
    for (const ScanWay& way : blockScans()) {
        SCOPED_TRACE(way.name);
        std::mt19937 random(28);
        for (int round = 0; round < 400; ++round) {
            Bytes bytes(random() % 700);
            for (std::uint8_t& b : bytes) {
                b = round % 2 == 0 ? static_cast<std::uint8_t>(random())
                                   : turns[random() % std::size(turns)];
            }
            SCOPED_TRACE(hex(bytes));
            expectBulkMatchesOneByOne(way.converter, bytes);
        }
        // A pair across two blocks whose second byte is ASCII, before a block of ASCII only.
        for (const std::size_t at : {std::size_t{62}, std::size_t{63}, std::size_t{127}}) {
            Bytes ascii(300, 'a');
            ascii[at] = 0xE6;
            ascii[at + 1] = 0x79;
            expectBulkMatchesOneByOne(way.converter, ascii);
        }
        // Blocks where every byte, or every other, stands alone: the most a block can grow.
        for (const Bytes& unit : {Bytes{0xFF}, Bytes{0xFF, 0x41}, Bytes{0x88}, Bytes{0x80, 0xFD}}) {
            Bytes alone;
            while (alone.size() < 1000) alone.insert(alone.end(), unit.begin(), unit.end());
            expectBulkMatchesOneByOne(way.converter, alone);
            alone.push_back(0x41);
            expectBulkMatchesOneByOne(way.converter, alone);
        }
    }
}

// Pieces cut where a character of the whole begins convert, one after the other, to what the
// whole converts to; together they are the whole.
TEST(CodePage932Test, PiecesCutAtCharactersConvertAsTheWhole) {
    std::mt19937 random(77);
    const Bytes leadsOnly(5000, 0x88);
    for (int round = 0; round < 60; ++round) {
        Bytes bytes(random() % 5000);
        for (std::uint8_t& b : bytes) {
            // Mostly lead bytes, so that a cut often has to move on.
            b = random() % 8 == 0 ? static_cast<std::uint8_t>(random())
                                  : static_cast<std::uint8_t>(0x81 + random() % 0x1F);
        }
        if (round == 0) bytes = leadsOnly;
        const std::size_t count = 1 + random() % 9;
        SCOPED_TRACE(testing::Message() << bytes.size() << " bytes in " << count << " pieces");
        const auto pieces = CodePage932::splitAtCharacters(bytes, count);
        ASSERT_FALSE(pieces.empty());
        ASSERT_LE(pieces.size(), count);
        std::u16string text;
        Bytes back;
        const std::uint8_t* next = bytes.data();
        for (const auto piece : pieces) {
            ASSERT_EQ(piece.data(), next);
            next += piece.size();
            text += cp().decode(piece);
            Bytes out(cp().roundTripLength(piece));
            (void)cp().roundTripInto(piece, out.data());
            back.insert(back.end(), out.begin(), out.end());
        }
        ASSERT_EQ(next, bytes.data() + bytes.size());
        EXPECT_TRUE(text == cp().decode(bytes));
        EXPECT_EQ(back, cp().encode(text));
    }
}

// A text cut for encoding side by side is never cut inside a surrogate pair, which is one
// character ('?') whole and two ('??') cut.
TEST(CodePage932Test, TextPiecesKeepSurrogatePairsWhole) {
    std::mt19937 random(78);
    for (int round = 0; round < 60; ++round) {
        std::u16string text;
        while (text.size() < 3000) text += random() % 2 == 0 ? u"\U0001F600" : u"あa";
        const std::size_t count = 1 + random() % 9;
        const auto pieces = CodePage932::splitAtCharacters(std::u16string_view(text), count);
        ASSERT_LE(pieces.size(), count);
        Bytes bytes;
        std::size_t units = 0;
        for (const std::u16string_view piece : pieces) {
            ASSERT_EQ(piece.data(), text.data() + units);
            units += piece.size();
            const Bytes part = cp().encode(piece);
            bytes.insert(bytes.end(), part.begin(), part.end());
        }
        EXPECT_EQ(units, text.size());
        EXPECT_EQ(bytes, cp().encode(text));
    }
}

TEST(CodePage932Test, EncodeUtf8ReadsTheTextAsUtf8) {
    const struct {
        const char* name;
        std::string text;
        Bytes bytes;
    } cases[] = {
        {"nihon", "日本", {0x93, 0xFA, 0x96, 0x7B}},
        {"ASCII", "a\\b", {0x61, 0x5C, 0x62}},
        {"ill-formed byte", "a\xFFz", {0x61, 0x3F, 0x7A}},
        {"truncated sequence", "\xE3\x81", {0x3F}},
        {"four-byte emoji", "\xF0\x9F\x98\x80", {0x3F}},
        {"empty", "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(cp().encodeUtf8(c.text), c.bytes) << hex(cp().encodeUtf8(c.text));
    }
}

}  // namespace
}  // namespace veldran
