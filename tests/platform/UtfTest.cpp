// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/Utf.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <random>
#include <string>

#include "platform/Iconv.h"

namespace veldran {
namespace {

constexpr char16_t kFffd = 0xFFFD;

std::string hex(std::string_view bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string s;
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        s += digits[b >> 4];
        s += digits[b & 15];
        s += ' ';
    }
    return s;
}

// glibc's UTF-8 decoder is strict (no overlongs, surrogates or values past U+10FFFF), which makes
// it a fair reference for well-formed input.
std::optional<std::string> iconvConvert(const char* to, const char* from, std::string_view in) {
    Iconv iconv(to, from);
    return iconv.convert(in);
}

std::u16string fromUtf16Le(const std::string& bytes) {
    std::u16string s;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        s.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                          static_cast<unsigned char>(bytes[i + 1]) << 8));
    }
    return s;
}

TEST(UtfTest, Utf8DecodesAndIllFormedPartsBecomeOneReplacementEach) {
    const struct {
        const char* name;
        std::string utf8;
        std::u16string utf16;
        bool valid;
    } cases[] = {
        {"empty", "", u"", true},
        {"ASCII with NUL", std::string("a\0b", 3), std::u16string(u"a\0b", 3), true},
        {"two bytes", "\xC3\xA9", u"\u00E9", true},
        {"three bytes", "\xE3\x81\x82", u"あ", true},
        {"last before surrogates", "\xED\x9F\xBF", u"\uD7FF", true},
        {"first after surrogates", "\xEE\x80\x80", u"\uE000", true},
        {"noncharacter U+FFFF", "\xEF\xBF\xBF", u"\uFFFF", true},
        {"four bytes", "\xF0\x9F\x98\x80", u"\U0001F600", true},
        {"highest scalar", "\xF4\x8F\xBF\xBF", u"\U0010FFFF", true},
        {"lone continuation", "\x80", {kFffd}, false},
        {"two continuations", "\xBF\x80", {kFffd, kFffd}, false},
        {"overlong NUL", "\xC0\x80", {kFffd, kFffd}, false},
        {"overlong two bytes", "\xC1\xBF", {kFffd, kFffd}, false},
        {"overlong three bytes", "\xE0\x80\x80", {kFffd, kFffd, kFffd}, false},
        {"overlong four bytes", "\xF0\x80\x80\x80", {kFffd, kFffd, kFffd, kFffd}, false},
        {"surrogate", "\xED\xA0\x80", {kFffd, kFffd, kFffd}, false},
        {"encoded surrogate pair", "\xED\xA0\xBD\xED\xB8\x80", std::u16string(6, kFffd), false},
        {"above U+10FFFF", "\xF4\x90\x80\x80", {kFffd, kFffd, kFffd, kFffd}, false},
        {"F5 lead", "\xF5\x80", {kFffd, kFffd}, false},
        {"FE FF", "\xFE\xFF", {kFffd, kFffd}, false},
        {"truncated two bytes", "\xC2", {kFffd}, false},
        {"truncated three bytes", "\xE3\x81", {kFffd}, false},
        {"truncated four bytes", "\xF0\x9F\x98", {kFffd}, false},
        {"cut by ASCII", "\xE3\x81z", {kFffd, u'z'}, false},
        {"cut by a new lead", "\xF0\x9F\xE3\x81\x82", {kFffd, u'あ'}, false},
        {"Unicode's example",
         "\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64",
         {u'a', kFffd, kFffd, kFffd, u'b', kFffd, u'c', kFffd, kFffd, u'd'},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(utf8ToUtf16(c.utf8), c.utf16);
        EXPECT_EQ(isValidUtf8(c.utf8), c.valid);
    }
}

TEST(UtfTest, Utf16EncodesAndLoneSurrogatesBecomeReplacements) {
    const struct {
        const char* name;
        std::u16string utf16;
        std::string utf8;
    } cases[] = {
        {"empty", u"", ""},
        {"mixed widths", u"a\u00E9あ", "a\xC3\xA9\xE3\x81\x82"},
        {"surrogate pair", u"\U0001F600", "\xF0\x9F\x98\x80"},
        {"lone high", {char16_t{0xD800}}, "\xEF\xBF\xBD"},
        {"lone low", {char16_t{0xDC00}}, "\xEF\xBF\xBD"},
        {"high at the end", {u'a', char16_t{0xD83D}}, "a\xEF\xBF\xBD"},
        {"reversed pair", {char16_t{0xDE00}, char16_t{0xD83D}}, "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"high then letter", {char16_t{0xD83D}, u'z'}, "\xEF\xBF\xBDz"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(hex(utf16ToUtf8(c.utf16)), hex(c.utf8));
    }
}

TEST(UtfTest, EveryScalarValueMatchesIconvAndRoundTrips) {
    std::string utf32;
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF) continue;
        for (int shift = 0; shift < 32; shift += 8) utf32.push_back(static_cast<char>(c >> shift));
    }
    const std::optional<std::string> utf8 = iconvConvert("UTF-8", "UTF-32LE", utf32);
    const std::optional<std::string> utf16Bytes = iconvConvert("UTF-16LE", "UTF-32LE", utf32);
    ASSERT_TRUE(utf8 && utf16Bytes);
    const std::u16string utf16 = fromUtf16Le(*utf16Bytes);

    EXPECT_TRUE(utf16ToUtf8(utf16) == *utf8);
    EXPECT_TRUE(utf8ToUtf16(*utf8) == utf16);
    EXPECT_TRUE(isValidUtf8(*utf8));
}

TEST(UtfTest, RandomBytesAreValidExactlyWhenIconvAcceptsThem) {
    // Bytes near every boundary of the encoding, so that most strings end up ill-formed in some
    // interesting way and some are well-formed.
    const unsigned char pool[] = {0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0,
                                  0xBF, 0xC0, 0xC1, 0xC2, 0xDF, 0xE0, 0xE1, 0xED,
                                  0xEE, 0xEF, 0xF0, 0xF1, 0xF4, 0xF5, 0xFE, 0xFF};
    std::mt19937 random(932);
    std::uniform_int_distribution<std::size_t> pick(0, sizeof pool - 1);
    std::uniform_int_distribution<int> length(1, 8);
    int validCount = 0;
    for (int n = 0; n < 50000; ++n) {
        std::string s;
        for (int i = length(random); i > 0; --i) s.push_back(static_cast<char>(pool[pick(random)]));
        const std::optional<std::string> reference = iconvConvert("UTF-16LE", "UTF-8", s);
        ASSERT_EQ(isValidUtf8(s), reference.has_value()) << hex(s);
        const std::u16string utf16 = utf8ToUtf16(s);
        if (reference) {
            ++validCount;
            ASSERT_EQ(utf16, fromUtf16Le(*reference)) << hex(s);
            ASSERT_EQ(utf16ToUtf8(utf16), s) << hex(s);
        } else {
            ASSERT_NE(utf16.find(kFffd), std::u16string::npos) << hex(s);
            ASSERT_TRUE(isValidUtf8(utf16ToUtf8(utf16))) << hex(s);
        }
    }
    EXPECT_GT(validCount, 1000);
}

// A name shows every byte it holds: what would not show as itself is written as its bytes, and
// no two names look alike.
TEST(UtfTest, VisibleNamesShowEveryByte) {
    const std::pair<std::string, std::string> cases[] = {
        {"/tmp/データ.bin", "/tmp/データ.bin"},
        {"report\nfinal.bin", "report\\x0Afinal.bin"},
        {"a\tb\rc\x7F", "a\\x09b\\x0Dc\\x7F"},
        {std::string("nul\0x", 5), "nul\\x00x"},
        {"bad\xFF\xFE", "bad\\xFF\\xFE"},
        {"cut\xE3\x81", "cut\\xE3\\x81"},                         // a sequence cut short
        {"c1\xC2\x85", "c1\\xC2\\x85"},                           // U+0085, a control of its own
        {"rlo\xE2\x80\xAEtxt.exe", "rlo\\xE2\\x80\\xAEtxt.exe"},  // U+202E reorders what follows
        {"back\\slash", "back\\\\slash"},
        {"back\\x41", "back\\\\x41"},  // not the same as the byte 0x41 written out
        {"", ""},
    };
    for (const auto& [name, shown] : cases) EXPECT_EQ(visibleName(name), shown) << name;
}

}  // namespace
}  // namespace veldran
