#include "settings/mdlINIProc.h"

#include <algorithm>
#include <cctype>

#include "core/NumberText.h"
#include "core/Rounding.h"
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
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    auto equalsWord = [&](std::string_view word) {
        return std::equal(text.begin(), text.end(), word.begin(), word.end(), [](char a, char b) {
            return std::tolower(static_cast<unsigned char>(a)) == b;
        });
    };
    if (equalsWord("true")) return true;
    if (equalsWord("false")) return false;
    if (auto n = parseNumber(text)) return *n != 0;
    return std::nullopt;
}

std::optional<std::int32_t> settingToInteger(std::string_view text) {
    if (auto n = parseNumber(text)) return roundHalfEven32(*n);
    return std::nullopt;
}

}  // namespace veldran
