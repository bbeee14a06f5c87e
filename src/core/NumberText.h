// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Numbers written as text, the way the program reads answers and settings:
//   [sign] digits [. digits] [E|D [sign] digits]   decimal, the full stop as separator
//   &H hexdigits, &O octdigits                      either prefix in any letter case
// A hexadecimal or octal value up to 0xFFFF is a signed 16-bit value (&HFFFF is -1), one up to
// 0xFFFFFFFF a signed 32-bit value (&HFFFFFFFF is -1); larger ones keep their magnitude.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace veldran {

struct ScannedNumber {
    double value = 0;
    std::size_t length = 0;  // characters taken; 0 when the text does not start with a number
};

// A number in upper-case hexadecimal without prefix or leading zeros: 31 is "1F", 0 is "0".
[[nodiscard]] std::string upperHex(std::uint64_t v);

// The longest number at the start of `text`.
[[nodiscard]] ScannedNumber scanNumber(std::string_view text);

// The numeric prefix of an answer: blanks, tabs and line feeds anywhere are ignored, then the
// longest leading number is read; no leading number reads as 0.
[[nodiscard]] double numericPrefix(std::string_view text);

// An answer read as numericPrefix reads it, but only when all of it is the number.
[[nodiscard]] std::optional<double> answerNumber(std::string_view text);

// A text that is a number as a whole, blanks around it aside; no value otherwise.
[[nodiscard]] std::optional<double> parseNumber(std::string_view text);

// An address as the go-to prompt reads it: blanks anywhere ignored, then a decimal number read
// as answerNumber reads it and rounded half to even, or "&H" or "&O" digits read as an unsigned
// number, any number of them, leading zeros allowed. No value when the answer is not such a
// number as a whole, or the address lies below 0 or above `last`.
[[nodiscard]] std::optional<std::int64_t> addressAnswer(std::string_view text, std::int64_t last);

}  // namespace veldran
