// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Reads one value from an INI-form settings file, the way the program's settings are read.
//
// - Section and key names are matched ignoring ASCII letter case.
// - Blanks (spaces and tabs) around names and values are trimmed.
// - A value wrapped in a matching pair of double or single quotes is unwrapped.
// - Lines starting with ';' or '#' are comments. The first match wins.
// - A missing file, section or key gives `defaultValue`.
// - The result is cut to kMaxValueLength characters.
// - A file that starts with a UTF-8 byte-order mark, or is valid UTF-8 as a whole, is read as
//   UTF-8; anything else as code page 932. The result is UTF-8.

#include <string>
#include <string_view>

namespace veldran {

inline constexpr std::size_t kMaxProfileValueLength = 254;

[[nodiscard]] std::string getPrivateProfileString(std::string_view section, std::string_view key,
                                                  std::string_view defaultValue,
                                                  const std::string& fileName);

}  // namespace veldran
