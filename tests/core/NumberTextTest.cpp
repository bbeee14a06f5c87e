// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/NumberText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>

namespace veldran {
namespace {

TEST(NumericPrefixTest, ReadsTheLongestLeadingNumber) {
    const std::pair<std::string, double> cases[] = {
        {"", 0},
        {"abc", 0},
        {"12abc", 12},
        {"-3.25e1x", -32.5},
        {"1e", 1},
        {"1e+", 1},
        {".5", 0.5},
        {"+7", 7},
        {"&H", 0},
        {"&HG1", 0},
        {"&H1G", 1},
        {"&HFFFFFFFF", -1},
        {"&H10000", 65536},
        {"&H123456789", 4886718345.0},
        {"&O177777", -1},
        {"1\t2\n3", 123},
        {"1.2.3", 1.2},
        {"--1", 0},
        {"1E400", HUGE_VAL},
        {"-1E400", -HUGE_VAL},
        {"1E-400", 0},
        {"0." + std::string(400, '0') + "1", 0},
        {"-0." + std::string(400, '0') + "1x", 0},
        {"1" + std::string(400, '0'), HUGE_VAL},
        {"0.01E311", HUGE_VAL},
        {"1000E-330", 0},
    };
    for (auto [text, value] : cases) EXPECT_EQ(numericPrefix(text), value) << '"' << text << '"';
}

TEST(AnswerNumberTest, TakesOnlyAnswersThatAreANumberAsAWhole) {
    const std::pair<std::string, std::optional<double>> cases[] = {
        {"100", 100},          {" 1 2 ", 12},      {"&H3E7", 999},
        {"&O17", 15},          {"1.5", 1.5},       {"12abc", std::nullopt},
        {"abc", std::nullopt}, {"", std::nullopt}, {"&H", std::nullopt},
    };
    for (const auto& [text, value] : cases)
        EXPECT_EQ(answerNumber(text), value) << '"' << text << '"';
}

// Addresses are unsigned whatever their digits: the entry dialog's 16-bit rule does not apply.
TEST(AddressAnswerTest, ReadsDecimalHexadecimalAndOctalAddressesUpToTheLast) {
    constexpr std::int64_t kLast = 100000;
    struct Case {
        const char* answer;
        std::optional<std::int64_t> address;
    };
    const Case cases[] = {
        {"&H8000", 32768},
        {"&HFFFF", 65535},
        {"&hffff", 65535},
        {"&O177777", 65535},
        {"&H00000000FF", 255},
        {"&H9C40", 40000},
        {" &H 1 F ", 31},
        {"&H186A0", kLast},
        {"&H186A1", std::nullopt},
        {"&HFFFFFFFFFFFFFFFFFFFFFFFF", std::nullopt},
        {"&H", std::nullopt},
        {"&H1G", std::nullopt},
        {"&O8", std::nullopt},
        {"&X1", std::nullopt},
        {"65535", 65535},
        {"0", 0},
        {"1E3", 1000},
        {"99999.5", kLast},
        {"100000.5", kLast},
        {"100001", std::nullopt},
        {"-1", std::nullopt},
        {"12abc", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        EXPECT_EQ(addressAnswer(c.answer, kLast), c.address);
    }
}

}  // namespace
}  // namespace veldran
