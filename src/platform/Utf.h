// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Conversions between UTF-8 and UTF-16. Invalid input becomes U+FFFD; nothing throws.

#include <string>
#include <string_view>

namespace veldran {

[[nodiscard]] std::u16string utf8ToUtf16(std::string_view utf8);
[[nodiscard]] std::string utf16ToUtf8(std::u16string_view utf16);
// True when the bytes are well-formed UTF-8 as a whole.
[[nodiscard]] bool isValidUtf8(std::string_view bytes);

}  // namespace veldran
