// SPDX-License-Identifier: GPL-3.0-or-later

#include "files/FailureMessage.h"

#include "platform/ProcessInfo.h"
#include "platform/Utf.h"

namespace veldran {

void showFailure(Platform& platform, const char* message, const std::string& reason,
                 const std::string& FileName) {
    std::string detail = reason;
    if (!FileName.empty()) detail += "\nファイル: " + visibleName(FileName);
    platform.messageBox().show(MessageText{message, detail, {}}, kProgramTitle);
}

}  // namespace veldran
