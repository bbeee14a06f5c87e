// SPDX-License-Identifier: GPL-3.0-or-later

#include "files/OldCopyNotice.h"

#include <vector>

#include "platform/OldCopies.h"
#include "platform/PieceBackup.h"
#include "platform/ProcessInfo.h"
#include "platform/Utf.h"

namespace veldran {

namespace {

// So many copies the box lists itself; more go to its list that scrolls, and the box stays as
// high as the screen allows.
constexpr std::size_t kCopiesShown = 5;

}  // namespace

void reportKeptBackup(Platform& platform, const std::string& backup) {
    if (backup.empty()) return;
    platform.messageBox().show(
        "ファイルを元の内容に戻せませんでした。書き換えた部分の元の内容は次のファイルに残って"
        "おり、このファイルを次に開いたとき、書きかけのままなら元の内容に戻されます:\n" +
            visibleName(backup),
        kProgramTitle);
}

bool finishInterruptedSaves(EditorState& state, Platform& platform, const std::string& name) {
    const auto choose = [&](const std::string& backup) {
        const std::string text =
            "前回のセーブが途中で終わったファイルですが、その後ほかのプログラムによって変更"
            "された可能性があります。書き換えた部分を元の内容に戻しますか？\nファイル: " +
            visibleName(name) + "\n元の内容: " + visibleName(backup) +
            "\n（いいえ：今の内容のままにします。キャンセル：次に開くときに決めます）";
        switch (platform.messageBox().ask(text, kProgramTitle, true)) {
            case Answer::Yes:
                return UnsureChoice::PutBack;
            case Answer::No:
                return UnsureChoice::LeaveFile;
            case Answer::Cancel:
                break;
        }
        return UnsureChoice::Later;
    };
    bool written = false;
    for (const InterruptedSave& done : finishInterruptedSaves(name, choose)) {
        switch (done.outcome) {
            case InterruptedSave::Outcome::PutBack:
                written = true;
                platform.messageBox().show(
                    "前回のセーブが途中で終わっていたため、ファイルを元の内容に戻しました:\n" +
                        visibleName(name),
                    kProgramTitle);
                break;
            case InterruptedSave::Outcome::Kept:
                if (!state.ReportedOldCopies.insert(done.backup).second) break;
                platform.messageBox().show(
                    MessageText{"途中で終わったセーブの前の内容に、ファイルを戻せませんでした。"
                                "書き換えた部分の元の内容は次のファイルに残っています:\n" +
                                    visibleName(done.backup),
                                done.failure + "\nファイル: " + visibleName(name),
                                {}},
                    kProgramTitle);
                break;
            case InterruptedSave::Outcome::Finished:
            case InterruptedSave::Outcome::LeftAsIs:
            case InterruptedSave::Outcome::Postponed:
            case InterruptedSave::Outcome::InUse:
                break;
        }
    }
    return written;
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
