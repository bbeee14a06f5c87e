// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Blanks and letter case the way the settings file, the answers typed into the dialogs and the
// dropped URI lists know them: ASCII only, whatever the text's encoding.

#include <algorithm>
#include <string_view>

namespace veldran {

inline constexpr std::string_view kSpaceAndTab = " \t";
inline constexpr std::string_view kBlanks = " \t\r\n";

[[nodiscard]] constexpr std::string_view trimmed(std::string_view s,
                                                 std::string_view blanks = kBlanks) {
    const std::size_t first = s.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    return s.substr(first, s.find_last_not_of(blanks) - first + 1);
}

[[nodiscard]] constexpr char asciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

[[nodiscard]] constexpr bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) { return asciiLower(x) == asciiLower(y); });
}

[[nodiscard]] constexpr bool startsWithIgnoringAsciiCase(std::string_view s,
                                                         std::string_view prefix) {
    return s.size() >= prefix.size() && equalsIgnoringAsciiCase(s.substr(0, prefix.size()), prefix);
}

}  // namespace veldran
