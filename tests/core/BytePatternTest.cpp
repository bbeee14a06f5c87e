// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/BytePattern.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace veldran {
namespace {

struct AnswerCase {
    const char* answer;
    const char* readAs;  // bytePatternText of the pattern; null when the answer does not read
};

TEST(BytePatternTest, ReadsHexPairsAndAnyBytes) {
    const AnswerCase cases[] = {
        {"7F 45 4C 46", "7F 45 4C 46"},
        {"7f454c46", "7F 45 4C 46"},
        {"7f 45\t4C\n46", "7F 45 4C 46"},
        {"aB Cd eF", "AB CD EF"},
        {"?? 45", "?? 45"},
        {"45 ??", "45 ??"},
        {"00??FF", "00 ?? FF"},
        {"  00  ", "00"},
        {"7F4", nullptr},    // an odd number of digits
        {"7 F", nullptr},    // a blank within a pair
        {"7F 4G", nullptr},  // not hexadecimal
        {"0x7F", nullptr},   // no prefix
        {"7F,45", nullptr},  // no other separator
        {"?F", nullptr},     // half an any byte
        {"? ?", nullptr},    // a blank within "??"
        {"??", nullptr},     // nothing but any bytes
        {"?? ??", nullptr},
        {"", nullptr},
        {" \t\n", nullptr},
        {"\xEF\xBC\x97"
         "F",
         nullptr},  // a full-width digit
    };
    for (const AnswerCase& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.answer + "\"");
        const std::optional<BytePattern> pattern = parseBytePattern(c.answer);
        if (c.readAs == nullptr) {
            EXPECT_EQ(pattern, std::nullopt);
            continue;
        }
        ASSERT_TRUE(pattern.has_value());
        EXPECT_EQ(bytePatternText(*pattern), c.readAs);
        EXPECT_EQ(parseBytePattern(c.readAs), pattern) << "its text reads back the same";
    }
}

TEST(BytePatternTest, AnyByteIsAZeroInTheMask) {
    const BytePattern p = *parseBytePattern("7F ?? 00");
    EXPECT_EQ(p.bytes, (std::vector<std::uint8_t>{0x7F, 0x00, 0x00}));
    EXPECT_EQ(p.mask, (std::vector<std::uint8_t>{0xFF, 0x00, 0xFF}));
    EXPECT_TRUE(p.hasAnyByte());
    EXPECT_FALSE(parseBytePattern("7F 00")->hasAnyByte());
}

}  // namespace
}  // namespace veldran
