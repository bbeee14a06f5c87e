// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The settings file beside the program, read-only.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace veldran {

inline constexpr const char* kIniFileName = "VELDRAN.INI";

// The path of a file in the program's directory.
[[nodiscard]] std::string InAppDir(const std::string& appDirectory, const std::string& FileName);

// One value by section and key, or Default when the file, the section or the key is missing.
[[nodiscard]] std::string ReadINI(std::string_view Section, std::string_view Key,
                                  std::string_view Default, const std::string& FileName);

// The words True and False in any letter case, or a number (0 false, any other true).
[[nodiscard]] std::optional<bool> settingToBoolean(std::string_view text);
// A number rounded half to even, or &H hexadecimal, within the signed 32-bit range.
[[nodiscard]] std::optional<std::int32_t> settingToInteger(std::string_view text);

}  // namespace veldran
