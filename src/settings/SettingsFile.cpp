// SPDX-License-Identifier: GPL-3.0-or-later

#include "settings/SettingsFile.h"

#include "core/NumberText.h"
#include "core/Rounding.h"
#include "platform/AsciiText.h"
#include "platform/ProfileString.h"

namespace veldran {

std::string InAppDir(const std::string& appDirectory, const std::string& FileName) {
    if (!appDirectory.empty() && appDirectory.back() == '/') return appDirectory + FileName;
    return appDirectory + "/" + FileName;
}

std::string ReadINI(std::string_view Section, std::string_view Key, std::string_view Default,
                    const std::string& FileName) {
    return getPrivateProfileString(Section, Key, Default, FileName);
}

std::optional<bool> settingToBoolean(std::string_view text) {
    text = trimmed(text, kSpaceAndTab);
    if (equalsIgnoringAsciiCase(text, "true")) return true;
    if (equalsIgnoringAsciiCase(text, "false")) return false;
    if (auto n = parseNumber(text)) return *n != 0;
    return std::nullopt;
}

std::optional<std::int32_t> settingToInteger(std::string_view text) {
    if (auto n = parseNumber(text)) return roundHalfEven32(*n);
    return std::nullopt;
}

}  // namespace veldran
