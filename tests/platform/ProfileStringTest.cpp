// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/ProfileString.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <random>
#include <string>

#include "fake/TempDir.h"
#include "platform/Utf.h"

namespace veldran {
namespace {

class ProfileStringTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(dir_.path().empty()); }

    std::string write(const std::string& content) {
        return dir_.write("f" + std::to_string(++fileCount_) + ".ini", content);
    }

    [[nodiscard]] std::string lookUp(const std::string& content, std::string_view section,
                                     std::string_view key, std::string_view defaultValue = "DEF") {
        return getPrivateProfileString(section, key, defaultValue, write(content));
    }

    fake::TempDir dir_;
    int fileCount_ = 0;
};

[[nodiscard]] std::size_t codePoints(std::string_view utf8) {
    std::size_t n = 0;
    for (char c : utf8) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

struct LookUpCase {
    const char* name;
    std::string content;
    const char* section;
    const char* key;
    std::string expected;
};

TEST_F(ProfileStringTest, LooksUpValues) {
    const std::string basic = "[Main]\nFont=Gothic\nSize=12\n[Other]\nFont=Mincho\n";
    const LookUpCase cases[] = {
        {"plain", basic, "Main", "Font", "Gothic"},
        {"second section", basic, "Other", "Font", "Mincho"},
        {"section and key ignore letter case", basic, "mAIN", "SIZE", "12"},
        {"missing section", basic, "Absent", "Font", "DEF"},
        {"missing key", basic, "Main", "Colour", "DEF"},
        {"key of another section", basic, "Other", "Size", "DEF"},
        {"blanks around names and values", " [ Main ] \n\t Font \t=\t Gothic \t\n", "Main", "Font",
         "Gothic"},
        {"query names are trimmed too", basic, " Main ", "\tFont", "Gothic"},
        {"double quotes", "[S]\nk=\"  a b  \"\n", "S", "k", "  a b  "},
        {"single quotes", "[S]\nk=' x '\n", "S", "k", " x "},
        {"quotes only when they match", "[S]\nk=\"abc'\n", "S", "k", "\"abc'"},
        {"a lone quote stays", "[S]\nk=\"\n", "S", "k", "\""},
        {"empty quotes", "[S]\nk=\"\"\n", "S", "k", ""},
        {"empty value is not the default", "[S]\nk=\nj=  \n", "S", "k", ""},
        {"blank value is empty too", "[S]\nk=\nj=  \n", "S", "j", ""},
        {"a key line without '=' is ignored", "[S]\nk\nk=1\n", "S", "k", "1"},
        {"only the first '=' splits", "[S]\nk=a=b\n", "S", "k", "a=b"},
        {"first key wins", "[S]\nk=1\nK=2\n", "S", "k", "1"},
        {"first section wins", "[S]\nk=1\n[s]\nk=2\n", "S", "k", "1"},
        {"a repeated section is not searched", "[S]\na=1\n[T]\n[S]\nk=2\n", "S", "k", "DEF"},
        {"semicolon comment", "[S]\n;k=1\nk=2\n", "S", "k", "2"},
        {"hash comment", "[S]\n  #k=1\nk=2\n", "S", "k", "2"},
        {"inline text stays", "[S]\nk=1 ; note\n", "S", "k", "1 ; note"},
        {"commented section header", "[S]\nk=1\n;[T]\nk2=2\n", "S", "k2", "2"},
        {"text after the bracket", "[S] trailing\nk=1\n", "S", "k", "1"},
        {"keys before any section", "k=0\n[S]\nk=1\n", "S", "k", "1"},
        {"nameless leading section", "k=0\n[S]\nk=1\n", "", "k", "0"},
        {"CRLF", "[S]\r\nk=v\r\nj=w\r\n", "S", "k", "v"},
        {"CR only", "[S]\rk=v\rj=w\r", "S", "j", "w"},
        {"no final newline", "[S]\nk=v", "S", "k", "v"},
        {"empty file", "", "S", "k", "DEF"},
        {"unterminated header is skipped", "[S]\n[T\nk=1\n", "S", "k", "1"},
        {"unterminated header at the end", "[S]\nk=1\n[T", "T", "k", "DEF"},
        {"NUL ends the value", std::string("[S]\nk=ab\0cd\n", 12), "S", "k", "ab"},
        {"non-ASCII letters keep their case", "[Ä]\nk=1\n", "ä", "k", "DEF"},
        {"UTF-8 names and value", "[設定]\n文字=日本\n", "設定", "文字", "日本"},
        {"byte-order mark", "\xEF\xBB\xBF[S]\nk=v\n", "S", "k", "v"},
        {"byte-order mark before a CP932 byte", "\xEF\xBB\xBF[S]\nk=\x93\n", "S", "k",
         "\xEF\xBF\xBD"},
        {"CP932 value", "[S]\r\nk=\x93\xFA\x96\x7B\r\n", "S", "k", "日本"},
        {"CP932 name", "[\x93\xFA\x96\x7B]\nk=1\n", "日本", "k", "1"},
        {"CP932 trail byte ']' in a section", "[\x83\x5D]\nk=1\n", "ゾ", "k", "1"},
        {"CP932 trail byte '\\' in a value", "[S]\nk=\x95\x5C\n", "S", "k", "表"},
        {"CP932 invalid byte", "[S]\nk=a\x80z\n", "S", "k", "a・z"},
    };
    for (const LookUpCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(lookUp(c.content, c.section, c.key), c.expected);
    }
}

TEST_F(ProfileStringTest, ValuesAreCutTo254CharactersWithoutSplittingOne) {
    const struct {
        const char* name;
        std::string value;
        std::string expected;
    } cases[] = {
        {"254 stays", std::string(254, 'x'), std::string(254, 'x')},
        {"300 ASCII", std::string(300, 'x'), std::string(254, 'x')},
        {"quotes come off first", "\"" + std::string(254, 'x') + "\"", std::string(254, 'x')},
        {"three-byte characters",
         [] {
             std::string s;
             for (int i = 0; i < 300; ++i) s += "あ";
             return s;
         }(),
         [] {
             std::string s;
             for (int i = 0; i < 254; ++i) s += "あ";
             return s;
         }()},
        {"CP932 double bytes",
         [] {
             std::string s;
             for (int i = 0; i < 150; ++i) s += "\x93\xFA\x96\x7B";
             return s;
         }(),
         [] {
             std::string s;
             for (int i = 0; i < 127; ++i) s += "日本";
             return s;
         }()},
        {"four-byte character at the cut",
         std::string(253, 'x') + "\xF0\x9F\x98\x80\xF0\x9F\x98\x80",
         std::string(253, 'x') + "\xF0\x9F\x98\x80"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string result = lookUp("[S]\nk=" + c.value + "\n", "S", "k");
        EXPECT_EQ(result, c.expected);
        EXPECT_TRUE(isValidUtf8(result));
    }
    EXPECT_EQ(lookUp("", "S", "k", std::string(300, 'd')), std::string(254, 'd'));
}

TEST_F(ProfileStringTest, WhatIsNotAReadableFileGivesTheDefault) {
    EXPECT_EQ(getPrivateProfileString("S", "k", "DEF", dir_.file("absent.ini")), "DEF");
    EXPECT_EQ(getPrivateProfileString("S", "k", "DEF", dir_.path()), "DEF");
    EXPECT_EQ(getPrivateProfileString("S", "k", "DEF", ""), "DEF");

    // A plain open of a FIFO for reading waits for a writer; the watchdog plays that writer so
    // that a fault fails the test instead of hanging it.
    const std::string fifo = dir_.file("fifo.ini");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::future<std::string> result = std::async(
        std::launch::async, [&fifo] { return getPrivateProfileString("S", "k", "DEF", fifo); });
    if (result.wait_for(std::chrono::seconds(10)) == std::future_status::timeout) {
        ADD_FAILURE() << "blocked on a FIFO";
        const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0) ::close(writer);
    }
    EXPECT_EQ(result.get(), "DEF");
}

TEST_F(ProfileStringTest, LongLinesAndBinaryBytesGiveSensibleResults) {
    const std::string longLine(100000, 'x');
    EXPECT_EQ(lookUp("[S]\nk=" + longLine + "\n", "S", "k"), std::string(254, 'x'));
    EXPECT_EQ(lookUp(longLine + "\n[S]\nk=v\n", "S", "k"), "v");
    EXPECT_EQ(lookUp("[" + longLine + "\nk=v\n", "S", "k"), "DEF");
    EXPECT_EQ(lookUp("[S]\n" + longLine + "=v\nk=w", "S", "k"), "w");

    std::string everyByte;
    for (int round = 0; round < 4; ++round) {
        for (int b = 0; b < 256; ++b) everyByte.push_back(static_cast<char>(b));
    }
    EXPECT_EQ(lookUp("[S]\nk=v\n" + everyByte, "S", "k"), "v");
    EXPECT_EQ(lookUp(everyByte + "\n[S]\nk=v\n", "S", "k"), "v");

    std::mt19937 random(254);
    std::uniform_int_distribution<int> byte(0, 255);
    const char* const queries[][2] = {{"S", "k"}, {"", ""}, {"", "k"}, {"[", "="}};
    for (int n = 0; n < 200; ++n) {
        std::string garbage;
        for (int i = 0; i < 2000; ++i) {
            // Enough structure to make sections and keys appear now and then.
            const int r = byte(random);
            garbage.push_back(r < 16 ? "[]=\n\r;#\" Sk\0\x81\x82\x93\xEF"[r]
                                     : static_cast<char>(r));
        }
        const std::string file = write(garbage);
        for (const auto& q : queries) {
            const std::string result = getPrivateProfileString(q[0], q[1], "DEF", file);
            ASSERT_TRUE(isValidUtf8(result)) << n;
            ASSERT_LE(codePoints(result), kMaxProfileValueLength) << n;
        }
    }
}

}  // namespace
}  // namespace veldran
