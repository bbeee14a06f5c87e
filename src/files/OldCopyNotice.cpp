// SPDX-License-Identifier: GPL-3.0-or-later

#include "files/OldCopyNotice.h"

#include <vector>

#include "platform/OldCopies.h"
#include "platform/ProcessInfo.h"
#include "platform/Utf.h"

namespace veldran {

namespace {

// So many copies the box lists itself; more go to its list that scrolls, and the box stays as
// high as the screen allows.
constexpr std::size_t kCopiesShown = 5;

}  // namespace

void reportKeptCopy(EditorState& state, Platform& platform, const std::string& copy) {
    if (copy.empty()) return;
    state.ReportedOldCopies.insert(copy);
    platform.messageBox().show(
        "ファイルの元の内容は次のコピーに残っています:\n" + visibleName(copy), kProgramTitle);
}

void reportOldCopies(EditorState& state, Platform& platform, const std::string& name) {
    std::vector<std::string> lines;
    for (const OldCopy& copy : findOldCopies(name)) {
        if (!state.ReportedOldCopies.insert(copy.path).second) continue;
        lines.push_back(visibleName(copy.path) + "（" + copy.modified + "）");
    }
    if (lines.empty()) return;
    MessageText message;
    if (lines.size() <= kCopiesShown) {
        message.text = "以前のセーブで残った元の内容のコピーがあります:";
        for (const std::string& line : lines) message.text += "\n" + line;
    } else {
        message.text = "以前のセーブで残った元の内容のコピーが " + std::to_string(lines.size()) +
                       " 個あります。古いものから " + std::to_string(kCopiesShown) + " 個:";
        for (std::size_t i = 0; i < kCopiesShown; ++i) message.text += "\n" + lines[i];
        message.detail = "ほかの " + std::to_string(lines.size() - kCopiesShown) +
                         " 個を含むすべてのコピーは、詳細の一覧にあります。";
        for (const std::string& line : lines) {
            if (!message.list.empty()) message.list += '\n';
            message.list += line;
        }
    }
    platform.messageBox().show(message, kProgramTitle);
}

}  // namespace veldran
