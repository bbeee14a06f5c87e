// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Bytes as hexadecimal text: two digits a byte, read in either letter case and written in upper
// case, with blanks (spaces, tabs, line feeds) allowed between the pairs.

#include <array>
#include <cstddef>
#include <cstdint>

namespace veldran::hex {

inline constexpr char kDigits[] = "0123456789ABCDEF";

inline constexpr std::array<std::int8_t, 256> kDigitValues = [] {
    std::array<std::int8_t, 256> values{};
    for (auto& v : values) v = -1;
    for (std::size_t i = 0; i < 10; ++i) values['0' + i] = static_cast<std::int8_t>(i);
    for (std::size_t i = 0; i < 6; ++i) {
        values['A' + i] = static_cast<std::int8_t>(10 + i);
        values['a' + i] = static_cast<std::int8_t>(10 + i);
    }
    return values;
}();

// The value of one hexadecimal digit, -1 for any other character.
[[nodiscard]] constexpr int digitValue(char32_t c) {
    return c < kDigitValues.size() ? kDigitValues[c] : -1;
}

[[nodiscard]] constexpr bool isBlank(char32_t c) {
    return c == ' ' || c == '\t' || c == '\n';
}

}  // namespace veldran::hex
