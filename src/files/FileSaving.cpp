// SPDX-License-Identifier: GPL-3.0-or-later

#include "files/FileSaving.h"

#include <optional>

#include "files/FailureMessage.h"
#include "files/OldCopyNotice.h"
#include "platform/FailureReason.h"
#include "platform/FileSave.h"

namespace veldran {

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
    if (!save->write(bytes)) {
        showFailure(platform, kSaveFailedMessage, save->failure(), state.CurrentFile);
        reportKeptCopy(state, platform, save->keptCopy());
        return;
    }
    platform.statusBar().setPanelText(1, "Saving File... Done");
    platform.window().setCaption(state.CurrentFile);
}

}  // namespace veldran
