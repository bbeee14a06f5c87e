// SPDX-License-Identifier: GPL-3.0-or-later

#include "files/FileSaving.h"

#include <optional>

#include "core/BufferWrites.h"
#include "files/FailureMessage.h"
#include "files/OldCopyNotice.h"
#include "platform/FailureReason.h"
#include "platform/FileIdentity.h"
#include "platform/FileSave.h"
#include "platform/ProcessInfo.h"

namespace veldran {

namespace {

// What differs between the file as the load or the last save saw it and as it is now, one line
// for each.
[[nodiscard]] std::string changesSince(const FileIdentity& then, const FileIdentity& now) {
    if (then.device != now.device || then.inode != now.inode) {
        return "ほかのファイルに置き換えられています。";
    }
    std::string lines;
    if (then.size != now.size) {
        lines +=
            "サイズ: " + std::to_string(then.size) + " → " + std::to_string(now.size) + " バイト";
    }
    if (then.modifiedSeconds != now.modifiedSeconds ||
        then.modifiedNanoseconds != now.modifiedNanoseconds) {
        if (!lines.empty()) lines += '\n';
        lines += "更新日時: " + localDateTime(then.modifiedSeconds) + " → " +
                 localDateTime(now.modifiedSeconds);
    }
    return lines;
}

// A save over the file that was loaded (or last saved), which another program has changed
// since, goes ahead only on the user's word. A file that is gone is simply written again.
[[nodiscard]] bool mayOverwrite(const EditorState& state, Platform& platform,
                                const std::string& target) {
    if (!state.DocumentBase || state.DocumentBase->path.empty() ||
        state.DocumentBase->path != target) {
        return true;
    }
    const auto now = identityOf(target);
    if (!now || *now == state.DocumentBase->file) return true;
    const std::string text =
        std::string(kChangedOnDiskQuestion) + "\n" + changesSince(state.DocumentBase->file, *now);
    return platform.messageBox().ask(text, kProgramTitle, false) == Answer::Yes;
}

}  // namespace

void fSave(EditorState& state, Platform& platform) {
    if (state.CurrentFile.empty()) {
        // The open dialog, not the save dialog, but one that takes a new name; its cancel counts
        // as a failed save.
        const auto name = platform.dialogs().showOpenToSave();
        if (!name) {
            showFailure(platform, kSaveFailedMessage, reason::kNoNameChosen, {});
            return;
        }
        state.CurrentFile = *name;
    }
    const auto target = absoluteFileName(state.CurrentFile);
    if (target && !mayOverwrite(state, platform, *target)) return;
    const auto bytes = state.DataBuffer.bytes();
    const BusyPointer busy(platform.window(), bytes.size() >= kBusySaveSize);
    // "Saving File..." only once the file is open for writing: a refused save says nothing there.
    std::string failure;
    std::optional<FileSave> save = FileSave::open(state.CurrentFile, failure);
    if (!save) {
        showFailure(platform, kSaveFailedMessage, failure, state.CurrentFile);
        return;
    }
    platform.statusBar().setPanelText(1, "Saving File...");
    // The write gives the event loop no turn: without this the text would never be seen.
    platform.window().paintNow();
    // Over the file the buffer last equalled, a rewrite in place need look only at the pages
    // written since, if that file still stands as it did then.
    std::optional<KnownChanges> known;
    if (state.UnsavedPages.known() && state.DocumentBase && !state.DocumentBase->path.empty() &&
        target && state.DocumentBase->path == *target) {
        known = KnownChanges{state.DocumentBase->file,
                             state.UnsavedPages.ranges(static_cast<std::int64_t>(bytes.size()))};
    }
    if (!save->write(bytes, known ? &*known : nullptr)) {
        showFailure(platform, kSaveFailedMessage, save->failure(), state.CurrentFile);
        reportKeptBackup(platform, save->keptBackup());
        return;
    }
    // The bytes are on disk: they are the document's base now, and their record goes.
    if (const auto identity = target ? identityOf(*target) : std::nullopt) {
        rebaseDocument(state, RecordBase{*target, *identity});
    } else {
        forgetDocumentBase(state);
    }
    platform.statusBar().setPanelText(1, "Saving File... Done");
    platform.window().announce("Saving File... Done");  // a failure is told by its message box
    platform.window().setCaption(state.CurrentFile);
}

}  // namespace veldran
