// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Conversions between UTF-8 and UTF-16. Invalid input becomes U+FFFD; nothing throws.

#include <cstddef>
#include <string>
#include <string_view>

namespace veldran {

inline constexpr char32_t kReplacement = 0xFFFD;

// Reads one well-formed UTF-8 sequence at `pos`. On success gives the scalar value and moves
// `pos` past it; otherwise moves `pos` past the maximal invalid subpart (at least one byte; a
// sequence the end cuts short counts as one) and gives kReplacement with `valid` false.
char32_t readUtf8(std::string_view s, std::size_t& pos, bool& valid);

[[nodiscard]] std::u16string utf8ToUtf16(std::string_view utf8);
[[nodiscard]] std::string utf16ToUtf8(std::u16string_view utf16);
// True when the bytes are well-formed UTF-8 as a whole.
[[nodiscard]] bool isValidUtf8(std::string_view bytes);
// A file name's bytes as UTF-8 text that shows each of them: the bytes of a control character
// (C0, DEL, C1), of a character that reorders what follows it (the bidirectional controls) and
// of what is not UTF-8 written as \xNN, and a backslash doubled, so that no two names look alike.
[[nodiscard]] std::string visibleName(std::string_view bytes);

}  // namespace veldran
