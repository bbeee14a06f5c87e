// SPDX-License-Identifier: GPL-3.0-or-later

#include "files/OldCopyNotice.h"

#include <vector>

#include "platform/OldCopies.h"
#include "platform/ProcessInfo.h"

namespace veldran {

void reportKeptCopy(EditorState& state, Platform& platform, const std::string& copy) {
    if (copy.empty()) return;
    state.ReportedOldCopies.insert(copy);
    platform.messageBox().show("ファイルの元の内容は次のコピーに残っています:\n" + copy,
                               kProgramTitle);
}

void reportOldCopies(EditorState& state, Platform& platform, const std::string& name) {
    std::string lines;
    for (const OldCopy& copy : findOldCopies(name)) {
        if (!state.ReportedOldCopies.insert(copy.path).second) continue;
        lines += "\n" + copy.path + "（" + copy.modified + "）";
    }
    if (lines.empty()) return;
    platform.messageBox().show("以前のセーブで残った元の内容のコピーがあります:" + lines,
                               kProgramTitle);
}

}  // namespace veldran
